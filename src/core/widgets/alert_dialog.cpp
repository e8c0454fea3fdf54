/*
 * Turns an AlertDialogSpec into an overlay panel and waits for its answer. The constructor stacks
 * title, message, content and actions in one box, leaving out the empty ones, then hands the box
 * to the route and opens it. From then on layoutPanel sizes and centres the box and fades and
 * scales it by presence. An action button closes the route with its value, which showAlertDialog
 * returns to the awaiting caller.
 */
#include "core/widgets/alert_dialog.h"

#include "core/motion/transform_effect.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

class DialogBox : public QWidget {
public:
    // Cards on it cast their shadows onto it.
    explicit DialogBox(QWidget* parent) : QWidget(parent) { CardShadow::markSurface(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal r = PaletteContext::theme(this).dialog.radius;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), r, r);
        painter.fillPath(path, PaletteContext::palette(this).surface);
    }
};

// The dialog's actions at the end of one row when they fit the width, else
// stacked one per line at the end, in the same order.
class ActionRow : public QWidget {
public:
    static constexpr int kSpacing = 8;

    explicit ActionRow(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void add(QWidget* button)
    {
        button->setParent(this);
        m_buttons.push_back(button);
        updateGeometry();
    }

    bool fitsOneRow(int width) const { return rowWidth() <= width; }

    bool hasHeightForWidth() const override { return true; }
    // Must agree with resizeEvent, which places the buttons by the same fitsOneRow test. Two
    // buttons 100 and 120 wide and 40 high need 228: at 228 the height is 40, at 227 they stack
    // and it is 40 + 40 + 8 = 88.
    int heightForWidth(int width) const override
    {
        if (m_buttons.empty())
            return 0;
        if (fitsOneRow(width)) {
            int h = 0;
            for (QWidget* b : m_buttons)
                h = std::max(h, b->sizeHint().height());
            return h;
        }
        int h = 0;
        for (QWidget* b : m_buttons)
            h += b->sizeHint().height();
        return h + kSpacing * int(m_buttons.size() - 1);
    }
    QSize sizeHint() const override { return QSize(rowWidth(), heightForWidth(rowWidth())); }
    // The narrowest width is that of the widest button, not of the row, so the dialog may shrink
    // until the buttons stack.
    QSize minimumSizeHint() const override
    {
        int w = 0;
        for (QWidget* b : m_buttons)
            w = std::max(w, b->sizeHint().width());
        return QSize(w, heightForWidth(w));
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const bool row = fitsOneRow(width());
        int x = width();
        int y = 0;
        const int rowHeight = heightForWidth(width());
        // Walks backwards from the right edge, so the last action ends up rightmost and the order
        // still reads left to right. When the buttons stack, row is false and this loop is
        // skipped.
        for (auto it = m_buttons.rbegin(); row && it != m_buttons.rend(); ++it) {
            const QSize hint = (*it)->sizeHint();
            x -= hint.width();
            (*it)->setGeometry(x, (rowHeight - hint.height()) / 2, hint.width(), hint.height());
            x -= kSpacing;
        }
        for (QWidget* b : row ? std::vector<QWidget*>() : m_buttons) {
            const QSize hint = b->sizeHint();
            // A button wider than the whole row is cut to the row's width instead of starting left
            // of it.
            const int w = std::min(hint.width(), width());
            b->setGeometry(width() - w, y, w, hint.height());
            y += hint.height() + kSpacing;
        }
    }

private:
    int rowWidth() const
    {
        int w = 0;
        for (QWidget* b : m_buttons)
            w += b->sizeHint().width();
        // The max keeps a row without buttons at 0 instead of minus one gap.
        return w + kSpacing * std::max(0, int(m_buttons.size()) - 1);
    }

    std::vector<QWidget*> m_buttons;
};

} // namespace

AlertDialogRoute::AlertDialogRoute(QWidget* context, AlertDialogSpec spec)
    : OverlayRoute(context, spec.dismissible, kEnter, kExit)
{
    m_box = new DialogBox(this);
    m_box->setObjectName(spec.key);
    // A dialog without a title is announced by its message, so it does not go nameless.
    m_box->setAccessibleName(spec.title.isEmpty() ? spec.message : spec.title);
    Accessibility::setRole(m_box, QAccessible::Dialog);
    auto* column = new QVBoxLayout(m_box);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    if (!spec.title.isEmpty()) {
        auto* title = new KitText(spec.title, TextRoles::titleLarge(), ColorRoles::ink(), m_box);
        title->setObjectName(QStringLiteral("dialog_title"));
        Accessibility::setRole(title, QAccessible::Heading);
        column->addWidget(title);
        column->addSpacing(12);
    }
    if (!spec.message.isEmpty()) {
        auto* message = new KitText(spec.message, TextRoles::bodyMedium(), ColorRoles::inkMuted(), m_box);
        message->setObjectName(QStringLiteral("dialog_message"));
        column->addWidget(message);
    }
    if (spec.content) {
        column->addSpacing(16);
        spec.content->setParent(m_box);
        column->addWidget(spec.content);
    }
    if (!spec.actions.empty()) {
        column->addSpacing(24);
        auto* row = new ActionRow(m_box);
        row->setObjectName(QStringLiteral("dialog_actions"));
        for (const DialogAction& action : spec.actions) {
            // Copied out of the action because the press comes after the constructor has returned
            // and spec is gone.
            const QVariant value = action.value;
            const auto valueAtPress = action.valueAtPress;
            auto* button = new KitButton(action.label, action.variant, {}, m_box);
            button->setFullWidth(false);
            if (action.variant == ButtonVariant::filled)
                button->setStyleSheet(QStringLiteral("QPushButton { min-height: 40px; padding: 0px 20px; }"));
            button->setObjectName(action.key);
            // valueAtPress wins over the fixed value when both are given, and it runs at the
            // press, so it can read what the content holds by then.
            button->setOnPressed([this, value, valueAtPress] { close(valueAtPress ? valueAtPress() : value); });
            row->add(button);
            m_actions.push_back(button);
        }
        column->addWidget(row);
    }
    if (spec.closeGuard)
        setCloseGuard(std::move(spec.closeGuard));
    setPanel(m_box);
    // Comes last so that the route opens with its panel and close guard already set.
    open();
}

KitButton* AlertDialogRoute::actionButton(const QString& key) const
{
    for (KitButton* button : m_actions) {
        if (button->objectName() == key)
            return button;
    }
    return nullptr;
}

void AlertDialogRoute::layoutPanel(qreal presence)
{
    if (!m_box)
        return;
    const qreal available = std::max<qreal>(0, width() - 80);
    // Leaves 40 at each side, up to 560 wide, but does not go below 280 unless the route itself is
    // too narrow. A route 1000 wide gives 560, 400 gives 320, 320 gives 280 (not 240), and 200
    // gives 184.
    const qreal w = std::clamp<qreal>(std::min<qreal>(560, available), std::min<qreal>(280, width() - 16), 560);
    // heightForWidth is not positive when the layout has no height that depends on width, and then
    // the size hint serves. The cap keeps at least 24 free above and below.
    const int h = std::min(m_box->heightForWidth(int(w)) > 0 ? m_box->heightForWidth(int(w)) : m_box->sizeHint().height(),
                           std::max(0, height() - 48));
    m_box->setGeometry(QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect());
    // Fully present, the box drops its effect and is painted directly again; the next presence
    // below 1 creates a new one.
    if (presence >= 1) {
        if (m_box->graphicsEffect())
            m_box->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<TransformEffect*>(m_box->graphicsEffect());
    if (!effect) {
        effect = new TransformEffect(0, m_box);
        m_box->setGraphicsEffect(effect);
    }
    effect->setOpacity(presence);
    // The scale runs from 0.9 to 1 with presence, so at 0.5 the box is drawn at 0.95.
    effect->setScale(0.9 + 0.1 * presence);
}

QCoro::Task<OverlayRoute::Result> showAlertDialog(QWidget* context, AlertDialogSpec spec)
{
    // The constructor already opens the dialog, so the await below only waits for it to close.
    auto* route = new AlertDialogRoute(context, std::move(spec));
    co_return co_await route->result();
}

} // namespace qm

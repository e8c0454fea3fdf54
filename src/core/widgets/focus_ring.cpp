#include "core/widgets/focus_ring.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/view_mark.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace qm {

namespace {

ViewMark<QPointer<FocusRing>>& rings()
{
    static auto* marked = new ViewMark<QPointer<FocusRing>>; // lives for the whole run
    return *marked;
}

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// Follows which input the user last used and shows the ring of the focused
// control only while that is the keyboard. One per application.
class FocusVisibility : public QObject {
public:
    static FocusVisibility& instance()
    {
        static FocusVisibility* visibility = [] {
            auto* v = new FocusVisibility(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(v);
            return v;
        }();
        return *visibility;
    }

    bool keyboardInUse() const { return m_keyboard; }
    void setKeyboardInUse(bool keyboard)
    {
        m_keyboard = keyboard;
        m_pointer = !keyboard;
        if (!keyboard)
            hideShowing();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isModifier(key->key()))
                break;
            m_keyboard = true;
            m_pointer = false;
            // Tab moves the focus, and the control it lands on shows its own.
            if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                show(FocusRing::of(QApplication::focusWidget()));
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            m_keyboard = false;
            m_pointer = true;
            hideShowing();
            break;
        case QEvent::FocusIn:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                if (FocusRing* ring = FocusRing::of(widget)) {
                    switch (static_cast<QFocusEvent*>(event)->reason()) {
                    case Qt::TabFocusReason:
                    case Qt::BacktabFocusReason:
                    case Qt::ShortcutFocusReason:
                        // After a press and no key since, the focus moved
                        // on because the focused control went (a button
                        // that hides itself): no keyboard user there.
                        if (m_pointer)
                            break;
                        m_keyboard = true;
                        show(ring);
                        break;
                    case Qt::MouseFocusReason:
                        break;
                    default:
                        // Focus moved by the program, or the window came back:
                        // a ring only for someone on the keyboard.
                        if (m_keyboard)
                            show(ring);
                        break;
                    }
                }
            }
            break;
        case QEvent::FocusOut:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                if (FocusRing* ring = FocusRing::of(widget))
                    ring->setShowing(false);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void show(FocusRing* ring)
    {
        if (!ring || !ring->control() || !ring->control()->hasFocus())
            return;
        if (m_showing && m_showing != ring)
            m_showing->setShowing(false);
        m_showing = ring;
        ring->setShowing(true);
    }

    void hideShowing()
    {
        if (m_showing)
            m_showing->setShowing(false);
        m_showing = nullptr;
    }

    bool m_keyboard = false;
    // A press came last (no key since).
    bool m_pointer = false;
    QPointer<FocusRing> m_showing;
};

FocusRing::Shape FocusRing::rounded(qreal radius, QMarginsF inset)
{
    return [radius, inset](const QWidget* control) {
        const QRectF box = QRectF(control->rect()).marginsRemoved(inset);
        const qreal r = radius < 0 ? box.height() / 2 : std::min(radius, std::min(box.width(), box.height()) / 2);
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        return path;
    };
}

FocusRing::Shape FocusRing::pill(QMarginsF inset)
{
    return rounded(-1, inset);
}

FocusRing::Shape FocusRing::circle(QMarginsF inset)
{
    return [inset](const QWidget* control) {
        QPainterPath path;
        path.addEllipse(QRectF(control->rect()).marginsRemoved(inset));
        return path;
    };
}

FocusRing* FocusRing::attach(QWidget* control, Shape shape)
{
    if (FocusRing* existing = of(control)) {
        existing->setShape(std::move(shape));
        return existing;
    }
    FocusVisibility::instance();
    Accessibility::install();
    return new FocusRing(control, std::move(shape));
}

bool FocusRing::keyboardInUse()
{
    return FocusVisibility::instance().keyboardInUse();
}

void FocusRing::setKeyboardInUse(bool keyboard)
{
    FocusVisibility::instance().setKeyboardInUse(keyboard);
}

FocusRing* FocusRing::of(const QWidget* control)
{
    if (!control)
        return nullptr;
    const std::optional<QPointer<FocusRing>> ring = rings().value(control);
    return ring ? ring->data() : nullptr;
}

// Made on its own and put over its control only when first shown: until
// then it is no child of the control, so the control's polish under the
// window's style sheet, and each move of the control's tree, pass it by.
// Most rings of a page never show. It goes with its control either way.
FocusRing::FocusRing(QWidget* control, Shape shape) : m_control(control), m_shape(std::move(shape))
{
    setObjectName(QStringLiteral("focus_ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    rings().set(control, this);
    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, [this] {
        if (!parent())
            delete this;
    });
}

void FocusRing::setShape(Shape shape)
{
    m_shape = std::move(shape);
    update();
}

QPainterPath FocusRing::shapePath() const
{
    return m_control && m_shape ? m_shape(m_control) : QPainterPath();
}

void FocusRing::setShowing(bool showing)
{
    if (!m_control)
        return;
    if (showing) {
        if (parentWidget() != m_control)
            setParent(m_control);
        setGeometry(m_control->rect());
        raise();
        show();
        update();
    } else {
        hide();
    }
    // Some controls show more than the ring under keyboard focus.
    m_control->update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::Resize && isShowing())
        setGeometry(m_control->rect());
    if (watched == m_control && event->type() == QEvent::ChildAdded && isShowing())
        raise();
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!m_control || !m_shape)
        return;
    QPainter painter(this);
    paintFocusRing(painter, shapePath(), m_control);
}

void paintFocusRing(QPainter& painter, const QPainterPath& shape, const QWidget* context)
{
    const AppPalette& palette = PaletteContext::palette(context);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Strokes are centred on the outline; clipped to the shape, only their
    // inner halves remain: ink on the edge, then the background band.
    painter.setClipPath(shape);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.background, FocusRing::kWidth * 4));
    painter.drawPath(shape);
    painter.setPen(QPen(palette.ink, FocusRing::kWidth * 2));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace qm

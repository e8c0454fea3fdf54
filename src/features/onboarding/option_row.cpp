/*
 * Implements one selectable option as a painted box inside a PressScale, announced as a radio
 * button. A tap only runs the callback given at construction; the owner then calls setSelected,
 * which switches the check mark and the accessible state at once and animates the highlight. Each
 * step of that value repaints the box, which derives its colours and outline from it.
 */
#include "features/onboarding/option_row.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/press_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr std::chrono::milliseconds kHighlightDuration{160};

} // namespace

class OptionRow::Box : public QWidget {
public:
    // The row's highlight must exist before the box first paints; the row creates it in its
    // initializer list, ahead of the box.
    Box(OptionRow* row, const FrictionOption& option) : QWidget(row), m_row(row), m_icon(option.icon)
    {
        setMinimumHeight(64);
        auto* line = new QHBoxLayout(this);
        // The margin of 64 matches the circle painted at x = 12 with a diameter of 40, plus a gap
        // of 12.
        line->setContentsMargins(12 + 40 + 12, 8, 12, 8);
        line->setSpacing(0);
        auto* label = new KitText(option.label, TextRoles::titleSmall(), ColorRoles::ink(), this);
        label->setSingleLine(false);
        line->addWidget(label, 1, Qt::AlignVCenter);
        m_check = new KitIcon(KitIcons::check, 22, ColorRoles::fixed(kAccent), this);
        line->addWidget(m_check, 0, Qt::AlignVCenter);
    }

    KitIcon* check() const { return m_check; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        const qreal t = m_row->highlight();
        const QColor fill = lerpColor(palette.surface, AppColors::withOpacity(kAccent, 0.10), t);
        const QColor border = lerpColor(palette.border, kAccent, t);
        const qreal borderWidth = 1 + t;
        QPainterPath path;
        // The stroke grows inwards: at t = 0 the pen is 1 wide and inset 0.5, at t = 1 it is 2
        // wide and inset 1, so the outer edge stays put.
        const qreal inset = borderWidth / 2;
        path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, borderWidth));
        painter.drawPath(path);
        // Follows the height, so a wrapped label keeps the circle centred: a row 84 high puts its
        // top at 22.
        const QRectF circle(12, (height() - 40) / 2.0, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lerpColor(palette.background, AppColors::withOpacity(kAccent, 0.18), t));
        painter.drawEllipse(circle);
        paintIcon(painter, circle.adjusted(10, 10, -10, -10), m_icon, lerpColor(palette.inkMuted, kAccent, t));
    }

private:
    OptionRow* m_row;
    AppIcon m_icon;
    KitIcon* m_check;
};

OptionRow::OptionRow(const FrictionOption& option, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_highlight(new AnimatedValue(selected ? 1 : 0, this))
{
    m_box = new Box(this, option);
    m_check = m_box->check();
    // Set directly, since setSelected returns early when the state is unchanged and could not
    // apply the initial one.
    m_check->setVisible(selected);
    m_press = new PressScale(m_box, std::move(onTap), PressScale::kDefaultScale, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_press);
    // Without this link the value would change while the box kept its old look.
    connect(m_highlight, &AnimatedValue::valueChanged, m_box, qOverload<>(&QWidget::update));
    // One of four, read as a radio button that says whether it is the one.
    Accessibility::makeSingleNode(m_press, QAccessible::RadioButton, option.label);
    Accessibility::setSelected(m_press, selected);
}

void OptionRow::setSelected(bool selected)
{
    // An unchanged state starts no animation, so the owner can pass the state to all rows on each
    // choice.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_check->setVisible(selected);
    Accessibility::setSelected(m_press, selected);
    m_highlight->animateTo(selected ? 1 : 0, Motion::duration(this, kHighlightDuration), Motion::easeOutCubic());
}

qreal OptionRow::highlight() const
{
    return m_highlight->value();
}

bool OptionRow::showsCheck() const
{
    // Judged relative to the row, so a row not yet on screen still reports its mark.
    return m_check->isVisibleTo(this);
}

} // namespace qm

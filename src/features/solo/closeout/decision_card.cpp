/*
 * Draws one pickable decision card. The constructor lays out tile, label, check and description;
 * from then on setSelected() changes the selected look, and a tap only runs the callback. The
 * border is not a child widget: an animation between 0 and 1 holds how selected the card looks,
 * its value changes ask for a repaint, and paintEvent() turns the value into width and colour.
 */
#include "features/solo/closeout/decision_card.h"

#include "core/motion/motion.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/decision_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr qreal kRadius = 20;

// The decision's icon on a 12 % tint of its colour.
class IconTile : public QWidget {
public:
    IconTile(Decision decision, QWidget* parent) : QWidget(parent), m_decision(decision) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = AppColors::withOpacity(DecisionStyle::color(m_decision), 0.12);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, tint);
        // A 24 px icon inset by 12 sits in the middle of the 48 px tile: 12 + 24 + 12.
        paintIcon(painter, QRectF(12, 12, 24, 24), DecisionStyle::icon(m_decision), DecisionStyle::color(m_decision));
    }

private:
    Decision m_decision;
};

} // namespace

QString DecisionCard::description(Decision decision)
{
    switch (decision) {
    case Decision::build:
        return QStringLiteral("Problem, user and value are clear, the risk is manageable, and you could start the MVP today.");
    case Decision::test:
        return QStringLiteral("There is potential, but a critical assumption is still unknown. Ends with an experiment, "
                              "owner, deadline and metric.");
    case Decision::park:
        return QStringLiteral("A good idea that is not the priority, or blocked by a dependency. Needs a return trigger.");
    case Decision::kill:
        return QStringLiteral("Small pain, low adoption, high risk, an easier way exists, or AI is simply not needed. "
                              "Killing an idea is a good outcome.");
    }
    // Reached only by a value outside the four enumerators; the card then has an empty
    // description.
    return {};
}

DecisionCard::DecisionCard(Decision decision, bool selected, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_decision(decision), m_selected(selected)
{
    setObjectName(QStringLiteral("decision_") + valueName(decision));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, FocusRing::rounded(kRadius));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QColor color = DecisionStyle::color(decision);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new IconTile(decision, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    auto* label = new KitText(DecisionStyle::label(decision), TextRoles::titleSmall(), ColorRoles::accentText(color), this);
    label->setSingleLine(true);
    titleRow->addWidget(label);
    m_check = new KitIcon(KitIcons::checkCircle, 18, ColorRoles::fixed(color), this);
    m_check->setVisible(selected);
    titleRow->addWidget(m_check);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    column->addWidget(new KitText(description(decision), TextRoles::bodySmall(), ColorRoles::inkMuted(), this));
    row->addLayout(column, 1);

    // The spoken name uses the same description() as the visible text, so a change of wording
    // reaches both.
    Accessibility::makeSingleNode(this, QAccessible::Button,
                                  DecisionStyle::label(decision) + QStringLiteral(". ") + description(decision));
    Accessibility::setSelected(this, selected);

    m_selection.setStartValue(0.0);
    m_selection.setEndValue(1.0);
    m_selection.setEasingCurve(Motion::easeInOutCubic());
    m_selection.setCurrentTime(selected ? int(kChange.count()) : 0);
    m_selection.setDuration(int(kChange.count()));
    connect(&m_selection, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The tap does not select the card; whoever handles onTap has to call setSelected(). An empty
    // onTap is allowed and makes the tap do nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void DecisionCard::setSelected(bool selected)
{
    // Without this return, a repeated call with the same value would run the border change again.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_check->setVisible(selected);
    Accessibility::setSelected(this, selected);
    m_selection.stop();
    m_selection.setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // When Motion gives no time for the change, the border jumps to its end: time 200 gives value
    // 1 and a 2 px border, time 0 gives value 0 and 1 px.
    if (Motion::duration(this, kChange).count() == 0) {
        m_selection.setCurrentTime(selected ? int(kChange.count()) : 0);
        update();
        return;
    }
    // start() rewinds a stopped animation to the end it leaves from, 0 going forward and 200 ms
    // going backward.
    m_selection.start();
}

void DecisionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const qreal t = m_selection.currentValue().toReal();
    const qreal width = 1 + t;
    // A pen is centred on its path, so the box is inset by half the width to keep the whole stroke
    // inside the widget. At t = 1 the width is 2, the inset 1, and the stroke covers the outer 2
    // px; at t = 0 the inset is 0.5.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, palette.surface);
    painter.setPen(QPen(lerpColor(palette.border, DecisionStyle::color(m_decision), t), width));
    painter.drawPath(path);
}

} // namespace qm

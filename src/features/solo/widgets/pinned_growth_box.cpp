/*
 * Builds a bordered card from a growth plan in one pass: a heading row, then the player's own line
 * if there is one, then a text for each pinned path in the plan's order. The card is a snapshot
 * that keeps no link to the plan, so a changed plan needs a new card. It is created without a
 * parent, so the caller must place it in a layout or give it one.
 */
#include "features/solo/widgets/pinned_growth_box.h"

#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kTrendingUp{0xe8e5};

} // namespace

QWidget* pinnedGrowthBox(const GrowthPlan& plan)
{
    auto* box = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 12, 1);
    box->setObjectName(QStringLiteral("canvas_growth_pinned"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new KitIcon(kTrendingUp, 16, ColorRoles::ink(), box));
    row->addWidget(new KitText(QStringLiteral("ต่อยอด"), TextRoles::bold(TextRoles::labelMedium()), ColorRoles::ink(), box), 1);
    column->addLayout(row);
    if (plan.hasLine()) {
        auto* line = new KitText(QStringLiteral("ของฉัน: ") + plan.line(), TextRoles::bodyMedium(), ColorRoles::ink(), box);
        line->setObjectName(QStringLiteral("canvas_growth_line"));
        column->addWidget(line);
    }
    // With no pins the loop adds nothing. Several pins share one object name, so a search by that
    // key can return more than one widget.
    for (const GrowthSuggestion& pinned : plan.pinned()) {
        auto* line = new KitText(growthHorizonLabel(pinned.horizon()) + QStringLiteral(": ") + pinned.text(),
                                 TextRoles::bodySmall(), ColorRoles::ink(), box);
        line->setStyleAdjust([](TextStyle style) { return style.withHeight(1.5); });
        line->setObjectName(QStringLiteral("canvas_growth_pin"));
        column->addWidget(line);
    }
    return box;
}

} // namespace qm

/*
 * Shows one idea as a tappable card that is replaced as a whole whenever something on it changes.
 * A change of the watched next action goes through render, which works out the title and then
 * rebuilds; a change of selection goes straight to rebuild and keeps the title. Each rebuild must
 * also give the new card its accessible label and selected state, because these were set on the
 * card it replaces.
 */
#include "features/home/screens/idea_tile.h"

#include "core/routing/app_navigation.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/press_scale.h"
#include "data/providers/local_data_providers.h"
#include "features/home/screens/canvas_progress.h"
#include "features/home/widgets/decision_chip.h"
#include "features/summary/idea_title.h"
#include "features/summary/summary_providers.h"
#include "qm/date_utils.h"

#include <QHBoxLayout>
#include <QPointer>

namespace qm {

namespace {

ColorRole subtleFill()
{
    return [](const AppPalette& palette) { return palette.surfaceAlt; };
}

// The decision as the accessible label speaks it; an idea without one is a draft.
QString decisionWord(const std::optional<Decision>& decision)
{
    if (!decision)
        return QStringLiteral("Draft");
    switch (*decision) {
    case Decision::build: return QStringLiteral("BUILD");
    case Decision::test: return QStringLiteral("TEST");
    case Decision::park: return QStringLiteral("PARK");
    case Decision::kill: return QStringLiteral("KILL");
    }
    return {};
}

// Both texts are trimmed, so an AI summary of only spaces gives way to the solution, and when both
// are blank the tile leaves the line out.
QString summaryOf(const Opportunity& opportunity)
{
    const QString ai = opportunity.aiOpportunity().trimmed();
    return ai.isEmpty() ? opportunity.solution().trimmed() : ai;
}

} // namespace

IdeaTile::IdeaTile(qm::ProviderContainer& container, Opportunity opportunity, bool selected,
                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_opportunity(std::move(opportunity))
    , m_selected(selected)
    , m_onTap(std::move(onTap))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("idea_tile_") + m_opportunity.id());
    // The layout must stand before the first render, which puts the card into it.
    columnOf(this);
    m_ref.renderNow();
}

IdeaTile::~IdeaTile() = default;

void IdeaTile::render(qm::WidgetRef& ref)
{
    const auto action = ref.watch(nextActionProvider(m_opportunity.sessionId()));
    // Without the next action (loading or failed) the idea alone names it.
    m_title = ideaTitle(m_opportunity,
                        action.valueOrNull() ? std::optional<NextAction>(*action.valueOrNull()) : std::nullopt,
                        QStringLiteral("Untitled idea"));
    rebuild();
}

void IdeaTile::setSelected(bool selected)
{
    // The screen calls this on all its tiles at each selection, so the early return limits the
    // rebuilding to the tiles whose state really changes.
    if (selected == m_selected)
        return;
    m_selected = selected;
    rebuild();
}

QWidget* IdeaTile::accessibleNode() const
{
    // The press-scale widget when the card has one, otherwise the card itself. It needs a built
    // card, and the node changes with every rebuild, so callers must not keep it.
    return m_card->pressScale() ? static_cast<QWidget*>(m_card->pressScale()) : static_cast<QWidget*>(m_card);
}

void IdeaTile::rebuild()
{
    auto* content = new QWidget;
    auto* column = columnOf(content, 0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    auto* title = new KitText(m_title, TextRoles::titleMedium());
    title->setObjectName(QStringLiteral("idea_title"));
    title->setMaxLines(2);
    top->addWidget(title, 1, Qt::AlignTop);
    top->addWidget(new DecisionChip(m_opportunity.decision()), 0, Qt::AlignTop);
    column->addLayout(top);

    const QString summary = summaryOf(m_opportunity);
    if (!summary.isEmpty()) {
        column->addSpacing(6);
        auto* line = new KitText(summary, TextRoles::bodySmall(), ColorRoles::inkMuted());
        line->setObjectName(QStringLiteral("idea_summary"));
        line->setMaxLines(2);
        column->addWidget(line);
    }
    column->addSpacing(12);
    // One count feeds the bar, the visible figure and the spoken label, so they agree: 7 shows as
    // "7 / 12" and is read as "7 of 12 canvas fields filled in."
    const int filled = m_opportunity.filledCount();
    column->addWidget(new CanvasProgress(filled));
    column->addSpacing(8);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* count = new KitText(QString::number(filled) + QStringLiteral(" / 12"), TextRoles::stat());
    count->setObjectName(QStringLiteral("idea_filled"));
    count->setStyleAdjust([](TextStyle style) {
        style.size = 11;
        return style;
    });
    bottom->addWidget(count, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    // The relative date is worked out here once and stays as it is until the next rebuild.
    const qm::Clock& clock = *m_ref.read(clockProvider);
    auto* when = new KitText(relativeDate(m_opportunity.updatedAt(), clock), TextRoles::labelSmall(),
                             ColorRoles::inkMuted());
    when->setObjectName(QStringLiteral("idea_updated"));
    when->setSingleLine(true);
    bottom->addWidget(when, 0, Qt::AlignVCenter);
    column->addLayout(bottom);

    // The callback looks at the tile only when tapped, through a guard in case the tile is gone by
    // then. Without a handler from the owner the tap opens the idea's own page.
    QPointer<IdeaTile> guard(this);
    auto tap = [guard] {
        if (!guard)
            return;
        if (guard->m_onTap)
            guard->m_onTap();
        else
            AppNavigation::goOpportunity(guard, guard->m_opportunity.id());
    };
    auto* card = new AppCard(content, AppCard::insetsAll(20), m_selected, tap, m_selected ? subtleFill() : ColorRole());
    card->setObjectName(QStringLiteral("idea_card"));
    m_card = card;
    replaceChild(this, m_card);
    // For an undecided idea titled "Tea cart" with 3 fields this reads "Tea cart. Draft. 3 of 12
    // canvas fields filled in." It has to follow the assignment of m_card, from which
    // accessibleNode finds its widget.
    const QString label = m_title + QStringLiteral(". ") + decisionWord(m_opportunity.decision()) +
                          QStringLiteral(". ") + QString::number(filled) +
                          QStringLiteral(" of 12 canvas fields filled in.");
    Accessibility::makeSingleNode(accessibleNode(), QAccessible::Button, label);
    Accessibility::setSelected(accessibleNode(), m_selected);
}

} // namespace qm

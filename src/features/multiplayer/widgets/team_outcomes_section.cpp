/*
 * Shows the recorded results of an opportunity's team experiments as a column of tinted cards.
 * m_ref runs render(), which watches the experiments provider, filters the list through shown()
 * and builds a new block of cards from scratch. The new block then replaces the one held in
 * m_content, so no card is ever updated in place.
 */
#include "features/multiplayer/widgets/team_outcomes_section.h"

#include "core/theme/app_colors.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/widgets/team_outcome_sheet.h"

#include <QVBoxLayout>

namespace qm {

TeamOutcomesSection::TeamOutcomesSection(qm::ProviderContainer& container, QString opportunityId, QWidget* parent)
    : QWidget(parent)
    , m_opportunityId(std::move(opportunityId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    // The layout must be there before renderNow(), because render() adds its block through
    // layout().
    columnOf(this);
    m_ref.renderNow();
}

TeamOutcomesSection::~TeamOutcomesSection() = default;

QList<TeamExperiment> TeamOutcomesSection::shown(const QList<TeamExperiment>& experiments)
{
    QList<TeamExperiment> list;
    for (const TeamExperiment& experiment : experiments) {
        // A parked experiment can be finished without an outcome, so for it the time of the
        // check-in is what counts. Given one that worked, a park without that time, a park with it
        // and an undecided trial without an outcome, the list keeps the first and the third.
        const bool lookedAtPark = experiment.decision() == Decision::park && experiment.outcomeAt();
        if (experiment.outcome() || lookedAtPark)
            list << experiment;
    }
    return list;
}

void TeamOutcomesSection::render(qm::WidgetRef& ref)
{
    const auto value = ref.watch(teamExperimentsProvider(m_opportunityId));
    const QList<TeamExperiment>* loaded = value.valueOrNull();
    // No loaded value is treated like an empty list. Either way content stays null below, so the
    // section holds nothing at all, not even its caption.
    const QList<TeamExperiment> taken = loaded ? shown(*loaded) : QList<TeamExperiment>();

    QWidget* content = nullptr;
    if (!taken.isEmpty()) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("team_outcomes"));
        auto* column = columnOf(content, 12);
        column->addWidget(new SectionLabel(QStringLiteral("ผลการทดลองของทีม")));
        for (const TeamExperiment& experiment : taken) {
            // This colour stands for unclear outcomes and for parked ideas; only worked and didnt
            // replace it.
            QColor color = AppColors::info();
            QString heading;
            if (experiment.outcome()) {
                heading = TeamOutcomeX::label(*experiment.outcome());
                if (*experiment.outcome() == TeamOutcome::worked)
                    color = AppColors::success();
                else if (*experiment.outcome() == TeamOutcome::didnt)
                    color = AppColors::error();
            } else {
                // An experiment without an outcome got through shown() only as a parked one that
                // was looked at again. Its counter verdict may still be missing, as the check-in
                // asks for one only where a counter-argument exists, and then a general text is
                // used.
                heading = QStringLiteral("PARK · ") + (experiment.counterVerdict()
                                                            ? CounterVerdictX::label(*experiment.counterVerdict())
                                                            : QStringLiteral("กลับมาดูแล้ว"));
            }
            // The alphas are out of 255: 20 is a fill of about 8%, 102 a border of 40%. The
            // heading passes the same 20 / 255 to accentText, so the two should be changed
            // together.
            auto* card = new RoundedBox(ColorRoles::fixed(QColor(color.red(), color.green(), color.blue(), 20)),
                                        ColorRoles::fixed(QColor(color.red(), color.green(), color.blue(), 102)), 16);
            card->setObjectName(QStringLiteral("team_outcome_card_") + experiment.id());
            auto* lines = columnOf(card, 4);
            lines->setContentsMargins(16, 14, 16, 14);
            auto* title = new KitText(heading, TextRoles::titleSmall(), ColorRoles::accentText(color, 20 / 255.0));
            title->setObjectName(QStringLiteral("team_outcome_heading_") + experiment.id());
            title->setStyleAdjust([](TextStyle style) {
                style.weight = 700;
                return style;
            });
            lines->addWidget(title);
            lines->addWidget(new KitText(experiment.headline(), TextRoles::bodyMedium()));
            if (!experiment.counterArgument().isEmpty()) {
                auto* counter = new KitText(QStringLiteral("ข้อโต้แย้งตอนพักไว้: ") + experiment.counterArgument(),
                                            TextRoles::bodySmall(), ColorRoles::inkMuted());
                counter->setObjectName(QStringLiteral("team_outcome_counter_") + experiment.id());
                lines->addWidget(counter);
            }
            if (!experiment.metric().isEmpty())
                lines->addWidget(new KitText(QStringLiteral("ตัวชี้วัด: ") + experiment.metric(), TextRoles::bodySmall(),
                                             ColorRoles::inkMuted()));
            auto* note = new KitText(QStringLiteral("\"") + experiment.outcomeNote() + QStringLiteral("\""),
                                     TextRoles::bodyMedium());
            note->setObjectName(QStringLiteral("team_outcome_note_") + experiment.id());
            lines->addWidget(note);
            // An owner without a name is signed with the plain word, so the line never ends after
            // the dash.
            const QString owner = experiment.ownerName().isEmpty() ? QStringLiteral("owner") : experiment.ownerName();
            lines->addWidget(new KitText(QStringLiteral("— ") + owner, TextRoles::bodySmall(), ColorRoles::inkMuted()));
            column->addWidget(card);
        }
        column->addWidget(new PrincipleNote(TeamOutcomeSheet::kCalibrationNote));
    }
    // The old block goes only after the new one is built. m_content may become null here, when a
    // reload leaves nothing to list, and the next render then has nothing to remove.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content)
        layout()->addWidget(m_content);
}

} // namespace qm

/*
 * Builds the block of due team check-ins, or nothing when there is none to show. build() watches
 * the list of due experiments and makes one card for each through dueCard(), whose button opens
 * the outcome sheet for that experiment. The cards hold no link back to the list; a change reaches
 * the screen through the watched provider and a new build.
 */
#include "features/multiplayer/widgets/team_check_in_section.h"
#include "core/widgets/layouts.h"

#include "core/theme/app_colors.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"
#include "data/providers/local_data_providers.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/widgets/team_outcome_sheet.h"
#include "qm/date_utils.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

QWidget* dueCard(qm::ProviderContainer* container, const TeamExperiment& experiment, const qm::Clock& clock)
{
    auto* card = new RoundedBox(ColorRoles::surface(),
                                ColorRoles::fixed(AppColors::withOpacity(AppColors::info(), 0.4)), 28);
    card->setObjectName(QStringLiteral("team_check_in_card_") + experiment.id());
    auto* column = columnOf(card, 6);
    column->setContentsMargins(20, 18, 20, 18);
    const QString context = experiment.sessionName().isEmpty() ? experiment.problem() : experiment.sessionName();
    if (!context.isEmpty())
        column->addWidget(new KitText(context, TextRoles::bodySmall(), ColorRoles::inkMuted()));
    column->addWidget(new KitText(experiment.headline(), TextRoles::titleMedium()));
    if (!experiment.metric().isEmpty())
        column->addWidget(new KitText(QStringLiteral("ตัวชี้วัด: ") + experiment.metric(), TextRoles::bodyMedium()));
    // An experiment without a check-in date gets no date line. A parked one is worded as a day to
    // look at it again, any other decision as a day it falls due.
    if (const std::optional<qm::Instant> day = experiment.checkInDate()) {
        const bool park = experiment.decision() == Decision::park;
        column->addWidget(new KitText((park ? QStringLiteral("กลับมาดูวันที่") : QStringLiteral("ครบกำหนด")) +
                                          QStringLiteral(" ") + formatDate(*day, clock),
                                      TextRoles::bodySmall(), ColorRoles::inkMuted()));
    }
    QPointer<QWidget> guard(card);
    // The experiment is captured by value because the list it came from may be replaced before the
    // click. The container is a plain pointer and must outlive the card.
    auto* open = filledButton(QStringLiteral("บันทึกผล"), [container, guard, experiment] {
        // The card does not wait: the sheet refreshes the due list itself.
        if (guard)
            showTeamOutcomeSheet(guard, *container, experiment);
    });
    open->setObjectName(QStringLiteral("team_check_in_open_") + experiment.id());
    open->setFullWidth(false);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 6, 0, 0);
    // The stretch takes the free width, so the button keeps its natural size at the end of the
    // row.
    row->addStretch(1);
    row->addWidget(open);
    column->addLayout(row);
    return card;
}

} // namespace

QWidget* TeamCheckInSection::build(qm::WidgetRef& ref, qm::ProviderContainer& container)
{
    const auto value = ref.watch(dueTeamCheckInsProvider);
    const QList<TeamExperiment>* due = value.valueOrNull();
    // An error hides the section even if a value is present as well. The null result tells the
    // caller there is no content, so no empty block or heading appears.
    if (value.hasError() || !due || due->isEmpty())
        return nullptr;
    // The clock is needed only while the dates are formatted; the cards' click handlers do not
    // keep the reference.
    const qm::Clock& clock = *ref.read(clockProvider);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("team_check_in"));
    auto* column = columnOf(block, 12);
    column->addWidget(new KitText(QStringLiteral("ถึงเวลาเช็กผลการทดลองของทีม"), TextRoles::titleMedium()));
    column->addWidget(new KitText(QStringLiteral("คุณเป็นเจ้าของการทดลองนี้ — ทีมรอฟังว่าเกิดอะไรขึ้นจริง"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted()));
    for (const TeamExperiment& experiment : *due)
        column->addWidget(dueCard(&container, experiment, clock));
    column->addSpacing(24);
    return block;
}

} // namespace qm

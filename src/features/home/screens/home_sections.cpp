/*
 * Each section here is a HomeSection whose build function watches one provider and returns a
 * headed card for the first waiting item, or null while loading, after a failure or when nothing
 * waits. What a tap needs later is copied into its callback or held by a guard, since the section
 * builds its content anew on each change. Pending cards only navigate. The check-in and reopen
 * cards open a sheet, wait for it to close and then invalidate the session data, so that the
 * watching sections read again. The sheet flows are coroutines, which test after each wait that
 * the section still exists.
 */
#include "features/home/screens/home_sections.h"

#include "core/routing/app_navigation.h"
#include "core/services/failure_texts.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_labels.h"
#include "features/home/widgets/home_card.h"
#include "features/solo/closeout/check_in_sheet.h"
#include "features/summary/summary_providers.h"
#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

using namespace std::chrono_literals;

namespace {

constexpr AppIcon kFlag{0xe153};
constexpr AppIcon kPendingActions{0xf1bb};
constexpr AppIcon kInventory{0xe1a1};
const QString kPendingHeader = QStringLiteral("ยังค้างอยู่");

// The section's header and its one card, with the gap before what follows.
QWidget* headedCard(const QString& header, HomeCard* card)
{
    // The gap of 24 belongs to the box and not to the page's column, so a section that builds
    // nothing leaves no empty space behind.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionHeader(header));
    column->addWidget(card);
    column->addSpacing(24);
    return box;
}

// The words for a decision already chosen in a draft, shown in the subtitle of the pending daily
// card. The switch has no default, so that a compiler can warn when a new decision has no label; a
// value outside the enum gives an empty string.
QString dailyDecisionLabel(DailyDecision decision)
{
    switch (decision) {
    case DailyDecision::keep: return QStringLiteral("เก็บไว้ใช้");
    case DailyDecision::park: return QStringLiteral("พักไว้ก่อน");
    case DailyDecision::kill: return QStringLiteral("ทิ้ง");
    }
    return {};
}

} // namespace

HomeSection* HomeSections::checkIn(qm::ProviderContainer& container)
{
    // The build function runs again long after this call returns, so it holds a pointer to the
    // container. The container must therefore outlive the section.
    qm::ProviderContainer* c = &container;
    return new HomeSection(container, QStringLiteral("home_check_in_section"),
                           [c](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
                               const auto value = ref.watch(dueCheckInsProvider);
                               const QList<CheckIn>* due = value.valueOrNull();
                               // A failed, loading or empty result all end here, before anything
                               // reads the list. Returning null makes the section take no space.
                               if (value.hasError() || !due || due->isEmpty())
                                   return nullptr;
                               // A copy, because the tap callback keeps the check-in after the
                               // provider may have replaced its list. The session and action
                               // references below point into this copy and are used only while the
                               // card is built.
                               const CheckIn first = due->first();
                               // The clock is read and not watched: it only serves to format the
                               // date, and the due check-ins alone decide when the card is
                               // rebuilt.
                               const qm::Clock& clock = *ref.read(clockProvider);
                               const SoloSession& session = first.session();
                               const NextAction& action = first.action();
                               const bool park = first.decision() == Decision::park;
                               // A problem of nothing but spaces counts as missing, and the label
                               // of the session's mode then names the card.
                               const QString title = session.problem().trimmed().isEmpty()
                                                         ? homeModeLabel(session.mode())
                                                         : session.problem();
                               const QString date = action.dueDate() ? formatDate(*action.dueDate(), clock) : QString();
                               QString subtitle;
                               // A parked idea is shown with its reopen date and neither round nor
                               // confidence. Any other decision gets the round and, when one was
                               // given, the confidence: a second round with 70 reads "Second look
                               // · " and the date, then " · you said 70%".
                               if (park) {
                                   subtitle = QStringLiteral("Parked · reopen date ") + date;
                               } else {
                                   subtitle = (first.round() == 2 ? QStringLiteral("Second look ·")
                                                                  : QStringLiteral("Due")) +
                                              QStringLiteral(" ") + date;
                                   if (action.confidence())
                                       subtitle += QStringLiteral(" · you said ") +
                                                   QString::number(*action.confidence()) + QStringLiteral("%");
                               }
                               // The context is the section itself, which can be deleted while the
                               // card's callback or the open sheet is still pending. The QPointer
                               // turns null then, where a plain pointer would dangle.
                               QPointer<QWidget> guard(context);
                               auto* card = new HomeCard(park ? AppIcons::pauseCircleOutline : kFlag, title, subtitle,
                                                         [c, guard, first] {
                                                             if (!guard)
                                                                 return;
                                                             // The coroutine takes its values as parameters and
                                                             // captures nothing. Parameters are copied into the
                                                             // coroutine frame and live through the wait, whereas
                                                             // captures would stay in the lambda object, which is
                                                             // gone once this statement ends.
                                                             [](qm::ProviderContainer* c, QPointer<QWidget> guard,
                                                                CheckIn checkIn) -> QCoro::Task<> {
                                                                 co_await showCheckInSheet(guard, *c, checkIn);
                                                                 // However the sheet closed, every section
                                                                 // reads again: a save may have touched any.
                                                                 if (guard)
                                                                     invalidateSessionData(*c);
                                                             }(c, guard, first);
                                                         });
                               card->setObjectName(QStringLiteral("check_in_card"));
                               return headedCard(QStringLiteral("Check-in due"), card);
                           });
}

HomeSection* HomeSections::pendingDaily(qm::ProviderContainer& container)
{
    return new HomeSection(container, QStringLiteral("home_pending_daily_section"),
                           [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
                               const auto value = ref.watch(pendingDailyProvider);
                               const std::optional<PendingDaily>* found = value.valueOrNull();
                               // Two levels of absence are tested: no value from the provider yet,
                               // and a value that says no daily card is open. Only after both may
                               // the inner value be read below.
                               if (value.hasError() || !found || !found->has_value())
                                   return nullptr;
                               const PendingDaily& pending = **found;
                               QString subtitle = QStringLiteral("เก็บไว้ใช้ · พักไว้ก่อน · ทิ้ง — เลือกหนึ่งอย่าง");
                               // The general prompt stands unless the draft already holds a
                               // decision; then the subtitle names that decision as the place to
                               // go on from. A draft without a decision keeps the prompt.
                               if (pending.draft && pending.draft->decision)
                                   subtitle = QStringLiteral("ทำต่อจากที่ค้างไว้ · ") +
                                              dailyDecisionLabel(*pending.draft->decision);
                               // The navigation action is made now for the section as its context
                               // and handed over as the card's tap callback.
                               auto* card = new HomeCard(kPendingActions, pending.label(), subtitle,
                                                         AppNavigation::goDailyAction(context));
                               card->setObjectName(QStringLiteral("pending_daily_card"));
                               return headedCard(kPendingHeader, card);
                           });
}

HomeSection* HomeSections::pendingSprint(qm::ProviderContainer& container)
{
    return new HomeSection(container, QStringLiteral("home_pending_sprint_section"),
                           [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
                               const auto value = ref.watch(pendingSprintsProvider);
                               const QList<PendingSprint>* sprints = value.valueOrNull();
                               if (value.hasError() || !sprints || sprints->isEmpty())
                                   return nullptr;
                               const PendingSprint& first = sprints->first();
                               // With no steps left only the closing decision is open, so the
                               // subtitle lists the choices. With one or more left it says that
                               // the work goes on and that what was written is kept.
                               QString subtitle = first.stepsLeft < 1
                                                      ? QStringLiteral("BUILD · TEST · PARK · KILL — เลือกหนึ่งอย่าง")
                                                      : QStringLiteral("ทำต่อจากข้อที่ค้างไว้ — ที่เขียนไว้ยังอยู่ครบ");
                               const qsizetype n = sprints->size();
                               // Only the first sprint gets a card, the others are merely counted:
                               // with three unfinished ones the subtitle ends in the number 2,
                               // with one nothing is added.
                               if (n > 1)
                                   subtitle += QStringLiteral(" · อีก ") + QString::number(n - 1) +
                                               QStringLiteral(" รอบที่ยังค้างอยู่");
                               QPointer<QWidget> guard(context);
                               // Only the id goes into the callback. The sprint is a reference
                               // into the provider's list, which a later change may replace before
                               // the tap comes.
                               const QString id = first.sessionId;
                               auto* card = new HomeCard(kPendingActions, first.label(), subtitle, [guard, id] {
                                   if (guard)
                                       AppNavigation::goSummary(guard, id);
                               });
                               card->setObjectName(QStringLiteral("pending_sprint_card"));
                               return headedCard(kPendingHeader, card);
                           });
}

HomeSection* HomeSections::reopen(qm::ProviderContainer& container)
{
    qm::ProviderContainer* c = &container;
    return new HomeSection(container, QStringLiteral("home_reopen_section"),
                           [c](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
                               const auto value = ref.watch(dueDailyReopensProvider);
                               const QList<DueReopen>* due = value.valueOrNull();
                               if (value.hasError() || !due || due->isEmpty())
                                   return nullptr;
                               // Copied for the same reason as the check-in above: the tap hands
                               // the whole reopen to the sheet, at a time when the list may have
                               // changed.
                               const DueReopen first = due->first();
                               const qm::Clock& clock = *ref.read(clockProvider);
                               // A parked idea without an answer text gets a general title, so
                               // that the card is never left without a name.
                               const QString title =
                                   first.answer.isEmpty() ? QStringLiteral("ไอเดียที่พักไว้") : first.answer;
                               const QString subtitle = QStringLiteral("พักไว้จนถึง ") +
                                                        formatDate(first.reopenDate, clock) +
                                                        QStringLiteral(" · เปิดใหม่เมื่อ: ") + first.reopenReason;
                               QPointer<QWidget> guard(context);
                               auto* card = new HomeCard(kInventory, title, subtitle, [c, guard, first] {
                                   // The returned task is dropped on purpose. A QCoro task starts
                                   // running when it is called and continues after its task object
                                   // is gone.
                                   if (guard)
                                       openReopen(guard, *c, first);
                               });
                               card->setObjectName(QStringLiteral("reopen_card"));
                               return headedCard(QStringLiteral("พักไว้ — ถึงวันเปิดใหม่"), card);
                           });
}

QCoro::Task<> HomeSections::openReopen(QWidget* context, qm::ProviderContainer& container, DueReopen reopen)
{
    // The reopen came in by value, so the coroutine frame owns it across the waits. The context is
    // a plain pointer, and after each wait only this guard tells whether it still exists.
    QPointer<QWidget> guard(context);
    qm::ProviderContainer* c = &container;
    SheetOptions options;
    options.key = QStringLiteral("reopen_sheet_panel");
    // Named before the await: a temporary made inside a co_await expression
    // is destroyed twice by this compiler.
    BottomSheetRoute::Builder build = [reopen](BottomSheetRoute& route) -> QWidget* {
        // The sheet may be gone by the time an answer arrives, so the callback holds the route
        // weakly. Closing it with the answer is what ends the wait below.
        QPointer<BottomSheetRoute> sheet(&route);
        return new ReopenSheet(reopen, [sheet](ReopenAnswer answer) {
            if (sheet)
                sheet->close(QVariant::fromValue(answer));
        });
    };
    const OverlayRoute::Result result = co_await showModalBottomSheet(context, std::move(build), std::move(options));
    const std::optional<ReopenAnswer> answer = overlayValue<ReopenAnswer>(result);
    // A sheet closed without an answer stores nothing and refreshes nothing. The same holds when
    // the section went away while the sheet was open.
    if (!answer || !guard)
        co_return;
    // The repository and the clock are held as shared pointers in this frame, so both stay alive
    // until the write has finished, even if their providers let go of them meanwhile.
    const std::shared_ptr<SessionRepository> repository = c->read(sessionRepositoryProvider);
    const std::shared_ptr<const qm::Clock> clock = c->read(clockProvider);
    const ReopenAnswer chosen = *answer;
    try {
        co_await saveReopenAnswer(*repository, reopen, chosen, *clock);
    } catch (...) {
        // The failure is logged even when no widget is left to show it. The snack bar needs the
        // context, which may have gone during the write. Returning here skips the refresh, since
        // no answer was stored.
        qDebug().noquote() << "answer reopen failed:" << qm::errorText(std::current_exception());
        if (guard)
            showSnackBar(guard, FailureTexts::saveFailed());
        co_return;
    }
    // As after a check-in: every section reads again, judged against now.
    if (guard)
        invalidateSessionData(*c);
}

} // namespace qm

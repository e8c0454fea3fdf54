/*
 * Works out which decided sessions should come back to the player, and when. scheduledCheckIns
 * turns the sources into at most one entry per listed session, sorted by due moment; dueCount then
 * finds how many lead entries have arrived, and firstCheckIns copies them out. The schedule does
 * not depend on the current time, so it can be kept and asked again with a later now.
 * taggedAssumptions is separate and only filters and sorts answers.
 */
#include "features/closeout/check_in.h"

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

// Round 2 is counted from the saving of the first outcome, whatever it was.
constexpr std::chrono::seconds secondRoundAfter{1'814'400};

} // namespace

CheckIn::CheckIn(SoloSession session, NextAction action, int round, std::optional<Decision> decision)
    : m_session(std::move(session))
    , m_action(std::move(action))
    , m_round(round)
    , m_decision(decision)
{
}

QList<ScheduledCheckIn> scheduledCheckIns(const CheckInSources& sources, const QList<SoloSession>& sessions)
{
    QList<ScheduledCheckIn> scheduled;
    for (const SoloSession& session : sessions) {
        const auto action = sources.actions.constFind(session.id());
        if (action == sources.actions.constEnd() || !action->dueDate())
            continue;
        const qm::Instant dueDate = *action->dueDate();
        // A session missing from the hash gives an empty optional, which equals neither kill nor
        // park and so takes the ordinary follow-up path.
        const std::optional<Decision> decision = sources.decisions.value(session.id());
        if (decision == Decision::kill)
            continue;
        if (decision == Decision::park) {
            const QList<qm::Instant> reviews = sources.parkReviewTimes.value(session.id());
            // Only a review at or after the due date ends the reopen. If a review on day 5 is
            // followed by a new due date on day 30, the session is scheduled again for day 30.
            const bool reviewed = std::any_of(reviews.begin(), reviews.end(),
                                              [&](const qm::Instant& at) { return !(at < dueDate); });
            if (reviewed)
                continue;
            scheduled.append({dueDate, CheckIn(session, *action, 1, Decision::park)});
            continue;
        }
        const QList<qm::Instant> outcomes = sources.outcomeTimes.value(session.id());
        // Two outcomes complete both rounds, so nothing further is scheduled.
        if (outcomes.size() >= 2)
            continue;
        const int round = outcomes.isEmpty() ? 1 : 2;
        // The first list element is taken as the first outcome, so outcomeTimes must be oldest
        // first. An outcome saved on day 10 puts round 2 on day 31, whatever the due date was.
        const qm::Instant at = outcomes.isEmpty() ? dueDate : outcomes.first() + secondRoundAfter;
        scheduled.append({at, CheckIn(session, *action, round, decision)});
    }
    // Stability keeps sessions with equal due moments in the order they were passed in.
    std::stable_sort(scheduled.begin(), scheduled.end(),
                     [](const ScheduledCheckIn& a, const ScheduledCheckIn& b) { return a.at < b.at; });
    return scheduled;
}

qsizetype dueCount(const QList<ScheduledCheckIn>& scheduled, const qm::Instant& now)
{
    // The binary search relies on the ascending order from scheduledCheckIns. An entry due exactly
    // at now counts: for moments 1, 3, 3, 5 and now 3 the result is 3.
    const auto firstLater = std::upper_bound(scheduled.begin(), scheduled.end(), now,
                                             [](const qm::Instant& at, const ScheduledCheckIn& entry) { return at < entry.at; });
    return firstLater - scheduled.begin();
}

QList<CheckIn> firstCheckIns(const QList<ScheduledCheckIn>& scheduled, qsizetype count)
{
    QList<CheckIn> due;
    due.reserve(count);
    // count must not exceed the size of the schedule, as entries are indexed without a check;
    // dueCount stays within it.
    for (qsizetype i = 0; i < count; ++i)
        due.append(scheduled[i].checkIn);
    return due;
}

QList<CheckIn> dueAt(const QList<ScheduledCheckIn>& scheduled, const qm::Instant& now)
{
    return firstCheckIns(scheduled, dueCount(scheduled, now));
}

QList<CheckIn> dueCheckIns(const CheckInSources& sources, const qm::Instant& now, const QList<SoloSession>& sessions)
{
    return dueAt(scheduledCheckIns(sources, sessions), now);
}

QList<Answer> taggedAssumptions(const QList<Answer>& answers)
{
    QList<Answer> tagged;
    for (const Answer& answer : answers) {
        if (answer.basis() == QLatin1String("assumption") && !answer.content().trimmed().isEmpty()
            && !answer.cardId().startsWith(QStringLiteral("__")))
            tagged.append(answer);
    }
    std::stable_sort(tagged.begin(), tagged.end(),
                     [](const Answer& a, const Answer& b) { return a.createdAt() < b.createdAt(); });
    return tagged;
}

} // namespace qm

#pragma once
// Follow-ups of decided sessions. A BUILD or TEST (or an undecided session
// with a dated next action) comes back on its due date and once more three
// weeks after the first outcome; a PARK comes back as a reopen review on its
// reopen date; a KILL never comes back.

#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/solo_session.h"
#include "features/closeout/next_action.h"
#include "qm/time.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

class CheckIn {
public:
    CheckIn(SoloSession session, NextAction action, int round, std::optional<Decision> decision);

    const SoloSession& session() const { return m_session; }
    // The session's stored next action.
    const NextAction& action() const { return m_action; }
    // 1 for the first follow-up and every reopen review, 2 for the one three
    // weeks after the first outcome.
    int round() const { return m_round; }
    // The canvas decision: PARK for a reopen review, else BUILD, TEST or none.
    std::optional<Decision> decision() const { return m_decision; }

    bool operator==(const CheckIn&) const = default;

private:
    SoloSession m_session;
    NextAction m_action;
    int m_round;
    std::optional<Decision> m_decision;
};

// What dueCheckIns judges by, each keyed by session id.
struct CheckInSources {
    QHash<QString, NextAction> actions;
    QHash<QString, std::optional<Decision>> decisions;
    QHash<QString, QList<qm::Instant>> outcomeTimes;
    QHash<QString, QList<qm::Instant>> parkReviewTimes;
};

// A follow-up and the moment it falls due. Whether it is due depends only on
// that moment: the reviews and outcomes that end one are in the sources.
struct ScheduledCheckIn {
    qm::Instant at;
    CheckIn checkIn;
    bool operator==(const ScheduledCheckIn&) const = default;
};

// Every follow-up the sources hold, earliest due first (sessions in the given
// order break ties): what a refresh keeps while the store is unchanged.
QList<ScheduledCheckIn> scheduledCheckIns(const CheckInSources& sources, const QList<SoloSession>& sessions);

// How many of the scheduled follow-ups are due at now: they are the first
// ones, as the schedule is earliest due first.
qsizetype dueCount(const QList<ScheduledCheckIn>& scheduled, const qm::Instant& now);

// The first count of the scheduled follow-ups.
QList<CheckIn> firstCheckIns(const QList<ScheduledCheckIn>& scheduled, qsizetype count);

// The scheduled follow-ups due at now, in their order.
QList<CheckIn> dueAt(const QList<ScheduledCheckIn>& scheduled, const qm::Instant& now);

// The follow-ups due at now, earliest due first (sessions in the given order
// break ties).
QList<CheckIn> dueCheckIns(const CheckInSources& sources, const qm::Instant& now, const QList<SoloSession>& sessions);

// The answers the player tagged as assumptions: basis "assumption", content
// not blank, not on a reserved card; oldest first.
QList<Answer> taggedAssumptions(const QList<Answer>& answers);

} // namespace qm

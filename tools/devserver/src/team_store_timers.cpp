// TeamStore: the session timer and the reactions switch.

#include "team_store.h"

#include "team_store_rules.h"

#include <algorithm>
#include <chrono>

namespace devserver {

using namespace detail;

namespace {

// Both limits are allowed values; zero and negative numbers are refused, so a timer cannot be
// shortened through addTime.
void checkSeconds(qint64 seconds)
{
    if (seconds < 1 || seconds > kMaxTimerSeconds)
        throw ApiFailure(422, QStringLiteral("seconds must be between 1 and %1").arg(kMaxTimerSeconds));
}

} // namespace

// Replaces whatever timer there was, paused or running, instead of adding to it. The timer is
// stored as a deadline, so nothing has to count down here.
Json TeamStore::startTimer(const Account& caller, const QString& sessionId, qint64 seconds)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    checkSeconds(seconds);
    requireRunning(session);
    session.timer = {now() + std::chrono::seconds(seconds), false, std::nullopt};
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "started"}});
    return clockJson(session.timer);
}

// Extends a timer in any of its states: paused, running or run out. One that has not been started
// since the last reset has no deadline and is refused.
Json TeamStore::addTime(const Account& caller, const QString& sessionId, qint64 seconds)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    checkSeconds(seconds);
    requireRunning(session);
    Timer& timer = session.timer;
    if (timer.paused) {
        // A paused timer is measured by its remaining time: 20000 ms left plus 60 seconds makes
        // 80000 ms. The deadline moves along but does not decide when a resumed timer ends.
        timer.pausedRemainingMs = timer.pausedRemainingMs.value_or(0) + seconds * 1000;
        timer.deadlineAt = *timer.deadlineAt + std::chrono::seconds(seconds);
    } else if (timer.deadlineAt) {
        // Time added to a timer that has run out counts from now.
        const qm::Instant from = std::max(*timer.deadlineAt, now());
        timer.deadlineAt = from + std::chrono::seconds(seconds);
    } else {
        throw ApiFailure(409, QStringLiteral("no timer is running"));
    }
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "added"}});
    return clockJson(timer);
}

Json TeamStore::pauseTimer(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    requireRunning(session);
    Timer& timer = session.timer;
    if (timer.paused)
        throw ApiFailure(409, QStringLiteral("the timer is already paused"));
    if (!timer.deadlineAt)
        throw ApiFailure(409, QStringLiteral("no timer is running"));
    // The deadline stays as it stood: a paused timer still has one, so that
    // clients tell it from a timer that was never started.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*timer.deadlineAt - now());
    // Keeps the remaining time in milliseconds, with zero as the lowest value: pausing a timer 3
    // seconds past its deadline stores 0, not -3000.
    timer = {timer.deadlineAt, true, std::max<qint64>(0, left.count())};
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "paused"}});
    return clockJson(timer);
}

Json TeamStore::resumeTimer(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    requireRunning(session);
    Timer& timer = session.timer;
    if (!timer.paused)
        throw ApiFailure(409, QStringLiteral("the timer is not paused"));
    // Sets a new deadline from the remaining time, so the length of the pause does not matter:
    // with 20000 ms left, the timer ends 20 seconds after the resume. The stored remainder is
    // dropped, as it applies only while paused.
    timer = {now() + std::chrono::milliseconds(timer.pausedRemainingMs.value_or(0)), false, std::nullopt};
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "resumed"}});
    return clockJson(timer);
}

Json TeamStore::setReactionsMuted(const Account& caller, const QString& sessionId, bool muted)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("mute reactions"));
    requireRunning(session);
    // Affects new reactions only, as react checks this flag; those already given stay in the
    // session.
    session.reactionsMuted = muted;
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"reactions_muted", muted}});
    Json reply = Json::object();
    reply["reactions_muted"] = muted;
    return reply;
}

} // namespace devserver

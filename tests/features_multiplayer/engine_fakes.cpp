/*
 * Stands in for the team session service and the sign-in in engine tests. Answers and failures
 * come from fields the test sets, and requests are noted before a chosen failure is thrown, so
 * failed attempts can be counted too. Two separate gates let a test hold a state read or a phase
 * change midway and resume it later.
 */
#include "engine_fakes.h"

namespace qm::test {

// Lets waiting state reads go on. The hold flags stay set, so a later read waits again.
void FakeTeamSessions::releaseState()
{
    m_stateGate->add(true);
}

// Can be held at two points. Before the copy, the caller gets the state as it is on release; after
// the copy, it gets the older state even if the test has changed it meanwhile. With both flags
// set, two releases are needed.
QCoro::Task<std::optional<TeamSessionState>> FakeTeamSessions::sessionState(QString)
{
    ++stateCalls;
    if (holdState) {
        ++m_waitingStates;
        qm::Stream<bool> gate = m_stateGate->stream();
        co_await qm::firstOf(std::move(gate));
        --m_waitingStates;
    }
    std::optional<TeamSessionState> answer = state;
    if (holdStateAnswer) {
        ++m_waitingStates;
        qm::Stream<bool> gate = m_stateGate->stream();
        co_await qm::firstOf(std::move(gate));
        --m_waitingStates;
    }
    // Looked at after the waits, so a failure set while a read is held still takes effect.
    if (stateFailure)
        std::rethrow_exception(stateFailure);
    co_return answer;
}

QCoro::Task<bool> FakeTeamSessions::setReactionsMuted(QString, bool muted)
{
    mutedRequests.push_back(muted);
    // Changes the stored state too, so that later reads agree with the answer.
    if (state)
        state->reactionsMuted = muted;
    co_return muted;
}

QCoro::Task<SharedClock> FakeTeamSessions::startTimer(QString, int seconds)
{
    startedSeconds.push_back(seconds);
    if (timerFailure)
        std::rethrow_exception(timerFailure);
    co_return SharedClock::idle();
}

QCoro::Task<TeamNotes> FakeTeamSessions::teamNotes(QString)
{
    ++notesCalls;
    if (notesFailure)
        std::rethrow_exception(notesFailure);
    co_return TeamNotes(notes);
}

// Opens the gate of held phase changes; state reads have their own.
void FakeTeamSessions::release()
{
    m_gate->add(true);
}

// The order matters: the call is noted, the hook runs, and then the failure is checked, so the
// hook can still set a failure for this very call. An empty failingCall fails each recorded call;
// otherwise the whole text must match, argument included, as in "react " plus the reaction.
void FakeTeamSessions::record(const QString& call)
{
    calls.append(call);
    if (onCall)
        onCall(call);
    if (requestFailure && (failingCall.isEmpty() || failingCall == call))
        std::rethrow_exception(requestFailure);
}

QCoro::Task<> FakeTeamSessions::advancePhase(QString, SessionPhase phase)
{
    // While held, the call counts as waiting and is not yet in the list of calls.
    if (hold) {
        ++m_waiting;
        qm::Stream<bool> gate = m_gate->stream();
        co_await qm::firstOf(std::move(gate));
        --m_waiting;
    }
    record(QStringLiteral("advance ") + wireName(phase));
    co_return;
}

QCoro::Task<SessionCard> FakeTeamSessions::drawNextCard(QString)
{
    record(QStringLiteral("draw"));
    co_return SessionCard({.id = drawnCardId});
}

QCoro::Task<SessionCard> FakeTeamSessions::redrawCard(QString)
{
    record(QStringLiteral("redraw"));
    co_return SessionCard();
}

QCoro::Task<> FakeTeamSessions::submitAnswer(QString, QString content)
{
    record(QStringLiteral("answer ") + content);
    co_return;
}

QCoro::Task<> FakeTeamSessions::revealAnswers(QString)
{
    record(QStringLiteral("reveal"));
    co_return;
}

QCoro::Task<> FakeTeamSessions::react(QString, QString reaction)
{
    record(QStringLiteral("react ") + reaction);
    co_return;
}

QCoro::Task<std::map<QString, int>> FakeTeamSessions::voteTally(QString, std::optional<QString>, VoteType type)
{
    // Kept apart from record(), so neither the hook nor requestFailure applies to tallies.
    tallies.append(wireName(type));
    if (tallyFailure)
        std::rethrow_exception(tallyFailure);
    co_return std::map<QString, int>(tally);
}

QCoro::Task<> FakeTeamSessions::pinInsight(QString, QString answerId)
{
    record(QStringLiteral("pin ") + answerId);
    co_return;
}

qm::Stream<std::optional<AuthUser>> FakeAuth::authStateChanges()
{
    // Each call gets its own controller, as a single-listener stream cannot be shared. The current
    // user is added before the stream is handed out, and the list keeps the controller alive.
    m_streams.push_back(std::make_unique<qm::StreamController<std::optional<AuthUser>>>(qm::StreamMode::SingleListener));
    m_streams.back()->add(m_user);
    return m_streams.back()->stream();
}

} // namespace qm::test

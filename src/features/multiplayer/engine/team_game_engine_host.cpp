// TeamGameEngine: the host's automatic steps and the host's actions.

#include "features/multiplayer/engine/team_game_engine.h"

#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/session_phase_machine.h"
#include "features/multiplayer/engine/team_game_engine_detail.h"

namespace qm {

using team_engine::discard;

namespace {

// The once-keys of the host steps: dealing the first card, and opening the
// thinking phase of a dealt card.
const QLatin1String kFirstDealKey("deal:round0");

// Keyed by the dealt card rather than by the round, so a card with another id gets its own
// opening: id "c7" gives "thinking:c7".
QString thinkingKey(const QString& sessionCardId)
{
    return QStringLiteral("thinking:") + sessionCardId;
}

} // namespace

// ---------------------------------------------------------------- host steps

std::function<void()> TeamGameEngine::driveSpine(const TeamGameState& state)
{
    // The step is chosen here but not run: load() hands it back in Loaded beside the state it was
    // chosen from. A player who is not the host gets an empty function, so one client drives the
    // session.
    if (m_disposed || !state.isHost())
        return {};
    const SessionPhase phase = phaseOf(state);
    // The key is recorded when the step is chosen, not when it succeeds. Reloads that find the
    // same situation again therefore return no second step as long as m_build holds the key.
    const auto once = [this](const QString& key) {
        if (m_build.spineKeys.contains(key))
            return false;
        m_build.spineKeys.insert(key);
        return true;
    };
    // The two cases follow each other: a setup without a card deals one, and the later reload that
    // finds the card in its intro opens the thinking phase.
    if (phase == SessionPhase::problemSetup && !state.card()) {
        if (once(kFirstDealKey))
            return [this] { drawCard(); };
    } else if (phase == SessionPhase::cardIntro && state.card()) {
        // A second reload during the same card's intro finds the key and falls through to the
        // empty step, while the next card brings a new key.
        if (once(thinkingKey(state.card()->id())))
            return [this] { advanceTo(SessionPhase::thinking); };
    }
    return {};
}

void TeamGameEngine::queueStep(std::function<void()> step)
{
    // driveSpine returns an empty function when there is nothing to do, and calling an empty
    // std::function would throw.
    if (!step || m_disposed || !m_scheduler)
        return;
    // Handles of steps that have already run are dropped first, so the list does not grow over a
    // long session.
    std::erase_if(m_queuedSteps, [](const qm::TimerHandle& handle) { return !handle.isActive(); });
    // The zero delay leaves the running to the scheduler instead of calling the step from inside
    // the caller.
    m_queuedSteps.push_back(m_scheduler->after(std::chrono::milliseconds(0), [this, step = std::move(step)] {
        // Checked a second time because the engine can be disposed between the queueing and the
        // moment the scheduler fires.
        if (!m_disposed)
            step();
    }));
}

// ---------------------------------------------------------------- host actions

QCoro::Task<TeamActionOutcome> TeamGameEngine::advanceTo(SessionPhase target)
{
    // The third argument of canAdvanceTo tells whether another card follows. With 3 cards, round 1
    // passes true and round 2, the last, passes false. The current phase is refused as a target,
    // so repeating an advance sends nothing.
    const ActionRule rule{.hostOnly = true, .applies = [target](const TeamGameState& s) {
        const SessionPhase phase = phaseOf(s);
        return target != phase && SessionPhaseMachine::canAdvanceTo(phase, target, !s.isLastCard());
    }};
    // The repository is captured as a shared pointer, not reached through the engine, so it stays
    // alive for as long as the send does.
    const Send send = [sessions = sessionRepository(), target](const TeamGameState& s) {
        return sessions->advancePhase(s.sessionId(), target);
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::drawCard()
{
    // No card is asked for, since the first deal happens in problemSetup, before there is one.
    const ActionRule rule{.hostOnly = true,
                          .applies = [](const TeamGameState& s) { return phaseOf(s) != SessionPhase::completed; }};
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        // The drawn card in the reply is dropped; the state gets it from the session that load()
        // reads.
        return discard(sessions->drawNextCard(s.sessionId()));
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::skipCard()
{
    // Two requests in a row with waits between them, so the engine is held alive for the whole
    // coroutine. The advance has to come first: the draw belongs to the nextCard phase.
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || !SessionPhaseMachine::hasCard(phaseOf(*s)))
        co_return TeamActionOutcome::notSent();
    const TeamActionOutcome advanced = co_await advanceTo(SessionPhase::nextCard);
    // A failed advance keeps its error on screen and deals nothing: a draw
    // now would deal a card into a round still open, and clear the error.
    if (advanced.failure())
        co_return advanced;
    // The state is read afresh, since the copy taken before the wait still shows the old phase.
    // Unless it now shows nextCard, the outcome of the advance is returned and nothing is dealt.
    const std::optional<TeamGameState> moved = published();
    if (!moved || phaseOf(*moved) != SessionPhase::nextCard)
        co_return advanced;
    // The dealt card's thinking is the host step of the reload that finds it.
    co_return co_await drawCard();
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::redrawCard()
{
    // A card can be exchanged during its intro or while the team thinks; from the answering phase
    // on, the rule no longer applies.
    const ActionRule rule{.hostOnly = true, .applies = [](const TeamGameState& s) {
        return phaseOf(s) == SessionPhase::cardIntro || phaseOf(s) == SessionPhase::thinking;
    }};
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        return discard(sessions->redrawCard(s.sessionId()));
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::lockAnswers()
{
    // The send below reads the card's id without a check of its own, so this rule must hold for
    // the state it is given. The phase is not looked at.
    const ActionRule rule{.hostOnly = true, .applies = [](const TeamGameState& s) { return s.card().has_value(); }};
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        return sessions->lockAnswers(s.card()->id());
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::revealAnswers()
{
    // Both halves are needed: the card supplies the id for the request, and the phase must be one
    // that has a card.
    const ActionRule rule{.hostOnly = true, .applies = [](const TeamGameState& s) {
        return s.card() && SessionPhaseMachine::hasCard(phaseOf(s));
    }};
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        return sessions->revealAnswers(s.card()->id());
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::forceOpenVoting()
{
    // Applies in the reveal phase alone, so voting cannot be forced open while answers are still
    // being written or after it has begun.
    const ActionRule rule{.hostOnly = true,
                          .applies = [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::reveal; }};
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        return sessions->forceOpenVoting(s.sessionId());
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::pauseTimer()
{
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        return discard(sessions->pauseTimer(s.sessionId()));
    };
    // Being the host is the one condition given; neither the phase nor a running timer is tested
    // here. The paused clock reaches the ticker through syncTimer.
    return act({.hostOnly = true}, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::resumeTimer()
{
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        return discard(sessions->resumeTimer(s.sessionId()));
    };
    return act({.hostOnly = true}, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::addTime()
{
    const Send send = [sessions = sessionRepository()](const TeamGameState& s) {
        // The moved deadline arrives with a reload. There syncTimer sees that it differs from the
        // one the ticker runs for and starts the ticker again.
        return discard(sessions->addTime(s.sessionId(), kAddedSeconds));
    };
    return act({.hostOnly = true}, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::muteReactions(bool muted)
{
    // Asking for the setting already in force does not apply, so a double tap sends no second
    // request.
    const ActionRule rule{.hostOnly = true,
                          .applies = [muted](const TeamGameState& s) { return s.reactionsMuted() != muted; }};
    const Send send = [sessions = sessionRepository(), muted](const TeamGameState& s) {
        return discard(sessions->setReactionsMuted(s.sessionId(), muted));
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::removePlayer(QString userId)
{
    // The host cannot remove themselves. The session is required because the send takes the room
    // id from it.
    const ActionRule rule{.hostOnly = true, .applies = [userId](const TeamGameState& s) {
        return s.session() && userId != s.myUserId();
    }};
    const Send send = [rooms = roomRepository(), userId](const TeamGameState& s) {
        // Membership belongs to the room, so this goes to the room repository with the room's id
        // and not the session's.
        return rooms->kickPlayer(s.session()->roomId(), userId);
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::endSession()
{
    // Unlike the other actions this one has a result to keep, so it goes through guardedThen and
    // tests host and phase itself. A session already completed is not finished twice.
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || phaseOf(*s) == SessionPhase::completed)
        co_return TeamActionOutcome::notSent();
    // The canvas the server made of the session, kept until the state takes it.
    auto canvas = std::make_shared<std::optional<Opportunity>>();
    // The request fills the shared optional and onSuccess reads it. Both hold the shared pointer,
    // so the value does not depend on this frame.
    const Request request = [this, canvas]() -> QCoro::Task<> {
        // The local pointer keeps the repository alive while the request is awaited.
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        *canvas = co_await repository->finishSession(m_sessionId);
    };
    const OnSuccess onSuccess = [canvas](const TeamGameState& now) {
        // An optional left empty would change nothing here, as copyWith takes an empty change to
        // mean "keep the current value".
        return now.copyWith({.opportunity = *canvas});
    };
    co_return co_await guardedThen(request, onSuccess, QStringLiteral("end session"));
}

} // namespace qm

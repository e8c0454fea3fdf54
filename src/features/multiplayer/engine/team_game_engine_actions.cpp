// TeamGameEngine: the guarded run every action shares, and the actions open
// to every member.

#include "features/multiplayer/engine/team_game_engine.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/engine/team_game_engine_detail.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

using team_engine::errorOf;
using team_engine::opensAnswers;

// ---------------------------------------------------------------- guarded runs

QCoro::Task<TeamActionOutcome> TeamGameEngine::guarded(Request request)
{
    // The empty OnSuccess tests false in guardedThen, so a success publishes the state as it
    // stands, with only the busy flag cleared, before the reload.
    return guardedThen(std::move(request), OnSuccess());
}

// Publishes around the request: busy with the old error cleared, then either the error or the
// success change, each time with busy off. Only the success path goes on to reload. Without a
// published state the request isn't even started.
QCoro::Task<TeamActionOutcome> TeamGameEngine::guardedThen(Request request, OnSuccess onSuccess, QString what)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> before = published();
    if (!before)
        co_return TeamActionOutcome::notSent();
    publish(before->copyWith({.isBusy = true, .clearError = true}));
    std::exception_ptr failure;
    try {
        co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qDebug().noquote() << what << "failed:" << qm::errorText(failure);
    // Read again because the state may have been replaced while the request waited; building on
    // `before` would undo a reload or a typed draft published meanwhile.
    const std::optional<TeamGameState> now = published();
    if (failure) {
        const TeamGameError error = errorOf(failure);
        if (now)
            publish(now->copyWith({.error = error, .isBusy = false}));
        co_return TeamActionOutcome::failed(error);
    }
    // The engine was torn down or is loading again. The server still took the request, so the
    // outcome is done although nothing is published or reloaded.
    if (!now)
        co_return TeamActionOutcome::done();
    // Published before the reload so that the reload starts from the change. A reload already
    // under way keeps it too, for the fields doRefresh compares with the state it began from.
    const TeamGameState done = onSuccess ? onSuccess(*now) : *now;
    publish(done.copyWith({.isBusy = false}));
    // A reload that fails puts its own error into the state and doesn't throw here, so the action
    // still counts as done.
    co_await refresh();
    co_return TeamActionOutcome::done();
}

// Checks run from silent to spoken: no state, not the host or not applicable gives "not sent";
// only then can a wrong phase be refused with an error. An empty predicate counts as passed. Since
// `applies` runs first, `inPhase` may rely on what it established, such as a card being there.
QCoro::Task<TeamActionOutcome> TeamGameEngine::act(ActionRule rule, Send send, OnSuccess onSuccess)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || (rule.hostOnly && !s->isHost()) || (rule.applies && !rule.applies(*s)))
        co_return TeamActionOutcome::notSent();
    if (rule.inPhase && !rule.inPhase(*s))
        co_return refuse(rule.refusedAs, phaseOf(*s));
    const TeamGameState allowed = *s;
    // Captured by value: the closure lives in guardedThen's frame until the request ends, so the
    // state reference handed to `send` stays valid across its wait.
    Request request = [send, allowed] { return send(allowed); };
    co_return co_await guardedThen(std::move(request), std::move(onSuccess));
}

// Nothing was sent, so there is no reload and the busy flag is left alone; the caller still gets
// "failed", not "not sent".
TeamActionOutcome TeamGameEngine::refuse(const QString& action, SessionPhase phase)
{
    const TeamGameError error = TeamGameError::of(OutOfPhaseError(action, phase));
    if (const std::optional<TeamGameState> current = published())
        publish(current->copyWith({.error = error}));
    return TeamActionOutcome::failed(error);
}

// ---------------------------------------------------------------- player actions

QCoro::Task<TeamActionOutcome> TeamGameEngine::submitAnswer(QString text)
{
    // Runs outside guardedThen: progress shows as a pending answer and the busy flag isn't
    // touched.
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    const QString trimmed = text.trimmed();
    if (!s || !s->card() || trimmed.isEmpty())
        co_return TeamActionOutcome::notSent();
    const SessionPhase phase = phaseOf(*s);
    if (!opensAnswers(phase) || s->isLocked())
        co_return refuse(QStringLiteral("submit an answer"), phase);
    m_build.submitting = true;
    // For "  yes " both fields become "yes". A reload already running keeps the pending answer,
    // because it differs from the one that reload began with.
    publish(s->copyWith({.draftAnswer = trimmed, .pendingAnswer = trimmed, .clearError = true}));
    std::exception_ptr failure;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        const QString cardId = s->card()->id();
        co_await repository->submitAnswer(cardId, trimmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // No reload follows a failure, so the flag and the pending answer are taken back here. The
        // draft stays, so the text can be sent again.
        m_build.submitting = false;
        qDebug().noquote() << "submit answer failed:" << qm::errorText(failure);
        const TeamGameError error = errorOf(failure);
        if (const std::optional<TeamGameState> now = published())
            publish(now->copyWith({.error = error, .clearPendingAnswer = true}));
        co_return TeamActionOutcome::failed(error);
    }
    co_await refresh();
    co_return TeamActionOutcome::done();
}

void TeamGameEngine::draftAnswer(QString text)
{
    const std::optional<TeamGameState> s = published();
    // Unchanged text returns early, which spares listeners a publish that changes nothing.
    if (!s || !opensAnswers(phaseOf(*s)) || s->isLocked() || text == s->draftAnswer())
        return;
    publish(s->copyWith({.draftAnswer = text}));
}

// Not a coroutine: `act` takes the rule and the closure by value, so these locals may end when the
// task is returned. Without a card nothing happens; with one, a phase other than voting is
// refused.
QCoro::Task<TeamActionOutcome> TeamGameEngine::vote(QString answerId)
{
    const ActionRule rule{.applies = [](const TeamGameState& s) { return s.card().has_value(); },
                          .inPhase = [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::voting; },
                          .refusedAs = QStringLiteral("vote")};
    const Send send = [sessions = sessionRepository(), answerId](const TeamGameState& s) {
        return sessions->submitVote(s.sessionId(), s.card()->id(), answerId, VoteType::insight);
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::voteFinal(Decision decision)
{
    // No `applies` here: the final vote is sent for the session, so it needs no card.
    const ActionRule rule{.inPhase = [](const TeamGameState& s) { return phaseOf(s) == SessionPhase::finalVote; },
                          .refusedAs = QStringLiteral("cast a final vote")};
    const Send send = [sessions = sessionRepository(), decision](const TeamGameState& s) {
        return sessions->submitFinalVote(s.sessionId(), decision);
    };
    return act(rule, send);
}

// Outside the three phases a reaction is dropped silently, while a muted one leaves an error. The
// busy flag isn't used.
QCoro::Task<TeamActionOutcome> TeamGameEngine::react(QString answerId, QString reaction)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s)
        co_return TeamActionOutcome::notSent();
    const SessionPhase phase = phaseOf(*s);
    if (phase != SessionPhase::reveal && phase != SessionPhase::voting && phase != SessionPhase::voteResult)
        co_return TeamActionOutcome::notSent();
    if (s->reactionsMuted()) {
        const TeamGameError muted = TeamGameError::of(ReactionsMutedError());
        publish(s->copyWith({.error = muted}));
        co_return TeamActionOutcome::failed(muted);
    }
    std::exception_ptr failure;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        co_await repository->react(answerId, reaction);
    } catch (const ApiError& error) {
        // A 403 becomes the same error as the local mute check gives, for a mute this client
        // hasn't loaded yet; other statuses pass through unchanged.
        failure = error.statusCode() == 403 ? std::make_exception_ptr(ReactionsMutedError()) : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qDebug().noquote() << "react failed:" << qm::errorText(failure);
        const TeamGameError error = errorOf(failure);
        if (const std::optional<TeamGameState> now = published())
            publish(now->copyWith({.error = error}));
        co_return TeamActionOutcome::failed(error);
    }
    co_await refresh();
    co_return TeamActionOutcome::done();
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::postDissent(QString body)
{
    const QString trimmed = body.trimmed();
    const ActionRule rule{
        .applies = [trimmed](const TeamGameState& s) { return s.card() && !trimmed.isEmpty(); },
        .inPhase = [](const TeamGameState& s) { return s.card()->isRevealed() && s.amDissenter(); },
        .refusedAs = QStringLiteral("post a counter-argument")};
    const Send send = [sessions = sessionRepository(), trimmed](const TeamGameState& s) {
        // The note answers the idea the dissent is about, else the one leading now.
        std::optional<QString> target;
        // With a dissent aimed at a7 while b2 leads, the target is a7; with a dissent that has no
        // target it is b2; with neither, the note is sent without one.
        if (const std::optional<TeamNote> dissent = s.dissent(); dissent && dissent->targetId())
            target = dissent->targetId();
        else if (const std::optional<TeamAnswer> leading = s.leadingIdea())
            target = leading->id();
        return sessions->postDissent(s.card()->id(), trimmed, target);
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::postMinorityReason(QString body)
{
    const QString trimmed = body.trimmed();
    // There is no phase to refuse: until the member has a final decision, the call does nothing.
    const ActionRule rule{
        .applies = [trimmed](const TeamGameState& s) { return !trimmed.isEmpty() && s.myFinalDecision().has_value(); }};
    const Send send = [sessions = sessionRepository(), trimmed](const TeamGameState& s) {
        return sessions->postMinorityReason(s.sessionId(), trimmed);
    };
    return act(rule, send);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::pinInsight(QString answerId)
{
    const ActionRule rule{.applies = [](const TeamGameState& s) {
        return phaseOf(s) == SessionPhase::voteResult || phaseOf(s) == SessionPhase::canvasUpdate;
    }};
    const Send send = [sessions = sessionRepository(), answerId](const TeamGameState& s) {
        return sessions->pinInsight(s.sessionId(), answerId);
    };
    // Kept only once the server took it.
    const OnSuccess pin = [answerId](const TeamGameState& now) {
        // Starts from the state after the request, so pins added meanwhile survive: {a} plus b
        // gives {a, b}, and pinning a again changes nothing.
        QSet<QString> pinned = now.pinnedAnswerIds();
        pinned.insert(answerId);
        return now.copyWith({.pinnedAnswerIds = pinned});
    };
    return act(rule, send, pin);
}

} // namespace qm

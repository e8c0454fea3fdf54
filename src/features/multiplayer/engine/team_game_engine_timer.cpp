// TeamGameEngine: the shared timer kept in step with the local ticker, and
// the host's start of a card's window.

#include "features/multiplayer/engine/team_game_engine.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/team_game_engine_detail.h"
#include "features/multiplayer/model/team_timer.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

using team_engine::discard;
using team_engine::isAnsweringPhase;

// The card's own time if it has one: 90 gives 90 seconds. No card, unknown content, a time of zero
// or a failed lookup all give the default window.
std::chrono::milliseconds TeamGameEngine::windowFor(const std::optional<SessionCard>& card) const
{
    if (!card)
        return kDefaultWindow;
    try {
        // Looked up by cardId, which names the content, and not by the id of the card as dealt in
        // this session.
        const std::optional<ThinkingCard> content = ref().read(cardRepositoryProvider)->byId(card->cardId());
        if (content && content->timerSeconds() > 0)
            return std::chrono::seconds(content->timerSeconds());
    } catch (...) {
        qDebug().noquote() << "look up card failed:" << qm::errorText(std::current_exception());
    }
    return kDefaultWindow;
}

// A timer stored for the room goes before the card's own window. A failure while reading it is
// logged, and the card's window is used.
std::optional<std::chrono::milliseconds> TeamGameEngine::hostWindowFor(const TeamGameState& state) const
{
    if (state.session()) {
        try {
            const std::optional<TeamTimer> chosen =
                TeamTimerX::stored(*ref().read(preferencesProvider), state.session()->roomId());
            if (chosen)
                return TeamTimerX::duration(*chosen);
        } catch (...) {
            qDebug().noquote() << "read room timer failed:" << qm::errorText(std::current_exception());
        }
    }
    return windowFor(state.card());
}

// Settles on one of three cases from the server's clock: the time is up, a deadline is set
// (running or paused), or there is none to follow. The ticker, runningDeadline and the timer
// fields are changed together in each case, as later reloads compare against them.
TeamGameState TeamGameEngine::syncTimer(const TeamGameState& state, const SharedClock& reloaded)
{
    // Without a ticker the state passes through unchanged, and no start is requested either.
    if (!m_timer)
        return state;
    // The skew of one reply is short by that reply's time on the way; the
    // estimate keeps the closest of the last few. A reply without the
    // server's time decodes to a zero skew, which is no reading.
    const std::chrono::microseconds skew = reloaded.skew() != std::chrono::microseconds(0)
                                               ? m_build.skew.add(reloaded.skew())
                                               : m_build.skew.estimate().value_or(reloaded.skew());
    // Deadline and pause come from the reply, the skew from the estimate. It is kept in m_build
    // because the ticker's callbacks read the same clock between reloads.
    m_build.clock = SharedClock(reloaded.deadlineAt(), reloaded.paused(), reloaded.pausedRemainingMs(), skew);
    const SharedClock& clock = m_build.clock;
    const qm::Clock& device = deviceClock();
    const bool answering = state.card() && isAnsweringPhase(phaseOf(state));
    // A paused clock is never taken as expired, even when its deadline has passed.
    const bool expired = clock.deadlineAt() && !clock.paused() && clock.hasExpired(device);
    // This includes the paused case, which is told apart further down.
    const bool running = clock.deadlineAt() && !expired;
    const std::chrono::milliseconds window = windowFor(state.card());

    // For the host, a passed deadline counts only if a start was made for this card. Otherwise it
    // is taken as left over from before, and the code falls through to start a new window. Other
    // players accept the deadline as it is.
    if (expired && answering &&
        (!state.isHost() || m_build.timerStartedCardIds.contains(state.card()->id()))) {
        m_timer->stop();
        m_build.runningDeadline.reset();
        return state.copyWith({.timerRemaining = std::chrono::milliseconds(0),
                               .timerTotal = window,
                               .isTimerPaused = false,
                               .timerAdvisoryExpired = true});
    }
    if (running) {
        if (clock.paused()) {
            m_timer->stop();
            // Forgotten on a pause, so that the reload after a resume starts the ticker even if
            // the deadline is the same.
            m_build.runningDeadline.reset();
        } else if (!m_timer->isRunning() || m_build.runningDeadline != clock.deadlineAt()) {
            // Reached when the ticker stands still or the deadline has moved, for example after
            // added time. A reload with the same deadline leaves a running ticker alone.
            m_timer->start(clock.remaining(device));
            m_build.runningDeadline = clock.deadlineAt();
        }
        return state.copyWith({.timerRemaining = clock.remaining(device),
                               .timerTotal = window,
                               .isTimerPaused = clock.paused(),
                               .timerAdvisoryExpired = false});
    }
    m_timer->stop();
    m_build.runningDeadline.reset();
    // At every reload that finds no deadline, so that a failed start is made
    // good by the next one; never while a start (with the reload that brings
    // its deadline) is still under way.
    if (state.isHost() && answering && !m_build.timerStarting) {
        const std::optional<std::chrono::milliseconds> hostWindow = hostWindowFor(state);
        // Whole seconds, rounded down: 90500 ms gives 90, while 900 ms gives 0 and starts nothing.
        // No window also gives 0.
        const int seconds = hostWindow ? static_cast<int>(std::chrono::floor<std::chrono::seconds>(*hostWindow).count()) : 0;
        if (seconds > 0)
            startTimerFor(state.card()->id(), seconds);
    }
    // clearTimer removes the remaining and the total time. Even when a start was just sent, the
    // state shows no timer until a reload brings the deadline.
    return state.copyWith({.isTimerPaused = false, .timerAdvisoryExpired = false, .clearTimer = true});
}

// The remaining time is computed from the shared clock at each tick and not counted down, so late
// or missed ticks add no drift.
void TeamGameEngine::onTimerTick()
{
    const std::optional<TeamGameState> current = published();
    if (!current)
        return;
    const qm::Clock& device = deviceClock();
    publish(current->copyWith({.timerRemaining = m_build.clock.remaining(device), .isTimerPaused = m_build.clock.paused()}));
}

void TeamGameEngine::onTimerExpired()
{
    const std::optional<TeamGameState> current = published();
    if (!current)
        return;
    const qm::Clock& device = deviceClock();
    // The ticker's end is only a hint; the deadline, corrected by the skew, decides whether the
    // time is really up.
    if (m_build.clock.hasExpired(device)) {
        publish(current->copyWith(
            {.timerRemaining = std::chrono::milliseconds(0), .isTimerPaused = false, .timerAdvisoryExpired = true}));
        return;
    }
    // The local count ran ahead of the server's clock.
    if (m_timer && !m_build.clock.paused() && m_build.clock.deadlineAt()) {
        // With 400 ms still left on the shared clock, the ticker runs once more for those 400 ms.
        // Recording the deadline keeps the next syncTimer from starting it yet again.
        m_timer->start(m_build.clock.remaining(device));
        m_build.runningDeadline = m_build.clock.deadlineAt();
    }
    publish(current->copyWith({.timerRemaining = m_build.clock.remaining(device)}));
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::startTimer(std::chrono::milliseconds window)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    // Rounded down as in syncTimer, so a window under one second is refused.
    const int seconds = static_cast<int>(std::chrono::floor<std::chrono::seconds>(window).count());
    if (!s || !s->isHost() || seconds <= 0)
        co_return TeamActionOutcome::notSent();
    // A timer can be started without a card; then no card is recorded as started.
    const std::optional<QString> cardId = s->card() ? std::optional<QString>(s->card()->id()) : std::nullopt;
    co_return co_await startTimerFor(cardId, seconds);
}

QCoro::Task<TeamActionOutcome> TeamGameEngine::startTimerFor(std::optional<QString> sessionCardId, int seconds)
{
    // Checks host and length again, because syncTimer calls this directly without going through
    // startTimer.
    auto self = keepAlive(this);
    const std::optional<TeamGameState> s = published();
    if (!s || !s->isHost() || seconds <= 0)
        co_return TeamActionOutcome::notSent();
    // Recorded before the request goes out, so that a reload arriving meanwhile already treats an
    // expired deadline as this card's own.
    if (sessionCardId)
        m_build.timerStartedCardIds.insert(*sessionCardId);
    const std::shared_ptr<TeamSessionRepository> sessions = sessionRepository();
    // Copied along with the repository, so the request holds what it needs without reaching into
    // the engine.
    const QString id = m_sessionId;
    Request request = [sessions, id, seconds] { return discard(sessions->startTimer(id, seconds)); };
    const std::uint64_t generation = m_generation;
    // Keeps syncTimer from sending another start while this one is awaited, since a reload in
    // between may still find no deadline.
    m_build.timerStarting = true;
    const TeamActionOutcome outcome = co_await guarded(std::move(request));
    // After a change of generation the flag may belong to a newer start, so it is left alone.
    if (generation == m_generation)
        m_build.timerStarting = false;
    co_return outcome;
}

} // namespace qm

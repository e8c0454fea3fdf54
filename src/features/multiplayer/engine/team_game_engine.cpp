// TeamGameEngine: its life cycle, its channel and the single-flight reload.
// The reload's derivations, the timer, the host's steps and the actions are
// in the files named after them.

#include "features/multiplayer/engine/team_game_engine.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/team_canvas_controller.h"
#include "features/multiplayer/engine/team_game_engine_detail.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

using team_engine::cardIdOf;
using team_engine::errorOf;

TeamGameEngine::TeamGameEngine(QString sessionId) : m_sessionId(std::move(sessionId)) {}

TeamGameEngine::~TeamGameEngine()
{
    teardown();
}

// ---------------------------------------------------------------- life cycle

QCoro::Task<TeamGameState> TeamGameEngine::build(qm::Ref& ref)
{
    auto self = keepAlive(this);
    // A rebuild (after an invalidation) starts from nothing, like a new engine;
    // a reload or a timer start of the earlier build may still be waiting for
    // the server, and its generation tells it that it has lost.
    ++m_generation;
    m_disposed = false;
    m_reloads.reset();
    m_channel.reset();
    m_build = {};
    m_scheduler = &ref.scheduler();
    ref.onDispose([this] { teardown(); });
    m_timer = std::make_unique<SessionTimer>(
        *m_scheduler, [this](std::chrono::milliseconds) { onTimerTick(); }, [this] { onTimerExpired(); });

    const TeamGameState start(m_sessionId, currentUserId());
    TeamGameState first = start;
    std::function<void()> step;
    try {
        Loaded loaded = co_await load(start);
        first = std::move(loaded.state);
        step = std::move(loaded.step);
    } catch (...) {
        qDebug().noquote() << "load team session failed:" << qm::errorText(std::current_exception());
        first = start.copyWith({.error = errorOf(std::current_exception())});
    }
    openChannel(first);
    // The state is published when the build returns; the step is queued
    // behind it, so that it finds the state it was decided on.
    queueStep(std::move(step));
    co_return first;
}

void TeamGameEngine::teardown()
{
    m_disposed = true;
    ++m_generation;
    if (m_timer) {
        m_timer->dispose();
        m_timer.reset();
    }
    m_refreshSubscription.cancel();
    m_connectionSubscription.cancel();
    m_teamNotesSubscription.cancel();
    m_presenceSubscription.cancel();
    m_queuedSteps.clear();
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
    }
    m_reloads.reset();
}

std::optional<TeamGameState> TeamGameEngine::published() const
{
    if (m_disposed || !mounted())
        return std::nullopt;
    const qm::AsyncValue<TeamGameState> value = state();
    if (value.isLoading() || !value.hasData())
        return std::nullopt;
    return value.value();
}

void TeamGameEngine::publish(const TeamGameState& next)
{
    if (m_disposed || !mounted())
        return;
    setState(qm::AsyncValue<TeamGameState>::data(next));
}

QString TeamGameEngine::currentUserId() const
{
    const qm::AsyncValue<std::optional<AuthUser>> user = ref().read(currentUserProvider);
    if (const auto* signedIn = user.valueOrNull(); signedIn && *signedIn)
        return (*signedIn)->id();
    if (const std::optional<AuthUser> current = ref().read(authRepositoryProvider)->currentUser())
        return current->id();
    return {};
}

// Services are read at each use, without depending on them. These are plain
// functions so that no temporary of a read lives in a coroutine frame (GCC
// 12 destroys such temporaries too early).
std::shared_ptr<RealtimeRepository> TeamGameEngine::realtimeRepository() const
{
    return ref().read(realtimeRepositoryProvider);
}

std::shared_ptr<TeamSessionRepository> TeamGameEngine::sessionRepository() const
{
    return ref().read(teamSessionRepositoryProvider);
}

std::shared_ptr<RoomRepository> TeamGameEngine::roomRepository() const
{
    return ref().read(roomRepositoryProvider);
}

const qm::Clock& TeamGameEngine::deviceClock() const
{
    return *ref().read(clockProvider);
}

SessionPhase TeamGameEngine::phaseOf(const TeamGameState& state)
{
    return state.session() ? state.session()->phase() : SessionPhase::idle;
}

void TeamGameEngine::openChannel(const TeamGameState& state)
{
    if (m_disposed || m_channel)
        return;
    const std::shared_ptr<RealtimeRepository> realtime = realtimeRepository();
    m_channel = std::make_unique<SessionChannel>(realtime, m_sessionId, *m_scheduler);
    if (state.session())
        watchRoomOnce(state.session()->roomId());
    m_refreshSubscription = m_channel->refreshes().listen([this](const RefreshCause&) { refresh(); });
    m_connectionSubscription = m_channel->connectionStates().listen([this](const ConnState& s) { onConnectionState(s); });
    // Notes and presence change what a member sees at once (a dissent, who
    // is here), so they skip the debounce.
    m_teamNotesSubscription = realtime->sessionTableEvents(m_sessionId, QStringLiteral("team_notes"))
                                  .listen([this](const qm::Json&) { refresh(); }, [](std::exception_ptr) {});
    m_presenceSubscription = realtime->sessionTableEvents(m_sessionId, QStringLiteral("presence"))
                                 .listen([this](const qm::Json&) { refresh(); }, [](std::exception_ptr) {});
    m_channel->start();
}

void TeamGameEngine::onConnectionState(ConnState connection)
{
    const std::optional<TeamGameState> current = published();
    if (current && current->connection() != connection)
        publish(current->copyWith({.connection = connection}));
}

void TeamGameEngine::watchRoomOnce(const QString& roomId)
{
    if (roomId.isEmpty() || m_build.watchedRoomId == roomId || !m_channel)
        return;
    m_build.watchedRoomId = roomId;
    m_channel->watchRoom(roomId);
}

void TeamGameEngine::registerCards(const QList<SessionCard>& cards)
{
    const std::shared_ptr<RealtimeRepository> realtime = realtimeRepository();
    for (const SessionCard& card : cards) {
        if (m_build.registeredCardIds.contains(card.id()))
            continue;
        m_build.registeredCardIds.insert(card.id());
        realtime->registerCard(card.id(), m_sessionId);
    }
}

QCoro::Task<> TeamGameEngine::refresh()
{
    auto self = keepAlive(this);
    if (m_disposed)
        co_return;
    co_await m_reloads.run();
}

QCoro::Task<> TeamGameEngine::doRefresh(std::uint64_t generation)
{
    auto self = keepAlive(this);
    const std::optional<TeamGameState> begin = isCurrent(generation) ? published() : std::nullopt;
    if (begin) {
        std::optional<Loaded> loaded;
        std::exception_ptr failure;
        try {
            loaded = co_await load(*begin);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<TeamGameState> now = isCurrent(generation) ? published() : std::nullopt;
        if (now) {
            if (failure) {
                qDebug().noquote() << "reload team session failed:" << qm::errorText(failure);
                publish(now->copyWith({.error = errorOf(failure)}));
            } else {
                // What only this client sets may have changed while the
                // server answered; the newer value wins over the reload's.
                TeamGameState::Fields merged = loaded->state.fields();
                const TeamGameState::Fields& b = begin->fields();
                const TeamGameState::Fields& n = now->fields();
                if (n.isBusy != b.isBusy)
                    merged.isBusy = n.isBusy;
                // Text typed meanwhile belongs to the card it was typed on.
                if (n.draftAnswer != b.draftAnswer && cardIdOf(merged.card) == cardIdOf(n.card))
                    merged.draftAnswer = n.draftAnswer;
                if (n.pendingAnswer != b.pendingAnswer)
                    merged.pendingAnswer = n.pendingAnswer;
                if (n.pinnedAnswerIds != b.pinnedAnswerIds)
                    merged.pinnedAnswerIds = n.pinnedAnswerIds;
                if (n.opportunity != b.opportunity)
                    merged.opportunity = n.opportunity;
                // An action refused or failed meanwhile keeps its error until
                // a reload that begins after it.
                if (n.error != b.error)
                    merged.error = n.error;
                publish(TeamGameState(std::move(merged)));
                queueStep(std::move(loaded->step));
            }
        }
    }
}

const qm::AsyncNotifierProviderFamily<TeamGameEngine, QString> teamGameEngineProvider({.name = "teamGameEngineProvider"});

void disposeTeamEngines(const qm::ProviderAccess& access)
{
    access.invalidate(teamGameEngineProvider);
    // The shared canvas has a channel of its own; it ends with the session.
    access.invalidate(teamCanvasControllerProvider);
}

} // namespace qm

#pragma once
// The realtime traffic of one team session as one signal to reload: the first
// event of the tables it listens to (the session and its votes; the room and
// its members; the cards, answers and reactions) after a quiet spell is a
// refresh at once (with whatever else the same reply of the socket brought),
// and what arrives in the 60 ms after a refresh becomes one more, told when
// nothing has come for 15 ms or at the window's end, whichever is first; the
// connection state is passed on, and a connection that comes back subscribes
// again before it refreshes.
//
// The quiet span ends a chain of writes (the host's skip is three requests in
// turn, each one event or two) a few milliseconds after its last event,
// instead of at the end of a window opened by its first: a steady stream of
// events still gives one refresh per window.
//
// The raw events are enough: the owner reloads everything at a refresh, so
// fetching what changed first would only put a round trip (and a request per
// member and change on the server) in front of the reload.

#include "domain/models/enum_names.h"
#include "domain/repositories/realtime_repository.h"

#include "qm/scheduler.h"
#include "qm/streams.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

// Why a refresh went out: the strongest reason of its burst.
enum class RefreshCause { initial, event, reconnect };

template <>
struct EnumNames<RefreshCause> {
    static constexpr std::string_view typeName = "RefreshCause";
    static constexpr std::array<EnumEntry<RefreshCause>, 3> entries{{
        {RefreshCause::initial, "initial"},
        {RefreshCause::event, "event"},
        {RefreshCause::reconnect, "reconnect"},
    }};
};

// initial 2, reconnect 1, event 0.
int priority(RefreshCause cause);

class SessionChannel {
public:
    static constexpr std::chrono::milliseconds debounce{60};
    static constexpr std::chrono::milliseconds settle{15};

    // The scheduler runs the debounce; both must outlive the channel.
    SessionChannel(std::shared_ptr<RealtimeRepository> realtime, QString sessionId, qm::Scheduler& scheduler);
    ~SessionChannel();
    SessionChannel(const SessionChannel&) = delete;
    SessionChannel& operator=(const SessionChannel&) = delete;

    const QString& sessionId() const { return m_sessionId; }
    qm::Stream<RefreshCause> refreshes() const { return m_refreshes.stream(); }
    qm::Stream<ConnState> connectionStates() const { return m_connections.stream(); }
    // The last connection state seen; disconnected until the first arrives.
    ConnState lastConnection() const { return m_lastConnection; }
    bool isClosed() const { return m_closed; }
    // How many causes to refresh have come in so far (events, the start, a
    // reconnection). A reload that began once this many had come has read
    // the server after every one of them: a refresh told for them since
    // finds nothing newer.
    std::uint64_t causesSeen() const { return m_causesSeen; }
    // How many events of the room's tables (its record, its members) have
    // come in so far.
    std::uint64_t roomEventsSeen() const { return m_roomEventsSeen; }

    // Once: the connection state, the session and its votes, then an initial refresh.
    void start();
    // The room's record and members; call once per room.
    void watchRoom(const QString& roomId);
    // The session's cards, their answers and reactions, from the first call on.
    void watchCards();
    // For good: nothing is emitted once it has begun, not even a pending refresh.
    void close();

private:
    void schedule(RefreshCause cause);
    // Tells what is pending and opens the window that gathers what follows.
    void fire();
    void onWindowEnd();
    void onConnectionState(ConnState state);
    void resubscribeThenRefresh();
    void listenTo(const qm::Stream<qm::Json>& events, bool roomTable = false);

    std::shared_ptr<RealtimeRepository> m_realtime;
    QString m_sessionId;
    qm::Scheduler& m_scheduler;
    qm::StreamController<RefreshCause> m_refreshes{qm::StreamMode::Broadcast};
    qm::StreamController<ConnState> m_connections{qm::StreamMode::Broadcast};
    std::vector<qm::Subscription> m_subscriptions;
    // Runs while a window is open.
    qm::TimerHandle m_window;
    // The moment the pending refresh goes out unless the window ends first:
    // at once outside a window, after the quiet span within one.
    qm::TimerHandle m_due;
    // Something arrived that is not yet told.
    bool m_pending = false;
    RefreshCause m_pendingCause = RefreshCause::event;
    std::uint64_t m_causesSeen = 0;
    std::uint64_t m_roomEventsSeen = 0;
    ConnState m_lastConnection = ConnState::disconnected;
    bool m_started = false;
    bool m_closed = false;
    bool m_watchingCards = false;
    // Lets a resubscription that is still running find out the channel is gone.
    std::shared_ptr<SessionChannel*> m_self;
};

} // namespace qm

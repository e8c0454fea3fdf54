#pragma once
// The realtime traffic of one team session as one signal to reload: every
// emission of the watches it listens to (the session and its votes; the room
// and its members; the revealed answers of the card on show) schedules a
// refresh that goes out once 60 ms have passed without another, so that a
// burst (a phase change touches the session, its cards, answers and votes at
// once) costs one reload. A burst that never pauses for 60 ms is still told
// 300 ms after its first event, and the next burst starts then. The
// connection state is passed on, and a connection that comes back subscribes
// again before it refreshes.

#include "domain/models/enum_names.h"
#include "domain/repositories/realtime_repository.h"

#include "qm/scheduler.h"
#include "qm/streams.h"

#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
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
    // Each new cause pushes the pending refresh back by this much...
    static constexpr std::chrono::milliseconds debounce{60};
    // ...but never further than this from the first cause of its burst.
    static constexpr std::chrono::milliseconds longestDelay{300};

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

    // Once: the connection state, the session and its votes, then an initial refresh.
    void start();
    // The room's members and record; call once per room.
    void watchRoom(const QString& roomId);
    // The card's revealed answers, in place of the card watched before.
    void watchCard(const QString& sessionCardId);
    // For good: nothing is emitted once it has begun, not even a pending refresh.
    void close();

private:
    void schedule(RefreshCause cause);
    void fire();
    void onConnectionState(ConnState state);
    void resubscribeThenRefresh();
    template <typename T>
    void watch(const qm::Stream<T>& stream);
    template <typename T>
    void watchMembership(const qm::Stream<T>& stream);

    std::shared_ptr<RealtimeRepository> m_realtime;
    QString m_sessionId;
    qm::Scheduler& m_scheduler;
    qm::StreamController<RefreshCause> m_refreshes{qm::StreamMode::Broadcast};
    qm::StreamController<ConnState> m_connections{qm::StreamMode::Broadcast};
    std::vector<qm::Subscription> m_subscriptions;
    // The pending refresh, pushed back by every cause...
    qm::TimerHandle m_debounceTimer;
    // ...and the bound of its burst, set by the burst's first cause.
    qm::TimerHandle m_burstTimer;
    RefreshCause m_pendingCause = RefreshCause::event;
    ConnState m_lastConnection = ConnState::disconnected;
    bool m_started = false;
    bool m_closed = false;
    std::optional<QString> m_watchedCardId;
    qm::Subscription m_cardSubscription;
    // Lets a resubscription that is still running find out the channel is gone.
    std::shared_ptr<SessionChannel*> m_self;
};

} // namespace qm

#pragma once
// The realtime channel over one socket to the team server.
//
// One socket serves every channel ("room:<id>", "session:<id>"); a channel is
// asked for while its stream has listeners. After every drop the next attempt
// waits a growing random time, for ever while a token is stored. The watches
// use events only to decide when to fetch again over HTTP.

#include "data/remote/api_config.h"
#include "data/remote/realtime_socket.h"
#include "data/remote/token_store.h"
#include "domain/repositories/realtime_repository.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"

#include "qm/scheduler.h"
#include "qm/streams.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// A whole number from 0 to the bound, both ends included.
using RandomSource = std::function<int(int bound)>;

struct RealtimeOptions {
    // WebSocketRealtimeSocket::connect when empty.
    SocketConnector connector;
    // The reconnect timer's; must outlive the repository. A QtScheduler of
    // the repository's own when none.
    qm::Scheduler* scheduler = nullptr;
    // A fresh draw from the system's generator when empty.
    RandomSource random;
    // An open socket that brings no frame at all for this long counts as
    // lost, as a cut one does; none: silence is not watched.
    std::optional<std::chrono::milliseconds> silence;
};

// The application's silence bound: two of the server's ping intervals
// (it pings every 25 s), so that a frozen server or a dead route shows
// without waiting for the system to notice.
inline constexpr std::chrono::milliseconds kRealtimeSilence{50000};

class RealtimeRepositoryImpl final : public RealtimeRepository,
                                     public std::enable_shared_from_this<RealtimeRepositoryImpl> {
    struct Passkey {};

public:
    // Always owned by a shared pointer: work still under way (an attempt, a
    // lookup) keeps it alive until it ends.
    static std::shared_ptr<RealtimeRepositoryImpl> create(ApiConfig config, std::shared_ptr<TokenStore> tokens,
                                                          std::shared_ptr<RoomRepository> rooms,
                                                          std::shared_ptr<TeamSessionRepository> sessions,
                                                          RealtimeOptions options = {});
    RealtimeRepositoryImpl(Passkey, ApiConfig config, std::shared_ptr<TokenStore> tokens,
                           std::shared_ptr<RoomRepository> rooms, std::shared_ptr<TeamSessionRepository> sessions,
                           RealtimeOptions options);
    ~RealtimeRepositoryImpl() override;
    RealtimeRepositoryImpl(const RealtimeRepositoryImpl&) = delete;
    RealtimeRepositoryImpl& operator=(const RealtimeRepositoryImpl&) = delete;

    // The upper end of the wait after a drop with this many failures in a
    // row: 500 ms doubled per failure, at most 30 s. The wait is half of it
    // plus a random part of up to another half.
    static std::chrono::milliseconds reconnectCap(int attempt);

    ConnState state() const { return m_state; }

    QCoro::Task<> connect() override;
    qm::Stream<ConnState> connectionState() override;
    QCoro::Task<> resubscribe() override;
    void registerCard(QString sessionCardId, QString sessionId) override;
    QCoro::Task<CardSession> sessionOfCard(QString sessionCardId) override;

    qm::Stream<Room> watchRoom(QString roomId) override;
    qm::Stream<QList<RoomMember>> watchMembers(QString roomId) override;
    qm::Stream<GameSession> watchSession(QString sessionId) override;
    qm::Stream<QList<Vote>> watchVotes(QString sessionId) override;
    qm::Stream<QList<TeamAnswer>> watchRevealedAnswers(QString sessionCardId) override;
    qm::Stream<QList<Reaction>> watchReactions(QString sessionCardId) override;
    qm::Stream<qm::Json> sessionTableEvents(QString sessionId, QString table) override;
    qm::Stream<qm::Json> roomTableEvents(QString roomId, QString table) override;

    QCoro::Task<> disconnect() override;
    QCoro::Task<> dispose() override;

private:
    // Something made for one caller's stream, kept here until its listener leaves.
    struct Piece {
        virtual ~Piece() = default;
        // After a reconnect: what may have changed unheard is read again.
        virtual void refetch() {}
        bool finished = false;
    };
    template <typename T>
    struct Watch;
    template <typename T>
    struct CardWatch;
    struct StateRelay;
    struct TableFilter;

    template <typename T>
    using Fetch = std::function<QCoro::Task<std::optional<T>>()>;
    using PayloadTest = std::function<bool(const qm::Json&)>;

    template <typename T>
    qm::Stream<T> watch(const QString& channelName, Fetch<T> fetch, PayloadTest matches);
    template <typename T>
    qm::Stream<T> watchOfCard(const QString& sessionCardId, std::function<qm::Stream<T>(const QString&)> follow);
    template <typename T>
    static QCoro::Task<> followCard(std::shared_ptr<RealtimeRepositoryImpl> self, std::shared_ptr<CardWatch<T>> piece,
                                    QString sessionCardId, std::function<qm::Stream<T>(const QString&)> follow);

    qm::Stream<qm::Json> channel(const QString& name);
    // The channel's events of one table, one filter per pair for any number of listeners.
    qm::Stream<qm::Json> tableEvents(const QString& channelName, QString table);
    void onFirstListener(const QString& name);
    void onLastListener(const QString& name);
    void adopt(std::shared_ptr<Piece> piece);

    void startConnect();
    void listenToFrames(const std::shared_ptr<RealtimeSocket>& socket);
    bool isCurrent(const std::weak_ptr<RealtimeSocket>& socket) const;
    void onFrame(const QString& text);
    void onDisconnected();
    void onReconnectDue();
    // Every watch still listened to fetches again.
    void refetchWatches();
    // Started when a socket opens, again at every frame.
    void armSilence();
    void onSilent();
    void send(const qm::Json& frame);
    void setState(ConnState next);

    ApiConfig m_config;
    std::shared_ptr<TokenStore> m_tokens;
    std::shared_ptr<RoomRepository> m_rooms;
    std::shared_ptr<TeamSessionRepository> m_sessions;
    SocketConnector m_connector;
    std::unique_ptr<qm::Scheduler> m_ownScheduler;
    qm::Scheduler* m_scheduler;
    RandomSource m_random;

    std::shared_ptr<RealtimeSocket> m_socket;
    qm::Subscription m_frames;
    qm::TimerHandle m_reconnect;
    std::optional<std::chrono::milliseconds> m_silenceBound;
    qm::TimerHandle m_silence;
    int m_attempt = 0;
    bool m_disposed = false;
    bool m_connecting = false;
    // A socket was lost (or closed) since the last opening: events may have
    // gone by unheard.
    bool m_missedEvents = false;
    // Moves on at every disconnect and dispose, so that an attempt begun
    // before one knows that it has lost.
    std::uint64_t m_epoch = 0;
    qm::StreamController<ConnState> m_states{qm::StreamMode::Broadcast};
    ConnState m_state = ConnState::disconnected;
    QStringList m_subscribed;
    std::map<QString, std::unique_ptr<qm::StreamController<qm::Json>>> m_channels;
    std::map<std::pair<QString, QString>, std::unique_ptr<TableFilter>> m_tables;
    std::map<QString, QString> m_cardSessions;
    std::vector<std::shared_ptr<Piece>> m_pieces;
};

} // namespace qm

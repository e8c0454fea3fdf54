#pragma once
// The realtime WebSocket of the development server, at "/ws" on the HTTP
// port. A client authenticates with {"type":"auth","token":...} (checked like
// a bearer token; nothing else is served before that), then follows channels
// with "subscribe" and "unsubscribe" ("room:<id>" and "session:<id>" of rooms
// it is a member of). Every change the HTTP side records reaches the
// channel's followers as {"type":"event","channel":...,"payload":...}.
//
// Replies: "ready" after a valid "auth", "subscribed" and "unsubscribed",
// "pong" to a "ping". The server sends "ping" at every heartbeat; a client
// that has said nothing since the previous heartbeat is closed then, and one
// that has not authenticated within WebSocketLimits::authTimeout (or by the
// second heartbeat) too, and so is one whose replies have stayed past
// WebSocketLimits::maxUnsentBytes from one heartbeat to the next (nothing is
// read from it meanwhile). One address and one account hold only their share
// of the connections (WebSocketLimits); at a limit, a new connection takes the
// place of the oldest one that has not authenticated yet. Malformed messages are ignored; frames that
// break the WebSocket rules close the connection (WebSocketConnection); a
// client that floods the server is cut off.
//
// Presence: a member is present in a session while one of its connections
// follows "session:<id>", and for WebSocketLimits::presenceGrace after its
// last such connection dropped (not after an "unsubscribe"); every change of that set is told to the server
// (DevServer::presenceChanged, which may close a vote round) and published
// on the channel as {"table":"presence","action":"update","id":<session id>,
// "session_id":<session id>,"present_user_ids":[...]}. Outside a session a
// member is connected while it follows "room:<id>" (with the same grace); every change of those
// followers is published there as {"table":"room_members","action":"update",
// "id":<room id>,"room_id":<room id>}, so members lists are read again.

#include "devserver/dev_server.h"
#include "devserver/event_log.h"
#include "devserver/http_message.h"

#include "qm/scheduler.h"
#include "qm/time.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocketProtocol>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>


namespace devserver {

class DevServer;
class HttpServer;
class WebSocketConnection;

class WebSocketEndpoint final : public QObject {
    Q_OBJECT
public:
    // Registers itself as the server's upgrade hook and event subscriber; a
    // child of the server. The clock and the scheduler (which runs the
    // presence grace) must outlive it.
    WebSocketEndpoint(DevServer& server, const qm::Clock& clock, qm::Scheduler& scheduler, WebSocketLimits limits = {});
    ~WebSocketEndpoint() override;

    // One heartbeat now (the timer runs them every WebSocketLimits::heartbeat).
    void heartbeat();
    // Drops every connection at once, as a crashed server would.
    void abortAll();
    int clientCount() const { return static_cast<int>(m_clients.size()); }
    // Session channels whose followers it remembers (only channels someone follows).
    int presenceChannelCount() const { return static_cast<int>(m_presence.size()); }
    // Bytes queued for the clients and not yet taken by the network.
    qint64 unsentBytes() const;
    // The users whose open, authenticated connections follow the channel,
    // and those whose last one dropped within the grace: who is present in
    // a session.
    std::set<QString> followers(const QString& channel) const;

private:
    struct Client {
        WebSocketConnection* socket = nullptr;
        QHostAddress peer;
        std::optional<QString> userId;
        std::set<QString> channels;
        double tokens = 0;
        double at = 0;
        bool heard = true;
        int beatsWithoutAuth = 0;
        bool backedUpAtLastBeat = false;
        bool closing = false;
        quint64 accepted = 0; // the order of acceptance
    };

    // A 400 for an upgrade that is not a well-formed WebSocket handshake.
    static std::optional<HttpResponse> checkHandshake(const HttpRequest& request);
    void accept(WebSocketConnection* socket, const QHostAddress& peer);
    void onText(WebSocketConnection* socket, const QString& text);
    void onAuth(Client& client, const Json& frame);
    void deliver(const ServerEvent& event);
    bool admit(Client& client);
    // The connection accepted first of those (from the peer, when given)
    // that have not authenticated and are not closing; none when none.
    WebSocketConnection* oldestUnauthenticated(const std::optional<QHostAddress>& peer) const;
    void send(Client& client, const Json& frame);
    void sendText(Client& client, const QString& text);
    // A client's channels and the index of who follows each change together.
    void follow(Client& client, const QString& channel);
    void unfollow(Client& client, const QString& channel);
    std::set<QString> unfollowAll(Client& client);
    // The client's connection is going: its user stays present on each of its
    // channels that no other connection of the user follows, for the grace.
    void keepPresent(const Client& client, const std::set<QString>& channels);
    void cutOff(Client& client, QWebSocketProtocol::CloseCode code, const QString& reason);
    void forget(WebSocketConnection* socket);
    // Publishes a "presence" event on each session channel whose followers
    // changed since it was last told, a "room_members" one on each such room
    // channel.
    void tellPresence(const std::set<QString>& channels);
    void tellRoomFollowers(const QString& channel);
    double nowSeconds() const;

    DevServer& m_server;
    HttpServer& m_http;
    EventLog& m_events;
    const qm::Clock& m_clock;
    qm::Scheduler& m_scheduler;
    WebSocketLimits m_limits;
    QTimer m_heartbeat;
    int m_eventSubscription = 0;
    std::map<WebSocketConnection*, std::unique_ptr<Client>> m_clients;
    quint64 m_accepted = 0;
    // The connections that follow each channel, so that an event or a
    // presence look-up costs what the channel has, not what the server has.
    std::map<QString, std::set<WebSocketConnection*>> m_followers;
    std::map<QString, std::set<QString>> m_presence; // session channel: followers last told
    std::map<QString, std::set<QString>> m_roomFollowers; // room channel: followers last told
    // Channel: the users kept present after a drop, each until its grace ends.
    std::map<QString, std::map<QString, qm::TimerHandle>> m_kept;
};

} // namespace devserver

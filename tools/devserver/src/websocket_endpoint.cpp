/*
 * Serves realtime channels at /ws: it admits sockets, authenticates them and passes server events
 * on to those that follow a channel. A socket enters through the upgrade hook and accept, must
 * send an "auth" frame before onText serves anything else, and then subscribes; events come in
 * through deliver. It leaves through cutOff, which sends a close frame, or forget, which removes
 * its entry. Both first unfollow the channels, then let keepPresent hold the member for a grace
 * period, and last let tellPresence announce what changed; that order keeps a short reconnect
 * silent.
 */
#include "websocket_endpoint.h"

#include "devserver/dev_server.h"
#include "devserver/http_server.h"
#include "websocket_connection.h"

#include <QDebug>
#include <QTcpSocket>

#include <algorithm>

namespace devserver {

namespace {

// "type" always comes first.
Json frameOf(const char* type)
{
    Json frame = Json::object();
    frame["type"] = type;
    return frame;
}

std::optional<QString> textAt(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

bool hasToken(const std::optional<QByteArray>& header, QByteArrayView token)
{
    if (!header)
        return false;
    for (const QByteArray& item : header->split(',')) {
        // Header lists are separated by commas and compared without case: "keep-alive, Upgrade"
        // holds the token "upgrade".
        if (QByteArrayView(item.trimmed()).compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isChannelName(const QString& channel)
{
    return channel.startsWith(QLatin1String("room:")) || channel.startsWith(QLatin1String("session:"));
}

// A removed member still hears of its own removal, so that its lobby learns
// of it; nothing after that.
bool isOwnRemoval(const ServerEvent& event, const QString& userId)
{
    return event.table() == QLatin1String("room_members") && textAt(event.payload, "action") == QStringLiteral("delete")
        && textAt(event.payload, "user_id") == userId;
}

} // namespace

WebSocketEndpoint::WebSocketEndpoint(DevServer& server, const qm::Clock& clock, qm::Scheduler& scheduler,
                                     WebSocketLimits limits)
    : QObject(&server),
      m_server(server),
      m_http(server.httpServer()),
      m_events(server.eventLog()),
      m_clock(clock),
      m_scheduler(scheduler),
      m_limits(limits)
{
    // There are three ways out: declined for another path, refused with a response to send, or
    // taken, after which the socket belongs to the new WebSocketConnection.
    m_http.setUpgradeHook([this](QTcpSocket* socket, const HttpRequest& request) {
        if (request.path() != QLatin1String("/ws"))
            return HttpServer::Upgrade::declined();
        if (auto refusal = checkHandshake(request))
            return HttpServer::Upgrade::refused(std::move(*refusal));
        const auto fromPeer = [&] {
            return std::count_if(m_clients.begin(), m_clients.end(),
                                 [&](const auto& entry) { return entry.second->peer == request.peer; });
        };
        const auto full = [&] { return static_cast<int>(m_clients.size()) >= m_limits.maxClients; };
        // A socket still waiting to authenticate gives its place up to a new
        // one, so that sockets that never authenticate cannot keep a
        // member's reconnect out.
        while (full() || fromPeer() >= m_limits.maxClientsPerPeer) {
            // When the total is reached, a waiting socket of any peer will do. When just this peer
            // is at its limit, giving up another peer's socket would not help, so the search is
            // narrowed to its own.
            WebSocketConnection* waiting = oldestUnauthenticated(full() ? std::nullopt : std::optional(request.peer));
            if (!waiting)
                break;
            // abort() may already have reached forget() through the disconnected signal. The
            // second call covers a socket that emits nothing, and finds no entry otherwise. The
            // pointer stays valid in between because forget defers the deletion.
            waiting->abort();
            forget(waiting);
        }
        if (full() || fromPeer() >= m_limits.maxClientsPerPeer) {
            HttpResponse refusal = HttpResponse::error(
                503, full() ? QStringLiteral("too many realtime connections; try again shortly")
                          : QStringLiteral("too many realtime connections from this address; try again shortly"));
            refusal.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "1"));
            return HttpServer::Upgrade::refused(std::move(refusal));
        }
        // Events are small frames that must not wait for the peer's delayed ACK.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        accept(new WebSocketConnection(socket, request, static_cast<qint64>(m_limits.maxMessageBytes),
                                       m_limits.maxUnsentBytes, this),
               request.peer);
        return HttpServer::Upgrade::taken();
    });
    m_eventSubscription = m_events.subscribe([this](const ServerEvent& event) { deliver(event); });
    m_heartbeat.setInterval(m_limits.heartbeat);
    QObject::connect(&m_heartbeat, &QTimer::timeout, this, &WebSocketEndpoint::heartbeat);
    m_heartbeat.start();
}

WebSocketEndpoint::~WebSocketEndpoint()
{
    // No event and no upgrade may arrive from here on. The sockets' signals are disconnected
    // before abort(), since forget() would otherwise run in the middle of the destruction.
    m_events.unsubscribe(m_eventSubscription);
    m_http.setUpgradeHook({});
    auto clients = std::move(m_clients);
    m_clients.clear();
    m_followers.clear();
    m_kept.clear();
    for (auto& [socket, client] : clients) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

std::optional<HttpResponse> WebSocketEndpoint::checkHandshake(const HttpRequest& request)
{
    const auto refuse = [](const QString& why) { return HttpResponse::error(400, QStringLiteral("bad WebSocket handshake: ") + why); };
    if (request.method != "GET" || request.version != "HTTP/1.1")
        return refuse(QStringLiteral("it must be an HTTP/1.1 GET"));
    if (!hasToken(request.header("Upgrade"), "websocket") || !hasToken(request.header("Connection"), "upgrade"))
        return refuse(QStringLiteral("it needs \"Upgrade: websocket\" and \"Connection: Upgrade\""));
    // A missing header differs from "13" too and is refused. The response names the version that
    // is spoken, so that the client can try again with it.
    if (request.header("Sec-WebSocket-Version") != QByteArray("13")) {
        HttpResponse response = refuse(QStringLiteral("only version 13 is spoken"));
        response.headers.append(std::pair<QByteArray, QByteArray>("Sec-WebSocket-Version", "13"));
        return response;
    }
    for (const QByteArrayView once : {QByteArrayView("Sec-WebSocket-Key"), QByteArrayView("Sec-WebSocket-Version")}) {
        const auto times = std::count_if(request.headers.begin(), request.headers.end(), [&](const auto& header) {
            return QByteArrayView(header.first).compare(once, Qt::CaseInsensitive) == 0;
        });
        if (times > 1)
            return refuse(QStringLiteral("%1 must be sent once").arg(QString::fromLatin1(once)));
    }
    const QByteArray key = request.header("Sec-WebSocket-Key").value_or(QByteArray());
    // Strict decoding: one bad character refuses the key. 16 bytes are 24 base64 characters with
    // the padding.
    const auto decoded = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 16)
        return refuse(QStringLiteral("Sec-WebSocket-Key must be 16 bytes in base64"));
    if (!request.body.isEmpty())
        return refuse(QStringLiteral("it must have no body"));
    return std::nullopt;
}

double WebSocketEndpoint::nowSeconds() const
{
    return static_cast<double>(m_clock.nowUtc().microsecondsSinceEpoch()) / 1e6;
}

void WebSocketEndpoint::accept(WebSocketConnection* socket, const QHostAddress& peer)
{
    auto client = std::make_unique<Client>();
    client->socket = socket;
    // An order of arrival, which oldestUnauthenticated compares; it does not depend on the clock.
    client->accepted = ++m_accepted;
    client->peer = peer;
    client->tokens = m_limits.burst;
    client->at = nowSeconds();
    // Entered before the signals are connected, because their handlers look the client up here.
    m_clients.emplace(socket, std::move(client));
    QObject::connect(socket, &WebSocketConnection::textMessageReceived, this,
                     [this, socket](const QString& text) { onText(socket, text); });
    QObject::connect(socket, &WebSocketConnection::frameReceived, this, [this, socket] {
        const auto found = m_clients.find(socket);
        // cutOff marks the connection as closed, so readFrame drops this frame when the signal
        // returns. The lookup by pointer covers a socket that was forgotten but is not deleted
        // yet.
        if (found != m_clients.end() && !found->second->closing && !admit(*found->second))
            cutOff(*found->second, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many frames"));
    });
    QObject::connect(socket, &WebSocketConnection::disconnected, this, [this, socket] { forget(socket); });
    QTimer::singleShot(m_limits.authTimeout, socket, [this, socket] {
        const auto found = m_clients.find(socket);
        if (found != m_clients.end() && !found->second->closing && !found->second->userId)
            cutOff(*found->second, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no authentication"));
    });
}

WebSocketConnection* WebSocketEndpoint::oldestUnauthenticated(const std::optional<QHostAddress>& peer) const
{
    const Client* oldest = nullptr;
    for (const auto& [socket, client] : m_clients) {
        if (client->userId || client->closing || (peer && client->peer != *peer))
            continue;
        if (!oldest || client->accepted < oldest->accepted)
            oldest = client.get();
    }
    return oldest ? oldest->socket : nullptr;
}

bool WebSocketEndpoint::admit(Client& client)
{
    const double now = nowSeconds();
    // A token bucket: time refills it up to burst, and each admitted frame takes one token. With a
    // burst of 20 and 10 tokens a second, a client with 0.5 tokens left has 2.5 after 0.2 seconds
    // and 1.5 once this frame is paid. A clock that was set back adds nothing instead of taking
    // tokens away.
    client.tokens = std::min(m_limits.burst, client.tokens + std::max(0.0, now - client.at) * m_limits.perSecond);
    client.at = now;
    if (client.tokens < 1)
        return false;
    client.tokens -= 1;
    return true;
}

void WebSocketEndpoint::onText(WebSocketConnection* socket, const QString& text)
{
    const auto found = m_clients.find(socket);
    if (found == m_clients.end() || found->second->closing)
        return;
    Client& client = *found->second;
    // Set before the text is parsed: even a message that is ignored shows the heartbeat that the
    // peer is alive.
    client.heard = true;

    const QByteArray utf8 = text.toUtf8();
    // Malformed text is ignored without an answer and without closing; its frames have already
    // been charged in admit.
    if (jsonShapeProblem(utf8))
        return;
    const Json frame = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (frame.is_discarded() || !frame.is_object())
        return;
    const auto type = textAt(frame, "type");
    if (!type)
        return;

    if (*type == QLatin1String("auth")) {
        onAuth(client, frame);
        return;
    }
    if (!client.userId)
        return; // nothing is served before a valid token
    if (*type == QLatin1String("subscribe")) {
        const auto channel = textAt(frame, "channel");
        if (!channel || !isChannelName(*channel) || !m_server.maySubscribe(*client.userId, *channel))
            return;
        // Subscribing again to a channel already followed passes even at the limit, since the set
        // does not grow.
        if (!client.channels.count(*channel) && static_cast<int>(client.channels.size()) >= m_limits.maxChannels)
            return;
        // The reply goes out before tellPresence publishes, so the client reads "subscribed"
        // before the presence change it caused itself. After send only the local channel name is
        // used, as sending may end the connection and remove the client.
        follow(client, *channel);
        Json reply = frameOf("subscribed");
        reply["channel"] = channel->toStdString();
        send(client, reply);
        tellPresence({*channel});
    } else if (*type == QLatin1String("unsubscribe")) {
        const auto channel = textAt(frame, "channel");
        if (!channel)
            return;
        // There is no grace here: a member who unsubscribes leaves the presence at once, unless
        // another of its connections follows the channel. The name was not checked, so unfollow
        // and tellPresence have to cope with any text.
        unfollow(client, *channel);
        Json reply = frameOf("unsubscribed");
        reply["channel"] = channel->toStdString();
        send(client, reply);
        tellPresence({*channel});
    } else if (*type == QLatin1String("ping")) {
        send(client, frameOf("pong"));
    }
    // "pong" and every other type: nothing to do.
}

void WebSocketEndpoint::onAuth(Client& client, const Json& frame)
{
    if (client.userId)
        return;
    const auto token = textAt(frame, "token");
    const auto userId = token && !token->isEmpty() ? m_server.userIdForToken(*token) : std::nullopt;
    if (!userId) {
        cutOff(client, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid or expired token"));
        return;
    }
    // This client is not counted, as its userId is still unset: with a limit of 3, two others let
    // it in and three refuse it.
    const auto sameAccount = std::count_if(m_clients.begin(), m_clients.end(), [&](const auto& entry) {
        return !entry.second->closing && entry.second->userId == userId;
    });
    if (sameAccount >= m_limits.maxClientsPerAccount) {
        cutOff(client, QWebSocketProtocol::CloseCodePolicyViolated,
               QStringLiteral("too many realtime connections for this account"));
        return;
    }
    client.userId = userId;
    Json reply = frameOf("ready");
    reply["user_id"] = userId->toStdString();
    send(client, reply);
}

void WebSocketEndpoint::deliver(const ServerEvent& event)
{
    const auto following = m_followers.find(event.channel);
    if (following == m_followers.end())
        return;
    Json frame = frameOf("event");
    frame["channel"] = event.channel.toStdString();
    frame["payload"] = event.payload;
    QString text;
    try {
        // One text is built and shared by all receivers. dump() throws on strings that are not
        // valid UTF-8, and the event is then skipped for everybody.
        text = QString::fromStdString(frame.dump());
    } catch (const Json::exception& error) {
        qDebug().noquote() << "devserver: websocket frame not sent:" << error.what();
        return;
    }
    // A send may end a broken connection and so change the followers.
    const std::set<WebSocketConnection*> sockets = following->second;
    bool dropped = false;
    for (WebSocketConnection* socket : sockets) {
        const auto found = m_clients.find(socket);
        if (found == m_clients.end())
            continue;
        Client* client = found->second.get();
        if (client->closing || !client->userId || !client->channels.count(event.channel))
            continue;
        // Membership is checked again at every event: a member who left or was
        // removed stops hearing the room.
        if (m_server.maySubscribe(*client->userId, event.channel)) {
            sendText(*client, text);
        } else {
            if (isOwnRemoval(event, *client->userId))
                sendText(*client, text);
            unfollow(*client, event.channel);
            dropped = true;
        }
    }
    // Told after this event has reached everyone, so that events keep their order.
    if (dropped)
        tellPresence({event.channel});
}

qint64 WebSocketEndpoint::unsentBytes() const
{
    qint64 total = 0;
    for (const auto& [socket, client] : m_clients)
        total += socket->unsentBytes();
    return total;
}

std::set<QString> WebSocketEndpoint::followers(const QString& channel) const
{
    std::set<QString> users;
    // Members in their grace period count as followers, which is what makes a short absence
    // invisible to tellPresence.
    if (const auto kept = m_kept.find(channel); kept != m_kept.end()) {
        for (const auto& [userId, grace] : kept->second)
            users.insert(userId);
    }
    const auto following = m_followers.find(channel);
    if (following == m_followers.end())
        return users;
    for (WebSocketConnection* socket : following->second) {
        // at() relies on each socket in m_followers having an entry in m_clients; forget therefore
        // unfollows before it erases.
        const Client& client = *m_clients.at(socket);
        if (!client.closing && client.userId)
            users.insert(*client.userId);
    }
    return users;
}

void WebSocketEndpoint::follow(Client& client, const QString& channel)
{
    client.channels.insert(channel);
    m_followers[channel].insert(client.socket);
    // Back within the grace: present all along.
    if (const auto kept = m_kept.find(channel); kept != m_kept.end() && client.userId) {
        kept->second.erase(*client.userId);
        if (kept->second.empty())
            m_kept.erase(kept);
    }
}

void WebSocketEndpoint::keepPresent(const Client& client, const std::set<QString>& channels)
{
    // Must run after unfollowAll, or the departing connection would itself count as a follower,
    // and before tellPresence, or the absence would be announced first.
    if (!client.userId || m_limits.presenceGrace <= std::chrono::milliseconds::zero())
        return;
    const QString userId = *client.userId;
    for (const QString& channel : channels) {
        // Presence outside a session or room channel means nothing, and a
        // member who is no longer in the room is not kept.
        if (!m_server.maySubscribe(userId, channel))
            continue;
        // Another connection of the same member still follows the channel.
        if (followers(channel).count(userId))
            continue;
        // With a grace of 5 seconds, a member who follows again after 3 is taken out of m_kept by
        // follow, and no absence is announced. Otherwise the callback removes the entry, and
        // tellPresence finds the set without the member.
        m_kept[channel][userId] = m_scheduler.after(m_limits.presenceGrace, [this, channel, userId] {
            const auto kept = m_kept.find(channel);
            if (kept == m_kept.end() || !kept->second.count(userId))
                return;
            kept->second.erase(userId);
            if (kept->second.empty())
                m_kept.erase(kept);
            tellPresence({channel});
        });
    }
}

void WebSocketEndpoint::unfollow(Client& client, const QString& channel)
{
    client.channels.erase(channel);
    const auto following = m_followers.find(channel);
    if (following == m_followers.end())
        return;
    following->second.erase(client.socket);
    if (following->second.empty())
        m_followers.erase(following);
}

std::set<QString> WebSocketEndpoint::unfollowAll(Client& client)
{
    // A copy, because unfollow erases from client.channels while this loop runs; the callers also
    // need the names afterwards.
    const std::set<QString> channels = client.channels;
    for (const QString& channel : channels)
        unfollow(client, channel);
    return channels;
}

void WebSocketEndpoint::tellPresence(const std::set<QString>& channels)
{
    for (const QString& channel : channels) {
        if (channel.startsWith(QLatin1String("room:"))) {
            tellRoomFollowers(channel);
            continue;
        }
        // An unsubscribe can name any channel, so other names do reach this point.
        if (!channel.startsWith(QLatin1String("session:")))
            continue;
        std::set<QString> now = followers(channel);
        // Nothing is kept for a channel nobody follows (nor was told of).
        const auto found = m_presence.find(channel);
        // Compared with the set last announced: going from {a, b} to {a} publishes, while a second
        // connection of a does not. A missing entry stands for the empty set.
        if (found == m_presence.end() ? now.empty() : found->second == now)
            continue;
        // Stored before publishing, so that a nested call for the same channel during publish sees
        // the new set and does not repeat it.
        m_presence[channel] = now;
        const std::string sessionId = channel.mid(8).toStdString();
        Json ids = Json::array();
        for (const QString& user : now)
            ids.push_back(user.toStdString());
        Json payload = Json::object();
        payload["table"] = "presence";
        payload["action"] = "update";
        payload["id"] = sessionId;
        payload["session_id"] = sessionId;
        payload["present_user_ids"] = ids;
        // The last departure is still published, with an empty list; only the stored entry goes.
        if (now.empty())
            m_presence.erase(channel);
        m_events.publish(channel, std::move(payload));
        m_server.presenceChanged(QString::fromStdString(sessionId));
    }
}

void WebSocketEndpoint::tellRoomFollowers(const QString& channel)
{
    // Outside a session a member is connected while it follows its room: the
    // members list changes with the followers, and says so like any change
    // of the list, so that nobody reads a newcomer as gone until the next
    // change.
    std::set<QString> now = followers(channel);
    // Works like the session case, but the payload carries no list of users: it only says that the
    // room's members changed.
    const auto found = m_roomFollowers.find(channel);
    if (found == m_roomFollowers.end() ? now.empty() : found->second == now)
        return;
    if (now.empty())
        m_roomFollowers.erase(channel);
    else
        m_roomFollowers[channel] = std::move(now);
    const std::string roomId = channel.mid(5).toStdString();
    Json payload = Json::object();
    payload["table"] = "room_members";
    payload["action"] = "update";
    payload["id"] = roomId;
    payload["room_id"] = roomId;
    m_events.publish(channel, std::move(payload));
}

void WebSocketEndpoint::send(Client& client, const Json& frame)
{
    try {
        sendText(client, QString::fromStdString(frame.dump()));
    } catch (const Json::exception& error) {
        qDebug().noquote() << "devserver: websocket frame not sent:" << error.what();
    }
}

void WebSocketEndpoint::sendText(Client& client, const QString& text)
{
    client.socket->sendTextMessage(text);
}

void WebSocketEndpoint::cutOff(Client& client, QWebSocketProtocol::CloseCode code, const QString& reason)
{
    // Set first: followers() and deliver skip a closing client, and the other handlers do not cut
    // it off twice. The entry itself stays in m_clients until the disconnected signal leads to
    // forget, which then finds no channels left.
    client.closing = true;
    const std::set<QString> channels = unfollowAll(client);
    keepPresent(client, channels);
    tellPresence(channels);
    WebSocketConnection* socket = client.socket;
    socket->close(code, reason);
    // A peer that does not finish the closing handshake is dropped anyway.
    QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
}

void WebSocketEndpoint::heartbeat()
{
    // A copy of the keys, since cutOff and send can lead to forget and so remove entries from
    // m_clients. Forgotten sockets are deleted later, so the pointers hold for this run, and the
    // lookup below skips them.
    std::vector<WebSocketConnection*> sockets;
    for (const auto& [socket, client] : m_clients)
        sockets.push_back(socket);
    for (WebSocketConnection* socket : sockets) {
        const auto found = m_clients.find(socket);
        if (found == m_clients.end())
            continue;
        Client* client = found->second.get();
        if (client->closing)
            continue;
        // Reading stopped when it went over; still over a beat later, it is not reading at all.
        const bool backedUp = socket->isBackedUp();
        // exchange returns the state of the previous beat while storing the current one. A client
        // over the bound at two beats in a row is cut off; one that is over, drained and over
        // again is not.
        if (std::exchange(client->backedUpAtLastBeat, backedUp) && backedUp) {
            cutOff(*client, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("replies not read"));
            continue;
        }
        if (!client->userId) {
            // At least one full interval to authenticate: cut off at the second beat.
            if (client->beatsWithoutAuth++ >= 1)
                cutOff(*client, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no authentication"));
            continue;
        }
        // Any text since the last beat counts, not just "pong". The auth frame has set the flag
        // before the first check here.
        if (!client->heard) {
            cutOff(*client, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("no answer to ping"));
            continue;
        }
        // Cleared before the ping: with beats every 30 seconds, a client pinged at 30 must have
        // sent something by 60.
        client->heard = false;
        send(*client, frameOf("ping"));
    }
}

void WebSocketEndpoint::abortAll()
{
    std::vector<WebSocketConnection*> sockets;
    for (const auto& [socket, client] : m_clients)
        sockets.push_back(socket);
    for (WebSocketConnection* socket : sockets) {
        socket->abort();
        forget(socket);
    }
}

void WebSocketEndpoint::forget(WebSocketConnection* socket)
{
    // This may run twice for one socket, from the disconnected signal and from whoever aborted it;
    // the second call ends here.
    const auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    const std::set<QString> channels = unfollowAll(*found->second);
    keepPresent(*found->second, channels);
    m_clients.erase(found);
    // No further signal may arrive for a client that is gone. The deletion is deferred because
    // this can run inside a signal of the very same socket.
    socket->disconnect(this);
    socket->deleteLater();
    // Comes last, as publishing can lead back into this class and must find the maps already
    // updated.
    tellPresence(channels);
}

} // namespace devserver

/*
 * Lets tests talk to an in-process server in two ways. call() and callRaw() build HTTP text, run
 * it through the request parser and pass the result straight to the server's handler, with no
 * socket involved. callFrom() sends its text over loopback TCP, so the server must be listening,
 * and takes the reply as complete when the connection closes. Team builds on call() and keeps the
 * tokens and ids that its later steps need, so startSession() comes before draw() or phase().
 * Request helpers throw when no usable reply can be had, while Team's status checks record a test
 * failure and carry on.
 */
#include "server_fixture.h"

#include "numbered_catalog.h"

#include "qm/testsupport.h"

#include <QHostAddress>

#include <gtest/gtest.h>

#include <stdexcept>

namespace devserver::test {

CardCatalog smallCatalog()
{
    return numberedCatalog({{"see", 4}, {"think", 3}, {"imagine", 2}, {"build", 3}, {"prove", 2}},
                           {QStringLiteral("think_03")});
}

RawClient::RawClient(quint16 port, const QHostAddress& from)
{
    // The local address has to be chosen before connecting. No port is named, so the system picks
    // a free one.
    if (!from.isNull())
        socket.bind(from);
    // Both handlers capture `this`, so the client must stay where it was built. They are in place
    // before the connection starts, so no event is missed.
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
        if (reading)
            received += socket.readAll();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
}

// Searches everything received so far, so text from an earlier reply also matches. Clear
// `received` first when only new bytes should count.
bool RawClient::waitFor(const QByteArray& text, std::chrono::milliseconds bound)
{
    return qm::test::runUntil([&] { return received.contains(text); }, bound);
}

bool RawClient::waitClosed()
{
    return qm::test::runUntil([&] { return closed; });
}

QString Reply::error() const
{
    // A reply without a body holds a null value, and "error" may be missing or not be text; each
    // of these gives an empty string.
    if (!body.is_object() || !body.contains("error") || !body["error"].is_string())
        return {};
    return QString::fromStdString(body["error"].get<std::string>());
}

QByteArray Reply::retryAfter() const
{
    for (const auto& [name, value] : headers) {
        if (name.compare("Retry-After", Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ServerFixture::ServerFixture(Throttles throttles, int passwordIterations, std::function<void()> onHashing,
                             WebSocketLimits realtime)
{
    DevServerOptions options;
    options.cards = smallCatalog();
    options.seed = 7;
    options.passwordIterations = passwordIterations;
    options.throttles = throttles;
    options.onHashing = std::move(onHashing);
    options.realtime = realtime;
    server = std::make_unique<DevServer>(std::move(options), clock);
}

// No body and an empty object differ: the first sends no content headers, the second sends "{}"
// with a length of 2.
Reply ServerFixture::call(const QByteArray& method, const QString& target, const std::optional<Json>& body,
                          const QString& token)
{
    return callRaw(method, target, body ? QByteArray::fromStdString(body->dump()) : QByteArray(), token);
}

Reply ServerFixture::callRaw(const QByteArray& method, const QString& target, const QByteArray& body,
                             const QString& token)
{
    QByteArray raw = method + ' ' + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.isEmpty())
        raw += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    if (!body.isEmpty())
        raw += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    raw += "\r\n" + body;
    // The text has to parse as one complete request. Anything else is taken as a mistake in the
    // test and thrown, so malformed requests cannot be tried this way.
    const ParseResult parsed = parseRequest(raw);
    if (parsed.state != ParseResult::State::Complete)
        throw std::logic_error("test request did not parse: " + parsed.errorMessage.toStdString());
    const HttpResponse response = server->handle(parsed.request);
    Reply reply;
    reply.status = response.status;
    reply.headers = response.headers;
    // An empty body becomes a null value, since parsing empty text as JSON would throw.
    reply.body = response.body.isEmpty() ? Json() : Json::parse(response.body.toStdString());
    return reply;
}

Reply ServerFixture::callFrom(const QHostAddress& from, const QByteArray& method, const QString& target,
                              const std::optional<Json>& body, const QString& token)
{
    const QByteArray payload = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    // Asks the server to close after its reply, because the close is how the end of the reply is
    // recognised below.
    QByteArray raw = method + ' ' + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.isEmpty())
        raw += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    raw += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n" + payload;
    RawClient client(server->port(), from);
    client.socket.write(raw);
    if (!client.waitClosed())
        throw std::logic_error("no reply to " + raw.left(60).toStdString());
    const qsizetype headEnd = client.received.indexOf("\r\n\r\n");
    // "HTTP/1.1 201 Created" splits into three parts, and the second is the status.
    const QList<QByteArray> status = client.received.left(client.received.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || status.size() < 2)
        throw std::logic_error("malformed reply: " + client.received.left(200).toStdString());
    Reply reply;
    reply.status = status[1].toInt();
    // Skips the status line. Splitting at the line feed leaves a carriage return on each value,
    // which trimmed() removes: "Retry-After: 1" gives the name "Retry-After" and the value "1".
    for (const QByteArray& line : client.received.mid(0, headEnd).split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // Steps over the four bytes of the blank line that ends the head.
    const QByteArray replyBody = client.received.mid(headEnd + 4);
    reply.body = replyBody.isEmpty() ? Json() : Json::parse(replyBody.toStdString());
    return reply;
}

// Every account gets the same password. An empty name leaves display_name out of the request
// altogether. Anything but a 201 throws, so the token returned is from a registration that
// succeeded.
QString ServerFixture::signUp(const QString& email, const QString& name, QString* userId)
{
    Json body = {{"email", email.toStdString()}, {"password", "correct horse"}};
    if (!name.isEmpty())
        body["display_name"] = name.toStdString();
    const Reply reply = call("POST", QStringLiteral("/auth/register"), body);
    if (reply.status != 201)
        throw std::logic_error("sign-up failed: " + reply.error().toStdString());
    if (userId)
        *userId = QString::fromStdString(reply.body["user"]["id"].get<std::string>());
    return QString::fromStdString(reply.body["token"].get<std::string>());
}

std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Throws if the value is not a JSON string, so a reply without the expected text stops the test
// here.
QString text(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

std::string str(const QString& value)
{
    return value.toStdString();
}

// The order matters: the host needs a token to create the room, and the player can join only with
// the code from that reply.
Team::Team(ServerFixture& f, int maxPlayers) : fixture(f)
{
    host = f.signUp(QStringLiteral("host@example.com"), QStringLiteral("Hana"), &hostId);
    player = f.signUp(QStringLiteral("player@example.com"), QStringLiteral("Pim"), &playerId);
    const Reply room = f.call("POST", QStringLiteral("/rooms"),
                              Json{{"problem", "Slow onboarding"}, {"session_name", "Friday"}, {"max_players", maxPlayers}},
                              host);
    roomId = text(room.body["id"]);
    code = text(room.body["code"]);
    f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(code)}, {"display_name", "Pim"}}, player);
}

// Stores the new session's id, which draw() and phase() then use. A second call points them at the
// newer session.
QString Team::startSession(const Json& recipe)
{
    const Reply reply = fixture.call("POST", QStringLiteral("/sessions"), Json{{"room_id", str(roomId)}, {"recipe", recipe}}, host);
    EXPECT_EQ(reply.status, 201) << reply.error().toStdString();
    sessionId = text(reply.body["id"]);
    return sessionId;
}

// Draws as the host and returns the id that answer() takes as its cardId.
QString Team::draw()
{
    const Reply reply = fixture.call("POST", sessionPath("/draw"), Json::object(), host);
    EXPECT_EQ(reply.status, 201) << reply.error().toStdString();
    return text(reply.body["id"]);
}

QString Team::answer(const QString& cardId, const QString& token, const char* content)
{
    const Reply reply = fixture.call("POST", QStringLiteral("/session-cards/%1/answer").arg(cardId),
                                     Json{{"content", content}, {"content_type", "text"}}, token);
    EXPECT_EQ(reply.status, 201) << reply.error().toStdString();
    return text(reply.body["id"]);
}

void Team::phase(const char* name)
{
    const Reply reply = fixture.call("PATCH", sessionPath("/phase"), Json{{"phase", name}}, host);
    EXPECT_EQ(reply.status, 200) << reply.error().toStdString();
}

// No name is given to the sign-up or to the join, so neither request carries a display_name.
QString Team::join(const QString& email, QString* userId)
{
    const QString token = fixture.signUp(email, {}, userId);
    const Reply reply = fixture.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(code)}}, token);
    EXPECT_EQ(reply.status, 200) << reply.error().toStdString();
    return token;
}

// `rest` brings its own leading slash. Before startSession() the id is empty, and "/draw" would
// give "/sessions//draw".
QString Team::sessionPath(const char* rest) const
{
    return QStringLiteral("/sessions/") + sessionId + QLatin1String(rest);
}

} // namespace devserver::test

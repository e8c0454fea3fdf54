#pragma once
// An in-process development server on a fake clock, with a small deck set,
// and a way to send it requests as raw HTTP text.

#include "devserver/dev_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

#include <chrono>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <optional>

namespace devserver::test {

// see 4, think 3, imagine 2, build 3, prove 2 cards; think_03 inactive.
CardCatalog smallCatalog();

struct Reply {
    int status = 0;
    Json body;
    HeaderList headers;
    QString error() const;   // the "error" text, or empty
    QByteArray retryAfter() const;  // the Retry-After header, or empty
};

class ServerFixture {
public:
    explicit ServerFixture(Throttles throttles = Throttles::none(), int passwordIterations = 1000,
                           std::function<void()> onHashing = {}, WebSocketLimits realtime = {});

    // Sends "<method> <target> HTTP/1.1" with the JSON body (none: no body)
    // and the bearer token (empty: no Authorization header).
    Reply call(const QByteArray& method, const QString& target, const std::optional<Json>& body = std::nullopt,
               const QString& token = {});
    Reply callRaw(const QByteArray& method, const QString& target, const QByteArray& body, const QString& token);

    // The same over loopback from that address, the server listening.
    Reply callFrom(const QHostAddress& from, const QByteArray& method, const QString& target,
                   const std::optional<Json>& body = std::nullopt, const QString& token = {});

    // Registers an account and gives its token (and user id).
    QString signUp(const QString& email, const QString& name = {}, QString* userId = nullptr);

    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    std::unique_ptr<DevServer> server;
};

// A plain TCP client of a port on loopback that keeps every byte it reads
// (while reading is on) and notes when the server closes.
struct RawClient {
    // From `from`, another loopback address than the server's, when given.
    explicit RawClient(quint16 port, const QHostAddress& from = {});
    bool waitFor(const QByteArray& text, std::chrono::milliseconds bound = std::chrono::seconds(5));
    bool waitClosed();

    QTcpSocket socket;
    QByteArray received;
    bool reading = true;
    bool closed = false;
};

std::vector<std::string> keysOf(const Json& object);
QString text(const Json& value);
std::string str(const QString& value);

// A room with a host and one player, and the steps of a session.
struct Team {
    explicit Team(ServerFixture& f, int maxPlayers = 6);

    QString startSession(const Json& recipe = Json{{"see", 2}, {"build", 1}});
    QString draw();
    QString answer(const QString& cardId, const QString& token, const char* content);
    // The host moves the session to a phase (its wire name).
    void phase(const char* name);
    // A third member, joined by code.
    QString join(const QString& email, QString* userId = nullptr);
    // "/sessions/<id>" followed by the rest.
    QString sessionPath(const char* rest = "") const;

    ServerFixture& fixture;
    QString host, hostId, player, playerId, roomId, code, sessionId;
};

} // namespace devserver::test

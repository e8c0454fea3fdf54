#pragma once
// The development team server: the team server's HTTP contract in memory, on
// 127.0.0.1. Tests start it in-process (port 0 picks a free port); the
// quillmere-devserver program runs it for a person on one machine.

#include "devserver/card_catalog.h"
#include "devserver/event_log.h"
#include "devserver/http_message.h"
#include "devserver/http_server.h"

#include "qm/scheduler.h"
#include "qm/time.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace devserver {

struct RateLimit {
    // A caller may spend `burst` at once, refilled at `perSecond`.
    double burst = 0;
    double perSecond = 0;

    static constexpr RateLimit unlimited() { return {1e9, 1e9}; }
};

// What one caller may do, so that no client can wear the server down for the
// others or probe what it holds. A caller is its verified account, else its
// address (a made-up token is no one).
struct Throttles {
    // Requests of any kind.
    RateLimit requests{300, 100};
    // Sign-in attempts per email address (known or not) and per address;
    // a successful sign-in gives its attempt back. Five wrong passwords lock
    // the address out for the 15 minutes the app tells its user to wait.
    RateLimit signInsPerAccount{5, 1.0 / 900};
    RateLimit signInsPerPeer{10, 0.5};
    // Guest and registered accounts made from one address.
    RateLimit newAccountsPerPeer{10, 1.0 / 60};
    // Joins by a code that names no room, per account and per address: room
    // codes are short, so guessing them must be slow.
    RateLimit joinMissesPerAccount{5, 0.1};
    RateLimit joinMissesPerPeer{20, 0.5};
    // Rooms one account hosts that are neither closed nor expired.
    int openRoomsPerAccount = 5;
    // Such rooms one account is in at once, hosting or joined, so that one
    // account cannot sit in every room whose code it finds.
    int roomsHeldPerAccount = 10;
    // Over the network a 429 goes out only after this long (and up to half as
    // long again, at random), so that a client
    // looping past its limits without waiting costs the server next to
    // nothing (it still holds one of the capped connections while it waits).
    std::chrono::milliseconds refusalDelay{1000};

    // For tests that make many accounts and rooms at once.
    static Throttles none();
};

// How "/facilitate/stream" sends its events: with no gap, the whole reply at
// once; else the head at once, then each event (or each piece of
// `pieceBytes` bytes of it, when set) after the gap.
struct StreamPacing {
    std::chrono::milliseconds gap{0};
    int pieceBytes = 0;
};

// The realtime WebSocket at "/ws".
struct WebSocketLimits {
    // Frames a client may send at once, refilled at perSecond (server clock);
    // every frame counts, pings, pongs and empty fragments included.
    double burst = 200;
    double perSecond = 50;
    int maxChannels = 256;
    // Open realtime connections; an upgrade past them is answered 503. One
    // address holds at most maxClientsPerPeer of them (503 past it), one
    // account maxClientsPerAccount (past it the new one is closed 1008 at
    // its "auth"), so that others always find room.
    int maxClients = 256;
    int maxClientsPerPeer = 192;
    int maxClientsPerAccount = 8;
    // A connection that has not authenticated by then is closed (1008).
    std::chrono::milliseconds authTimeout{5000};
    quint64 maxMessageBytes = 64 * 1024;
    // Our bytes a client may leave unread before nothing more is read from it.
    qint64 maxUnsentBytes = 256 * 1024;
    std::chrono::milliseconds heartbeat{25000};
    // A member whose last connection drops stays present (and connected) this
    // long, so that a reconnect after a blip finds its rounds still waiting
    // for it. Leaving a channel, or the room, ends presence at once.
    std::chrono::milliseconds presenceGrace{15000};
};

struct DevServerOptions {
    CardCatalog cards;
    // Seeds the card draws and room codes; none seeds them from the system.
    std::optional<quint64> seed;
    // PBKDF2 rounds of the password hashes, the worker threads that hash, and
    // how many hashes may wait for a worker before sign-ins are answered 503.
    int passwordIterations = 100000;
    int hashingThreads = 2;
    int maxQueuedHashes = 64;
    // Runs as each password hash begins, on the thread that hashes it; tests
    // count hashes with it or hold one in progress.
    std::function<void()> onHashing;
    Throttles throttles;
    ConnectionLimits connections;
    WebSocketLimits realtime;
    StreamPacing facilitatorStream;
    // Runs the connection time limits and the stream gaps; none: Qt timers.
    // Must outlive the server.
    qm::Scheduler* scheduler = nullptr;
};

class DevServer : public QObject {
    Q_OBJECT
public:
    // The clock is the server's own; it must outlive the server.
    DevServer(DevServerOptions options, const qm::Clock& clock, QObject* parent = nullptr);
    ~DevServer() override;

    bool listen(quint16 port = 8080);
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    QString errorString() const;

    // Serves one request at once, without the network: a password is hashed
    // on the calling thread and an event stream comes whole.
    HttpResponse handle(const HttpRequest& request);

    EventLog& eventLog();
    // The HTTP side, for the realtime endpoint's upgrade hook.
    HttpServer& httpServer();

    // For the realtime endpoint: who a bearer token belongs to, and whether
    // that user may follow a channel ("room:<id>", "session:<id>").
    std::optional<QString> userIdForToken(const QString& token) const;
    bool maySubscribe(const QString& userId, const QString& channel) const;
    // For the realtime endpoint: the members present in a session changed.
    void presenceChanged(const QString& sessionId);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace devserver

#pragma once
// The development team server: the team server's HTTP contract in memory, on
// 127.0.0.1. Tests start it in-process (port 0 picks a free port); the
// quillmere-devserver program runs it for a person on one machine.

#include "devserver/card_catalog.h"
#include "devserver/event_log.h"
#include "devserver/http_message.h"
#include "devserver/http_server.h"

#include "qm/time.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace devserver {

struct RateLimit {
    // Each caller (a bearer token, or the address of a caller without one) may
    // send `burst` requests at once, refilled at `perSecond`.
    double burst = 300;
    double perSecond = 100;
};

struct DevServerOptions {
    CardCatalog cards;
    // Seeds the card draws and room codes; none seeds them from the system.
    std::optional<quint64> seed;
    // PBKDF2 rounds of the password hashes.
    int passwordIterations = 100000;
    RateLimit rateLimit;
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

    // Serves one request without the network.
    HttpResponse handle(const HttpRequest& request);

    EventLog& eventLog();
    // The HTTP side, for the realtime endpoint's upgrade hook.
    HttpServer& httpServer();

    // For the realtime endpoint: who a bearer token belongs to, and whether
    // that user may follow a channel ("room:<id>", "session:<id>").
    std::optional<QString> userIdForToken(const QString& token) const;
    bool maySubscribe(const QString& userId, const QString& channel) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace devserver

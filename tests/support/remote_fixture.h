#pragma once
// Helpers of the remote tests: a tiny HTTP responder
// that records what it is sent and answers as told, and clients of the
// development server.

#include "data/remote/auth_repository_impl.h"
#include "data/remote/http_api_transport.h"
#include "data/remote/realtime_repository_impl.h"
#include "data/remote/room_repository_impl.h"
#include "data/remote/team_session_repository_impl.h"

#include "support/fake_token_store.h"

#include "devserver/dev_server.h"
#include "devserver/http_server.h"

#include "qm/time.h"

#include <QNetworkAccessManager>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qm::test {

// The HTTP status the call failed with (from its ApiError), 200 when it went
// through.
int statusOf(const std::function<void()>& call);

// Answers every request with the next scripted reply (or the default one) and
// keeps each request.
class Responder {
public:
    Responder();
    QString baseUrl() const;

    // Replies used in order; after they run out, the default (200, "{}").
    void reply(int status, QByteArray body, QByteArray contentType = "application/json");
    void replyWith(std::function<devserver::HttpResponse(const devserver::HttpRequest&)> handler);
    void setDefault(int status, QByteArray body, QByteArray contentType = "application/json");

    const std::vector<devserver::HttpRequest>& requests() const { return m_requests; }
    const devserver::HttpRequest& last() const { return m_requests.back(); }
    // The last request's body as JSON.
    qm::Json lastBody() const;

private:
    std::deque<std::function<devserver::HttpResponse(const devserver::HttpRequest&)>> m_script;
    devserver::HttpResponse m_default;
    std::vector<devserver::HttpRequest> m_requests;
    std::unique_ptr<devserver::HttpServer> m_server;
};

// A port on 127.0.0.1 where nothing listens.
quint16 refusedPort();

// A client of a server: its own token store and transport.
struct Client {
    Client(QNetworkAccessManager& http, const QString& baseUrl, std::optional<QString> token = std::nullopt);
    std::shared_ptr<FakeTokenStore> tokens;
    std::shared_ptr<HttpApiTransport> transport;
};

// The development server on a free port, on a fake clock, with a small deck set.
struct LiveServer {
    // Without the per-caller limits, unless the test sets its own.
    explicit LiveServer(devserver::Throttles throttles = devserver::Throttles::none(),
                        devserver::WebSocketLimits realtime = {});
    QString baseUrl() const { return server->baseUrl(); }
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    std::unique_ptr<devserver::DevServer> server;
};

// One member of a team on a server: signed in by the test, with their own
// transport, repositories and realtime channel (on Qt timers).
struct TeamMember {
    TeamMember(QNetworkAccessManager& http, const QString& baseUrl);
    ~TeamMember();
    // Signs in as a guest and opens the realtime connection.
    AuthUser join(const QString& nickname);

    qm::FakeClock device{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    Client client;
    std::shared_ptr<AuthRepositoryImpl> auth;
    std::shared_ptr<RoomRepositoryImpl> rooms;
    std::shared_ptr<TeamSessionRepositoryImpl> sessions;
    std::shared_ptr<RealtimeRepositoryImpl> realtime;
};

} // namespace qm::test

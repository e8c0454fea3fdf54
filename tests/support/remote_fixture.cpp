/*
 * Runs real HTTP servers inside the test process and builds the clients that talk to them. The
 * scripted responder records a request and then picks its answer, while the live server runs the
 * development server on a fake clock. A team member ties one token store and transport to its
 * repositories and realtime channel, so signing in comes before connecting.
 */
#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "qm/testsupport.h"

#include <QTcpServer>

#include <stdexcept>

namespace qm::test {

// Only an ApiError becomes a number; any other exception passes through to the test.
int statusOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ApiError& error) {
        return error.statusCode();
    }
    return 200;
}

Responder::Responder()
{
    m_default = devserver::HttpResponse::raw(200, "application/json", "{}");
    // The handler holds this, so a Responder has to stay where it was built. Requests are recorded
    // before the reply is chosen, including those answered by the default.
    m_server = std::make_unique<devserver::HttpServer>([this](const devserver::HttpRequest& request) {
        m_requests.push_back(request);
        if (m_script.empty())
            return m_default;
        // Taken off the queue before it is called, so a reply may itself queue further replies.
        auto next = std::move(m_script.front());
        m_script.pop_front();
        return next(request);
    });
    // Port 0 asks the system for a free port, which baseUrl() then reads back.
    if (!m_server->listen(0))
        throw std::runtime_error("responder cannot listen");
}

QString Responder::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
}

void Responder::reply(int status, QByteArray body, QByteArray contentType)
{
    // Status, body and type are captured by copy because the reply runs later, when a request
    // arrives.
    m_script.push_back([=](const devserver::HttpRequest&) { return devserver::HttpResponse::raw(status, contentType, body); });
}

void Responder::replyWith(std::function<devserver::HttpResponse(const devserver::HttpRequest&)> handler)
{
    m_script.push_back(std::move(handler));
}

void Responder::setDefault(int status, QByteArray body, QByteArray contentType)
{
    m_default = devserver::HttpResponse::raw(status, std::move(contentType), std::move(body));
}

qm::Json Responder::lastBody() const
{
    // Needs at least one recorded request, as last() reads the back of the list.
    return qm::parseJson(std::string_view(last().body.constData(), static_cast<std::size_t>(last().body.size())));
}

quint16 refusedPort()
{
    // Binding to port 0 yields a port that was free a moment ago; closing the probe then leaves
    // nothing of ours listening there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

Client::Client(QNetworkAccessManager& http, const QString& baseUrl, std::optional<QString> token)
    : tokens(std::make_shared<FakeTokenStore>(std::move(token))),
      transport(std::make_shared<HttpApiTransport>(ApiConfig::resolveFrom(baseUrl, {}), tokens, http))
{
}

namespace {

devserver::CardCatalog smallCatalog()
{
    std::vector<devserver::CatalogCard> cards;
    for (const QString& deck : devserver::deckNames()) {
        // Three cards a deck, numbered with two digits: deck "x" gets x_01, x_02 and x_03.
        for (int number = 1; number <= 3; ++number)
            cards.push_back({QStringLiteral("%1_%2").arg(deck).arg(number, 2, 10, QLatin1Char('0')), deck, number, true});
    }
    return devserver::CardCatalog(cards);
}

} // namespace

LiveServer::LiveServer(devserver::Throttles throttles, devserver::WebSocketLimits realtime)
{
    devserver::DevServerOptions options;
    options.realtime = realtime;
    options.cards = smallCatalog();
    options.seed = 11;
    options.passwordIterations = 1000;
    options.throttles = throttles;
    // The server is given the clock member, which is declared first and so outlives it.
    server = std::make_unique<devserver::DevServer>(std::move(options), clock);
    if (!server->listen(0))
        throw std::runtime_error("development server cannot listen");
}

TeamMember::TeamMember(QNetworkAccessManager& http, const QString& baseUrl)
    : client(http, baseUrl),
      auth(std::make_shared<AuthRepositoryImpl>(client.transport, client.tokens,
                                                qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast))),
      rooms(std::make_shared<RoomRepositoryImpl>(client.transport)),
      sessions(std::make_shared<TeamSessionRepositoryImpl>(client.transport, device)),
      realtime(RealtimeRepositoryImpl::create(ApiConfig::resolveFrom(baseUrl, {}), client.tokens, rooms, sessions))
{
}

TeamMember::~TeamMember()
{
    // Awaited here, while the repositories handed to the channel are still alive.
    await(realtime->dispose());
}

AuthUser TeamMember::join(const QString& nickname)
{
    // The channel reads from the same token store as the sign-in, so the sign-in has to finish
    // first.
    const AuthUser user = await(auth->signInAsGuest(nickname));
    await(realtime->connect());
    return user;
}

} // namespace qm::test

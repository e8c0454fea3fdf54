#include "devserver/dev_server.h"

#include "accounts.h"
#include "api_failure.h"
#include "facilitator_routes.h"
#include "team_store.h"
#include "websocket_endpoint.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <map>

namespace devserver {

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The JSON object of a request body, read field by field. Every reader
// throws ApiFailure with a message that names the field.
class Body {
public:
    explicit Body(const HttpRequest& request)
    {
        if (request.body.trimmed().isEmpty()) {
            m_json = Json::object();
            return;
        }
        try {
            m_json = Json::parse(request.body.constData(), request.body.constData() + request.body.size());
        } catch (const Json::exception&) {
            throw ApiFailure(400, QStringLiteral("malformed JSON body"));
        }
        if (!m_json.is_object())
            throw ApiFailure(400, QStringLiteral("request body must be a JSON object"));
    }

    QString text(const char* key) const
    {
        const Json& value = required(key);
        if (!value.is_string())
            throw wrongType(key, "a string");
        return q(value.get<std::string>());
    }

    std::optional<QString> optionalText(const char* key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end() || found->is_null())
            return std::nullopt;
        if (!found->is_string())
            throw wrongType(key, "a string");
        return q(found->get<std::string>());
    }

    qint64 integer(const char* key) const
    {
        const Json& value = required(key);
        if (value.is_number_integer())
            return value.get<qint64>();
        if (value.is_number_float()) {
            const double number = value.get<double>();
            if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 1e15)
                return static_cast<qint64>(number);
        }
        throw wrongType(key, "an integer");
    }

    std::optional<qint64> optionalInteger(const char* key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end() || found->is_null())
            return std::nullopt;
        return integer(key);
    }

    bool flag(const char* key) const
    {
        const Json& value = required(key);
        if (!value.is_boolean())
            throw wrongType(key, "true or false");
        return value.get<bool>();
    }

    const Json& object(const char* key) const
    {
        const Json& value = required(key);
        if (!value.is_object())
            throw wrongType(key, "an object");
        return value;
    }

private:
    const Json& required(const char* key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end() || found->is_null())
            throw ApiFailure(422, QStringLiteral("missing field \"%1\"").arg(QLatin1String(key)));
        return *found;
    }

    static ApiFailure wrongType(const char* key, const char* expected)
    {
        return ApiFailure(422, QStringLiteral("field \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
    }

    Json m_json;
};

struct Call {
    const HttpRequest& request;
    QStringList params;       // the ":" segments of the route, in order
    const Account* caller;    // null on routes without sign-in
};

using Handler = std::function<Json(Call&)>;

struct Route {
    QByteArray method;
    QStringList pattern;      // segments; ":" stands for one id
    bool signedIn;
    int status;               // of a successful reply
    Handler handler;
};

class RateLimiter {
public:
    RateLimiter(RateLimit limit, const qm::Clock& clock) : m_limit(limit), m_clock(clock) {}

    bool admit(const QString& caller)
    {
        const double nowSeconds = static_cast<double>(m_clock.nowUtc().microsecondsSinceEpoch()) / 1e6;
        auto [entry, fresh] = m_buckets.try_emplace(caller, Bucket{m_limit.burst, nowSeconds});
        Bucket& bucket = entry->second;
        bucket.tokens = std::min(m_limit.burst, bucket.tokens + (nowSeconds - bucket.at) * m_limit.perSecond);
        bucket.at = nowSeconds;
        if (bucket.tokens < 1)
            return false;
        bucket.tokens -= 1;
        return true;
    }

private:
    struct Bucket {
        double tokens;
        double at;
    };
    RateLimit m_limit;
    const qm::Clock& m_clock;
    std::map<QString, Bucket> m_buckets;
};

std::optional<QString> bearerToken(const HttpRequest& request)
{
    const auto header = request.header("Authorization");
    if (!header)
        return std::nullopt;
    const QByteArray value = header->trimmed();
    if (!value.startsWith("Bearer ") && !value.startsWith("bearer "))
        return std::nullopt;
    const QByteArray token = value.mid(7).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(token);
}

Json tokenReply(const std::pair<QString, const Account*>& session)
{
    Json reply = Json::object();
    reply["token"] = session.first.toStdString();
    reply["user"] = Accounts::userJson(*session.second);
    return reply;
}

} // namespace

struct DevServer::Impl {
    Impl(DevServerOptions options, const qm::Clock& clock, DevServer* owner)
        : cards(std::move(options.cards)),
          accounts(options.passwordIterations),
          store(cards, clock, options.seed),
          limiter(options.rateLimit, clock),
          http([owner](const HttpRequest& request) { return owner->handle(request); })
    {
        addRoutes();
    }

    void add(const char* method, const char* pattern, bool signedIn, int status, Handler handler)
    {
        QStringList segments = QString::fromLatin1(pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        routes.push_back({method, segments, signedIn, status, std::move(handler)});
    }

    void addRoutes();
    HttpResponse handle(const HttpRequest& request);

    CardCatalog cards;
    Accounts accounts;
    TeamStore store;
    RateLimiter limiter;
    EventLog events;
    HttpServer http;
    std::vector<Route> routes;
    // Last: goes first, while the HTTP side and the event log still exist.
    std::unique_ptr<WebSocketEndpoint> websocket;
};

void DevServer::Impl::addRoutes()
{
    TeamStore& s = store;
    Accounts& a = accounts;
    const auto body = [](Call& call) { return Body(call.request); };
    const auto p = [](Call& call, int i) { return call.params.at(i); };

    // Sign-in
    add("POST", "/auth/register", false, 201, [&a, body](Call& c) {
        const Body b = body(c);
        return tokenReply(a.registerAccount(b.text("email"), b.text("password"), b.optionalText("display_name")));
    });
    add("POST", "/auth/login", false, 200, [&a, body](Call& c) {
        const Body b = body(c);
        return tokenReply(a.login(b.text("email"), b.text("password")));
    });
    add("POST", "/auth/guest", false, 201, [&a, body](Call& c) {
        return tokenReply(a.guest(body(c).text("nickname")));
    });
    add("GET", "/auth/me", true, 200, [](Call& c) { return Accounts::userJson(*c.caller); });

    // Rooms
    add("POST", "/rooms", true, 201, [&s, body](Call& c) {
        const Body b = body(c);
        return s.createRoom(*c.caller, b.optionalText("problem").value_or(QString()),
                            b.optionalText("session_name").value_or(QString()),
                            b.optionalInteger("max_players").value_or(6));
    });
    add("POST", "/rooms/join", true, 200, [&s, body](Call& c) {
        const Body b = body(c);
        return s.joinRoom(*c.caller, b.text("code"), b.optionalText("display_name").value_or(QString()));
    });
    add("GET", "/rooms/:", true, 200, [&s, p](Call& c) { return s.room(*c.caller, p(c, 0)); });
    add("GET", "/rooms/:/members", true, 200, [&s, p](Call& c) { return s.members(*c.caller, p(c, 0)); });
    add("POST", "/rooms/:/leave", true, 200, [&s, p, body](Call& c) {
        body(c);
        return s.leaveRoom(*c.caller, p(c, 0));
    });
    add("POST", "/rooms/:/ready", true, 200, [&s, p, body](Call& c) {
        return s.setReady(*c.caller, p(c, 0), body(c).flag("ready"));
    });
    add("POST", "/rooms/:/lock", true, 200, [&s, p, body](Call& c) {
        return s.lockRoom(*c.caller, p(c, 0), body(c).flag("locked"));
    });
    add("POST", "/rooms/:/kick", true, 200, [&s, p, body](Call& c) {
        return s.kick(*c.caller, p(c, 0), body(c).text("user_id"));
    });
    add("GET", "/rooms/:/session", true, 200, [&s, p](Call& c) { return s.activeSession(*c.caller, p(c, 0)); });
    add("PATCH", "/rooms/:/problem", true, 200, [&s, p, body](Call& c) {
        return s.updateProblem(*c.caller, p(c, 0), body(c).text("problem"));
    });

    // Sessions
    add("POST", "/sessions", true, 201, [&s, body](Call& c) {
        const Body b = body(c);
        const QString roomId = b.text("room_id");
        std::vector<std::pair<QString, qint64>> recipe;
        for (const auto& [deck, count] : b.object("recipe").items()) {
            const bool whole = count.is_number_integer()
                || (count.is_number_float() && std::isfinite(count.get<double>())
                    && std::trunc(count.get<double>()) == count.get<double>() && std::abs(count.get<double>()) < 1e9);
            if (!whole)
                throw ApiFailure(422, QStringLiteral("recipe count for \"%1\" must be an integer").arg(q(deck)));
            recipe.emplace_back(q(deck), count.is_number_integer() ? count.get<qint64>()
                                                                    : static_cast<qint64>(count.get<double>()));
        }
        return s.startSession(*c.caller, roomId, recipe);
    });
    add("GET", "/sessions/:", true, 200, [&s, p](Call& c) { return s.session(*c.caller, p(c, 0)); });
    add("GET", "/sessions/:/state", true, 200, [&s, p](Call& c) { return s.sessionState(*c.caller, p(c, 0)); });
    add("PATCH", "/sessions/:/phase", true, 200, [&s, p, body](Call& c) {
        return s.advancePhase(*c.caller, p(c, 0), body(c).text("phase"));
    });
    add("POST", "/sessions/:/draw", true, 201, [&s, p, body](Call& c) {
        body(c);
        return s.drawNextCard(*c.caller, p(c, 0));
    });
    add("POST", "/sessions/:/redraw", true, 201, [&s, p, body](Call& c) {
        body(c);
        return s.redrawCard(*c.caller, p(c, 0));
    });
    add("POST", "/sessions/:/finish", true, 200, [&s, p, body](Call& c) {
        body(c);
        return s.finishSession(*c.caller, p(c, 0));
    });
    add("PATCH", "/sessions/:/canvas", true, 200, [&s, p, body](Call& c) {
        const Body b = body(c);
        return s.updateCanvasField(*c.caller, p(c, 0), b.text("field"), b.text("value"));
    });
    add("POST", "/sessions/:/votes", true, 201, [&s, p, body](Call& c) {
        const Body b = body(c);
        return s.submitVote(*c.caller, p(c, 0), b.optionalText("session_card_id"), b.text("target_id"),
                            b.text("vote_type"));
    });
    add("POST", "/sessions/:/final-vote", true, 201, [&s, p, body](Call& c) {
        return s.submitFinalVote(*c.caller, p(c, 0), body(c).text("decision"));
    });
    add("GET", "/sessions/:/votes/tally", true, 200, [&s, p](Call& c) {
        const auto type = c.request.queryValue(QStringLiteral("vote_type"));
        if (!type)
            throw ApiFailure(422, QStringLiteral("missing query parameter \"vote_type\""));
        auto card = c.request.queryValue(QStringLiteral("session_card_id"));
        if (card && card->isEmpty())
            card.reset();
        return s.voteTally(*c.caller, p(c, 0), *type, card);
    });
    add("POST", "/sessions/:/pin", true, 201, [&s, p, body](Call& c) {
        return s.pinInsight(*c.caller, p(c, 0), body(c).text("answer_id"));
    });
    add("POST", "/sessions/:/timer/start", true, 200, [&s, p, body](Call& c) {
        return s.startTimer(*c.caller, p(c, 0), body(c).integer("seconds"));
    });
    add("POST", "/sessions/:/timer/add", true, 200, [&s, p, body](Call& c) {
        return s.addTime(*c.caller, p(c, 0), body(c).integer("seconds"));
    });
    add("POST", "/sessions/:/timer/pause", true, 200, [&s, p, body](Call& c) {
        body(c);
        return s.pauseTimer(*c.caller, p(c, 0));
    });
    add("POST", "/sessions/:/timer/resume", true, 200, [&s, p, body](Call& c) {
        body(c);
        return s.resumeTimer(*c.caller, p(c, 0));
    });
    add("POST", "/sessions/:/mute-reactions", true, 200, [&s, p, body](Call& c) {
        return s.setReactionsMuted(*c.caller, p(c, 0), body(c).flag("muted"));
    });

    // Session cards and answers
    add("GET", "/session-cards/:/answers", true, 200, [&s, p](Call& c) { return s.answers(*c.caller, p(c, 0)); });
    add("POST", "/session-cards/:/answer", true, 201, [&s, p, body](Call& c) {
        const Body b = body(c);
        return s.submitAnswer(*c.caller, p(c, 0), b.text("content"),
                              b.optionalText("content_type").value_or(QStringLiteral("text")));
    });
    add("POST", "/session-cards/:/lock", true, 200, [&s, p, body](Call& c) {
        body(c);
        return s.lockAnswers(*c.caller, p(c, 0));
    });
    add("POST", "/session-cards/:/reveal", true, 200, [&s, p, body](Call& c) {
        body(c);
        return s.revealAnswers(*c.caller, p(c, 0));
    });
    add("GET", "/session-cards/:/reactions", true, 200, [&s, p](Call& c) { return s.reactions(*c.caller, p(c, 0)); });
    add("POST", "/answers/:/react", true, 201, [&s, p, body](Call& c) {
        return s.react(*c.caller, p(c, 0), body(c).text("reaction"));
    });
}

HttpResponse DevServer::Impl::handle(const HttpRequest& request)
{
    const auto token = bearerToken(request);
    const QString callerKey = token ? QStringLiteral("token:") + *token
                                    : QStringLiteral("peer:") + request.peer.toString();
    if (!limiter.admit(callerKey)) {
        HttpResponse response = HttpResponse::error(429, QStringLiteral("too many requests; slow down"));
        response.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "1"));
        return response;
    }
    if (auto reply = facilitatorRoute(request))
        return *reply;

    const Route* match = nullptr;
    bool pathKnown = false;
    QStringList params;
    for (const Route& route : routes) {
        if (route.pattern.size() != request.segments.size())
            continue;
        QStringList found;
        bool same = true;
        for (qsizetype i = 0; i < route.pattern.size() && same; ++i) {
            if (route.pattern[i] == QLatin1String(":")) {
                if (request.segments[i].isEmpty())
                    same = false;
                found.append(request.segments[i]);
            } else {
                same = route.pattern[i] == request.segments[i];
            }
        }
        if (!same)
            continue;
        pathKnown = true;
        if (route.method == request.method) {
            match = &route;
            params = found;
            break;
        }
    }
    if (!match)
        return pathKnown ? HttpResponse::error(405, QStringLiteral("method not allowed"))
                         : HttpResponse::error(404, QStringLiteral("not found"));

    try {
        const Account* caller = nullptr;
        if (match->signedIn) {
            if (!token)
                throw ApiFailure(401, QStringLiteral("missing bearer token"));
            caller = accounts.byToken(*token);
            if (!caller)
                throw ApiFailure(401, QStringLiteral("invalid or expired token"));
        }
        Call call{request, params, caller};
        const Json reply = match->handler(call);
        const HttpResponse response = HttpResponse::json(match->status, reply);
        // Told only once the change is complete.
        for (PendingEvent& event : store.takeEvents())
            events.publish(event.channel, std::move(event.payload));
        return response;
    } catch (const ApiFailure& failure) {
        // A refused request changes nothing, so it has nothing to tell.
        store.takeEvents();
        return HttpResponse::error(failure.status(), failure.message());
    }
}

DevServer::DevServer(DevServerOptions options, const qm::Clock& clock, QObject* parent)
    : QObject(parent), m_impl(std::make_unique<Impl>(std::move(options), clock, this))
{
    m_impl->websocket = std::make_unique<WebSocketEndpoint>(*this, clock);
}

DevServer::~DevServer() = default;

bool DevServer::listen(quint16 port)
{
    return m_impl->http.listen(port);
}

quint16 DevServer::port() const
{
    return m_impl->http.port();
}

QString DevServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString DevServer::errorString() const
{
    return m_impl->http.errorString();
}

HttpResponse DevServer::handle(const HttpRequest& request)
{
    return m_impl->handle(request);
}

EventLog& DevServer::eventLog()
{
    return m_impl->events;
}

HttpServer& DevServer::httpServer()
{
    return m_impl->http;
}

std::optional<QString> DevServer::userIdForToken(const QString& token) const
{
    const Account* account = m_impl->accounts.byToken(token);
    if (!account)
        return std::nullopt;
    return account->id;
}

bool DevServer::maySubscribe(const QString& userId, const QString& channel) const
{
    return m_impl->store.maySubscribe(userId, channel);
}

} // namespace devserver

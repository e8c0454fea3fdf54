/*
 * Matches requests to a table of routes, runs their handlers on the accounts and the team store,
 * and answers in JSON. Both entrances share serve(), which charges the request limit, finds the
 * route, checks sign-in and calls the handler. handle() hashes passwords on the spot and returns
 * the reply, while serveNetwork() hashes on workers and may pace an event stream or hold back a
 * 429. Changes wait in the store while a handler runs; they are published when it succeeds and
 * dropped when it is refused.
 */
#include "devserver/dev_server.h"

#include "accounts.h"
#include "api_failure.h"
#include "facilitator_routes.h"
#include "password_hasher.h"
#include "rate_limiter.h"
#include "team_store.h"
#include "websocket_endpoint.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace devserver {

// Lifts the limits field by field, so a field added to Throttles keeps its default here until it
// is set too. The room caps are counts rather than rates and get a very high number instead. A
// zero refusalDelay makes serveNetwork send a 429 at once.
Throttles Throttles::none()
{
    Throttles none;
    none.requests = RateLimit::unlimited();
    none.signInsPerAccount = RateLimit::unlimited();
    none.signInsPerPeer = RateLimit::unlimited();
    none.newAccountsPerPeer = RateLimit::unlimited();
    none.joinMissesPerAccount = RateLimit::unlimited();
    none.joinMissesPerPeer = RateLimit::unlimited();
    none.openRoomsPerAccount = 1000000;
    none.roomsHeldPerAccount = 1000000;
    none.refusalDelay = std::chrono::milliseconds(0);
    return none;
}

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The JSON object of a request body, read field by field. Every reader
// throws ApiFailure with a message that names the field.
class Body {
public:
    // An empty or blank body reads as {}, so routes without fields can be called with no body; a
    // route that needs a field then reports it as missing with a 422.
    explicit Body(const HttpRequest& request)
    {
        if (request.body.trimmed().isEmpty()) {
            m_json = Json::object();
            return;
        }
        // Comes before the parse because the parser is what the depth and size limits protect.
        if (const auto problem = jsonShapeProblem(request.body))
            throw ApiFailure(400, *problem);
        try {
            m_json = Json::parse(request.body.constData(), request.body.constData() + request.body.size());
        } catch (const Json::exception&) {
            throw ApiFailure(400, QStringLiteral("malformed JSON body"));
        }
        // Valid JSON of another kind, such as [1] or 5, ends here; the field readers rely on
        // m_json being an object.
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

    // Missing and null both give no value, but a value of the wrong type still throws instead of
    // being ignored. The other optional readers do the same.
    std::optional<QString> optionalText(const char* key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end() || found->is_null())
            return std::nullopt;
        if (!found->is_string())
            throw wrongType(key, "a string");
        return q(found->get<std::string>());
    }

    // Takes whole numbers written either way: 6 and 6.0 both give 6, while 6.5 is refused.
    qint64 integer(const char* key) const
    {
        const Json& value = required(key);
        if (value.is_number_integer())
            return value.get<qint64>();
        if (value.is_number_float()) {
            const double number = value.get<double>();
            // The bound of 1e15 keeps the cast inside qint64 and below 2^53, up to which a double
            // holds whole numbers exactly.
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

    std::optional<bool> optionalFlag(const char* key) const
    {
        const auto found = m_json.find(key);
        if (found == m_json.end() || found->is_null())
            return std::nullopt;
        return flag(key);
    }

    // A text that may be missing, read as empty when it is.
    QString optionalTextOrEmpty(const char* key) const { return optionalText(key).value_or(QString()); }

    // The reference points into this Body, so the Body must live for as long as the object is
    // read.
    const Json& object(const char* key) const
    {
        const Json& value = required(key);
        if (!value.is_object())
            throw wrongType(key, "an object");
        return value;
    }

private:
    // A field that is null counts as missing. Unlike the 400 for a body that cannot be read at
    // all, a bad or missing field gives 422.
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

// How a password hash is made for the request at hand.
enum class Hashing { Now, OnWorkers };

// Lives on the stack of serve() and refers to its request, so a callback that runs after the
// handler has returned must hold copies of what it needs, not the Call.
struct Call {
    const HttpRequest& request;
    QStringList params;       // the ":" segments of the route, in order
    const Account* caller;    // null on routes without sign-in
    Hashing hashing;
};

// A refusal for a caller over one of its limits: 429 with Retry-After.
class Throttled : public ApiFailure {
public:
    // Derives from ApiFailure, so it has to be caught ahead of it; otherwise the reply would lose
    // its Retry-After header.
    Throttled(const QString& message, int retryAfterSeconds) : ApiFailure(429, message), m_retryAfter(retryAfterSeconds) {}
    int retryAfter() const { return m_retryAfter; }

private:
    int m_retryAfter;
};

using Handler = std::function<Json(Call&)>;
// For routes that answer later (they hash a password off the event thread).
using Answer = std::function<void(HttpResponse)>;
using LaterHandler = std::function<void(Call&, Answer)>;

// Exactly one of handler and later is set, by add() or addLater(); serve() tells them apart by
// whether handler is empty.
struct Route {
    QByteArray method;
    QStringList pattern;      // segments; ":" stands for one id
    bool signedIn;
    int status;               // of a successful reply
    Handler handler;          // or, when empty, later
    LaterHandler later;
};

HttpResponse tooMany(const QString& message, int retryAfterSeconds)
{
    HttpResponse response = HttpResponse::error(429, message);
    response.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", QByteArray::number(retryAfterSeconds)));
    return response;
}

QString peerKey(const HttpRequest& request)
{
    return request.peer.toString();
}

// The token of an "Authorization: Bearer <token>" header (the scheme in any case).
std::optional<QString> bearerToken(const HttpRequest& request)
{
    const auto header = request.header("Authorization");
    if (!header)
        return std::nullopt;
    const QByteArray value = header->trimmed();
    const qsizetype space = value.indexOf(' ');
    // The scheme must be followed by a space, so "Bearer" alone counts as no token. Extra spaces
    // are dropped: "bearer   abc" gives "abc".
    if (space < 0 || QByteArrayView(value).first(space).compare("Bearer", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray token = value.mid(space + 1).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(token);
}

// The session's account pointer must not be null; it is read here straight after the step that
// created the session.
Json tokenReply(const std::pair<QString, const Account*>& session)
{
    Json reply = Json::object();
    reply["token"] = session.first.toStdString();
    reply["user"] = Accounts::userJson(*session.second);
    return reply;
}

} // namespace

// Member order matters, as it is the order of construction and, reversed, of destruction. cards
// stands before store, which is built from it, and ownScheduler before the scheduler reference
// that may point to it. The timers in streams and delayed are destroyed before http and the
// scheduler.
struct DevServer::Impl {
    // The move takes just the cards field out of options, so the other fields can still be read
    // afterwards. A scheduler passed in options is used as it is and stays the caller's; without
    // one, a Qt scheduler is made and owned here.
    Impl(DevServerOptions options, const qm::Clock& clock)
        : cards(std::move(options.cards)),
          throttles(options.throttles),
          realtime(options.realtime),
          pacing(options.facilitatorStream),
          ownScheduler(options.scheduler ? nullptr : std::make_unique<qm::QtScheduler>()),
          scheduler(options.scheduler ? *options.scheduler : *ownScheduler),
          hasher(options.passwordIterations, options.hashingThreads, options.maxQueuedHashes, options.onHashing),
          store(cards, clock, options.seed, options.throttles.openRoomsPerAccount, options.throttles.roomsHeldPerAccount),
          requests(options.throttles.requests, clock),
          signInsPerAccount(options.throttles.signInsPerAccount, clock),
          signInsPerPeer(options.throttles.signInsPerPeer, clock),
          newAccountsPerPeer(options.throttles.newAccountsPerPeer, clock),
          joinMissesPerAccount(options.throttles.joinMissesPerAccount, clock),
          joinMissesPerPeer(options.throttles.joinMissesPerPeer, clock),
          http([this](const HttpRequest& request, HttpReply reply) { serveNetwork(request, std::move(reply)); },
               &scheduler)
    {
        http.setLimits(options.connections);
        addRoutes();
    }

    // The pattern is cut into segments once, here: "/rooms/:/leave" becomes "rooms", ":" and
    // "leave". serve() compares these with the segments of the request.
    void add(const char* method, const char* pattern, bool signedIn, int status, Handler handler)
    {
        QStringList segments = QString::fromLatin1(pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        routes.push_back({method, segments, signedIn, status, std::move(handler), {}});
    }
    // The status of 0 is not sent, because a later handler builds its whole response itself.
    // signedIn is false, so such a handler must not rely on a caller.
    void addLater(const char* method, const char* pattern, LaterHandler handler)
    {
        QStringList segments = QString::fromLatin1(pattern).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        routes.push_back({method, segments, false, 0, {}, std::move(handler)});
    }

    void addRoutes();
    // Hands the store's waiting events to the log in their order. It has to run after a successful
    // change, or the events would wait and be dropped or told with a later request.
    void publishEvents()
    {
        for (PendingEvent& event : store.takeEvents())
            events.publish(event.channel, std::move(event.payload));
    }
    void serve(const HttpRequest& request, Hashing hashing, const Answer& answer);
    void serveNetwork(const HttpRequest& request, HttpReply reply);
    void streamEvents(const HttpResponse& response, HttpReply reply);
    void paceNext(quint64 id);
    void delayRefusal(const HttpResponse& response, HttpReply reply);
    // Hashes now or on a worker; false when the workers are too far behind.
    bool hash(Hashing hashing, const QString& password, const QByteArray& salt, std::function<void(QByteArray)> done);

    CardCatalog cards;
    Throttles throttles;
    WebSocketLimits realtime;
    StreamPacing pacing;
    std::unique_ptr<qm::QtScheduler> ownScheduler;
    qm::Scheduler& scheduler;
    PasswordHasher hasher;
    Accounts accounts;
    TeamStore store;
    RateLimiter requests;
    RateLimiter signInsPerAccount;
    RateLimiter signInsPerPeer;
    RateLimiter newAccountsPerPeer;
    RateLimiter joinMissesPerAccount;
    RateLimiter joinMissesPerPeer;
    EventLog events;
    HttpServer http;
    std::vector<Route> routes;
    // Event streams being sent a part at a time.
    struct PacedStream {
        std::vector<QByteArray> parts;
        // Index of the first part not yet written; equal to parts.size() once the body has been
        // sent.
        std::size_t next = 0;
        HttpReply reply;
        qm::TimerHandle timer;
    };
    // Timers carry the id rather than a pointer, so one that fires after its stream was removed
    // finds nothing and stops.
    std::map<quint64, PacedStream> streams;
    quint64 nextStream = 0;
    // Refusals waiting to be sent.
    std::map<quint64, qm::TimerHandle> delayed;
    quint64 nextDelayed = 0;
    // Last: goes first, while the HTTP side and the event log still exist.
    std::unique_ptr<WebSocketEndpoint> websocket;
};

// With Now, done has run by the time this returns; with OnWorkers it may run after the request's
// handler has ended. On false the caller has to send the answer itself.
bool DevServer::Impl::hash(Hashing mode, const QString& password, const QByteArray& salt,
                           std::function<void(QByteArray)> done)
{
    if (mode == Hashing::Now) {
        done(hasher.hashNow(password, salt));
        return true;
    }
    return hasher.hashLater(password, salt, std::move(done));
}

void DevServer::Impl::addRoutes()
{
    // Handlers capture this reference. The store and the route table both belong to Impl, so it
    // stays valid for as long as the handlers can be called.
    TeamStore& s = store;
    const auto body = [](Call& call) { return Body(call.request); };
    const auto p = [](Call& call, int i) { return call.params.at(i); };

    // Sign-in
    const auto busy = [] {
        HttpResponse response = HttpResponse::error(503, QStringLiteral("too many sign-ins at once; try again shortly"));
        response.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "1"));
        return response;
    };
    // The fields and the address are checked before the limit is charged, so a mistyped form or a
    // taken email does not use up one of the new accounts allowed to this address.
    addLater("POST", "/auth/register", [this, body, busy](Call& c, Answer answer) {
        const Body b = body(c);
        Accounts::Registration registration =
            accounts.prepareRegistration(b.text("email"), b.text("password"), b.optionalText("display_name"));
        if (const auto wait = newAccountsPerPeer.spend(peerKey(c.request))) {
            answer(tooMany(QStringLiteral("too many new accounts from this address; try again later"), *wait));
            return;
        }
        const bool queued = hash(c.hashing, b.text("password"), registration.salt,
                                 [this, registration, answer](const QByteArray& passwordHash) {
                                     // Failures are caught here because, on the worker path, the
                                     // try block in serve() has been left long before this runs.
                                     // Completion can still fail with a 409 if the same email was
                                     // registered during the hashing.
                                     try {
                                         answer(HttpResponse::json(
                                             201, tokenReply(accounts.completeRegistration(registration, passwordHash))));
                                     } catch (const ApiFailure& failure) {
                                         answer(HttpResponse::error(failure.status(), failure.message()));
                                     }
                                 });
        if (!queued)
            answer(busy());
    });
    addLater("POST", "/auth/login", [this, body, busy](Call& c, Answer answer) {
        const Body b = body(c);
        const QString email = b.text("email");
        const QString password = b.text("password");
        Accounts::checkPasswordLength(password);
        const QString accountKey = Accounts::normalizedEmail(email);
        const QString peer = peerKey(c.request);
        const QString refused = QStringLiteral("too many sign-in attempts; try again later");
        // The address is only checked at first, so that one already over its limit does not also
        // use up attempts of the account it names.
        if (const auto wait = signInsPerPeer.check(peer)) {
            answer(tooMany(refused, *wait));
            return;
        }
        // Charged under the normalized email whether or not it has an account, so the limit does
        // not show which addresses exist. A refusal here leaves the address uncharged.
        if (const auto wait = signInsPerAccount.spend(accountKey)) {
            answer(tooMany(refused, *wait));
            return;
        }
        // The result can be ignored, since the check above found room and nothing else has charged
        // this limit since.
        signInsPerPeer.spend(peer);
        // An unknown email is not answered here: it goes on through the hash with its stand-by
        // salt and fails in completeSignIn.
        const Accounts::SignIn signIn = accounts.prepareSignIn(email);
        const bool queued = hash(c.hashing, password, signIn.salt,
                                 [this, signIn, answer, accountKey, peer](const QByteArray& passwordHash) {
                                     try {
                                         const Accounts::Session session = accounts.completeSignIn(signIn, passwordHash);
                                         // completeSignIn throws on a wrong password, so this is
                                         // reached by good sign-ins alone. They get both charges
                                         // back, which leaves the limits counting failed attempts.
                                         signInsPerAccount.refund(accountKey);
                                         signInsPerPeer.refund(peer);
                                         answer(HttpResponse::json(200, tokenReply(session)));
                                     } catch (const ApiFailure& failure) {
                                         answer(HttpResponse::error(failure.status(), failure.message()));
                                     }
                                 });
        if (!queued) {
            // No password was tested, so the attempt is given back to both limits before the 503.
            signInsPerAccount.refund(accountKey);
            signInsPerPeer.refund(peer);
            answer(busy());
        }
    });
    add("POST", "/auth/guest", false, 201, [this, body](Call& c) {
        // The nickname is checked before the limit is charged, so an empty one costs nothing.
        const QString name = Accounts::guestName(body(c).text("nickname"));
        if (const auto wait = newAccountsPerPeer.spend(peerKey(c.request)))
            throw Throttled(QStringLiteral("too many new accounts from this address; try again later"), *wait);
        return tokenReply(accounts.guest(name));
    });
    add("GET", "/auth/me", true, 200, [](Call& c) { return Accounts::userJson(*c.caller); });

    // Rooms
    add("POST", "/rooms", true, 201, [&s, body](Call& c) {
        const Body b = body(c);
        // A missing problem or session name is passed on as empty text and missing max_players as
        // 6, while a missing session_type stays absent for createRoom to see.
        return s.createRoom(*c.caller, b.optionalText("problem").value_or(QString()),
                            b.optionalText("session_name").value_or(QString()),
                            b.optionalInteger("max_players").value_or(6), b.optionalText("session_type"));
    });
    add("POST", "/rooms/join", true, 200, [this, &s, body](Call& c) {
        const Body b = body(c);
        const QString account = c.caller->id;
        const QString peer = peerKey(c.request);
        const QString refused = QStringLiteral("too many tries with unknown room codes; try again later");
        // Both limits are checked without being charged; the charge comes below, when the code
        // turns out to be unknown. Joining with good codes therefore costs nothing.
        if (const auto wait = joinMissesPerAccount.check(account))
            throw Throttled(refused, *wait);
        if (const auto wait = joinMissesPerPeer.check(peer))
            throw Throttled(refused, *wait);
        try {
            return s.joinRoom(*c.caller, b.text("code"), b.optionalText("display_name").value_or(QString()));
        } catch (const ApiFailure& failure) {
            // Only a 404 counts as a miss. Other refusals, such as a missing "code" field (422),
            // are passed on uncharged.
            if (failure.status() == 404) {
                joinMissesPerAccount.spend(account);
                joinMissesPerPeer.spend(peer);
            }
            // Rethrows the failure as it was, so the client still gets the original status and
            // message.
            throw;
        }
    });
    add("GET", "/rooms/:", true, 200, [&s, p](Call& c) { return s.room(*c.caller, p(c, 0)); });
    add("GET", "/rooms/:/members", true, 200, [&s, p](Call& c) { return s.members(*c.caller, p(c, 0)); });
    add("POST", "/rooms/:/leave", true, 200, [&s, p, body](Call& c) {
        // Read for its checks alone: the route takes no fields, but malformed JSON or a body that
        // is not an object is still refused with a 400. The other routes that call body(c) without
        // using it do the same.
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
        // Checked before any sum, so that no count can overflow into a small one.
        constexpr qint64 kMaxCount = 1000;
        // The loop refers into b, so b has to be a named local; a temporary Body could be
        // destroyed before the first pass.
        for (const auto& [deck, count] : b.object("recipe").items()) {
            // A count written as 2.0 passes and 2.5 does not.
            const bool whole = count.is_number_integer()
                || (count.is_number_float() && std::isfinite(count.get<double>())
                    && std::trunc(count.get<double>()) == count.get<double>());
            if (!whole)
                throw ApiFailure(422, QStringLiteral("recipe count for \"%1\" must be an integer").arg(q(deck)));
            // Compared in the type in which the number was stored. An unsigned
            // 18446744073709551615 read as qint64 would turn into -1 and pass the upper bound.
            const bool inRange = count.is_number_unsigned() ? count.get<quint64>() <= quint64(kMaxCount)
                : count.is_number_integer()                 ? count.get<qint64>() <= kMaxCount
                                                            : count.get<double>() <= double(kMaxCount);
            if (!inRange)
                throw ApiFailure(422, QStringLiteral("recipe count for \"%1\" must be at most %2").arg(q(deck)).arg(kMaxCount));
            // The lower clamp keeps the cast of a huge negative double in range: -1e300 becomes
            // -1, still negative for startSession to judge, while 3.0 becomes 3. Negative integers
            // are passed on unchanged.
            const qint64 value = count.is_number_integer() ? count.get<qint64>()
                                                           : static_cast<qint64>(std::max(-1.0, count.get<double>()));
            recipe.emplace_back(q(deck), value);
        }
        return s.startSession(*c.caller, roomId, recipe);
    });
    add("GET", "/sessions/:", true, 200, [&s, p](Call& c) { return s.session(*c.caller, p(c, 0)); });
    add("GET", "/sessions/:/state", true, 200, [&s, p](Call& c) { return s.sessionState(*c.caller, p(c, 0)); });
    add("PATCH", "/sessions/:/phase", true, 200, [&s, p, body](Call& c) {
        const Body b = body(c);
        // Without "force" the phase change is asked for as an ordinary one.
        return s.advancePhase(*c.caller, p(c, 0), b.text("phase"), b.optionalFlag("force").value_or(false));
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
        // "session_card_id=" with nothing after it means the same as leaving it out, so the tally
        // is asked for without a card.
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
    add("GET", "/sessions/:/opportunity", true, 200, [&s, p](Call& c) { return s.opportunity(*c.caller, p(c, 0)); });

    // Roles, team notes and the team close
    add("GET", "/rooms/:/roles", true, 200, [&s, p](Call& c) { return s.roomRoles(*c.caller, p(c, 0)); });
    add("POST", "/rooms/:/roles", true, 200, [&s, p, body](Call& c) {
        // The temporary Body lives until the whole call has finished, so the reference to "roles"
        // is valid inside setRoomRoles.
        return s.setRoomRoles(*c.caller, p(c, 0), body(c).object("roles"));
    });
    add("GET", "/sessions/:/team-notes", true, 200, [&s, p](Call& c) { return s.teamNotes(*c.caller, p(c, 0)); });
    add("POST", "/session-cards/:/dissent", true, 201, [&s, p, body](Call& c) {
        const Body b = body(c);
        return s.postDissent(*c.caller, p(c, 0), b.text("body"), b.optionalText("target_id"));
    });
    add("POST", "/sessions/:/minority", true, 201, [&s, p, body](Call& c) {
        return s.postMinority(*c.caller, p(c, 0), body(c).text("body"));
    });
    add("PATCH", "/sessions/:/close-draft", true, 200, [&s, p, body](Call& c) {
        const Body b = body(c);
        return s.saveCloseDraft(*c.caller, p(c, 0), b.object("draft"), b.text("page"));
    });
    add("POST", "/sessions/:/close-acks", true, 200, [&s, p, body](Call& c) {
        const Body b = body(c);
        return s.ackClosePage(*c.caller, p(c, 0), b.text("page"), b.flag("agree"), b.optionalText("note"));
    });

    // Team experiments
    add("POST", "/opportunities/:/experiments", true, 201, [&s, p, body](Call& c) {
        // "decision" is the one field that must be present. Most texts fall back to empty, while
        // the dates, the owner id and the confidence keep "not given" as a state of its own.
        const Body b = body(c);
        ExperimentInput in;
        in.title = b.optionalTextOrEmpty("title");
        in.ownerName = b.optionalTextOrEmpty("owner_name");
        in.dueDate = b.optionalText("due_date");
        in.metric = b.optionalTextOrEmpty("metric");
        in.notes = b.optionalTextOrEmpty("notes");
        in.decision = b.text("decision");
        in.reason = b.optionalTextOrEmpty("reason");
        in.reopenOn = b.optionalText("reopen_on");
        in.ownerId = b.optionalText("owner_id");
        // An empty owner id is read as no owner, so saveExperiment does not get an id that names
        // nobody.
        if (in.ownerId && in.ownerId->isEmpty())
            in.ownerId.reset();
        in.preMortem = b.optionalTextOrEmpty("pre_mortem");
        in.confidence = b.optionalInteger("confidence");
        in.basis = b.optionalTextOrEmpty("basis");
        in.aiRole = b.optionalTextOrEmpty("ai_role");
        in.exampleIo = b.optionalTextOrEmpty("example_io");
        in.counterArgument = b.optionalTextOrEmpty("counter_argument");
        return s.saveExperiment(*c.caller, p(c, 0), in);
    });
    add("GET", "/opportunities/:/experiments", true, 200, [&s, p](Call& c) { return s.experiments(*c.caller, p(c, 0)); });
    add("POST", "/experiments/:/outcome", true, 200, [&s, p, body](Call& c) {
        // "note" must be present, though it may be empty as far as this route goes; the outcome
        // and the two verdicts may be left out.
        const Body b = body(c);
        OutcomeInput in;
        in.outcome = b.optionalText("outcome");
        in.note = b.text("note");
        in.preMortemVerdict = b.optionalText("pre_mortem_verdict");
        in.counterVerdict = b.optionalText("counter_verdict");
        return s.postOutcome(*c.caller, p(c, 0), in);
    });
    add("GET", "/me/team-check-ins", true, 200, [&s](Call& c) { return s.dueCheckIns(*c.caller); });

    // Session cards and answers
    add("GET", "/session-cards/:/answers", true, 200, [&s, p](Call& c) { return s.answers(*c.caller, p(c, 0)); });
    add("POST", "/session-cards/:/answer", true, 201, [&s, p, body](Call& c) {
        // A missing content_type is taken as "text"; whether a given one is allowed is left to
        // submitAnswer.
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

// Calls answer once: before returning for refusals and ordinary routes, perhaps later for a route
// that hashes on workers. With Hashing::Now it has been called by the time this returns.
void DevServer::Impl::serve(const HttpRequest& request, Hashing mode, const Answer& answer)
{
    const auto token = bearerToken(request);
    const Account* caller = token ? accounts.byToken(*token) : nullptr;
    // Keyed on who the caller really is: a made-up token is no one, so it
    // counts against its address like a request without a token.
    const QString callerKey = caller ? QStringLiteral("account:") + caller->id : QStringLiteral("peer:") + peerKey(request);
    // Charged before routing, so requests for unknown paths or with the wrong method count too.
    if (const auto wait = requests.spend(callerKey)) {
        answer(tooMany(QStringLiteral("too many requests; slow down"), *wait));
        return;
    }
    // Tried before the table. Its reply goes out as it stands, without the sign-in check or the
    // publishing below.
    if (auto reply = facilitatorRoute(request)) {
        answer(*reply);
        return;
    }

    const Route* match = nullptr;
    // Remembers that a pattern fitted even if its method did not, which separates a 405 from a
    // 404. The loop goes on after such a fit, because the same path may be listed again:
    // "/rooms/:/roles" has a GET and a POST.
    bool pathKnown = false;
    QStringList params;
    for (const Route& route : routes) {
        if (route.pattern.size() != request.segments.size())
            continue;
        QStringList found;
        bool same = true;
        for (qsizetype i = 0; i < route.pattern.size() && same; ++i) {
            if (route.pattern[i] == QLatin1String(":")) {
                // An empty segment cannot stand for an id, so it is refused here instead of
                // reaching the store as an empty text.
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
            // Points into routes, which is filled in the constructor and not changed afterwards.
            // The ids are kept from this same match, so params and route belong together.
            match = &route;
            params = found;
            break;
        }
    }
    if (!match) {
        answer(pathKnown ? HttpResponse::error(405, QStringLiteral("method not allowed"))
                         : HttpResponse::error(404, QStringLiteral("not found")));
        return;
    }

    try {
        if (match->signedIn) {
            // A header that is absent or not of the Bearer form counts as missing; a token that
            // belongs to no account gets the second message.
            if (!token)
                throw ApiFailure(401, QStringLiteral("missing bearer token"));
            if (!caller)
                throw ApiFailure(401, QStringLiteral("invalid or expired token"));
        }
        Call call{request, params, caller, mode};
        // What a later handler throws before its hash is under way lands in the catch blocks
        // below. It has no events published for it, so it must not change the team store.
        if (!match->handler) {
            match->later(call, answer);
            return;
        }
        const Json reply = match->handler(call);
        const HttpResponse response = HttpResponse::json(match->status, reply);
        // Told only once the change is complete.
        publishEvents();
        answer(response);
    } catch (const Throttled& throttled) {
        // Stands before the ApiFailure block, which would catch this type as well. The result is
        // thrown away on purpose: it empties the queue so that nothing left over is published with
        // the next request.
        store.takeEvents();
        answer(tooMany(throttled.message(), throttled.retryAfter()));
    } catch (const ApiFailure& failure) {
        // A refused request changes nothing, so it has nothing to tell.
        store.takeEvents();
        answer(HttpResponse::error(failure.status(), failure.message()));
    }
}

void DevServer::Impl::serveNetwork(const HttpRequest& request, HttpReply reply)
{
    // The callback holds its own copy of the reply handle, since it may run after serveNetwork has
    // returned; it is mutable because sending is not a const call.
    serve(request, Hashing::OnWorkers, [this, reply](const HttpResponse& response) mutable {
        // The choice rests on the finished response, so serve() needs to know nothing of pacing.
        // An event stream is paced only with status 200 and a gap above zero; an error or a zero
        // gap sends the whole body at once.
        const bool events = response.header("Content-Type").value_or(QByteArray()).startsWith("text/event-stream");
        if (events && response.status == 200 && pacing.gap.count() > 0)
            streamEvents(response, reply);
        else if (response.status == 429 && throttles.refusalDelay.count() > 0)
            delayRefusal(response, reply);
        else
            reply.send(response);
    });
}

void DevServer::Impl::delayRefusal(const HttpResponse& response, HttpReply reply)
{
    const quint64 id = ++nextDelayed;
    // Up to half as long again, at random, so that the refusals of clients
    // looping together do not come back (and loop again) all at once.
    const auto base = throttles.refusalDelay.count();
    // With a base of 200 ms, bounded(101) gives 0 to 100, so the delay is 200 to 300 ms. The added
    // 1 includes the upper end and keeps the bound above zero when the base is 1.
    const auto delay = std::chrono::milliseconds(base + QRandomGenerator::global()->bounded(static_cast<quint32>(base / 2 + 1)));
    // The map holds the timer handle until the refusal goes out. The response and the reply are
    // captured by copy because the request is over by then, and the entry is erased last, once the
    // send no longer needs anything.
    delayed.emplace(id, scheduler.after(delay, [this, id, response, reply]() mutable {
                        reply.send(response);
                        delayed.erase(id);
                    }));
}

void DevServer::Impl::streamEvents(const HttpResponse& response, HttpReply reply)
{
    // The events (each ends with a blank line), or their pieces, in sending order.
    PacedStream stream;
    // With pieces of 2 bytes, "a\n\nbc\n\n" is first cut into the events "a\n\n" and "bc\n\n",
    // then into "a\n", "\n", "bc" and "\n\n". A piece does not reach across two events. Text after
    // the last blank line is sent as a final event.
    for (qsizetype from = 0; from < response.body.size();) {
        const qsizetype blank = response.body.indexOf("\n\n", from);
        const qsizetype end = blank < 0 ? response.body.size() : blank + 2;
        const QByteArray event = response.body.mid(from, end - from);
        // Without a piece size an event is one part. An event found here has at least one byte, so
        // the step of the inner loop is not zero.
        const qsizetype piece = pacing.pieceBytes > 0 ? pacing.pieceBytes : event.size();
        for (qsizetype at = 0; at < event.size(); at += piece)
            stream.parts.push_back(event.mid(at, piece));
        from = end;
    }
    // Sends the head at once, so the client sees the stream open before the first gap has passed.
    // It has to come before the reply is moved into the stream.
    reply.start(response);
    stream.reply = std::move(reply);
    const quint64 id = ++nextStream;
    // The first part is due one gap from now; the stream is put into the map right after, where
    // paceNext will look for it.
    stream.timer = scheduler.after(pacing.gap, [this, id] { paceNext(id); });
    streams.emplace(id, std::move(stream));
}

// Does one step per timer tick: forgets a stream whose client has gone, ends a finished one, or
// writes one part and sets the next timer. Three parts are written after gaps one to three and the
// end follows after gap four; an empty body ends after the first gap.
void DevServer::Impl::paceNext(quint64 id)
{
    const auto found = streams.find(id);
    if (found == streams.end())
        return;
    PacedStream& stream = found->second;
    // Tested before writing, so a closed connection frees the parts still held instead of running
    // the timer to the end of the body.
    if (!stream.reply.isOpen()) {
        streams.erase(found);
        return;
    }
    if (stream.next == stream.parts.size()) {
        stream.reply.end();
        streams.erase(found);
        return;
    }
    // The index moves on with the write, so the next tick sends the following part or finds the
    // end.
    stream.reply.write(stream.parts[stream.next++]);
    stream.timer = scheduler.after(pacing.gap, [this, id] { paceNext(id); });
}

DevServer::DevServer(DevServerOptions options, const qm::Clock& clock, QObject* parent)
    : QObject(parent), m_impl(std::make_unique<Impl>(std::move(options), clock))
{
    // Made here rather than in Impl because the endpoint takes this server, which can answer its
    // calls only once m_impl is set.
    m_impl->websocket = std::make_unique<WebSocketEndpoint>(*this, clock, m_impl->scheduler, m_impl->realtime);
    // The plain pointer is enough, as Impl owns the store that keeps this function. When there is
    // no endpoint, a channel is reported as having no followers.
    m_impl->store.setFollowers([impl = m_impl.get()](const QString& channel) {
        return impl->websocket ? impl->websocket->followers(channel) : std::set<QString>();
    });
}

// Presence changes outside a request to serve(), so this publishes the resulting events itself
// rather than leaving them for the next request.
void DevServer::presenceChanged(const QString& sessionId)
{
    m_impl->store.presenceChanged(sessionId);
    m_impl->publishEvents();
}

// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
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
    // Built from the port in use, so after listen(0) it names the one that was picked; call it
    // after listening.
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString DevServer::errorString() const
{
    return m_impl->http.errorString();
}

// The callback writes to a local by reference, which is sound because Hashing::Now makes serve()
// answer before it returns; with workers the callback could run after result is gone. Replies come
// back whole and at once, without stream pacing or refusal delay.
HttpResponse DevServer::handle(const HttpRequest& request)
{
    HttpResponse result;
    m_impl->serve(request, Hashing::Now, [&result](const HttpResponse& response) { result = response; });
    return result;
}

EventLog& DevServer::eventLog()
{
    return m_impl->events;
}

HttpServer& DevServer::httpServer()
{
    return m_impl->http;
}

// Returns a copy of the id, so the caller holds no pointer into the accounts; an unknown token
// gives none.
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

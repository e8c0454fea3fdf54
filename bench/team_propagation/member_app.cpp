/*
 * Runs one member of a team session as a process driven by text commands on standard input, each
 * answered on standard output. Bytes read are cut into lines, and each line is served by a
 * coroutine that calls the application's repositories and game engine through a provider
 * container. The container's transport and a set of table listeners write moments into one shared
 * trace, which the bench fetches and which is emptied as it is read. The commands depend on each
 * other: sign in first, then create or join a room, then follow a session before awaiting, acting
 * or quitting.
 */
#include "member_app.h"

#include "bench_link.h"

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"
#include "data/remote/api_transport.h"
#include "data/remote/http_api_transport.h"
#include "data/remote/memory_token_store.h"
#include "domain/repositories/card_repository.h"
#include "features/multiplayer/engine/team_game_engine.h"

#include "qm/errors.h"
#include "qm/json.h"
#include "qm/prefs.h"
#include "qm/time.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace team_bench {

namespace {

// What this member's app did since the bench last asked.
struct Trace {
    // Both moments come from monotonicNs(). `back` is read when the awaiting coroutine resumes, so
    // it includes the inner transport's own handling of the reply.
    struct Request {
        QString method;
        QString path;
        long long sent = 0;
        long long back = 0;
    };
    // One moment for each table event heard; stays empty until a session is followed.
    std::vector<long long> pushes;
    std::vector<Request> requests;

    void clear()
    {
        pushes.clear();
        requests.clear();
    }
};

// The application's transport, with the moments of every request noted.
class TracingTransport final : public qm::ApiTransport {
public:
    // m_inner is built with m_http, which works because m_http is declared, and so constructed,
    // first.
    TracingTransport(const qm::ApiConfig& config, std::shared_ptr<qm::TokenStore> tokens, std::shared_ptr<Trace> trace)
        : m_inner(config, std::move(tokens), m_http), m_trace(std::move(trace))
    {
    }

    // The path is taken by value because the coroutine still needs it after the suspension. A
    // request that throws leaves at the co_await, so the trace holds only requests that succeeded.
    QCoro::Task<qm::Json> getJson(QString path) override
    {
        const long long sent = monotonicNs();
        qm::Json reply = co_await m_inner.getJson(path);
        note(QStringLiteral("GET"), path, sent);
        co_return reply;
    }
    // Noted as a plain GET as well, so the trace does not tell a list request from a single one.
    QCoro::Task<qm::Json> getJsonList(QString path) override
    {
        const long long sent = monotonicNs();
        qm::Json reply = co_await m_inner.getJsonList(path);
        note(QStringLiteral("GET"), path, sent);
        co_return reply;
    }
    // The body can be moved on since nothing here reads it again; the path is copied because
    // note() needs it after the reply.
    QCoro::Task<qm::Json> post(QString path, std::optional<qm::Json> body, qm::Unauthorized unauthorized) override
    {
        const long long sent = monotonicNs();
        qm::Json reply = co_await m_inner.post(path, std::move(body), unauthorized);
        note(QStringLiteral("POST"), path, sent);
        co_return reply;
    }
    QCoro::Task<qm::Json> patch(QString path, qm::Json body) override
    {
        const long long sent = monotonicNs();
        qm::Json reply = co_await m_inner.patch(path, std::move(body));
        note(QStringLiteral("PATCH"), path, sent);
        co_return reply;
    }

private:
    // Entries are added on return, so the list is in order of completion: a request sent at 10 and
    // back at 50 comes after one sent at 20 and back at 30. Sort by `sent` for the order of
    // sending.
    void note(QString method, QString path, long long sent)
    {
        m_trace->requests.push_back({std::move(method), std::move(path), sent, monotonicNs()});
    }

    // Must stay above m_inner: constructed before it and destroyed after it.
    QNetworkAccessManager m_http;
    qm::HttpApiTransport m_inner;
    std::shared_ptr<Trace> m_trace;
};

// The static is made on first use and lives until the process ends, so it outlasts the MemberApp
// that passes it on.
const qm::SystemClock& systemClock()
{
    static const qm::SystemClock clock;
    return clock;
}

// Builds the replacements that turn the container into this member's app. The token store given to
// the provider is the same object the transport holds, so a token stored through one is seen by
// the other.
std::vector<qm::Override> appOf(const QString& baseUrl, const std::shared_ptr<qm::TokenStore>& tokens,
                                std::shared_ptr<qm::Prefs> prefs, const std::shared_ptr<Trace>& trace)
{
    std::vector<qm::Override> overrides;
    // The shipped decks, loaded as the app's start-up loads them: the host's
    // engine reads a card's answer window from them.
    auto cards = std::make_shared<qm::CardRepositoryImpl>(
        std::make_shared<qm::LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
    // Only constructed at this point; signIn() awaits its init() before the member does anything
    // else.
    overrides.push_back(qm::cardRepositoryProvider.overrideWithValue(std::shared_ptr<qm::CardRepository>(cards)));
    const qm::ApiConfig config = qm::ApiConfig::resolveFrom(baseUrl, {});
    overrides.push_back(qm::apiConfigProvider.overrideWithValue(config));
    overrides.push_back(qm::tokenStoreProvider.overrideWithValue(tokens));
    overrides.push_back(qm::preferencesProvider.overrideWithValue(std::move(prefs)));
    // Whatever asks the container for its transport gets the tracing one, which is how requests of
    // the repositories reach the trace.
    overrides.push_back(qm::apiTransportProvider.overrideWithValue(
        std::shared_ptr<qm::ApiTransport>(std::make_shared<TracingTransport>(config, tokens, trace))));
    return overrides;
}

// A state without a session counts as idle, so the conditions below can compare phases without
// testing for a session first.
qm::SessionPhase phaseOf(const qm::TeamGameState& state)
{
    return state.session() ? state.session()->phase() : qm::SessionPhase::idle;
}

// Empty means no card; the "next-card" condition relies on that.
QString cardIdOf(const qm::TeamGameState& state)
{
    return state.card() ? state.card()->id() : QString();
}

using Shows = std::function<bool(const qm::TeamGameState&)>;

// Holds one member's whole app and the single wait the bench may have armed. Members are
// initialised in the order they are declared, and several are built from earlier ones, so that
// order matters.
class MemberApp {
public:
    MemberApp(const QString& baseUrl, int index)
        : m_index(index), m_tokens(std::make_shared<qm::MemoryTokenStore>()),
          m_prefs(std::make_shared<qm::Prefs>(m_folder.path(), systemClock())), m_trace(std::make_shared<Trace>()),
          m_container(appOf(baseUrl, m_tokens, m_prefs, m_trace)),
          m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { readInput(); });
    }

private:
    // A read may end in the middle of a line, so the rest stays in m_pending. Reading "joi" and
    // then "n AB12\nroo" serves "join AB12" and keeps "roo".
    void readInput()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero is the end of input, negative a failed read. The notifier is switched off because
        // an input at its end stays readable and would keep firing.
        if (got <= 0) {
            // The bench is gone.
            m_input.setEnabled(false);
            QCoreApplication::exit(got == 0 ? 0 : 1);
            return;
        }
        m_pending.append(chunk, static_cast<qsizetype>(got));
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            // Removed before serving, newline included, so that the search goes on with the next
            // line.
            m_pending.remove(0, end + 1);
            // The task starts at once and carries on after its handle is dropped, so this returns
            // at the first suspension. A second line already in the buffer would start while the
            // first is still waiting; the order rests on the bench sending one at a time.
            serve(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    }

    // Flushed each time: standard output to a pipe is buffered in blocks, and the bench would
    // otherwise wait for an answer still held here.
    static void reply(const QString& line)
    {
        const QByteArray text = line.toUtf8() + '\n';
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        std::fflush(stdout);
    }

    // Each command runs until it answers; the bench sends the next one after.
    QCoro::Task<> serve(QStringList words)
    {
        // Nobody awaits this coroutine, so each failure has to be caught here to reach the bench
        // as an "error" line.
        try {
            if (words.isEmpty())
                throw qm::StateError(QStringLiteral("an empty command"));
            const QString verb = words.takeFirst();
            // Counts from the first word after the verb, which takeFirst() has removed. The
            // reference stays valid across suspensions because `words` lives in the coroutine's
            // frame.
            const auto word = [&words](qsizetype at) {
                if (at >= words.size())
                    throw qm::StateError(QStringLiteral("a word is missing"));
                return words[at];
            };
            if (verb == QLatin1String("signin")) {
                co_await signIn();
                reply(QStringLiteral("ok"));
            } else if (verb == QLatin1String("room")) {
                const std::shared_ptr<qm::RoomRepository> rooms = m_container.read(qm::roomRepositoryProvider);
                const qm::Room room = co_await rooms->createRoom(word(0).toInt(), QStringLiteral("Onboarding drops"),
                                                                 QStringLiteral("Bench"));
                reply(QStringLiteral("ok %1 %2").arg(room.id(), room.code()));
            } else if (verb == QLatin1String("join")) {
                const std::shared_ptr<qm::RoomRepository> rooms = m_container.read(qm::roomRepositoryProvider);
                // The display name comes from the sign-in, so "signin" has to be served before
                // this.
                co_await rooms->joinRoom(word(0), m_user.displayName());
                reply(QStringLiteral("ok"));
            } else if (verb == QLatin1String("start")) {
                const std::shared_ptr<qm::TeamSessionRepository> sessions =
                    m_container.read(qm::teamSessionRepositoryProvider);
                const qm::Recipe recipe{{qm::DeckId::see, word(1).toInt()}};
                const qm::GameSession session = co_await sessions->startSession(word(0), recipe);
                reply(QStringLiteral("ok ") + session.id());
            } else if (verb == QLatin1String("follow")) {
                // The "ok" says that listening has begun, not that the engine has a state yet; an
                // "act" sent before the first state fails.
                follow(word(0));
                reply(QStringLiteral("ok"));
            } else if (verb == QLatin1String("await")) {
                // Sends its own answers, "armed" and later "seen". A count left out is 0.
                arm(word(0), words.size() > 1 ? words[1].toInt() : 0);
            } else if (verb == QLatin1String("act")) {
                // Taken before the engine is called; the end is read once act() has finished, so
                // the span covers all that the action awaits.
                const long long began = monotonicNs();
                co_await act(word(0));
                reply(QStringLiteral("ok %1 %2").arg(began).arg(monotonicNs()));
            } else if (verb == QLatin1String("trace")) {
                reply(QStringLiteral("ok ") + qm::toJsonText(traceSinceLastAsked()));
            } else if (verb == QLatin1String("quit")) {
                // Answers for itself, since the "ok" must go out before the event loop is told to
                // stop.
                co_await quit();
            } else {
                throw qm::StateError(QStringLiteral("no such command: ") + verb);
            }
        } catch (...) {
            // Line breaks in the message become spaces, since the bench reads one line as one
            // answer.
            reply(QStringLiteral("error ") + qm::errorText(std::current_exception()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }

    // Index 0 registers as the host, every other index signs in as a guest. The realtime
    // connection is opened last, once the member has signed in.
    QCoro::Task<> signIn()
    {
        const std::shared_ptr<qm::CardRepository> cards = m_container.read(qm::cardRepositoryProvider);
        co_await cards->init();
        const std::shared_ptr<qm::AuthRepository> auth = m_container.read(qm::authRepositoryProvider);
        if (m_index == 0)
            m_user = co_await auth->registerAccount(QStringLiteral("host@example.com"), QStringLiteral("correct horse"),
                                                    QStringLiteral("Host"));
        else
            m_user = co_await auth->signInAsGuest(QStringLiteral("Guest %1").arg(m_index));
        const std::shared_ptr<qm::RealtimeRepository> realtime = m_container.read(qm::realtimeRepositoryProvider);
        co_await realtime->connect();
    }

    void follow(const QString& sessionId)
    {
        // Set before anything else, because state() and engine() look the engine up by it.
        m_sessionId = sessionId;
        m_published = m_container.listen(qm::teamGameEngineProvider(m_sessionId),
                                         [this](const qm::AsyncValue<qm::TeamGameState>& value) {
                                             if (value.hasData())
                                                 look(value.value());
                                         });
        // Every table of the session, heard beside the engine's own channel,
        // tells when a push arrived.
        const std::shared_ptr<qm::RealtimeRepository> realtime = m_container.read(qm::realtimeRepositoryProvider);
        // Only the moment of arrival is kept, not the content. A change that raises events in two
        // of these tables is noted twice. Errors on these streams are ignored.
        for (const char* table : {"sessions", "session_cards", "answers", "reactions", "votes", "team_notes"})
            m_pushes.push_back(realtime->sessionTableEvents(m_sessionId, QLatin1String(table))
                                   .listen([this](const qm::Json&) { m_trace->pushes.push_back(monotonicNs()); },
                                           [](std::exception_ptr) {}));
    }

    // Nothing while the engine is loading or has failed without data. The result is a copy, so it
    // serves as a snapshot to compare later states with.
    std::optional<qm::TeamGameState> state() const
    {
        const qm::AsyncValue<qm::TeamGameState> value = m_container.read(qm::teamGameEngineProvider(m_sessionId));
        return value.hasData() ? std::optional<qm::TeamGameState>(value.value()) : std::nullopt;
    }

    qm::TeamGameEngine& engine() { return m_container.notifier(qm::teamGameEngineProvider(m_sessionId)); }

    // What a published state must show for each kind of change; `before` is
    // this member's state when the bench armed the wait.
    static Shows showsOf(const QString& kind, int n, const std::optional<qm::TeamGameState>& before)
    {
        using P = qm::SessionPhase;
        if (kind == QLatin1String("thinking"))
            return [](const qm::TeamGameState& s) { return phaseOf(s) == P::thinking && s.card().has_value(); };
        if (kind == QLatin1String("timer"))
            return [](const qm::TeamGameState& s) { return s.timerRemaining().has_value(); };
        // Needs a running timer to compare with. With 40 s left when armed, a state must show more
        // than 55 s; the normal countdown only lowers the value, so it cannot match.
        if (kind == QLatin1String("time-added")) {
            if (!before || !before->timerRemaining())
                throw qm::StateError(QStringLiteral("no running timer to add to"));
            const std::chrono::milliseconds was = *before->timerRemaining();
            return [was](const qm::TeamGameState& s) {
                return s.timerRemaining() && *s.timerRemaining() > was + std::chrono::seconds(15);
            };
        }
        if (kind == QLatin1String("answers"))
            return [n](const qm::TeamGameState& s) { return s.submittedCount() >= n; };
        // Exactly n, unlike the submitted count above, which is also met by more than n.
        if (kind == QLatin1String("revealed"))
            return [n](const qm::TeamGameState& s) { return s.revealedAnswers().size() == n; };
        if (kind == QLatin1String("reactions"))
            return [n](const qm::TeamGameState& s) { return s.reactions().size() >= n; };
        if (kind == QLatin1String("voting"))
            return [](const qm::TeamGameState& s) { return phaseOf(s) == P::voting; };
        if (kind == QLatin1String("votes"))
            return [n](const qm::TeamGameState& s) { return s.insightVote().total() >= n; };
        if (kind == QLatin1String("vote-closed"))
            return [n](const qm::TeamGameState& s) { return phaseOf(s) == P::voteResult && s.insightVote().total() == n; };
        // With card A on the table when armed, a thinking phase that still shows A does not match,
        // and one that shows B does. Without an earlier state any card will do.
        if (kind == QLatin1String("next-card")) {
            const QString card = before ? cardIdOf(*before) : QString();
            return [card](const qm::TeamGameState& s) {
                return phaseOf(s) == P::thinking && !cardIdOf(s).isEmpty() && cardIdOf(s) != card;
            };
        }
        throw qm::StateError(QStringLiteral("no such change: ") + kind);
    }

    // The trace and the CPU mark are reset first, so the next "trace" covers what happens from
    // here on. If showsOf() throws, the bench gets "error" instead of "armed" and an earlier wait
    // stays in place.
    void arm(const QString& kind, int n)
    {
        m_trace->clear();
        m_cpuAtTrace = cpuNs();
        const std::optional<qm::TeamGameState> now = state();
        m_awaited = showsOf(kind, n, now);
        // Written before look() runs, so that "armed" always precedes "seen".
        reply(QStringLiteral("armed"));
        // A state that shows it already is seen now (the bench tells a wait
        // from a timed change by the moment).
        if (now)
            look(*now);
    }

    // Runs for every published state that has data, and once from arm().
    void look(const qm::TeamGameState& published)
    {
        if (m_awaited && m_awaited(published)) {
            // Cleared on the first match, so one "await" gives one "seen" however many later
            // states also match.
            m_awaited = {};
            reply(QStringLiteral("seen %1").arg(monotonicNs()));
        }
    }

    // The engine's actions, as the screens call them.
    QCoro::Task<> act(const QString& kind)
    {
        qm::TeamGameEngine& e = engine();
        // Taken before the action; firstAnswer() picks from this snapshot, so "react" and "vote"
        // work only once answers are revealed.
        const std::optional<qm::TeamGameState> now = state();
        if (!now)
            throw qm::StateError(QStringLiteral("no state to act on"));
        // Every member's engine orders the revealed answers alike.
        const auto firstAnswer = [&now] {
            if (now->revealedAnswers().isEmpty())
                throw qm::StateError(QStringLiteral("no revealed answer"));
            return now->revealedAnswers().first().id();
        };
        if (kind == QLatin1String("add-time"))
            co_await e.addTime();
        else if (kind == QLatin1String("answer"))
            co_await e.submitAnswer(QStringLiteral("Answer of ") + m_user.displayName());
        else if (kind == QLatin1String("reveal"))
            co_await e.revealAnswers();
        else if (kind == QLatin1String("react"))
            co_await e.react(firstAnswer(), QStringLiteral("fire"));
        else if (kind == QLatin1String("open-vote"))
            co_await e.advanceTo(qm::SessionPhase::voting);
        else if (kind == QLatin1String("vote"))
            co_await e.vote(firstAnswer());
        else if (kind == QLatin1String("deal"))
            co_await e.skipCard();
        else
            throw qm::StateError(QStringLiteral("no such action: ") + kind);
        // The engine puts a failure into its state instead of throwing.
        if (const std::optional<qm::TeamGameState> after = state(); after && after->error())
            throw qm::StateError(QStringLiteral("the action failed: ") + after->error()->message());
    }

    // CPU time used by all threads of this process. It is not comparable with monotonicNs(); only
    // differences between two readings are used.
    static long long cpuNs()
    {
        timespec spent{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
        return static_cast<long long>(spent.tv_sec) * 1000000000LL + spent.tv_nsec;
    }

    // Each request is written as four values in a fixed order: method, path, sent, back.
    qm::Json traceSinceLastAsked()
    {
        qm::Json requests = qm::Json::array();
        for (const Trace::Request& r : m_trace->requests)
            requests.push_back({r.method.toStdString(), r.path.toStdString(), r.sent, r.back});
        // One reading ends this span and begins the next, so no time falls between them. With the
        // mark at 5,000,000 and a reading of 8,000,000, "cpu" is 3,000,000 and the next span
        // counts from 8,000,000.
        const long long cpu = cpuNs();
        qm::Json trace{{"pushes", m_trace->pushes}, {"requests", std::move(requests)}, {"cpu", cpu - m_cpuAtTrace}};
        m_trace->clear();
        m_cpuAtTrace = cpu;
        return trace;
    }

    QCoro::Task<> quit()
    {
        // The listeners are cancelled before the connection is closed, so nothing published during
        // the closing reaches look() or the trace.
        m_published.cancel();
        for (qm::Subscription& push : m_pushes)
            push.cancel();
        const std::shared_ptr<qm::RealtimeRepository> realtime = m_container.read(qm::realtimeRepositoryProvider);
        co_await realtime->dispose();
        reply(QStringLiteral("ok"));
        QCoreApplication::quit();
    }

    int m_index;
    // Declared before m_prefs, which is built on its path; the folder is deleted when this member
    // is destroyed.
    QTemporaryDir m_folder;
    std::shared_ptr<qm::MemoryTokenStore> m_tokens;
    std::shared_ptr<qm::Prefs> m_prefs;
    std::shared_ptr<Trace> m_trace;
    // Declared after all it is built from and before the subscriptions, which are therefore
    // destroyed first.
    qm::ProviderContainer m_container;
    QSocketNotifier m_input;
    // Kept as bytes and decoded line by line, so a UTF-8 character split between two reads comes
    // out whole.
    QByteArray m_pending;
    qm::AuthUser m_user;
    QString m_sessionId;
    qm::Subscription m_published;
    std::vector<qm::Subscription> m_pushes;
    // Empty while no wait is armed.
    Shows m_awaited;
    // Starts at 0, so a "trace" asked before any "await" counts CPU time from the start of the
    // process.
    long long m_cpuAtTrace = 0;
};

} // namespace

// Needs an existing QCoreApplication. Returns 0 after "quit" or the end of input, and 1 after a
// failed read.
int runMember(const QString& serverUrl, int index)
{
    MemberApp member(serverUrl, index);
    return QCoreApplication::exec();
}

} // namespace team_bench

// How fast a change made by one member reaches every other member's engine.
//
// The development server runs on loopback in a thread of its own, with its
// usual limits; every member is a provider container of the application's
// own repositories, realtime socket and TeamGameEngine, all of them on this
// thread (see Device).
// A team of 3 and then one of 10 play cards of one session through the
// engines' actions, as the screens do: the host adds time, everyone answers,
// the host reveals, two members react, the host opens the vote, everyone
// votes (the last ballot closes the round) and the host goes to the next
// card. For each kind of change the figure is the time from the action
// until the last of the other members' engines has published a state that
// shows it. Printed per team size: samples, median, 95th percentile, worst.
//
// With --trace it also prints where the time of the slowest member went, as
// medians per kind of change: the actor's writes (from the action to the
// server's last event of it), the push of that event to the member, the wait
// until the reload that showed the change began, that reload's state request,
// and the rest of the reload up to the publish; and the processor time the
// server's thread and this one spent per change.
//
//   team_propagation_bench [--cards N] [--trace]   (cards per team; 6 when not given)

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"
#include "data/remote/token_store.h"
#include "domain/repositories/card_repository.h"
#include "features/multiplayer/engine/team_game_engine.h"
#include "features/multiplayer/realtime/session_gateway.h"

#include "devserver/card_catalog.h"
#include "devserver/dev_server.h"

#include "qm/errors.h"
#include "qm/prefs.h"
#include "qm/task_wait.h"
#include "qm/time.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include <pthread.h>
#include <time.h>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

class MemoryTokens final : public qm::TokenStore {
public:
    QCoro::Task<std::optional<QString>> read() override { co_return std::optional<QString>(m_token); }
    QCoro::Task<> write(QString token) override
    {
        m_token = std::move(token);
        co_return;
    }
    QCoro::Task<> clear() override
    {
        m_token.reset();
        co_return;
    }

private:
    std::optional<QString> m_token;
};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

long long cpuNsOf(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return static_cast<long long>(spent.tv_sec) * 1000000000LL + spent.tv_nsec;
}

// The server lives and answers in its own thread, as a separate server would.
class ServerThread final : public QThread {
public:
    ~ServerThread() override
    {
        quit();
        wait();
    }
    QString startServer()
    {
        std::future<QString> url = m_url.get_future();
        start();
        return url.get();
    }
    // When the server published its latest event.
    long long lastEventAt() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastEventAt;
    }
    // The processor time the server's thread has spent so far.
    long long cpuNs() const { return cpuNsOf(m_cpuClock); }

protected:
    void run() override
    {
        const qm::SystemClock clock;
        devserver::DevServerOptions options;
        options.cards = devserver::CardCatalog::load(QDir(QStringLiteral(QM_SHIPPED_ASSETS)).filePath(QStringLiteral("cards")));
        // Only the host registers; the hash's cost is not what is measured.
        options.passwordIterations = 1000;
        devserver::DevServer server(std::move(options), clock);
        if (!server.listen(0)) {
            m_url.set_value(QString());
            return;
        }
        server.eventLog().subscribe([this](const devserver::ServerEvent&) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lastEventAt = nowNs();
        });
        pthread_getcpuclockid(pthread_self(), &m_cpuClock);
        m_url.set_value(server.baseUrl());
        exec();
    }

private:
    std::promise<QString> m_url;
    mutable std::mutex m_mutex;
    long long m_lastEventAt = 0;
    clockid_t m_cpuClock{};
};

// What one member's app did during one timed change, for --trace.
struct Trace {
    std::vector<long long> pushes;
    // Each state request of a reload: when it went out and when it came back.
    std::vector<std::pair<long long, long long>> stateReads;

    void clear()
    {
        pushes.clear();
        stateReads.clear();
    }
};

// The application's gateway, with the moments of each state request noted.
class TracingGateway final : public qm::SessionGateway {
public:
    TracingGateway(std::shared_ptr<qm::SessionGateway> inner, std::shared_ptr<Trace> trace)
        : m_inner(std::move(inner)), m_trace(std::move(trace))
    {
    }

    QCoro::Task<std::optional<qm::SessionRestore>> sessionState(QString sessionId) override
    {
        const long long sent = nowNs();
        std::optional<qm::SessionRestore> state = co_await m_inner->sessionState(std::move(sessionId));
        m_trace->stateReads.emplace_back(sent, nowNs());
        co_return state;
    }
    QCoro::Task<std::optional<qm::CanvasSnapshot>> opportunity(QString sessionId) override
    {
        return m_inner->opportunity(std::move(sessionId));
    }
    QCoro::Task<QList<qm::Reaction>> reactions(QString sessionCardId) override
    {
        return m_inner->reactions(std::move(sessionCardId));
    }
    QCoro::Task<qm::TeamRoleMap> roomRoles(QString roomId) override { return m_inner->roomRoles(std::move(roomId)); }
    QCoro::Task<qm::TeamRoleMap> setRoomRoles(QString roomId, qm::TeamRoleAssignments roles) override
    {
        return m_inner->setRoomRoles(std::move(roomId), std::move(roles));
    }
    void registerCard(QString sessionCardId, QString sessionId) override
    {
        m_inner->registerCard(std::move(sessionCardId), std::move(sessionId));
    }
    QCoro::Task<qm::SharedClock> startTimer(QString sessionId, int seconds) override
    {
        return m_inner->startTimer(std::move(sessionId), seconds);
    }
    QCoro::Task<qm::SharedClock> addTime(QString sessionId, int seconds) override
    {
        return m_inner->addTime(std::move(sessionId), seconds);
    }
    QCoro::Task<qm::SharedClock> pauseTimer(QString sessionId) override
    {
        return m_inner->pauseTimer(std::move(sessionId));
    }
    QCoro::Task<qm::SharedClock> resumeTimer(QString sessionId) override
    {
        return m_inner->resumeTimer(std::move(sessionId));
    }
    QCoro::Task<bool> setReactionsMuted(QString sessionId, bool muted) override
    {
        return m_inner->setReactionsMuted(std::move(sessionId), muted);
    }
    QCoro::Task<qm::TeamNotes> teamNotes(QString sessionId) override { return m_inner->teamNotes(std::move(sessionId)); }
    QCoro::Task<> postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId) override
    {
        return m_inner->postDissent(std::move(sessionCardId), std::move(body), std::move(targetAnswerId));
    }
    QCoro::Task<> postMinorityReason(QString sessionId, QString body) override
    {
        return m_inner->postMinorityReason(std::move(sessionId), std::move(body));
    }
    QCoro::Task<> forceOpenVoting(QString sessionId) override { return m_inner->forceOpenVoting(std::move(sessionId)); }
    qm::Stream<qm::Json> sessionTableEvents(QString sessionId, QString table) override
    {
        return m_inner->sessionTableEvents(std::move(sessionId), std::move(table));
    }

private:
    std::shared_ptr<qm::SessionGateway> m_inner;
    std::shared_ptr<Trace> m_trace;
};

std::vector<qm::Override> clientOf(const QString& baseUrl, std::shared_ptr<qm::TokenStore> tokens,
                                   std::shared_ptr<qm::Prefs> prefs, std::shared_ptr<Trace> trace)
{
    std::vector<qm::Override> overrides;
    // The shipped decks, loaded as the app's start-up loads them: the host's
    // engine reads a card's answer window from them.
    auto cards = std::make_shared<qm::CardRepositoryImpl>(
        std::make_shared<qm::LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
    qm::await(cards->init());
    overrides.push_back(qm::cardRepositoryProvider.overrideWithValue(std::shared_ptr<qm::CardRepository>(cards)));
    overrides.push_back(qm::apiConfigProvider.overrideWithValue(qm::ApiConfig::resolveFrom(baseUrl, {})));
    overrides.push_back(qm::tokenStoreProvider.overrideWithValue(std::move(tokens)));
    overrides.push_back(qm::preferencesProvider.overrideWithValue(std::move(prefs)));
    overrides.push_back(qm::sessionGatewayProvider.overrideWith([trace](qm::Ref& ref) -> std::shared_ptr<qm::SessionGateway> {
        return std::make_shared<TracingGateway>(
            std::make_shared<qm::HttpSessionGateway>(ref.watch(qm::teamSessionRepositoryProvider),
                                                     ref.watch(qm::apiTransportProvider),
                                                     ref.watch(qm::realtimeRepositoryProvider)),
            trace);
    }));
    return overrides;
}

const qm::SystemClock& systemClock()
{
    static const qm::SystemClock clock;
    return clock;
}

qm::SessionPhase phaseOf(const qm::TeamGameState& state)
{
    return state.session() ? state.session()->phase() : qm::SessionPhase::idle;
}

QString cardIdOf(const qm::TeamGameState& state)
{
    return state.card() ? state.card()->id() : QString();
}

using Shows = std::function<bool(const qm::TeamGameState&)>;
using Action = std::function<QCoro::Task<>(qm::TeamGameEngine&)>;

// One member's app.
struct Member {
    Member(const QString& baseUrl, const QString& folder)
        : tokens(std::make_shared<MemoryTokens>()),
          prefs(std::make_shared<qm::Prefs>(folder, systemClock())), trace(std::make_shared<Trace>()),
          container(clientOf(baseUrl, tokens, prefs, trace))
    {
    }
    ~Member()
    {
        published.cancel();
        for (qm::Subscription& push : pushes)
            push.cancel();
        const auto realtime = container.read(qm::realtimeRepositoryProvider);
        qm::await(realtime->dispose());
    }

    qm::TeamGameEngine& engine() { return container.notifier(qm::teamGameEngineProvider(sessionId)); }
    std::optional<qm::TeamGameState> state() const
    {
        const qm::AsyncValue<qm::TeamGameState> value = container.read(qm::teamGameEngineProvider(sessionId));
        return value.hasData() ? std::optional<qm::TeamGameState>(value.value()) : std::nullopt;
    }
    void follow(const QString& id)
    {
        sessionId = id;
        published = container.listen(qm::teamGameEngineProvider(sessionId),
                                     [this](const qm::AsyncValue<qm::TeamGameState>& value) {
                                         if (awaited && seenAt == 0 && value.hasData() && awaited(value.value()))
                                             seenAt = nowNs();
                                     });
        // The tables a card's changes touch, heard beside the engine's channel.
        const auto realtime = container.read(qm::realtimeRepositoryProvider);
        for (const char* table : {"sessions", "session_cards", "answers", "reactions", "votes"})
            pushes.push_back(realtime->sessionTableEvents(sessionId, QLatin1String(table))
                                 .listen([this](const qm::Json&) { trace->pushes.push_back(nowNs()); },
                                         [](std::exception_ptr) {}));
    }

    std::shared_ptr<MemoryTokens> tokens;
    std::shared_ptr<qm::Prefs> prefs;
    std::shared_ptr<Trace> trace;
    qm::ProviderContainer container;
    qm::AuthUser user;
    QString sessionId;
    qm::Subscription published;
    std::vector<qm::Subscription> pushes;
    Shows awaited;
    std::optional<QCoro::Task<>> action;
    long long seenAt = 0;
    bool actionDone = false;
};

QCoro::Task<> runAction(Member& member, Action act)
{
    co_await act(member.engine());
    member.actionDone = true;
}

// One member's app. All of them share this thread and its event loop (the
// application's streams deliver on the main thread), so with ten members the
// last one's reload may wait behind the others' (each device would have a
// processor of its own): the figures are an upper bound.
class Device {
public:
    Device(QString baseUrl, QString folder) : m_member(std::make_unique<Member>(baseUrl, folder)) {}

    template <typename F>
    auto call(F step)
    {
        return step(*m_member);
    }
    // Starts the action; Member::actionDone tells when it has ended.
    void act(Action action)
    {
        m_member->actionDone = false;
        m_member->action.emplace(runAction(*m_member, std::move(action)));
    }
    Member& member() { return *m_member; }

private:
    std::unique_ptr<Member> m_member;
};

// Runs the event loop until the condition holds, asleep while nothing
// arrives, as an application's loop is. (qm::runUntil polls: with ten
// members its polling was most of this thread's work and took a processor
// from the server's thread.) The condition is looked at after every wake
// and at least every 20 ms.
bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds bound = 30s)
{
    QTimer look;
    look.start(20);
    const Steady::time_point until = Steady::now() + bound;
    while (!holds()) {
        if (Steady::now() >= until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the event loop run for a while.
void idle(std::chrono::milliseconds span)
{
    bool over = false;
    QTimer::singleShot(span, [&over] { over = true; });
    waitUntil([&over] { return over; }, span + 1s);
}

class Team {
public:
    Team(int size, const ServerThread& server, const QString& baseUrl, bool trace)
        : m_size(size), m_server(server), m_baseUrl(baseUrl), m_trace(trace)
    {
    }

    void play(int cards)
    {
        gather();
        const qm::Recipe recipe{{qm::DeckId::see, cards}};
        const QString roomId = m_roomId;
        const QString sessionId = host().call([&](Member& m) {
            return qm::await(m.container.read(qm::teamSessionRepositoryProvider)->startSession(roomId, recipe)).id();
        });
        for (auto& device : m_devices)
            device->call([&](Member& m) { m.follow(sessionId); });
        waitAll("the first card in thinking", [](const qm::TeamGameState& s) {
            return phaseOf(s) == qm::SessionPhase::thinking && s.card().has_value();
        });
        for (int card = 0; card < cards; ++card)
            playCard(card + 1 < cards);
    }

    void print() const
    {
        std::printf("\n%d members (the time until every other member's engine has published the change)\n", m_size);
        std::printf("  %-28s %7s %9s %9s %9s\n", "change", "samples", "median", "p95", "worst");
        for (const auto& [kind, samples] : m_figures) {
            std::vector<double> sorted = samples;
            std::sort(sorted.begin(), sorted.end());
            const auto rank = [&](double share) {
                const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size()))) - 1;
                return sorted[std::min(at, sorted.size() - 1)];
            };
            std::printf("  %-28s %7zu %7.1f ms %6.1f ms %6.1f ms\n", kind.c_str(), sorted.size(), rank(0.5), rank(0.95),
                        sorted.back());
        }
        if (!m_trace)
            return;
        std::printf("\n  where the slowest member's time went (medians, ms) and the processor time per change\n");
        std::printf("  %-28s %7s %7s %7s %7s %7s %7s %8s %8s\n", "change", "writes", "push", "wait", "state", "rest",
                    "reloads", "srv cpu", "app cpu");
        for (const auto& [kind, kindParts] : m_parts) {
            const std::vector<Parts>& parts = kindParts;
            const auto median = [&parts](double Parts::*field) {
                std::vector<double> values;
                for (const Parts& p : parts)
                    values.push_back(p.*field);
                std::sort(values.begin(), values.end());
                return values[values.size() / 2];
            };
            std::printf("  %-28s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %8.1f %8.1f\n", kind.c_str(), median(&Parts::writes),
                        median(&Parts::push), median(&Parts::wait), median(&Parts::state), median(&Parts::rest),
                        median(&Parts::reloads), median(&Parts::serverCpu), median(&Parts::appCpu));
        }
    }

private:
    Device& host() { return *m_devices.front(); }

    void gather()
    {
        for (int i = 0; i < m_size; ++i) {
            m_folders.push_back(std::make_unique<QTemporaryDir>());
            m_devices.push_back(std::make_unique<Device>(m_baseUrl, m_folders.back()->path()));
        }
        const auto auth = [](Member& m) { return m.container.read(qm::authRepositoryProvider); };
        host().call([&](Member& m) {
            m.user = qm::await(auth(m)->registerAccount(QStringLiteral("host@example.com"), QStringLiteral("correct horse"),
                                                        QStringLiteral("Host")));
        });
        for (int i = 1; i < m_size; ++i)
            m_devices[i]->call([&](Member& m) { m.user = qm::await(auth(m)->signInAsGuest(QStringLiteral("Guest %1").arg(i))); });
        for (auto& device : m_devices)
            device->call([](Member& m) { qm::await(m.container.read(qm::realtimeRepositoryProvider)->connect()); });
        const int size = m_size;
        const qm::Room room = host().call([&](Member& m) {
            return qm::await(m.container.read(qm::roomRepositoryProvider)
                                 ->createRoom(std::max(size, 2), QStringLiteral("Onboarding drops"), QStringLiteral("Bench")));
        });
        m_roomId = room.id();
        for (int i = 1; i < m_size; ++i)
            m_devices[i]->call([&](Member& m) {
                qm::await(m.container.read(qm::roomRepositoryProvider)->joinRoom(room.code(), m.user.displayName()));
            });
    }

    void waitAll(const char* what, const Shows& holds)
    {
        const bool held = waitUntil([&] {
            return std::all_of(m_devices.begin(), m_devices.end(), [&](const auto& device) {
                return device->call([&](Member& m) {
                    const std::optional<qm::TeamGameState> s = m.state();
                    return s && holds(*s);
                });
            });
        });
        if (!held)
            throw qm::StateError(QStringLiteral("the team never reached ") + QLatin1String(what));
    }

    // Times one change: from the action until every member but the actor
    // has published a state that shows it. `shows` is made for each member
    // from that member's state before the action.
    void time(const std::string& kind, Device& actor, Action action,
              const std::function<Shows(const qm::TeamGameState& before)>& shows)
    {
        std::vector<Device*> others;
        for (auto& device : m_devices) {
            if (device.get() == &actor)
                continue;
            device->call([&](Member& m) {
                m.seenAt = 0;
                m.awaited = shows(*m.state());
            });
            others.push_back(device.get());
        }
        for (auto& device : m_devices)
            device->member().trace->clear();
        const long long serverCpu = m_server.cpuNs();
        const long long appCpu = cpuNsOf(CLOCK_THREAD_CPUTIME_ID);
        const long long began = nowNs();
        long long written = 0;
        actor.act(std::move(action));
        const bool seen = waitUntil([&] {
            if (actor.member().actionDone && written == 0)
                written = std::max(began, m_server.lastEventAt());
            return actor.member().actionDone &&
                   std::all_of(others.begin(), others.end(), [](Device* d) { return d->member().seenAt != 0; });
        });
        for (Device* device : others)
            device->call([](Member& m) { m.awaited = {}; });
        if (!seen)
            throw qm::StateError(QStringLiteral("not every member saw: ") + QString::fromStdString(kind));
        long long last = began;
        Device* slowest = others.front();
        for (Device* device : others) {
            if (device->member().seenAt > last) {
                last = device->member().seenAt;
                slowest = device;
            }
        }
        m_figures[kind].push_back(static_cast<double>(last - began) / 1e6);
        if (m_trace)
            m_parts[kind].push_back(partsOf(*slowest->member().trace, began, written, last,
                                            m_server.cpuNs() - serverCpu, cpuNsOf(CLOCK_THREAD_CPUTIME_ID) - appCpu));
        // The reloads that trail a change end before the next change is timed.
        idle(150ms);
    }

    struct Parts {
        double writes = 0;
        double push = 0;
        double wait = 0;
        double state = 0;
        double rest = 0;
        double reloads = 0;
        double serverCpu = 0;
        double appCpu = 0;
    };

    // The slowest member's path: the actor's writes end at `written`; the
    // reload that showed the change is the last one whose state came by `seen`.
    static Parts partsOf(const Trace& trace, long long began, long long written, long long seen, long long serverCpu,
                         long long appCpu)
    {
        const auto ms = [](long long ns) { return static_cast<double>(ns) / 1e6; };
        Parts parts;
        parts.writes = ms(written - began);
        long long heard = written;
        for (const long long push : trace.pushes) {
            if (push >= written) {
                heard = push;
                break;
            }
        }
        parts.push = ms(heard - written);
        std::pair<long long, long long> shown{seen, seen};
        for (const auto& read : trace.stateReads) {
            if (read.second <= seen)
                shown = read;
        }
        parts.wait = ms(shown.first - heard);
        parts.state = ms(shown.second - shown.first);
        parts.rest = ms(seen - shown.second);
        parts.reloads = static_cast<double>(trace.stateReads.size());
        parts.serverCpu = ms(serverCpu);
        parts.appCpu = ms(appCpu);
        return parts;
    }

    Device& member(int i) { return *m_devices[static_cast<std::size_t>(i)]; }
    QString nameOf(int i) { return member(i).call([](Member& m) { return m.user.displayName(); }); }

    void playCard(bool more)
    {
        using P = qm::SessionPhase;
        waitAll("a running timer", [](const qm::TeamGameState& s) { return s.timerRemaining().has_value(); });
        time("host adds time", host(), [](qm::TeamGameEngine& e) { return e.addTime(); },
             [](const qm::TeamGameState& before) {
                 const std::chrono::milliseconds was = *before.timerRemaining();
                 return [was](const qm::TeamGameState& s) { return s.timerRemaining() && *s.timerRemaining() > was + 15s; };
             });

        for (int i = 0; i < m_size; ++i) {
            const QString text = QStringLiteral("Answer of ") + nameOf(i);
            time("member answers", member(i), [text](qm::TeamGameEngine& e) { return e.submitAnswer(text); },
                 [i](const qm::TeamGameState&) {
                     return [i](const qm::TeamGameState& s) { return s.submittedCount() >= i + 1; };
                 });
        }

        const int size = m_size;
        time("host reveals", host(), [](qm::TeamGameEngine& e) { return e.revealAnswers(); },
             [size](const qm::TeamGameState&) {
                 return [size](const qm::TeamGameState& s) { return s.revealedAnswers().size() == static_cast<qsizetype>(size); };
             });

        const QString answerId = host().call([](Member& m) { return m.state()->revealedAnswers().first().id(); });
        for (int i = 0; i < std::min(2, m_size); ++i) {
            time("member reacts", member(m_size - 1 - i),
                 [answerId](qm::TeamGameEngine& e) { return e.react(answerId, QStringLiteral("fire")); },
                 [i](const qm::TeamGameState&) {
                     return [i](const qm::TeamGameState& s) { return s.reactions().size() >= i + 1; };
                 });
        }

        time("host opens the vote", host(), [](qm::TeamGameEngine& e) { return e.advanceTo(P::voting); },
             [](const qm::TeamGameState&) { return [](const qm::TeamGameState& s) { return phaseOf(s) == P::voting; }; });

        for (int i = 0; i < m_size; ++i) {
            const bool last = i + 1 == m_size;
            time(last ? "last vote closes the round" : "member votes", member(i),
                 [answerId](qm::TeamGameEngine& e) { return e.vote(answerId); },
                 [i, last](const qm::TeamGameState&) {
                     return [i, last](const qm::TeamGameState& s) {
                         return last ? phaseOf(s) == P::voteResult && s.insightVote().total() == i + 1
                                     : s.insightVote().total() >= i + 1;
                     };
                 });
        }

        if (!more)
            return;
        // The skip is two requests (nextCard, the draw); the host's engine
        // then opens the thinking phase of the new card by itself.
        time("host deals the next card", host(), [](qm::TeamGameEngine& e) { return e.skipCard(); },
             [](const qm::TeamGameState& before) {
                 const QString card = cardIdOf(before);
                 return [card](const qm::TeamGameState& s) {
                     return phaseOf(s) == P::thinking && !cardIdOf(s).isEmpty() && cardIdOf(s) != card;
                 };
             });
    }

    int m_size;
    const ServerThread& m_server;
    QString m_baseUrl;
    bool m_trace;
    QString m_roomId;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::map<std::string, std::vector<double>> m_figures;
    std::map<std::string, std::vector<Parts>> m_parts;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int cards = 6;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--cards")); at >= 0 && at + 1 < args.size())
        cards = std::max(1, args[at + 1].toInt());
    const bool trace = args.contains(QStringLiteral("--trace"));

    try {
        for (const int size : {3, 10}) {
            // A server per team: its limits on new accounts from one address
            // hold per server.
            ServerThread server;
            const QString url = server.startServer();
            if (url.isEmpty()) {
                std::fprintf(stderr, "team_propagation_bench: the development server cannot listen\n");
                return 1;
            }
            Team team(size, server, url, trace);
            team.play(cards);
            team.print();
        }
    } catch (...) {
        std::fprintf(stderr, "team_propagation_bench: %s\n", qPrintable(qm::errorText(std::current_exception())));
        return 1;
    }
    return 0;
}

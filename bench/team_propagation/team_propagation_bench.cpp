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
//   team_propagation_bench [--cards N]   (cards per team; 6 when not given)

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"
#include "data/remote/token_store.h"
#include "domain/repositories/card_repository.h"
#include "features/multiplayer/engine/team_game_engine.h"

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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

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
        m_url.set_value(server.baseUrl());
        exec();
    }

private:
    std::promise<QString> m_url;
};

std::vector<qm::Override> clientOf(const QString& baseUrl, std::shared_ptr<qm::TokenStore> tokens,
                                   std::shared_ptr<qm::Prefs> prefs)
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

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

using Shows = std::function<bool(const qm::TeamGameState&)>;
using Action = std::function<QCoro::Task<>(qm::TeamGameEngine&)>;

// One member's app.
struct Member {
    Member(const QString& baseUrl, const QString& folder)
        : tokens(std::make_shared<MemoryTokens>()),
          prefs(std::make_shared<qm::Prefs>(folder, systemClock())),
          container(clientOf(baseUrl, tokens, prefs))
    {
    }
    ~Member()
    {
        published.cancel();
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
    }

    std::shared_ptr<MemoryTokens> tokens;
    std::shared_ptr<qm::Prefs> prefs;
    qm::ProviderContainer container;
    qm::AuthUser user;
    QString sessionId;
    qm::Subscription published;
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

// Runs the event loop until the condition holds.
bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds bound = 30s)
{
    return qm::runUntil(holds, bound);
}

// Lets the event loop run for a while.
void idle(std::chrono::milliseconds span)
{
    const Steady::time_point until = Steady::now() + span;
    qm::runUntil([&] { return Steady::now() >= until; }, span + 1s);
}

class Team {
public:
    Team(int size, const QString& baseUrl) : m_size(size), m_baseUrl(baseUrl) {}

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
        const long long began = nowNs();
        actor.act(std::move(action));
        const bool seen = waitUntil([&] {
            return actor.member().actionDone &&
                   std::all_of(others.begin(), others.end(), [](Device* d) { return d->member().seenAt != 0; });
        });
        for (Device* device : others)
            device->call([](Member& m) { m.awaited = {}; });
        if (!seen)
            throw qm::StateError(QStringLiteral("not every member saw: ") + QString::fromStdString(kind));
        long long last = began;
        for (Device* device : others)
            last = std::max(last, device->member().seenAt);
        m_figures[kind].push_back(static_cast<double>(last - began) / 1e6);
        // The reloads that trail a change end before the next change is timed.
        idle(150ms);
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
    QString m_baseUrl;
    QString m_roomId;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::map<std::string, std::vector<double>> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int cards = 6;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--cards")); at >= 0 && at + 1 < args.size())
        cards = std::max(1, args[at + 1].toInt());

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
            Team team(size, url);
            team.play(cards);
            team.print();
        }
    } catch (...) {
        std::fprintf(stderr, "team_propagation_bench: %s\n", qPrintable(qm::errorText(std::current_exception())));
        return 1;
    }
    return 0;
}

// The realtime channel against the development server over loopback: two
// members of one room see each other's changes through their watches, and a
// lost server is reconnected to with the back-off delays.

#include "realtime_fakes.h"

#include "websocket_endpoint.h"

#include "data/remote/auth_repository_impl.h"
#include "data/remote/http_api_transport.h"
#include "data/remote/realtime_repository_impl.h"
#include "data/remote/room_repository_impl.h"
#include "data/remote/team_session_repository_impl.h"

#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using qm::test::await;
using qm::test::runUntil;

// One person: their own token store, transport, repositories and channel.
struct Member {
    // The fields are built in the order they are declared below, not in the order of this list.
    // The device clock, config, tokens and transport must therefore stay ahead of the repositories
    // that receive them. One token store is shared by sign-in, requests and the channel.
    Member(QNetworkAccessManager& http, LiveServer& live, qm::Scheduler* scheduler = nullptr)
        : config(ApiConfig::resolveFrom(live.baseUrl(), {})),
          tokens(std::make_shared<FakeTokenStore>()),
          transport(std::make_shared<HttpApiTransport>(config, tokens, http)),
          auth(transport, tokens, qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast)),
          rooms(std::make_shared<RoomRepositoryImpl>(transport)),
          sessions(std::make_shared<TeamSessionRepositoryImpl>(transport, device))
    {
        RealtimeOptions options;
        options.scheduler = scheduler;
        realtime = RealtimeRepositoryImpl::create(config, tokens, rooms, sessions, std::move(options));
    }
    // The channel is shut down while the repositories it was given still exist. Awaiting needs the
    // server, the network manager and any fake scheduler too, so tests declare those before their
    // members.
    ~Member() { await(realtime->dispose()); }

    // Separate from the server's clock, though both start at the same instant.
    qm::FakeClock device{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    ApiConfig config;
    std::shared_ptr<FakeTokenStore> tokens;
    std::shared_ptr<HttpApiTransport> transport;
    AuthRepositoryImpl auth;
    std::shared_ptr<RoomRepositoryImpl> rooms;
    std::shared_ptr<TeamSessionRepositoryImpl> sessions;
    std::shared_ptr<RealtimeRepositoryImpl> realtime;
};

// The latest value of a watch.
template <typename T>
struct Latest {
    // The callback captures this object, so a Latest must stay where it was built. The
    // subscription is declared last so that value and count are already set up should a value
    // arrive during listen().
    explicit Latest(const qm::Stream<T>& stream)
        : subscription(stream.listen([this](const T& next) {
              value = next;
              ++count;
          }))
    {
    }
    // Empty until the first delivery; wait for it before dereferencing.
    std::optional<T> value;
    int count = 0;
    qm::Subscription subscription;
};

// Whether every one of the users follows the channel on the server.
bool followed(const LiveServer& live, const QString& channel, const std::vector<QString>& userIds)
{
    // Without an endpoint the follower set is empty, so the answer is false for any non-empty list
    // of users.
    const auto* endpoint = live.server->findChild<devserver::WebSocketEndpoint*>();
    const std::set<QString> followers = endpoint ? endpoint->followers(channel) : std::set<QString>();
    return std::all_of(userIds.begin(), userIds.end(), [&](const QString& id) { return followers.count(id) > 0; });
}

// Makes a change once the server has taken the watches' subscriptions (a
// change before that reaches nobody), then waits until the watches show it.
bool settle(const std::function<bool()>& subscribed, const std::function<void()>& change,
            const std::function<bool()>& shows)
{
    // If the subscriptions never arrive, the change is not made at all and the caller's assertion
    // fails here.
    if (!runUntil(subscribed))
        return false;
    change();
    return runUntil(shows);
}

// Milliseconds from the start of the change to the moment the other side's
// watch shows it.
qint64 latencyOf(const std::function<void()>& change, const std::function<bool()>& shows)
{
    // The changes used here await their own request, so the figure covers the request as well as
    // the delivery. A watch that never shows the change gives -1, which cannot be mistaken for a
    // fast 0.
    QElapsedTimer elapsed;
    elapsed.start();
    change();
    if (!runUntil(shows))
        return -1;
    return elapsed.elapsed();
}

// Goes through one game in order: accounts, room, session, card, then six timed changes. Each
// stage waits for the first values of its watches before changing anything, because the later
// checks dereference those values.
TEST(RealtimeLive, twoMembersSeeEachOthersChangesThroughTheirWatches)
{
    LiveServer live;
    QNetworkAccessManager http;
    Member hana(http, live);
    Member pim(http, live);
    await(hana.auth.registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"), QStringLiteral("Hana")));
    const AuthUser pimUser =
        await(pim.auth.registerAccount(QStringLiteral("pim@example.com"), QStringLiteral("correct horse"), QStringLiteral("Pim")));
    const Room room = await(hana.rooms.get()->createRoom(4, QStringLiteral("p0"), QStringLiteral("Friday")));
    await(pim.rooms->joinRoom(room.code(), QStringLiteral("Pim")));

    // Each side watches something the other will change: Hana the members, Pim the room.
    Latest<QList<RoomMember>> hanaMembers(hana.realtime->watchMembers(room.id()));
    Latest<Room> pimRoom(pim.realtime->watchRoom(room.id()));
    ASSERT_TRUE(runUntil([&] {
        return hana.realtime->state() == ConnState::connected && pim.realtime->state() == ConnState::connected
            && hanaMembers.value && pimRoom.value;
    }));
    const std::vector<QString> both{hana.auth.currentUser()->id(), pimUser.id()};
    // One untimed change proves that both subscriptions work before anything is measured. A count
    // of at least 2 means that Hana's members were delivered again after their first value.
    ASSERT_TRUE(settle([&] { return followed(live, QStringLiteral("room:") + room.id(), both); },
                       [&] { await(hana.rooms->updateProblem(room.id(), QStringLiteral("warm-up"))); },
                       [&] { return pimRoom.value->problem() == QStringLiteral("warm-up") && hanaMembers.count >= 2; }));

    // Two cards from the "see" deck, which has three in the small catalog.
    const GameSession session = await(hana.sessions->startSession(room.id(), Recipe{{DeckId::see, 2}}));
    Latest<GameSession> pimSession(pim.realtime->watchSession(session.id()));
    Latest<QList<Vote>> pimVotes(pim.realtime->watchVotes(session.id()));
    Latest<GameSession> hanaSession(hana.realtime->watchSession(session.id()));
    ASSERT_TRUE(runUntil([&] { return pimSession.value && pimVotes.value && hanaSession.value; }));
    // Both members watch the session, so the phase must reach the one who changed it as well as
    // the other.
    ASSERT_TRUE(settle([&] { return followed(live, QStringLiteral("session:") + session.id(), both); },
                       [&] { await(hana.sessions->advancePhase(session.id(), SessionPhase::problemSetup)); },
                       [&] {
                           return pimSession.value->phase() == SessionPhase::problemSetup
                               && hanaSession.value->phase() == SessionPhase::problemSetup;
                       }));
    const SessionCard card = await(hana.sessions->drawNextCard(session.id()));
    // The card watches below receive only a card id, so each channel is first told which session
    // the card belongs to.
    hana.realtime->registerCard(card.id(), session.id());
    pim.realtime->registerCard(card.id(), session.id());
    Latest<QList<TeamAnswer>> pimRevealed(pim.realtime->watchRevealedAnswers(card.id()));
    Latest<QList<Reaction>> hanaReactions(hana.realtime->watchReactions(card.id()));
    ASSERT_TRUE(runUntil([&] { return pimRevealed.value && hanaReactions.value; }));
    // Two answers are submitted and then locked; the reveal case later counts on exactly these
    // two.
    await(hana.sessions->submitAnswer(card.id(), QStringLiteral("Ask leavers why")));
    await(pim.sessions->submitAnswer(card.id(), QStringLiteral("Buddy for every hire")));
    await(hana.sessions->lockAnswers(card.id()));

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    // Filled in by the reveal case and used by the reaction and vote cases after it, so the order
    // of the cases matters.
    QString hanaAnswerId;
    const std::vector<Case> cases{
        {"ready (Pim, seen by Hana's members)",
         [&] { await(pim.rooms->setReady(room.id(), true)); },
         [&] {
             // Looks for Pim's own entry, since Hana is in the list too.
             return std::any_of(hanaMembers.value->begin(), hanaMembers.value->end(),
                                [&](const RoomMember& m) { return m.userId() == pimUser.id() && m.isReady(); });
         }},
        {"problem (Hana, seen by Pim's room)",
         [&] { await(hana.rooms->updateProblem(room.id(), QStringLiteral("New hires quit in week one"))); },
         [&] { return pimRoom.value->problem() == QStringLiteral("New hires quit in week one"); }},
        {"phase (Hana, seen by Pim's session)",
         [&] { await(hana.sessions->advancePhase(session.id(), SessionPhase::thinking)); },
         [&] { return pimSession.value->phase() == SessionPhase::thinking; }},
        {"reveal (Hana, seen by Pim's revealed answers)",
         [&] { await(hana.sessions->revealAnswers(card.id())); },
         [&] {
             // A partial list keeps the wait going until both answers are there.
             if (pimRevealed.value->size() != 2)
                 return false;
             for (const TeamAnswer& answer : *pimRevealed.value) {
                 // With one answer from each member, the one that is not Pim's is Hana's.
                 if (answer.userId() != pimUser.id())
                     hanaAnswerId = answer.id();
             }
             return true;
         }},
        {"reaction (Pim, seen by Hana's reactions)",
         [&] { await(pim.sessions->react(hanaAnswerId, QStringLiteral("fire"))); },
         [&] { return hanaReactions.value->size() == 1; }},
        {"vote (Hana, seen by Pim's votes)",
         [&] {
             // The insight vote is taken only while voting.
             await(hana.sessions->advancePhase(session.id(), SessionPhase::voting));
             // Runs after the phase change has been awaited, inside the same timed change, so this
             // case measures two requests.
             await(hana.sessions->submitVote(session.id(), card.id(), hanaAnswerId, VoteType::insight));
         },
         [&] { return pimVotes.value->size() == 1; }},
    };
    qint64 slowest = 0;
    for (const Case& c : cases) {
        const qint64 ms = latencyOf(c.change, c.shows);
        // Stops the test at the first failure, because later cases build on earlier ones. Only
        // delivery is asserted; the times are printed without an upper limit.
        ASSERT_GE(ms, 0) << c.name << ": never seen";
        slowest = std::max(slowest, ms);
        std::printf("[ latency  ] %s: %lld ms\n", c.name, static_cast<long long>(ms));
    }
    std::printf("[ latency  ] slowest: %lld ms\n", static_cast<long long>(slowest));
}

// Pim's channel runs on a fake scheduler that records each requested delay and fires it only on
// runNext(), so the back-off is checked without real waiting. Hana's channel keeps the default and
// she mainly makes the changes.
TEST(RealtimeLive, lostServerIsReconnectedToWithTheBackOffDelays)
{
    LiveServer live;
    QNetworkAccessManager http;
    qm::FakeScheduler scheduler;
    Member pim(http, live, &scheduler);
    Member hana(http, live);
    await(pim.auth.registerAccount(QStringLiteral("pim@example.com"), QStringLiteral("correct horse"), {}));
    await(hana.auth.registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"), {}));
    const Room room = await(hana.rooms->createRoom(4, QStringLiteral("p0"), {}));
    await(pim.rooms->joinRoom(room.code(), {}));
    Latest<Room> pimRoom(pim.realtime->watchRoom(room.id()));
    ASSERT_TRUE(runUntil([&] { return pim.realtime->state() == ConnState::connected && pimRoom.value; }));

    auto* endpoint = live.server->findChild<devserver::WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    // Read while the server is listening: Pim's configuration holds this port, so the server must
    // come back on the same one.
    const quint16 port = live.server->port();
    // The argument is the total number of delays requested since the start, not those of one drop.
    // Checking the state alone could pass on the previous disconnect, before the new retry has
    // been scheduled.
    const auto waitForDrop = [&](std::size_t scheduled) {
        return runUntil([&] {
            return pim.realtime->state() == ConnState::disconnected && scheduler.requestedDelays().size() == scheduled;
        });
    };

    // The server goes away.
    live.server->httpServer().close();
    // The listener is closed first, so a client that retries once its socket is cut finds nothing
    // to connect to.
    endpoint->abortAll();
    ASSERT_TRUE(waitForDrop(1));
    // Three retries fail against the closed port, each scheduling the next wait, which takes the
    // total from 1 to 4.
    for (std::size_t failures = 1; failures <= 3; ++failures) {
        scheduler.runNext();
        ASSERT_TRUE(waitForDrop(failures + 1)) << failures;
    }
    // ... and comes back.
    ASSERT_TRUE(live.server->listen(port));
    // Fires the fourth wait, this time with the server listening again.
    scheduler.runNext();
    // Hana opens no watch in this test, so Pim is the one client expected.
    ASSERT_TRUE(runUntil([&] { return pim.realtime->state() == ConnState::connected && endpoint->clientCount() == 1; }));
    // The watch opened before the loss must follow its channel again by itself; nothing here
    // subscribes anew.
    ASSERT_TRUE(settle([&] { return followed(live, QStringLiteral("room:") + room.id(), {pim.auth.currentUser()->id()}); },
                       [&] { await(hana.rooms->updateProblem(room.id(), QStringLiteral("back"))); },
                       [&] { return pimRoom.value->problem() == QStringLiteral("back"); }));

    // The server's "ready" ended the series: the next drop waits the shortest time again.
    endpoint->abortAll();
    // Four delays came from the first outage, and this drop adds the fifth.
    ASSERT_TRUE(waitForDrop(5));

    const auto& delays = scheduler.requestedDelays();
    // Each wait may fall between half and the whole of a limit that starts at 500 ms and doubles:
    // 500, 1000, 2000, 4000. The fifth range is the first one again, which shows that the
    // successful connection reset the series.
    const std::vector<std::pair<qint64, qint64>> ranges{
        {250, 500}, {500, 1000}, {1000, 2000}, {2000, 4000}, {250, 500}};
    // A wrong count ends the test here, before the loop indexes the delays.
    ASSERT_EQ(delays.size(), ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_GE(delays[i].count(), ranges[i].first) << i;
        EXPECT_LE(delays[i].count(), ranges[i].second) << i;
    }
}

} // namespace
} // namespace qm::test

// The session gateway, lookup and channel against the development server
// over loopback.

#include "remote_fixture.h"

#include "data/remote/api_error.h"
#include "features/multiplayer/realtime/session_channel.h"
#include "features/multiplayer/realtime/session_gateway.h"
#include "features/multiplayer/realtime/session_lookup.h"

#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using qm::test::await;
using qm::test::runUntil;

// Three signed-in members on one server: the host owns the room, the guest has joined it, and the
// outsider never joins. The order of the fields matters. The server and the network manager come
// before the members built from them, and the gateways come last, so they are destroyed before the
// members whose sessions and transports they were given.
struct Table {
    Table() : host(http, live.baseUrl()), guest(http, live.baseUrl()), outsider(http, live.baseUrl())
    {
        hostUser = host.join(QStringLiteral("Hana"));
        guestUser = guest.join(QStringLiteral("Pim"));
        outsider.join(QStringLiteral("Stranger"));
        room = await(host.rooms->createRoom(4, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
        await(guest.rooms->joinRoom(room.code(), QStringLiteral("Pim")));
    }

    // Makes a new gateway on every call, so a test that wants to go on with the same one must keep
    // the reference. The reference stays valid when the vector grows, because the vector moves
    // only the pointers and not the gateways.
    SessionGateway& gatewayOf(TeamMember& member)
    {
        gateways.push_back(std::make_unique<HttpSessionGateway>(member.sessions, member.client.transport, member.realtime));
        return *gateways.back();
    }

    LiveServer live;
    QNetworkAccessManager http;
    TeamMember host;
    TeamMember guest;
    TeamMember outsider;
    AuthUser hostUser;
    AuthUser guestUser;
    Room room;
    std::vector<std::unique_ptr<SessionGateway>> gateways;
};

TEST(TeamLive, lookupAndRestore_followTheSessionOfTheRoom)
{
    Table table;
    HttpSessionLookup guestLookup(table.guest.rooms, table.guest.sessions);
    HttpSessionLookup outsiderLookup(table.outsider.rooms, table.outsider.sessions);
    // The guest is in the room, but no session has been started, so the lookup gives nothing
    // rather than an error.
    EXPECT_EQ(await(guestLookup.forRoom(table.room.id())), std::nullopt);

    const GameSession session =
        await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}, {DeckId::build, 1}}));
    const auto found = await(guestLookup.forRoom(table.room.id()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id(), session.id());
    // The same room and the same running session as for the guest, yet someone outside the room is
    // told of none.
    EXPECT_EQ(await(outsiderLookup.forRoom(table.room.id())), std::nullopt);

    SessionGateway& guest = table.gatewayOf(table.guest);
    auto restore = await(guest.sessionState(session.id()));
    ASSERT_TRUE(restore.has_value());
    EXPECT_EQ(restore->session.id(), session.id());
    // Host and guest; the outsider has an account but is not counted.
    EXPECT_EQ(restore->members.size(), 2);
    EXPECT_EQ(restore->currentCard(), std::nullopt);
    EXPECT_EQ(await(table.gatewayOf(table.outsider).sessionState(session.id())), std::nullopt);

    // The order is fixed by the data: the phase moves on, the draw gives the card, and the answer
    // needs that card's id.
    await(table.host.sessions->advancePhase(session.id(), SessionPhase::cardIntro));
    const SessionCard card = await(table.host.sessions->drawNextCard(session.id()));
    await(table.guest.sessions->submitAnswer(card.id(), QStringLiteral("Pair every hire with a buddy")));
    // The state is a snapshot, so it has to be read again to show the card and the answer. The one
    // answer, the guest's own, is both listed and counted.
    restore = await(guest.sessionState(session.id()));
    ASSERT_TRUE(restore->currentCard().has_value());
    EXPECT_EQ(restore->currentCard()->id(), card.id());
    ASSERT_EQ(restore->answers.size(), 1);
    EXPECT_EQ(restore->answers[0].userId(), table.guestUser.id());
    EXPECT_EQ(restore->submittedCount, 1);
}

TEST(TeamLive, timerAndReactionSwitch_throughTheGateway)
{
    Table table;
    // Only the host may work the timer, so the session is started by the host and all but the last
    // timer call go through the host's gateway.
    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    SessionGateway& host = table.gatewayOf(table.host);
    // Server and device clocks stand at the same time.
    EXPECT_EQ(await(host.startTimer(session.id(), 90)).remaining(table.host.device), 90s);
    // Time is added to what is left: 90 s + 30 s = 120 s. The exact comparison holds only because
    // no time passes on the clocks between the calls.
    EXPECT_EQ(await(host.addTime(session.id(), 30)).remaining(table.host.device), 120s);
    const SharedClock paused = await(host.pauseTimer(session.id()));
    EXPECT_TRUE(paused.paused());
    EXPECT_EQ(paused.remaining(table.host.device), 120s);
    EXPECT_FALSE(await(host.resumeTimer(session.id())).paused());
    EXPECT_TRUE(await(host.setReactionsMuted(session.id(), true)));
    // Read back through the guest's gateway, which shows that the switch is kept by the server for
    // the whole session and not just echoed to the host.
    EXPECT_TRUE(await(table.gatewayOf(table.guest).sessionState(session.id()))->reactionsMuted);
    // Caught by hand to check the status: 403 means the server knew the member and refused, which
    // differs from a lost connection or a missing session.
    try {
        await(table.gatewayOf(table.guest).startTimer(session.id(), 60));
        ADD_FAILURE() << "a member who is not the host started the timer";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.statusCode(), 403);
    }
}

TEST(TeamLive, channel_refreshesOnTheServersChanges)
{
    Table table;
    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    qm::QtScheduler scheduler;
    SessionChannel channel(table.guest.realtime, session.id(), scheduler);
    std::vector<RefreshCause> refreshes;
    std::vector<ConnState> states;
    // The listeners write to both vectors by reference, so the vectors are declared before the
    // lifetime the listeners are registered with and are destroyed after it.
    qm::Lifetime lifetime;
    // Both listeners are registered before start(), so the initial refresh and the first
    // connection state cannot slip past them.
    channel.refreshes().listen(lifetime, [&](const RefreshCause& cause) { refreshes.push_back(cause); });
    channel.connectionStates().listen(lifetime, [&](const ConnState& state) { states.push_back(state); });

    // Already connected: the reconnect and the watches' first values fall
    // into the initial burst.
    channel.start();
    channel.watchRoom(table.room.id());
    ASSERT_TRUE(runUntil([&] { return !refreshes.empty(); }));
    EXPECT_EQ(refreshes.front(), RefreshCause::initial);
    EXPECT_EQ(channel.lastConnection(), ConnState::connected);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), ConnState::connected);

    // A change of the room reaches the channel once the server has taken
    // the subscription; each arrives as one refresh.
    bool refreshed = false;
    // At most 20 rounds, each with up to 100 ms of settling and up to 500 ms of waiting, so about
    // 12 s besides the requests. Each round sends a different text, "Week 0", "Week 1" and so on,
    // so every update is a real change.
    for (int round = 0; round < 20 && !refreshed; ++round) {
        const std::size_t before = refreshes.size();
        // The condition never holds, so this is a plain wait of the full time that keeps the event
        // loop running.
        runUntil([] { return false; }, 100ms); // lets a late burst of the start settle
        await(table.host.rooms->updateProblem(table.room.id(), QStringLiteral("Week %1").arg(round)));
        refreshed = runUntil([&] { return refreshes.size() > before; }, 500ms);
        if (refreshed) {
            EXPECT_EQ(refreshes.back(), RefreshCause::event);
        }
    }
    EXPECT_TRUE(refreshed);

    // A phase change, then a card's reveal (the card's session made known
    // first, as the engine does, since the card has no answers to tell it).
    std::size_t before = refreshes.size();
    await(table.host.sessions->advancePhase(session.id(), SessionPhase::cardIntro));
    EXPECT_TRUE(runUntil([&] { return refreshes.size() > before; }));
    const SessionCard card = await(table.host.sessions->drawNextCard(session.id()));
    // This gateway is a new one; what it shares with the channel is the guest's realtime object,
    // on which both were built.
    table.gatewayOf(table.guest).registerCard(card.id(), session.id());
    channel.watchCard(card.id());
    // Gives the new card watch time to be taken, and lets refreshes from the phase change and the
    // draw arrive before the count is read again.
    runUntil([] { return false; }, 200ms);
    before = refreshes.size();
    await(table.guest.sessions->submitAnswer(card.id(), QStringLiteral("Ask leavers why")));
    await(table.host.sessions->revealAnswers(card.id()));
    EXPECT_TRUE(runUntil([&] { return refreshes.size() > before; }));

    // That nothing arrives can only be shown by waiting: the count is taken after close(), the
    // room is changed as before, and 300 ms later the count must be the same.
    channel.close();
    before = refreshes.size();
    await(table.host.rooms->updateProblem(table.room.id(), QStringLiteral("After close")));
    runUntil([] { return false; }, 300ms);
    EXPECT_EQ(refreshes.size(), before);
}

} // namespace
} // namespace qm::test

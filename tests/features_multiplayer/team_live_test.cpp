// The team-session repository, the lookup and the channel against the development server
// over loopback.

#include "support/remote_fixture.h"
#include "websocket_endpoint.h"

#include "data/remote/api_error.h"
#include "features/multiplayer/realtime/session_channel.h"
#include "features/multiplayer/realtime/session_lookup.h"
#include "features/multiplayer/data/experiment_store.h"

#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm::test {
namespace team_live_test {

using namespace std::chrono_literals;
using qm::test::await;
using qm::test::runUntil;

// A running server with a room that host and guest share, plus a signed-in outsider who does not
// join it. The order of the fields matters: the members are built from the server's address and
// the network manager, so those two must be declared first, and they are then destroyed last.
struct Table {
    Table() : host(http, live.baseUrl()), guest(http, live.baseUrl()), outsider(http, live.baseUrl())
    {
        hostUser = host.join(QStringLiteral("Hana"));
        guestUser = guest.join(QStringLiteral("Pim"));
        outsider.join(QStringLiteral("Stranger"));
        // The guest needs the code of the finished room, so the room is created and awaited before
        // the join. The problem text given here comes back in the canvas test.
        room = await(host.rooms->createRoom(4, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
        await(guest.rooms->joinRoom(room.code(), QStringLiteral("Pim")));
    }

    LiveServer live;
    QNetworkAccessManager http;
    TeamMember host;
    TeamMember guest;
    TeamMember outsider;
    AuthUser hostUser;
    AuthUser guestUser;
    Room room;
};

// Follows one session from before it exists to its first answer, comparing what a member of the
// room and an outsider are given at each stage.
TEST(TeamLive, lookupAndRestore_followTheSessionOfTheRoom)
{
    Table table;
    HttpSessionLookup guestLookup(table.guest.rooms, table.guest.sessions);
    HttpSessionLookup outsiderLookup(table.outsider.rooms, table.outsider.sessions);
    // A room without a session is an ordinary empty result for a member, not an error.
    EXPECT_EQ(await(guestLookup.forRoom(table.room.id())), std::nullopt);

    const GameSession session =
        await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}, {DeckId::build, 1}}));
    const auto found = await(guestLookup.forRoom(table.room.id()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id(), session.id());
    // The outsider gets the same empty answer although a session is now running, so the lookup
    // does not reveal that there is one.
    EXPECT_EQ(await(outsiderLookup.forRoom(table.room.id())), std::nullopt);

    TeamSessionRepository& guest = *table.guest.sessions;
    auto restore = await(guest.sessionState(session.id()));
    ASSERT_TRUE(restore.has_value());
    EXPECT_EQ(restore->session.id(), session.id());
    EXPECT_EQ(restore->members.size(), 2);
    // Starting a session does not draw a card, so the restored state has its two members but
    // nothing on the table yet.
    EXPECT_EQ(restore->currentCard(), std::nullopt);
    EXPECT_EQ(await(table.outsider.sessions->sessionState(session.id())), std::nullopt);

    await(table.host.sessions->advancePhase(session.id(), SessionPhase::cardIntro));
    const SessionCard card = await(table.host.sessions->drawNextCard(session.id()));
    await(table.guest.sessions->submitAnswer(card.id(), QStringLiteral("Pair every hire with a buddy")));
    // The state is read again because the earlier one is a snapshot, taken before the card was
    // drawn and the answer was sent.
    restore = await(guest.sessionState(session.id()));
    ASSERT_TRUE(restore->currentCard().has_value());
    EXPECT_EQ(restore->currentCard()->id(), card.id());
    // Just the guest has answered, so the list holds that one answer and the submitted count
    // agrees with it.
    ASSERT_EQ(restore->answers.size(), 1);
    EXPECT_EQ(restore->answers[0].userId(), table.guestUser.id());
    EXPECT_EQ(restore->submittedCount, 1);
}

TEST(TeamLive, timerAndReactionSwitch_areTheHosts)
{
    Table table;
    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    TeamSessionRepository& host = *table.host.sessions;
    // Server and device clocks stand at the same time.
    EXPECT_EQ(await(host.startTimer(session.id(), 90)).remaining(table.host.device), 90s);
    // Time is added to what is left: 90 + 30 = 120 seconds. Pausing then has to keep those 120
    // seconds.
    EXPECT_EQ(await(host.addTime(session.id(), 30)).remaining(table.host.device), 120s);
    const SharedClock paused = await(host.pauseTimer(session.id()));
    EXPECT_TRUE(paused.paused());
    EXPECT_EQ(paused.remaining(table.host.device), 120s);
    EXPECT_FALSE(await(host.resumeTimer(session.id())).paused());
    EXPECT_TRUE(await(host.setReactionsMuted(session.id(), true)));
    // Read through the guest's own restore, which shows that the switch is kept by the server and
    // is not local to the host.
    EXPECT_TRUE(await(table.guest.sessions->sessionState(session.id()))->reactionsMuted);
    try {
        await(table.guest.sessions->startTimer(session.id(), 60));
        // Without this line the test would pass if the server accepted the call, since no
        // exception would mean no check.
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
    // Declared after the two vectors that the callbacks capture by reference, so it is destroyed
    // before them.
    qm::Lifetime lifetime;
    // Both listeners are attached before start(), so the first refresh and the first connection
    // state cannot slip past them.
    channel.refreshes().listen(lifetime, [&](const RefreshCause& cause) { refreshes.push_back(cause); });
    channel.connectionStates().listen(lifetime, [&](const ConnState& state) { states.push_back(state); });

    // Already connected: the connection state it hears first resubscribes
    // before the initial refresh has gone out, which carries both (the start
    // outranks the reconnect).
    channel.start();
    channel.watchRoom(table.room.id());
    ASSERT_TRUE(runUntil([&] { return !refreshes.empty() && !states.empty(); }));
    EXPECT_EQ(refreshes.front(), RefreshCause::initial);
    EXPECT_EQ(channel.lastConnection(), ConnState::connected);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), ConnState::connected);

    // A change of the room reaches the channel once the server follows the
    // room for the guest; it arrives as a refresh of its own.
    const auto* endpoint = table.live.server->findChild<devserver::WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    // Waits until the server lists the guest among the followers of the room. An update sent
    // earlier could go out before the guest is on that list, and the wait further down would then
    // run out.
    ASSERT_TRUE(runUntil([&] {
        return endpoint->followers(QStringLiteral("room:") + table.room.id()).count(table.guestUser.id()) > 0;
    }));
    // Counts just the refreshes caused by events, so a late initial or reconnect refresh cannot be
    // mistaken for the room update.
    const auto eventsSoFar = [&] { return std::count(refreshes.begin(), refreshes.end(), RefreshCause::event); };
    const auto events = eventsSoFar();
    await(table.host.rooms->updateProblem(table.room.id(), QStringLiteral("Week 1")));
    EXPECT_TRUE(runUntil([&] { return eventsSoFar() > events; }));

    // A phase change, then a card's reveal (the card's session made known
    // first, as the engine does, since the card has no answers to tell it).
    std::size_t before = refreshes.size();
    await(table.host.sessions->advancePhase(session.id(), SessionPhase::cardIntro));
    EXPECT_TRUE(runUntil([&] { return refreshes.size() > before; }));
    const SessionCard card = await(table.host.sessions->drawNextCard(session.id()));
    table.guest.realtime->registerCard(card.id(), session.id());
    channel.watchCard(card.id());
    // The condition is never true, so this simply lets 200 ms of events run. Refreshes still on
    // their way from the draw then land before the count is taken.
    runUntil([] { return false; }, 200ms);
    before = refreshes.size();
    await(table.guest.sessions->submitAnswer(card.id(), QStringLiteral("Ask leavers why")));
    await(table.host.sessions->revealAnswers(card.id()));
    // The count was taken before both the answer and the reveal, so a refresh from either one
    // satisfies this.
    EXPECT_TRUE(runUntil([&] { return refreshes.size() > before; }));

    channel.close();
    before = refreshes.size();
    await(table.host.rooms->updateProblem(table.room.id(), QStringLiteral("After close")));
    // That nothing arrives cannot be waited for with a condition, so the test gives a stray
    // refresh a fixed 300 ms to appear and then expects the count to be unchanged.
    runUntil([] { return false; }, 300ms);
    EXPECT_EQ(refreshes.size(), before);
}

// A member removed in the middle of a card hears of it through a refresh of
// its own, whose reload the server then refuses.
TEST(TeamLive, aMemberRemovedMidSession_isToldByARefresh)
{
    Table table;
    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    await(table.host.sessions->advancePhase(session.id(), SessionPhase::cardIntro));
    const SessionCard card = await(table.host.sessions->drawNextCard(session.id()));
    await(table.guest.sessions->submitAnswer(card.id(), QStringLiteral("Ask leavers why")));
    qm::QtScheduler scheduler;
    SessionChannel channel(table.guest.realtime, session.id(), scheduler);
    std::vector<RefreshCause> refreshes;
    qm::Lifetime lifetime;
    channel.refreshes().listen(lifetime, [&](const RefreshCause& cause) { refreshes.push_back(cause); });
    channel.start();
    channel.watchRoom(table.room.id());
    const auto* endpoint = table.live.server->findChild<devserver::WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    // Both halves are needed: the initial refresh has to be in already, and the server has to
    // follow the room for the guest, before the removal is a fair test.
    ASSERT_TRUE(runUntil([&] {
        return !refreshes.empty()
            && endpoint->followers(QStringLiteral("room:") + table.room.id()).count(table.guestUser.id()) > 0;
    }));
    // Leaves time for refreshes from the start-up to arrive, so that the one counted below belongs
    // to the removal.
    runUntil([] { return false; }, 200ms);
    const std::size_t before = refreshes.size();

    await(table.host.rooms->kickPlayer(table.room.id(), table.guestUser.id()));
    EXPECT_TRUE(runUntil([&] { return refreshes.size() > before; }));
    // The cause has to be an event; a refresh from a reconnect would also raise the count but
    // would not show that the guest was told.
    EXPECT_EQ(refreshes.back(), RefreshCause::event);
    EXPECT_FALSE(await(table.guest.sessions->sessionState(session.id())).has_value())
        << "a removed member still reads the session";
    channel.close();
}

// Walks one session from handing out roles to the final vote, checking at each step both what is
// accepted and who or what is refused. The steps build on each other: the dissent needs the
// reveal, and the minority reason needs the vote to be settled.
TEST(TeamLive, rolesNotesDissentMinorityAndTheForcedVote)
{
    Table table;
    TeamSessionRepository& host = *table.host.sessions;
    TeamSessionRepository& guest = *table.guest.sessions;
    TeamSessionRepository& outsider = *table.outsider.sessions;

    // Roles: the host hands them out, members read them, others may not.
    EXPECT_TRUE(await(guest.roomRoles(table.room.id())).isEmpty());
    const TeamRoleMap set = await(host.setRoomRoles(
        table.room.id(), TeamRoleAssignments{{TeamRole::scribe, table.guestUser.id()}, {TeamRole::owner, table.hostUser.id()}}));
    EXPECT_EQ(set.holder(TeamRole::scribe), table.guestUser.id());
    EXPECT_EQ(await(guest.roomRoles(table.room.id())), set);
    // An assignment without a user takes the role away from its holder. The owner is not named in
    // this call and keeps the role, as the notes at the end of the test show.
    EXPECT_EQ(await(host.setRoomRoles(table.room.id(), TeamRoleAssignments{{TeamRole::scribe, std::nullopt}})).holder(TeamRole::scribe),
              std::nullopt);
    EXPECT_EQ(statusOf([&] { await(outsider.roomRoles(table.room.id())); }), 403);
    EXPECT_EQ(statusOf([&] { await(guest.setRoomRoles(table.room.id(), TeamRoleAssignments{{TeamRole::owner, table.guestUser.id()}})); }),
              403);

    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    const SessionCard card = await(table.host.sessions->drawNextCard(session.id()));
    await(table.guest.sessions->submitAnswer(card.id(), QStringLiteral("Pair every hire with a buddy")));
    await(table.host.sessions->submitAnswer(card.id(), QStringLiteral("Ask leavers why")));
    // A dissent needs the card revealed.
    EXPECT_EQ(statusOf([&] { await(guest.postDissent(card.id(), QStringLiteral("Too soon"), std::nullopt)); }), 409);
    await(table.host.sessions->revealAnswers(card.id()));
    const QList<TeamAnswer> answers = await(table.guest.sessions->answers(card.id()));
    ASSERT_EQ(answers.size(), 2);
    // The dissent points at one particular answer, and the same id is expected back as its target
    // in the notes below.
    await(guest.postDissent(card.id(), QStringLiteral("A buddy costs a senior's week"), answers[1].id()));

    // The forced vote opens voting from the reveal only.
    await(host.forceOpenVoting(session.id()));
    EXPECT_EQ(await(table.guest.sessions->byId(session.id()))->phase(), SessionPhase::voting);
    // Voting is already open at this point, yet the guest is still told 403, so the answer turns
    // on who is asking.
    EXPECT_EQ(statusOf([&] { await(guest.forceOpenVoting(session.id())); }), 403);

    await(table.host.sessions->advancePhase(session.id(), SessionPhase::finalVote));
    // Nobody has voted yet, so there is no minority to speak for. The check asks for anything but
    // success and leaves the exact status open.
    EXPECT_NE(statusOf([&] { await(guest.postMinorityReason(session.id(), QStringLiteral("Test first"))); }), 200);
    // A tie, and a tied re-vote, park the idea: neither voted for it.
    for (int round = 0; round < 2; ++round) {
        // The guest votes test and the host votes build, a tie of one against one. Between the two
        // votes the result is still open, so a reason must be refused then, in the first round and
        // in the second.
        await(table.guest.sessions->submitFinalVote(session.id(), Decision::test));
        EXPECT_NE(statusOf([&] { await(guest.postMinorityReason(session.id(), QStringLiteral("Test first"))); }), 200);
        await(table.host.sessions->submitFinalVote(session.id(), Decision::build));
        // Moving on after the first tie leads to the second vote. After the second one no such
        // step is made, as that tie settles the matter and the reason below is accepted.
        if (round == 0)
            await(table.host.sessions->advancePhase(session.id(), SessionPhase::summary));
    }
    await(guest.postMinorityReason(session.id(), QStringLiteral("Test first")));

    const TeamNotes notes = await(host.teamNotes(session.id()));
    EXPECT_EQ(notes.roles().holder(TeamRole::owner), table.hostUser.id());
    ASSERT_TRUE(notes.dissentFor(card.id()).has_value());
    EXPECT_EQ(notes.dissentFor(card.id())->userId(), table.guestUser.id());
    EXPECT_EQ(notes.dissentFor(card.id())->targetId(), answers[1].id());
    ASSERT_EQ(notes.minority().size(), 1);
    EXPECT_EQ(notes.minority()[0].body(), QStringLiteral("Test first"));
    EXPECT_EQ(statusOf([&] { await(outsider.teamNotes(session.id())); }), 403);
}

// Follows the canvas from the state it has when a session starts to its first edit by a member,
// and checks that the edit is credited to its author.
TEST(TeamLive, canvasWithItsLastEdit)
{
    Table table;
    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    TeamSessionRepository& guest = *table.guest.sessions;
    auto canvas = await(guest.opportunity(session.id()));
    ASSERT_TRUE(canvas.has_value());
    // The canvas starts out with the problem the room was created with. That text is not an edit,
    // so no member is credited for it.
    EXPECT_EQ(canvas->opportunity.problem(), QStringLiteral("New hires quit in week one"));
    EXPECT_TRUE(canvas->attribution().empty());
    await(table.guest.sessions->updateCanvasField(session.id(), QStringLiteral("successMetric"), QStringLiteral("D7")));
    canvas = await(table.host.sessions->opportunity(session.id()));
    EXPECT_EQ(canvas->opportunity.successMetric(), QStringLiteral("D7"));
    // The attribution maps the name of a field to the user who last changed it. The host reads it
    // here, so the guest's edit has travelled through the server.
    EXPECT_EQ(canvas->attribution(), (std::map<QString, QString>{{QStringLiteral("successMetric"), table.guestUser.id()}}));
    // For someone outside the room the canvas is an empty result, unlike the team notes, which are
    // refused with 403.
    EXPECT_EQ(await(table.outsider.sessions->opportunity(session.id())), std::nullopt);
}

// Takes an experiment from the shared closing pages through saving to its reported outcome. Saving
// is the turning point: it ends the editing of the close and makes the check-in due for the owner.
TEST(TeamLive, experimentStore_closeExperimentsOutcomesAndCheckIns)
{
    Table table;
    const GameSession session = await(table.host.sessions->startSession(table.room.id(), Recipe{{DeckId::see, 1}}));
    // Each store talks through the transport of its own member, so the server sees three different
    // users and can treat them differently.
    ExperimentStore host(table.host.client.transport);
    ExperimentStore guest(table.guest.client.transport);
    ExperimentStore outsider(table.outsider.client.transport);
    const QString opportunityId = (*await(table.host.sessions->opportunity(session.id()))).opportunity.id();

    // The close: the writer's draft and a member's acknowledgements.
    qm::Json draft = qm::Json::object();
    draft["experiment"] = "Buddy week";
    await(host.saveCloseDraft(session.id(), draft, QStringLiteral("experiment")));
    // The third argument is the member's agreement. Disagreeing with a reason also records an
    // objection, with the surrounding spaces removed from its text.
    await(guest.ackClosePage(session.id(), QStringLiteral("experiment"), false, QStringLiteral(" Too vague ")));
    TeamNotes notes = await(table.guest.sessions->teamNotes(session.id()));
    ASSERT_TRUE(notes.close().has_value());
    EXPECT_EQ(notes.close()->page(), QStringLiteral("experiment"));
    EXPECT_EQ(notes.close()->draft(), draft);
    ASSERT_EQ(notes.close()->acks().size(), 1);
    EXPECT_FALSE(notes.close()->acks()[0].agree());
    ASSERT_EQ(notes.objections().size(), 1);
    EXPECT_EQ(notes.objections()[0].body(), QStringLiteral("Too vague"));
    // Agreeing to the same page afterwards withdraws the objection, and the text sent along with
    // it does not become a new one.
    await(guest.ackClosePage(session.id(), QStringLiteral("experiment"), true, QStringLiteral("ignored")));
    notes = await(table.guest.sessions->teamNotes(session.id()));
    EXPECT_TRUE(notes.objections().isEmpty());
    // The session is still open for drafts at this point, so the refusal comes from the page name.
    // After the save, the same call with a valid page is refused with 409.
    EXPECT_EQ(statusOf([&] { await(host.saveCloseDraft(session.id(), draft, QStringLiteral("no such page"))); }), 422);

    // The experiment, owned by the guest, due today by the server's calendar.
    const NextAction plan({.experiment = QStringLiteral("Buddy week"),
                           .owner = QStringLiteral("Pim"),
                           .dueDate = table.live.clock.nowUtc(),
                           .metric = QStringLiteral("D7 retention"),
                           .confidence = 70,
                           .basis = QStringLiteral("assumption")});
    // The host saves the plan but names the guest as its owner by user id. Check-ins and the right
    // to report an outcome follow that id, not the person who saved.
    await(host.save(opportunityId, plan, Decision::test, table.guestUser.id(), std::nullopt));
    const QList<TeamExperiment> listed = await(guest.list(opportunityId));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].title(), QStringLiteral("Buddy week"));
    EXPECT_EQ(listed[0].decision(), Decision::test);
    EXPECT_EQ(listed[0].confidence(), 70);
    ASSERT_TRUE(listed[0].dueDate().has_value());
    // The due date was taken from the server's clock, so the expected day depends on where the
    // fixture sets that clock.
    EXPECT_EQ(isoDay(*listed[0].dueDate()), QStringLiteral("2025-03-07"));
    // The close is closed by the save.
    EXPECT_EQ(statusOf([&] { await(host.saveCloseDraft(session.id(), draft, QStringLiteral("experiment"))); }), 409);
    EXPECT_EQ(statusOf([&] { await(outsider.list(opportunityId)); }), 403);

    // The experiment is due for the guest, who owns it, and not for the host, although the host
    // was the one to save it.
    EXPECT_EQ(await(guest.dueCheckIns()).size(), 1);
    EXPECT_TRUE(await(host.dueCheckIns()).isEmpty());
    // Only the owner records what came of it.
    EXPECT_EQ(statusOf([&] { await(host.postOutcome(listed[0].id(), TeamOutcome::worked, {}, std::nullopt)); }), 403);
    const TeamExperiment checked =
        await(guest.postOutcome(listed[0].id(), TeamOutcome::didnt, QStringLiteral(" nobody volunteered "), PreMortemVerdict::didNot));
    EXPECT_EQ(checked.outcome(), TeamOutcome::didnt);
    EXPECT_EQ(checked.outcomeNote(), QStringLiteral("nobody volunteered"));
    // Once an outcome is recorded the experiment no longer waits for a check-in, so the guest's
    // list is empty again.
    EXPECT_TRUE(await(guest.dueCheckIns()).isEmpty());
    // A look again is for a parked idea only.
    EXPECT_EQ(statusOf([&] { await(guest.postReopen(listed[0].id(), QStringLiteral("again"), CounterVerdict::held)); }), 422);
}

} // namespace team_live_test
} // namespace qm::test

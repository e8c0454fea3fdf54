// Sign-in, a room and a team session from start to final vote, against the
// development server over loopback.

#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "data/remote/auth_repository_impl.h"
#include "data/remote/room_repository_impl.h"
#include "data/remote/team_session_repository_impl.h"

#include "qm/testsupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

using qm::test::await;
using namespace std::chrono_literals;

// One person at the table: their own token store, transport and repositories.
struct Player {
    Player(QNetworkAccessManager& http, LiveServer& live)
        : client(http, live.baseUrl()),
          auth(client.transport, client.tokens, qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast)),
          rooms(client.transport),
          sessions(client.transport, device)
    {
    }
    // Each player's device has its own fake clock, separate from the server's. It is declared
    // first because sessions is built with it; the client likewise comes before the repositories
    // that use its transport and tokens.
    qm::FakeClock device{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    Client client;
    AuthRepositoryImpl auth;
    RoomRepositoryImpl rooms;
    TeamSessionRepositoryImpl sessions;
};

// One long story in which each step builds on the state left by the one before, so steps cannot be
// moved or dropped alone. For example, the final tally needs both members, and the finished
// opportunity carries the metric entered during the voting.
TEST(EndToEnd, signInRoomsAndATeamSessionToTheFinalVote)
{
    LiveServer live;
    QNetworkAccessManager http;
    // The three share one network manager, but each has a token store of its own, so the server
    // sees three different users.
    Player host(http, live);
    Player guest(http, live);
    Player outsider(http, live);

    // Sign-in
    const AuthUser hana = await(host.auth.registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"),
                                                          QStringLiteral(" Hana ")));
    EXPECT_EQ(hana.displayName(), QStringLiteral("Hana"));
    EXPECT_EQ(hana.email(), QStringLiteral("hana@example.com"));
    const AuthUser pim = await(guest.auth.signInAsGuest(QStringLiteral("Pim")));
    EXPECT_TRUE(pim.isGuest());
    await(outsider.auth.registerAccount(QStringLiteral("out@example.com"), QStringLiteral("correct horse"), {}));
    // The address is matched whatever its case, and the sign-in returns a user equal to the
    // registered one, including the trimmed name.
    EXPECT_EQ(await(host.auth.login(QStringLiteral("HANA@example.com"), QStringLiteral("correct horse"))), hana);
    try {
        await(guest.auth.login(QStringLiteral("hana@example.com"), QStringLiteral("wrong horse")));
        FAIL() << "signed in with a wrong password";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(error.message(), QStringLiteral("invalid email or password"));
    }
    // A wrong password leaves the guest signed in.
    EXPECT_TRUE(guest.client.tokens->token().has_value());
    EXPECT_EQ(guest.auth.currentUser(), pim);

    // Rooms
    const Room room = await(host.rooms.createRoom(4, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QM-[0-9]{4}$")).match(room.code()).hasMatch());
    EXPECT_TRUE(room.isHost(hana.id()));
    EXPECT_EQ(room.maxPlayers(), 4);
    // The code is typed the way people type it: QM-1234 would be sent here as " qm-1234 " and must
    // still find the room.
    const Room joined = await(guest.rooms.joinRoom(QStringLiteral(" ") + room.code().toLower() + QStringLiteral(" "),
                                                   QStringLiteral("Pim")));
    EXPECT_EQ(joined.id(), room.id());
    await(guest.rooms.setReady(room.id(), true));
    const QList<RoomMember> members = await(host.rooms.members(room.id()));
    // Asserted and not just expected, because the entries are indexed right below. The host comes
    // first, then the guest.
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].userId(), hana.id());
    EXPECT_EQ(members[0].role(), RoomRole::host);
    EXPECT_TRUE(members[1].isReady());
    // A room that the outsider may not see looks like one that does not exist: an empty result and
    // no error.
    EXPECT_EQ(await(outsider.rooms.byId(room.id())), std::nullopt);
    EXPECT_EQ(await(host.rooms.activeSessionId(room.id())), std::nullopt);
    await(host.rooms.lockRoom(room.id(), true));
    // The code is right, so the 409 comes from the lock alone.
    EXPECT_EQ(statusOf([&] { await(outsider.rooms.joinRoom(room.code(), {})); }), 409);
    // The problem is changed before the session starts, so the check on the session below shows
    // that it took the new text and not the one the room was created with.
    await(host.rooms.updateProblem(room.id(), QStringLiteral("New hires quit in week two")));
    EXPECT_EQ(await(guest.rooms.byId(room.id()))->problem(), QStringLiteral("New hires quit in week two"));

    // The session
    const GameSession session = await(host.sessions.startSession(room.id(), Recipe{{DeckId::see, 1}, {DeckId::build, 2}}));
    // One card from see and two from build make three.
    EXPECT_EQ(session.cardIds().size(), 3);
    EXPECT_EQ(await(guest.rooms.activeSessionId(room.id())), session.id());
    EXPECT_EQ(await(guest.sessions.byId(session.id()))->problem(), QStringLiteral("New hires quit in week two"));
    await(host.sessions.advancePhase(session.id(), SessionPhase::cardIntro));

    const SessionCard card = await(host.sessions.drawNextCard(session.id()));
    // Cards are drawn in the order fixed at the start, so the first draw is the first id, from the
    // deck see.
    EXPECT_EQ(card.cardId(), session.cardIds().first());
    EXPECT_EQ(card.deck(), DeckId::see);
    await(guest.sessions.submitAnswer(card.id(), QStringLiteral("Pair every hire with a buddy")));
    await(host.sessions.submitAnswer(card.id(), QStringLiteral("Ask leavers why")));

    // Until the reveal each sees only their own answer.
    const QList<TeamAnswer> hidden = await(guest.sessions.answers(card.id()));
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0].userId(), pim.id());
    const auto before = await(host.sessions.sessionState(session.id()));
    ASSERT_TRUE(before.has_value());
    // The count covers both answers even while the texts are hidden, so the table can tell that
    // all two members are done.
    EXPECT_EQ(before->submittedCount, 2);
    EXPECT_EQ(before->expectedCount, 2);
    EXPECT_EQ(before->session.currentSessionCardId(), card.id());

    await(host.sessions.lockAnswers(card.id()));
    // Locked answers are closed to everyone, including a member who has already answered.
    EXPECT_EQ(statusOf([&] { await(guest.sessions.submitAnswer(card.id(), QStringLiteral("late"))); }), 409);
    await(host.sessions.revealAnswers(card.id()));
    const QList<TeamAnswer> shown = await(guest.sessions.answers(card.id()));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].isRevealed());
    // Looks the host's answer up by its author, so the test does not depend on the order of the
    // list. It is a reference into shown, which must stay alive and unchanged until the last use
    // below.
    const TeamAnswer& hostAnswer = shown[0].userId() == hana.id() ? shown[0] : shown[1];

    await(guest.sessions.react(hostAnswer.id(), QStringLiteral("🔥")));
    const QList<Reaction> reactions = await(host.sessions.reactions(card.id()));
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(reactions[0].reaction(), QStringLiteral("🔥"));
    EXPECT_TRUE(await(host.sessions.setReactionsMuted(session.id(), true)));
    // The same call for the same answer worked before the muting, so the 403 can only come from
    // that.
    EXPECT_EQ(statusOf([&] { await(guest.sessions.react(hostAnswer.id(), QStringLiteral("👍"))); }), 403);

    await(host.sessions.advancePhase(session.id(), SessionPhase::voting));
    await(guest.sessions.submitVote(session.id(), card.id(), hostAnswer.id(), VoteType::insight));
    await(host.sessions.submitVote(session.id(), card.id(), hostAnswer.id(), VoteType::insight));
    // Both votes went to the host's answer, the host's own among them, which gives 2 under that
    // answer's id.
    EXPECT_EQ(await(host.sessions.voteTally(session.id(), card.id(), VoteType::insight)),
              (std::map<QString, int>{{hostAnswer.id(), 2}}));
    await(host.sessions.pinInsight(session.id(), hostAnswer.id()));
    await(guest.sessions.updateCanvasField(session.id(), QStringLiteral("successMetric"), QStringLiteral("Week-2 retention")));

    // The shared timer, on the server's clock.
    const SharedClock started = await(host.sessions.startTimer(session.id(), 90));
    EXPECT_EQ(started.remaining(host.device), 90s);
    // Server and host device move on together, as they would in real time: of 90 seconds, 60 are
    // left at the pause, 15 more make 75, and resuming changes nothing because no time passes in
    // between.
    live.clock.advance(30s);
    host.device.advance(30s);
    const SharedClock paused = await(host.sessions.pauseTimer(session.id()));
    EXPECT_TRUE(paused.paused());
    EXPECT_EQ(paused.remaining(host.device), 60s);
    const SharedClock longer = await(host.sessions.addTime(session.id(), 15));
    EXPECT_EQ(longer.remaining(host.device), 75s);
    const SharedClock resumed = await(host.sessions.resumeTimer(session.id()));
    EXPECT_EQ(resumed.remaining(host.device), 75s);
    const auto withTimer = await(guest.sessions.sessionState(session.id()));
    // The guest's device was never advanced and is 30 seconds behind the host's, yet it shows the
    // same 75 seconds. The remaining time therefore has to allow for the gap between a device and
    // the server.
    EXPECT_EQ(withTimer->timer.remaining(guest.device), 75s);
    EXPECT_TRUE(withTimer->reactionsMuted);
    EXPECT_EQ(withTimer->votes.size(), 2);

    // A redraw is refused once the card is revealed.
    EXPECT_EQ(statusOf([&] { await(host.sessions.redrawCard(session.id())); }), 409);
    const SessionCard second = await(host.sessions.drawNextCard(session.id()));
    // Rounds count from 0, so the second card has index 1.
    EXPECT_EQ(second.roundIndex(), 1);

    // The final vote and the finish.
    await(host.sessions.advancePhase(session.id(), SessionPhase::finalVote));
    await(guest.sessions.submitFinalVote(session.id(), Decision::test));
    // A second final vote replaces the first: the guest's test vote is gone from the tally, which
    // holds build with 2 and no other entry.
    await(guest.sessions.submitFinalVote(session.id(), Decision::build));
    await(host.sessions.submitFinalVote(session.id(), Decision::build));
    // A final decision belongs to no card, so the card is left empty, and the tally is keyed by
    // the decision's name and not by an answer's id.
    EXPECT_EQ(await(guest.sessions.voteTally(session.id(), std::nullopt, VoteType::finalDecision)),
              (std::map<QString, int>{{QStringLiteral("build"), 2}}));
    const Opportunity opportunity = await(host.sessions.finishSession(session.id()));
    EXPECT_EQ(opportunity.sessionId(), session.id());
    EXPECT_EQ(opportunity.decision(), Decision::build);
    // The field written to the canvas during the voting comes back in the result of the session.
    EXPECT_EQ(opportunity.successMetric(), QStringLiteral("Week-2 retention"));
    const auto finished = await(guest.sessions.byId(session.id()));
    EXPECT_EQ(finished->phase(), SessionPhase::completed);
    EXPECT_TRUE(finished->finishedAt().has_value());
    // Finishing frees the room: the session can still be read by its id, but it is no longer the
    // active one.
    EXPECT_EQ(await(host.rooms.activeSessionId(room.id())), std::nullopt);

    // Kicked and gone: the player can no longer see the room or the session.
    await(host.rooms.kickPlayer(room.id(), pim.id()));
    // For someone who was removed, single lookups come back empty, while the list of members is
    // refused with 403.
    EXPECT_EQ(await(guest.rooms.byId(room.id())), std::nullopt);
    EXPECT_EQ(await(guest.sessions.sessionState(session.id())), std::nullopt);
    EXPECT_EQ(statusOf([&] { await(guest.rooms.members(room.id())); }), 403);

    // Sign-out, then a restore with the host's stored token.
    const QString hostToken = *host.client.tokens->token();
    await(host.auth.signOut());
    EXPECT_EQ(host.client.tokens->token(), std::nullopt);
    Client again(http, live.baseUrl(), hostToken);
    AuthRepositoryImpl restored(again.transport, again.tokens,
                                qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast));
    EXPECT_EQ(await(restored.restore()), hana);
}

TEST(EndToEnd, refusedInputChangesNothingOnTheServer)
{
    LiveServer live;
    QNetworkAccessManager http;
    Player host(http, live);
    Player outsider(http, live);
    await(host.auth.registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"), {}));
    await(outsider.auth.signInAsGuest(QStringLiteral("Stranger")));
    const Room room = await(host.rooms.createRoom(4, QStringLiteral("p"), {}));
    const GameSession session = await(host.sessions.startSession(room.id(), Recipe{{DeckId::think, 1}}));
    // Taken after the room and the session exist, so that only the refused calls could raise it.
    const qint64 events = live.server->eventLog().lastSequence();

    // Each entry holds one call that the server or the client must turn down. The lambdas capture
    // by reference, so they have to run while the players, the room and the session are in scope.
    const std::vector<std::pair<const char*, std::function<void()>>> refusals{
        {"non-member draws", [&] { await(outsider.sessions.drawNextCard(session.id())); }},
        {"non-member votes", [&] { await(outsider.sessions.submitFinalVote(session.id(), Decision::kill)); }},
        {"non-member kicks", [&] { await(outsider.rooms.kickPlayer(room.id(), QStringLiteral("x"))); }},
        {"unknown session", [&] { await(host.sessions.drawNextCard(QStringLiteral("no-such-session"))); }},
        {"unknown card", [&] { await(host.sessions.submitAnswer(QStringLiteral("no-such-card"), QStringLiteral("x"))); }},
        {"too many players", [&] { await(host.rooms.createRoom(99, {}, {})); }},
        {"empty recipe", [&] { await(host.sessions.startSession(room.id(), Recipe{})); }},
        {"timer of zero", [&] { await(host.sessions.startTimer(session.id(), 0)); }},
        {"id with a slash", [&] { await(host.rooms.members(room.id() + QStringLiteral("/../x"))); }},
    };
    for (const auto& [name, call] : refusals) {
        const int status = statusOf(call);
        // Any 4xx status will do, as the reasons differ from entry to entry. A 5xx would mean that
        // bad input was handled as a server failure.
        EXPECT_GE(status, 400) << name;
        EXPECT_LT(status, 500) << name;
    }
    // An unchanged sequence number shows that none of the refused calls left an event behind. The
    // last check adds that no card was drawn either.
    EXPECT_EQ(live.server->eventLog().lastSequence(), events);
    EXPECT_EQ(await(host.sessions.byId(session.id()))->currentSessionCardId(), std::nullopt);
}

} // namespace
} // namespace qm::test

// How a team session moves on by itself: the phases that drawing, revealing
// and the last vote bring, the final vote's rounds, the timer between cards,
// and who is present over the realtime socket.

#include "server_fixture.h"
#include "websocket_endpoint.h"

#include "qm/testsupport.h"

#include <QWebSocket>

#include <map>
#include <memory>
#include <gtest/gtest.h>

namespace devserver::test {
namespace {

using namespace std::chrono_literals;

// Asks the server afresh on each call, so it can be polled inside runUntil(). An error reply has
// no phase string, and get<std::string>() then throws, which fails the test instead of comparing
// against an empty phase.
std::string phaseOf(ServerFixture& f, const Team& team)
{
    return f.call("GET", team.sessionPath(), std::nullopt, team.host).body["phase"].get<std::string>();
}

// Follows the phase from the start of the session through a draw, a redraw and a second draw, with
// a timer left running before each of the last two.
TEST(Flow, aSessionStartsInProblemSetup_andEachDrawIntroducesItsCard)
{
    ServerFixture f;
    Team team(f);
    team.startSession(Json{{"see", 3}});
    const Json started = f.call("GET", team.sessionPath(), std::nullopt, team.player).body;
    EXPECT_EQ(started["phase"], "problem_setup");
    EXPECT_EQ(started["current_session_card_id"], nullptr);
    // Starting the session also changes the room, whose status the player reads as active.
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1").arg(team.roomId), std::nullopt, team.player).body["status"], "active");

    team.draw();
    EXPECT_EQ(phaseOf(f, team), "card_intro");
    // Moves on from card_intro first; otherwise the check after the redraw would pass even if the
    // redraw left the phase alone.
    team.phase("thinking");
    // A timer left running from the card before does not carry over.
    f.call("POST", team.sessionPath("/timer/start"), Json{{"seconds", 60}}, team.host);
    ASSERT_EQ(f.call("POST", team.sessionPath("/redraw"), Json::object(), team.host).status, 201);
    EXPECT_EQ(phaseOf(f, team), "card_intro");
    const Json state = f.call("GET", team.sessionPath("/state"), std::nullopt, team.host).body;
    // A null deadline is how the state shows that no timer runs. The 60 seconds started above have
    // not passed, as the clock has not been moved, so it is the redraw that cleared it.
    EXPECT_EQ(state["timer"]["deadline_at"], nullptr);

    team.phase("next_card");
    // The same again for an ordinary draw, which is a separate route from the redraw and has to
    // clear the timer as well.
    f.call("POST", team.sessionPath("/timer/start"), Json{{"seconds", 60}}, team.host);
    team.draw();
    EXPECT_EQ(phaseOf(f, team), "card_intro");
    EXPECT_EQ(f.call("GET", team.sessionPath("/state"), std::nullopt, team.host).body["timer"]["deadline_at"], nullptr);
}

// A reveal moves the phase forward from thinking, but is no reason to reopen an earlier phase once
// voting has begun.
TEST(Flow, revealingTheCardInPlay_opensTheReveal_butNeverMovesBack)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const QString cardId = team.draw();
    team.phase("thinking");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host);
    EXPECT_EQ(phaseOf(f, team), "reveal");
    team.phase("voting");
    // Revealing again (a late answer's card) leaves the vote open.
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host);
    EXPECT_EQ(phaseOf(f, team), "voting");
}

// The room has two members and no socket is connected, so the round waits for both of them, not
// for those present. The presence tests below cover the other case.
TEST(Flow, theLastInsightVote_showsTheResult)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const QString cardId = team.draw();
    const QString answer = team.answer(cardId, team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host);
    team.phase("voting");
    const auto vote = [&](const QString& token) {
        return f.call("POST", team.sessionPath("/votes"),
                      Json{{"session_card_id", str(cardId)}, {"target_id", str(answer)}, {"vote_type", "insight"}}, token);
    };
    // The vote is accepted twice with 201. If votes were counted instead of voters, the second
    // would make two of two and close the round before the host had voted.
    EXPECT_EQ(vote(team.player).status, 201);
    // Voting again is still one voter.
    EXPECT_EQ(vote(team.player).status, 201);
    EXPECT_EQ(phaseOf(f, team), "voting");
    EXPECT_EQ(vote(team.host).status, 201);
    EXPECT_EQ(phaseOf(f, team), "vote_result");
    // The phase change is logged after the vote that caused it, so the newest event is about the
    // session and not the vote.
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("sessions"));
}

// The host opens the vote straight from the reveal with "force". The mark is kept on the card, not
// just in the reply, so the player sees it in the session state too.
TEST(Flow, forcingTheVoteOpen_isRecordedOnTheCard)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const QString cardId = team.draw();
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host);
    const Reply forced = f.call("PATCH", team.sessionPath("/phase"), Json{{"phase", "voting"}, {"force", true}}, team.host);
    ASSERT_EQ(forced.status, 200) << forced.error().toStdString();
    EXPECT_EQ(forced.body["phase"], "voting");
    const Json cards = f.call("GET", team.sessionPath("/state"), std::nullopt, team.player).body["session_cards"];
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]["vote_forced"], true);
}

// ---------------------------------------------------------------- the final vote

struct FinalVote {
    // The two extra members join before the session starts, making four in all: host, player,
    // third and fourth. With an even number a 2-2 tie can be made. Nobody opens a socket, so each
    // round waits for all four.
    explicit FinalVote(ServerFixture& f) : fixture(f), team(f)
    {
        third = team.join(QStringLiteral("third@example.com"), &thirdId);
        fourth = team.join(QStringLiteral("fourth@example.com"), &fourthId);
        team.startSession();
        team.phase("final_vote");
    }
    Reply vote(const QString& token, const char* decision)
    {
        return fixture.call("POST", team.sessionPath("/final-vote"), Json{{"decision", decision}}, token);
    }
    // Casts in the order host, player, third, fourth. Requiring 201 for every vote also proves
    // that the round does not close early: after a close, the next vote would get 409.
    void votes(const std::array<const char*, 4>& decisions)
    {
        const std::array<QString, 4> tokens{team.host, team.player, third, fourth};
        for (std::size_t i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(vote(tokens[i], decisions[i]).status, 201) << i;
    }
    // Asks for the summary, but the server decides where that leads. On a tie the reply is still
    // 200 while its phase stays final_vote, so callers must look at the phase and not at the
    // status.
    Reply end() { return fixture.call("PATCH", team.sessionPath("/phase"), Json{{"phase", "summary"}}, team.host); }
    // Null as long as no round has ended in a tie. After one it holds the tied options, the first
    // round's counts, the round number and whether the idea was parked by force.
    Json runoff() { return fixture.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body["final_runoff"]; }
    Json tally()
    {
        return fixture.call("GET", team.sessionPath("/votes/tally?vote_type=final_decision"), std::nullopt, team.host).body;
    }
    std::string phase() { return phaseOf(fixture, team); }
    // Read from the opportunity, where the result is stored; null while nothing has been decided.
    Json decision() { return fixture.call("GET", team.sessionPath("/opportunity"), std::nullopt, team.host).body["decision"]; }

    ServerFixture& fixture;
    Team team;
    QString third, thirdId, fourth, fourthId;
};

// Two votes of four are enough: "test" wins 2-1-1 without a majority, because no other option has
// as many. With no tie there is no runoff to report.
TEST(FinalVote, theLastVoteWithOneWinner_goesToTheSummaryAndDecides)
{
    ServerFixture f;
    FinalVote v(f);
    v.votes({"test", "test", "build", "kill"});
    EXPECT_EQ(v.phase(), "summary");
    EXPECT_EQ(v.decision(), "test");
    EXPECT_EQ(v.runoff(), nullptr);
    // The vote has closed.
    const Reply late = v.vote(v.fourth, "test");
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.error(), QStringLiteral("the final vote is not open"));
    // Finishing the session passes on the decision the vote already made.
    EXPECT_EQ(f.call("POST", v.team.sessionPath("/finish"), Json::object(), v.team.host).body["decision"], "test");
}

// Plays both rounds. The first ends 2-2 and stands still until the host ends it again; the second
// takes votes for the tied options alone and ends 3-1.
TEST(FinalVote, aTie_waitsForTheHost_whoseEndStartsTheReVoteBetweenTheTied)
{
    ServerFixture f;
    FinalVote v(f);
    v.votes({"test", "park", "test", "park"});
    // All four have voted, yet the phase does not move on and nothing is decided. The tie is told
    // through the runoff instead.
    EXPECT_EQ(v.phase(), "final_vote");
    EXPECT_EQ(v.decision(), nullptr);
    const Json tied = v.runoff();
    EXPECT_EQ(tied["options"], (Json{"test", "park"}));
    EXPECT_EQ(tied["first_round"], (Json{{"test", 2}, {"park", 2}}));
    EXPECT_EQ(tied["forced_park"], false);
    EXPECT_EQ(tied["round"], 1);
    // An owner for the parked idea is named once the idea has been parked, so the key is left out
    // at this stage, not set to null.
    EXPECT_FALSE(tied.contains("park_owner_id"));
    // The phase is still final_vote, but a vote is refused between the two rounds. A client has to
    // read the runoff as well as the phase to know whether votes are taken.
    const Reply waiting = v.vote(v.fourth, "test");
    EXPECT_EQ(waiting.status, 409);
    EXPECT_EQ(waiting.error(), QStringLiteral("the vote ended in a tie; the host ends the vote again to run a re-vote"));

    // The host ends the vote again: the re-vote starts with no votes cast.
    const Reply ended = v.end();
    ASSERT_EQ(ended.status, 200);
    EXPECT_EQ(ended.body["phase"], "final_vote");
    // The first round's votes are gone from the tally. Their counts live on in first_round, so
    // starting the re-vote loses nothing the summary may want to show.
    EXPECT_EQ(v.tally(), Json::object());
    EXPECT_EQ(v.runoff()["round"], 2);
    // "kill" is a valid decision but was not in the tie, so it gets 422 for its content, not the
    // 409 of a closed vote.
    const Reply outside = v.vote(v.team.host, "kill");
    EXPECT_EQ(outside.status, 422);
    EXPECT_EQ(outside.error(), QStringLiteral("the re-vote is between test, park only"));

    v.votes({"test", "test", "park", "test"});
    EXPECT_EQ(v.phase(), "summary");
    EXPECT_EQ(v.decision(), "test");
    // The runoff stays readable after a decided re-vote, and says that the result came from votes.
    EXPECT_EQ(v.runoff()["forced_park"], false);
}

// There is no third round: a second tie parks the idea, though nobody voted for "park".
TEST(FinalVote, aTiedReVote_parksTheIdea_ownedByTheOwner)
{
    ServerFixture f;
    FinalVote v(f);
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(v.team.roomId), Json{{"roles", {{"owner", str(v.thirdId)}}}},
           v.team.host);
    v.votes({"build", "kill", "build", "kill"});
    v.end();
    // Host and fourth say build, player and third say kill: 2-2 again, this time in a different
    // split, so it is the count that matters and not who voted for what.
    v.votes({"build", "kill", "kill", "build"});
    EXPECT_EQ(v.phase(), "summary");
    EXPECT_EQ(v.decision(), "park");
    const Json runoff = v.runoff();
    EXPECT_EQ(runoff["forced_park"], true);
    // The room's "owner" role was given to the third member above, and that role decides who gets
    // the idea. Without it the idea goes to the host, as the next test shows.
    EXPECT_EQ(text(runoff["park_owner_id"]), v.thirdId);
    EXPECT_EQ(runoff["options"], (Json{"build", "kill"}));
    EXPECT_EQ(f.call("POST", v.team.sessionPath("/finish"), Json::object(), v.team.host).body["decision"], "park");
}

// Two runs, each on its own server. The first ends a re-vote with one vote in; the second ends
// both rounds early, the re-vote with none.
TEST(FinalVote, theHostMayEndARoundEarly)
{
    ServerFixture f;
    {
        FinalVote v(f);
        v.votes({"test", "build", "build", "test"});  // a tie, told to the host
        v.end();                                      // the re-vote
        EXPECT_EQ(v.vote(v.team.player, "build").status, 201);
        // Ending the re-vote with one vote in decides by it.
        v.end();
        EXPECT_EQ(v.phase(), "summary");
        EXPECT_EQ(v.decision(), "build");
    }
    ServerFixture g;
    FinalVote v(g);
    EXPECT_EQ(v.vote(v.team.player, "kill").status, 201);
    EXPECT_EQ(v.vote(v.third, "test").status, 201);
    // Ended early in a tie: the same wait for the re-vote; no votes in a
    // re-vote that is ended leaves the idea parked, owned by the host.
    v.end();
    EXPECT_EQ(v.phase(), "final_vote");
    // Three calls to end() in a row do three different things. The one above closes the first
    // round at 1-1, this one starts the re-vote, and the next closes it with no votes, which
    // counts as unresolved and parks the idea.
    v.end();
    v.end();
    EXPECT_EQ(v.phase(), "summary");
    EXPECT_EQ(v.decision(), "park");
    EXPECT_EQ(text(v.runoff()["park_owner_id"]), v.team.hostId);
}

// An empty first round is not a tie between options with zero votes each: the session goes on
// without a decision. This differs from an empty re-vote, which parks the idea.
TEST(FinalVote, endedWithoutAnyVote_goesToTheSummaryUndecided)
{
    ServerFixture f;
    FinalVote v(f);
    v.end();
    EXPECT_EQ(v.phase(), "summary");
    EXPECT_EQ(v.decision(), nullptr);
    EXPECT_EQ(v.runoff(), nullptr);
}

// ---------------------------------------------------------------- timer and reactions

TEST(Flow, aPausedTimer_keepsItsDeadline)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    f.call("POST", team.sessionPath("/timer/start"), Json{{"seconds", 60}}, team.host);
    // The timer started at 09:00:00 for 60 seconds, so its deadline is 09:01:00. Pausing at
    // 09:00:20 leaves 40 seconds, the 40000 ms expected below, while deadline_at keeps its old
    // value. A reader must check "paused" before counting down to the deadline.
    f.clock.advance(20s);
    const Json paused = f.call("POST", team.sessionPath("/timer/pause"), Json::object(), team.host).body;
    EXPECT_EQ(paused["deadline_at"], "2025-03-07T09:01:00.000Z");
    EXPECT_EQ(paused["paused"], true);
    EXPECT_EQ(paused["paused_remaining_ms"], 40000);
    const Json state = f.call("GET", team.sessionPath("/state"), std::nullopt, team.player).body;
    // The player gets the same timer object from the state as the host got from the pause, so a
    // client can treat both alike.
    EXPECT_EQ(state["timer"], paused);
}

// Muting holds for the host too, who turned it on. The message is checked along with the status,
// since a 403 can have other causes.
TEST(Flow, aReactionWhileMuted_isRefused403)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const QString cardId = team.draw();
    const QString answer = team.answer(cardId, team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host);
    f.call("POST", team.sessionPath("/mute-reactions"), Json{{"muted", true}}, team.host);
    const Reply muted = f.call("POST", QStringLiteral("/answers/%1/react").arg(answer), Json{{"reaction", "idea"}}, team.host);
    EXPECT_EQ(muted.status, 403);
    EXPECT_EQ(muted.error(), QStringLiteral("reactions are muted in this session"));
}

// ---------------------------------------------------------------- presence

// For the tests that watch a member go: its presence ends soon after its
// connection does.
WebSocketLimits briefGrace()
{
    WebSocketLimits limits;
    // Short, because the tests sit through it in real time: they wait with runUntil() and do not
    // move the fixture clock to get past it.
    limits.presenceGrace = 50ms;
    return limits;
}

// A real WebSocket client of the server under test, which must be listening before one is made.
// Received messages pile up in frames, and tests wait by looking through them. The handler holds a
// pointer to the object, so it must stay where it was built; tests that replace or drop one hold
// it in a unique_ptr.
class Socket {
public:
    Socket(ServerFixture& f, const QString& token)
    {
        // Parsing with exceptions turned off keeps a message that is not JSON from throwing out of
        // a Qt signal handler.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& message) {
            frames.push_back(Json::parse(message.toStdString(), nullptr, false));
        });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.server->port())));
        EXPECT_TRUE(qm::test::runUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }));
        // Authentication must be through before a subscribe is sent. Waiting for "ready" here
        // means that a test can call follow() as soon as the constructor returns.
        send(Json{{"type", "auth"}, {"token", str(token)}});
        EXPECT_TRUE(waitFor("ready"));
    }
    void send(const Json& frame) { m_socket.sendTextMessage(QString::fromStdString(frame.dump())); }
    // Waits for a frame of the type (and of the channel, when given).
    bool waitFor(const char* type, const QString& channel = {})
    {
        // Looks through everything received so far, not just what is new, so a reply that came in
        // before the call is not missed. The price is that an old frame also satisfies it: to wait
        // for a second "subscribed" on the same channel, clear frames first.
        const auto seen = [&] {
            return std::any_of(frames.begin(), frames.end(), [&](const Json& frame) {
                return frame.value("type", "") == type && (channel.isEmpty() || frame.value("channel", "") == str(channel));
            });
        };
        return qm::test::runUntil(seen);
    }
    // Returns after the server has confirmed, by which time presence is already updated. This is
    // why tests can check it on the very next line without waiting.
    void follow(const QString& channel)
    {
        send(Json{{"type", "subscribe"}, {"channel", str(channel)}});
        EXPECT_TRUE(waitFor("subscribed", channel));
    }
    // Only begins the close. The server notices later, and presence lasts for the grace on top, so
    // what follows has to be waited for.
    void close() { m_socket.close(); }

    // Declared before m_socket and so destroyed after it: a message handled while the socket is
    // being torn down still finds the vector alive.
    std::vector<Json> frames;

private:
    QWebSocket m_socket;
};

// Presence is counted by member and told when the set of members changes. The test checks the list
// and the event log side by side through an arrival, a second connection and the departure.
TEST(Presence, membersFollowingTheSession_arePresent_andEachChangeIsTold)
{
    ServerFixture f(Throttles::none(), 1000, {}, briefGrace());
    ASSERT_TRUE(f.server->listen(0));
    Team team(f);
    team.startSession();
    const QString channel = QStringLiteral("session:") + team.sessionId;
    const auto present = [&] {
        return f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body["present_user_ids"];
    };
    // Goes through the whole log and keeps the last match, so the result is the current word on
    // presence. It is null if none has been told yet, which is not equal to the empty array
    // awaited at the end.
    const auto lastPresence = [&] {
        Json last;
        for (const ServerEvent& event : f.server->eventLog().events()) {
            if (event.table() == QLatin1String("presence"))
                last = event.payload;
        }
        return last;
    };

    Socket player(f, team.player);
    // Following only the room is not being in the session.
    player.follow(QStringLiteral("room:") + team.roomId);
    // The player is connected and authenticated here, so neither of these is enough to count as
    // present.
    EXPECT_EQ(present(), Json::array());
    player.follow(channel);
    EXPECT_EQ(present(), (Json{str(team.playerId)}));
    const Json told = lastPresence();
    EXPECT_EQ(told["present_user_ids"], (Json{str(team.playerId)}));
    EXPECT_EQ(text(told["session_id"]), team.sessionId);

    // A second connection of the same member changes nothing.
    const qint64 before = f.server->eventLog().lastSequence();
    // Connecting, authenticating and following a second time must all leave the log as it was.
    Socket again(f, team.player);
    again.follow(channel);
    EXPECT_EQ(f.server->eventLog().lastSequence(), before);

    player.close();
    // Both connections have to go before the member does. Once they have, an empty list is told;
    // the last departure is not passed over in silence.
    again.close();
    ASSERT_TRUE(qm::test::runUntil([&] { return lastPresence()["present_user_ids"] == Json::array(); }));
    EXPECT_EQ(present(), Json::array());
}

// In the lobby the last member to open the room is connected at once for
// everyone: following the room tells the room its members changed.
TEST(Presence, aMemberWhoFollowsItsRoom_isToldToTheRoomAsConnected_andAsGoneWhenItLeaves)
{
    ServerFixture f(Throttles::none(), 1000, {}, briefGrace());
    ASSERT_TRUE(f.server->listen(0));
    Team team(f);
    const QString room = QStringLiteral("room:") + team.roomId;
    const auto connected = [&] {
        std::map<std::string, bool> flags;
        for (const Json& member : f.call("GET", QStringLiteral("/rooms/%1/members").arg(team.roomId), std::nullopt, team.host).body)
            flags[member["user_id"].get<std::string>()] = member["is_connected"].get<bool>();
        return flags;
    };
    // Counts the room_members events a socket has heard. The type is tested first because the
    // payload is then read with operator[] on a const Json, which must not be used for a key that
    // is not there, and other frames may have no payload.
    const auto membersEvents = [](const Socket& socket) {
        return std::count_if(socket.frames.begin(), socket.frames.end(), [](const Json& frame) {
            return frame.value("type", "") == "event" && frame["payload"].value("table", "") == "room_members";
        });
    };
    // The host follows first, so that it is already listening when the player arrives.
    Socket host(f, team.host);
    host.follow(room);
    auto player = std::make_unique<Socket>(f, team.player);
    // Taken just before the player follows, so events from the host's own arrival are in the
    // baseline. From there exactly one more is expected for the arrival and one more for the
    // departure.
    const auto before = membersEvents(host);
    player->follow(room);
    ASSERT_TRUE(qm::test::runUntil([&] { return membersEvents(host) == before + 1 && membersEvents(*player) >= 1; }));
    EXPECT_EQ(connected(), (std::map<std::string, bool>{{str(team.hostId), true}, {str(team.playerId), true}}));

    player->close();
    ASSERT_TRUE(qm::test::runUntil([&] { return membersEvents(host) == before + 2; }));
    // The player is still listed as a member after leaving; just the flag turns false.
    EXPECT_EQ(connected(), (std::map<std::string, bool>{{str(team.hostId), true}, {str(team.playerId), false}}));
}

// Separates two things that go by different rules: what is heard belongs to the connection,
// presence belongs to the member. Two sockets of the player follow the session, and one of them
// leaves.
TEST(Presence, aConnectionThatLeavesTheChannel_hearsNoMore_whileTheMembersOtherOneStaysPresent)
{
    ServerFixture f(Throttles::none(), 1000, {}, briefGrace());
    ASSERT_TRUE(f.server->listen(0));
    Team team(f);
    team.startSession();
    const QString channel = QStringLiteral("session:") + team.sessionId;
    const auto present = [&] {
        return f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body["present_user_ids"];
    };
    const auto heard = [&channel](const Socket& socket) {
        return std::count_if(socket.frames.begin(), socket.frames.end(), [&](const Json& frame) {
            return frame.value("type", "") == "event" && frame.value("channel", "") == str(channel);
        });
    };
    Socket first(f, team.player);
    Socket second(f, team.player);
    Socket roomOnly(f, team.host);
    first.follow(channel);
    second.follow(channel);
    roomOnly.follow(QStringLiteral("room:") + team.roomId);

    first.send(Json{{"type", "unsubscribe"}, {"channel", str(channel)}});
    ASSERT_TRUE(first.waitFor("unsubscribed", channel));
    // The player stays present through the second socket although the first has unsubscribed.
    EXPECT_EQ(present(), (Json{str(team.playerId)}));
    const auto firstHeard = heard(first);
    const auto secondHeard = heard(second);
    team.draw();
    // Waits for the second socket to hear the draw before looking at the first. Without that sign
    // of delivery, the unchanged count below could just mean that the events were still on their
    // way.
    ASSERT_TRUE(qm::test::runUntil([&] { return heard(second) > secondHeard; }));
    EXPECT_EQ(heard(first), firstHeard);
    // The host's socket follows the room alone, and nothing sent on the session channel has
    // reached it.
    EXPECT_EQ(heard(roomOnly), 0);

    second.close();
    // The first socket is still open, but it no longer follows the channel, so it does not keep
    // the member present.
    ASSERT_TRUE(qm::test::runUntil([&] { return present() == Json::array(); }));
    // Following again is heard again.
    first.frames.clear();
    first.follow(channel);
    EXPECT_EQ(present(), (Json{str(team.playerId)}));
    f.call("POST", team.sessionPath("/redraw"), Json::object(), team.host);
    EXPECT_TRUE(qm::test::runUntil([&] { return heard(first) > 0; }));
}

// Host, Pim and Tao, of whom the host and Pim follow the session.
struct PresentTeam {
    // Starts the server listening, so a test using this must not do it as well. Tao joins the room
    // but opens no socket, which gives three members with two present. The final wait makes sure
    // both are counted before a test starts a round.
    explicit PresentTeam(ServerFixture& f) : fixture(f), team(f)
    {
        EXPECT_TRUE(f.server->listen(0));
        tao = team.join(QStringLiteral("tao@example.com"), &taoId);
        team.startSession();
        hostSocket = std::make_unique<Socket>(f, team.host);
        pimSocket = std::make_unique<Socket>(f, team.player);
        hostSocket->follow(channel());
        pimSocket->follow(channel());
        EXPECT_TRUE(qm::test::runUntil([&] { return present().size() == 2; }));
    }
    QString channel() const { return QStringLiteral("session:") + team.sessionId; }
    Json present() { return fixture.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body["present_user_ids"]; }
    Reply finalVote(const QString& token, const char* decision)
    {
        return fixture.call("POST", team.sessionPath("/final-vote"), Json{{"decision", decision}}, token);
    }

    ServerFixture& fixture;
    Team team;
    QString tao, taoId;
    // Held by pointer so that a test can replace one with a fresh connection in the middle.
    std::unique_ptr<Socket> hostSocket, pimSocket;
};

// Three are in the room and two follow the session, so two votes must close the round. If it
// waited for all members, it would hang on Tao, who is not there.
TEST(Presence, aRoundWaitsOnlyForThePresent_andTheMembersListSaysWhoIsConnected)
{
    ServerFixture f;
    PresentTeam t(f);
    std::map<std::string, bool> connected;
    for (const Json& member : f.call("GET", QStringLiteral("/rooms/%1/members").arg(t.team.roomId), std::nullopt, t.tao).body)
        connected[member["user_id"].get<std::string>()] = member["is_connected"].get<bool>();
    EXPECT_EQ(connected, (std::map<std::string, bool>{{str(t.team.hostId), true}, {str(t.team.playerId), true}, {str(t.taoId), false}}));
    // The number a round waits for is sent to clients as expected_count: 2 of the 3 members.
    EXPECT_EQ(f.call("GET", t.team.sessionPath("/state"), std::nullopt, t.team.host).body["expected_count"], 2);

    const QString card = t.team.draw();
    const QString answer = t.team.answer(card, t.team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(card), Json::object(), t.team.host);
    t.team.phase("voting");
    for (const QString& token : {t.team.host, t.team.player}) {
        ASSERT_EQ(f.call("POST", t.team.sessionPath("/votes"),
                         Json{{"session_card_id", str(card)}, {"target_id", str(answer)}, {"vote_type", "insight"}}, token).status,
                  201);
    }
    EXPECT_EQ(phaseOf(f, t.team), "vote_result");
}

// A round can be closed by a departure as well as by a vote. Two of three present have voted when
// the third leaves, which makes it two of two.
TEST(Presence, aMemberWhoGoesAway_closesTheRoundTheOthersHaveVotedIn)
{
    ServerFixture f(Throttles::none(), 1000, {}, briefGrace());
    PresentTeam t(f);
    Socket taoSocket(f, t.tao);
    taoSocket.follow(t.channel());
    ASSERT_TRUE(qm::test::runUntil([&] { return t.present().size() == 3; }));
    t.team.phase("final_vote");
    ASSERT_EQ(t.finalVote(t.team.host, "build").status, 201);
    ASSERT_EQ(t.finalVote(t.team.player, "build").status, 201);
    // Guards the point of the test: with Tao present, two equal votes do not end the round, even
    // though his could not change the result.
    EXPECT_EQ(phaseOf(f, t.team), "final_vote");
    taoSocket.close();
    EXPECT_TRUE(qm::test::runUntil([&] { return phaseOf(f, t.team) == "summary"; }));
    EXPECT_EQ(f.call("GET", t.team.sessionPath("/opportunity"), std::nullopt, t.team.host).body["decision"], "build");
}

// Mali answers and her app goes; the count is of the members here, and her
// answer counts again once she is back.
TEST(Presence, theAnswersCountedAreThoseOfMembersPresent_andAReturningMemberBringsItsAnswerBack)
{
    ServerFixture f(Throttles::none(), 1000, {}, briefGrace());
    PresentTeam t(f);
    auto taoSocket = std::make_unique<Socket>(f, t.tao);
    taoSocket->follow(t.channel());
    ASSERT_TRUE(qm::test::runUntil([&] { return t.present().size() == 3; }));
    const QString card = t.team.draw();
    t.team.phase("thinking");
    t.team.answer(card, t.tao, "Mali's answer");
    const auto counts = [&] {
        const Json state = f.call("GET", t.team.sessionPath("/state"), std::nullopt, t.team.host).body;
        return std::pair{state["submitted_count"].get<int>(), state["expected_count"].get<int>()};
    };
    // The pair is answers submitted and answers expected. It goes from (1, 3) to (0, 2) when Tao
    // leaves, to (1, 2) when the host answers, and to (2, 3) when Tao returns. Both numbers must
    // follow the same set of members, or an absent member's answer could fill the place of someone
    // still thinking.
    EXPECT_EQ(counts(), std::pair(1, 3));

    taoSocket->close();
    ASSERT_TRUE(qm::test::runUntil([&] { return t.present().size() == 2; }));
    EXPECT_EQ(counts(), std::pair(0, 2));
    t.team.answer(card, t.team.host, "The host's answer");
    EXPECT_EQ(counts(), std::pair(1, 2));

    // A new connection with the same token. Nothing is answered again, so the second answer
    // counted below is the one stored before the drop.
    Socket back(f, t.tao);
    back.follow(t.channel());
    ASSERT_TRUE(qm::test::runUntil([&] { return t.present().size() == 3; }));
    EXPECT_EQ(counts(), std::pair(2, 3));
}

// The host's socket drops just before its ballot: it is still present, so
// the round waits for it and its vote decides (2 of 3), as it would have
// without the drop; back within the grace, nobody is told it ever went.
TEST(Presence, aDropShorterThanTheGrace_costsNoVote_andIsNeverTold)
{
    // Uses the default limits and not briefGrace(), because the host has to be back before the
    // grace runs out.
    ServerFixture f;
    PresentTeam t(f);
    // The endpoint is found as a QObject child of the server. Its client count is the one sign
    // that a drop has been noticed, since by design neither presence nor the event log shows it.
    auto* endpoint = f.server->findChild<WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    Socket taoSocket(f, t.tao);
    taoSocket.follow(t.channel());
    ASSERT_TRUE(qm::test::runUntil([&] { return t.present().size() == 3; }));
    t.team.phase("final_vote");
    ASSERT_EQ(t.finalVote(t.team.player, "build").status, 201);
    ASSERT_EQ(t.finalVote(t.tao, "kill").status, 201);

    const qint64 told = f.server->eventLog().lastSequence();
    const int open = endpoint->clientCount();
    t.hostSocket->close();
    // Without this wait the checks below would prove nothing: they would also pass if the server
    // had not yet seen the socket close.
    ASSERT_TRUE(qm::test::runUntil([&] { return endpoint->clientCount() == open - 1; }));
    EXPECT_EQ(t.present().size(), 3u);
    // The votes stand at build 1, kill 1. Had the host been dropped at once, the round would have
    // closed here as a tie between the two who remained.
    EXPECT_EQ(phaseOf(f, t.team), "final_vote");
    EXPECT_EQ(f.server->eventLog().lastSequence(), told);

    // The new socket is built before the old one is destroyed. Following again within the grace
    // adds nothing to the log, as the host was never counted as gone.
    t.hostSocket = std::make_unique<Socket>(f, t.team.host);
    t.hostSocket->follow(t.channel());
    EXPECT_EQ(f.server->eventLog().lastSequence(), told);
    // The third vote makes it 2-1 for build and closes the round.
    ASSERT_EQ(t.finalVote(t.team.host, "build").status, 201);
    EXPECT_EQ(phaseOf(f, t.team), "summary");
    EXPECT_EQ(f.call("GET", t.team.sessionPath("/opportunity"), std::nullopt, t.team.host).body["decision"], "build");
}

// Leaving a channel is meant: presence ends at once, with no grace; so does
// a drop's, once the grace is over, and the round then closes.
TEST(Presence, leavingTheChannelEndsPresenceAtOnce_aDropOnlyAfterTheGrace)
{
    ServerFixture f(Throttles::none(), 1000, {}, briefGrace());
    PresentTeam t(f);
    Socket taoSocket(f, t.tao);
    taoSocket.follow(t.channel());
    ASSERT_TRUE(qm::test::runUntil([&] { return t.present().size() == 3; }));
    taoSocket.send(Json{{"type", "unsubscribe"}, {"channel", str(t.channel())}});
    ASSERT_TRUE(taoSocket.waitFor("unsubscribed", t.channel()));
    // Checked straight after the confirmation, without runUntil(): even the 50 ms of grace would
    // make this fail if it applied to an unsubscribe.
    EXPECT_EQ(t.present().size(), 2u);

    t.team.phase("final_vote");
    ASSERT_EQ(t.finalVote(t.team.host, "park").status, 201);
    // The host's is the one vote cast of two expected. Once the grace is over the host alone is
    // present, so that vote completes the round and decides it.
    t.pimSocket->close();
    ASSERT_TRUE(qm::test::runUntil([&] { return phaseOf(f, t.team) == "summary"; }));
    EXPECT_EQ(t.present(), (Json{str(t.team.hostId)}));
    EXPECT_EQ(f.call("GET", t.team.sessionPath("/opportunity"), std::nullopt, t.team.host).body["decision"], "park");
}

} // namespace
} // namespace devserver::test

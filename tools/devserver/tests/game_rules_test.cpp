// The rules of the team game that the server holds against any member:
// bodies no parser can choke on, one ballot per member in its own phase,
// ballots secret until their round closes, and one writer of the close.

#include "server_fixture.h"

#include <gtest/gtest.h>

namespace devserver::test {
namespace game_rules_test {

// {"page":"experiment","draft":{"x":[[[...]]]}} with the array nested `depth` deep.
QByteArray nestedDraft(int depth)
{
    // Concatenating raw bytes costs two characters per level and builds no nested value on the
    // test's side. The array sits inside two objects, so the whole body is nested depth + 2
    // levels: depth 3 puts [[[]]] under x, 5 levels in all.
    return QByteArray(R"({"page":"experiment","draft":{"x":)") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}}";
}

TEST(HostileBodies, aDeeplyNestedBody_isRefused400_andTheServerGoesOn)
{
    ServerFixture f;
    Team team(f);
    // Puts the host among the writers of the close, so the replies below depend on the body alone
    // and not on a role refusal.
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.hostId)}}}},
           team.host);
    team.startSession();
    for (const int depth : {12000, 200000}) {
        const Reply reply = f.callRaw("PATCH", team.sessionPath("/close-draft"), nestedDraft(depth), team.host);
        EXPECT_EQ(reply.status, 400) << depth;
        // The text is checked beside the status because a 400 for some other cause, such as
        // malformed JSON, would satisfy the status check alone.
        EXPECT_TRUE(reply.error().contains(QStringLiteral("nested"))) << reply.error().toStdString();
    }
    // A draft of ordinary depth is still taken, and the server still answers.
    EXPECT_EQ(f.callRaw("PATCH", team.sessionPath("/close-draft"), nestedDraft(20), team.host).status, 200);
    // A read on another route, so the proof that the server goes on does not rest on the draft
    // route alone.
    EXPECT_EQ(f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).status, 200);
}

// ---------------------------------------------------------------- ballots

// Three members (the host, Pim and a third) with two cards drawn.
struct Ballots {
    // The third member joins before the session starts and the cards are drawn after it, so every
    // test begins with a running session of three. Rounds that wait for all members therefore
    // close on the third ballot unless someone is removed first.
    explicit Ballots(ServerFixture& f) : fixture(f), team(f)
    {
        third = team.join(QStringLiteral("third@example.com"), &thirdId);
        team.startSession();
        // A braced list is evaluated from left to right, so cards[0] is the earlier draw and
        // cards[1] the later one, which the tests treat as the card in play.
        cards = {team.draw(), team.draw()};
    }
    // Hands back the whole reply unchecked, because callers expect refusals as well as a 201. The
    // ballot names no card, unlike an insight vote.
    Reply finalVote(const QString& token, const char* decision)
    {
        return fixture.call("POST", team.sessionPath("/final-vote"), Json{{"decision", decision}}, token);
    }
    Reply insight(const QString& token, const QString& cardId, const QString& answerId)
    {
        return fixture.call("POST", team.sessionPath("/votes"),
                            Json{{"session_card_id", str(cardId)}, {"target_id", str(answerId)}, {"vote_type", "insight"}},
                            token);
    }
    // The query is appended as it stands, so callers pass it ready for a URL. Counts are asked for
    // with the host's token, and an open round gives an empty object even to the host.
    Json tally(const char* query)
    {
        return fixture.call("GET", team.sessionPath("/votes/tally?") + QLatin1String(query), std::nullopt, team.host).body;
    }
    // The token matters: while a round is open, the votes in the state differ from one viewer to
    // the next.
    Json state(const QString& token) { return fixture.call("GET", team.sessionPath("/state"), std::nullopt, token).body; }
    std::string phase() { return state(team.host)["session"]["phase"].get<std::string>(); }
    // Takes the user id of the member to remove, not its token. The token stays in the test's
    // hands, so a test can still call with it afterwards.
    Reply kick(const QString& userId)
    {
        return fixture.call("POST", QStringLiteral("/rooms/%1/kick").arg(team.roomId), Json{{"user_id", str(userId)}},
                            team.host);
    }

    // Held by reference, so the ServerFixture has to outlive this struct; the tests declare f
    // before b for that.
    ServerFixture& fixture;
    Team team;
    QString third, thirdId;
    std::vector<QString> cards;
};

TEST(Ballots, aFinalVoteIsOnePerMember_andOnlyAMembersCounts)
{
    ServerFixture f;
    Ballots b(f);
    b.team.phase("final_vote");
    // One ballot per card would outvote the team.
    for (const QString& cardId : b.cards) {
        // The general votes route refuses a final decision even in the final_vote phase, where a
        // ballot tied to a card could otherwise be cast once per card. Only /final-vote takes one.
        const Reply stuffed = f.call("POST", b.team.sessionPath("/votes"),
                                     Json{{"session_card_id", str(cardId)}, {"target_id", "kill"}, {"vote_type", "final_decision"}},
                                     b.team.player);
        EXPECT_EQ(stuffed.status, 422);
    }
    // Cast while still a member, so there is a real ballot for the removal to take away.
    ASSERT_EQ(b.finalVote(b.third, "kill").status, 201);
    ASSERT_EQ(b.kick(b.thirdId).status, 200);
    // The removed member's ballot is gone: one vote of the two left closes nothing.
    ASSERT_EQ(b.finalVote(b.team.host, "build").status, 201);
    // One ballot of two members is in. Had the removed "kill" stayed, two ballots would stand
    // against two members and the round would already have closed.
    EXPECT_EQ(b.phase(), "final_vote");
    ASSERT_EQ(b.finalVote(b.team.player, "build").status, 201);
    EXPECT_EQ(b.phase(), "summary");
    // The whole object is compared, so a leftover "kill" entry would fail even with a count of 0.
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(b.tally("vote_type=final_decision"), (Json{{"build", 2}}));
    EXPECT_EQ(f.call("GET", b.team.sessionPath("/opportunity"), std::nullopt, b.team.host).body["decision"], "build");
    // The round is closed by now as well, yet the expected answer is 403: a former member is
    // turned away for not belonging, not for the phase.
    EXPECT_EQ(f.call("POST", b.team.sessionPath("/final-vote"), Json{{"decision", "kill"}}, b.third).status, 403);
}

// Removed mid-card: the answer it sent to the card in play is neither
// counted nor revealed; what it said on a card already revealed stays.
TEST(Ballots, aMemberRemovedMidCard_takesItsUnrevealedAnswerAlong)
{
    ServerFixture f;
    Ballots b(f);
    const QString& earlier = b.cards[0];
    const QString& inPlay = b.cards[1];
    b.team.answer(earlier, b.third, "Said before");
    ASSERT_EQ(f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(earlier), Json::object(), b.team.host).status, 200);
    b.team.answer(inPlay, b.third, "Mid-card");
    b.team.answer(inPlay, b.team.player, "Buddy");
    // Counts only the card in play: the third member's and Pim's answers make 2, and "Said before"
    // on the earlier card is not among them.
    ASSERT_EQ(b.state(b.team.host)["submitted_count"], 2);

    ASSERT_EQ(b.kick(b.thirdId).status, 200);
    // The count drops with the removal itself, before any reveal, so the waiting team sees the
    // right number at once.
    EXPECT_EQ(b.state(b.team.host)["submitted_count"], 1);
    ASSERT_EQ(f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(inPlay), Json::object(), b.team.host).status, 200);
    const auto contents = [&](const QString& cardId) {
        std::vector<std::string> seen;
        // Reading the body member straight from the temporary reply keeps the whole reply alive
        // until the loop ends. An accessor returning a reference would not do that.
        for (const Json& answer : f.call("GET", QStringLiteral("/session-cards/%1/answers").arg(cardId), std::nullopt, b.team.host).body)
            seen.push_back(answer["content"].get<std::string>());
        return seen;
    };
    EXPECT_EQ(contents(inPlay), (std::vector<std::string>{"Buddy"}));
    EXPECT_EQ(contents(earlier), (std::vector<std::string>{"Said before"}));
}

// Two of three ballots leave the round open; the removal makes it two of two. No further vote
// arrives to trigger the close, so the removal has to check for it.
TEST(Ballots, removingTheLastMemberWhoOwesABallot_closesTheRound)
{
    ServerFixture f;
    Ballots b(f);
    b.team.phase("final_vote");
    ASSERT_EQ(b.finalVote(b.team.host, "test").status, 201);
    ASSERT_EQ(b.finalVote(b.team.player, "test").status, 201);
    // Shows that the second ballot did not close the round, so the summary seen below can only
    // come from the removal.
    ASSERT_EQ(b.phase(), "final_vote");
    ASSERT_EQ(b.kick(b.thirdId).status, 200);
    EXPECT_EQ(b.phase(), "summary");
    EXPECT_EQ(f.call("GET", b.team.sessionPath("/opportunity"), std::nullopt, b.team.host).body["decision"], "test");
}

TEST(Ballots, anInsightVoteIsTakenOnlyForTheCardInPlay_whileItIsVoting)
{
    ServerFixture f;
    Ballots b(f);
    const QString& card = b.cards[1];
    const QString answer = b.team.answer(card, b.team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(card), Json::object(), b.team.host);
    ASSERT_EQ(b.phase(), "reveal");
    // The reveal has shown the answers but the vote has not begun, so even the right card and a
    // real answer are refused.
    const Reply early = b.insight(b.team.host, card, answer);
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.error(), QStringLiteral("the insight vote is open only for the card in play, while it is voting"));

    b.team.phase("voting");
    // Three ballots from three members close the round without the host moving the phase. Pim's
    // vote for Pim's own answer counts like the others.
    for (const QString& token : {b.team.host, b.team.player, b.third})
        ASSERT_EQ(b.insight(token, card, answer).status, 201);
    ASSERT_EQ(b.phase(), "vote_result");
    // The result is shown: a changed vote would change it.
    EXPECT_EQ(b.insight(b.team.player, card, answer).status, 409);
    // Still 3 after the refused vote. The joined string is a temporary that lives until the full
    // expression ends, so the c_str() pointer holds for the length of the call.
    EXPECT_EQ(b.tally(("vote_type=insight&session_card_id=" + str(card)).c_str()), (Json{{str(answer), 3}}));
}

TEST(Ballots, aCanvasVoteIsTakenOnlyWhileTheCanvasIsUpdated_andOnlyForItsTwelveFields)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    Ballots b(f);
    const auto canvasVote = [&](const char* target) {
        return f.callFrom(QHostAddress(QHostAddress::LocalHost), "POST", b.team.sessionPath("/votes"),
                          Json{{"target_id", target}, {"vote_type", "canvas_field"}}, b.team.player);
    };
    // The other two voting phases are among those tried: an open insight or final vote does not
    // let a canvas ballot in. The same target is refused each time for the phase.
    for (const char* phase : {"card_intro", "voting", "final_vote"}) {
        b.team.phase(phase);
        const Reply early = canvasVote("problem");
        EXPECT_EQ(early.status, 409) << phase;
        EXPECT_EQ(early.error(), QStringLiteral("the canvas vote is open only while the canvas is updated")) << phase;
    }
    b.team.phase("canvas_update");
    // The phase is right here, so the refusal is 422 for the name instead of 409. Field names are
    // case-sensitive: "Problem" is refused.
    for (const char* unknown : {"no-such-field", "Problem", "decision"}) {
        const Reply refused = canvasVote(unknown);
        EXPECT_EQ(refused.status, 422) << unknown;
        EXPECT_EQ(refused.error(), QStringLiteral("unknown canvas field \"%1\"").arg(QLatin1String(unknown)));
    }
    // Both spellings of the success metric are accepted. "risk" comes last because the tally below
    // expects the last choice to be the one that stands.
    for (const char* field : {"successMetric", "success_metric", "risk"})
        EXPECT_EQ(canvasVote(field).status, 201) << field;
    // Voting again moved the one ballot.
    EXPECT_EQ(b.tally("vote_type=canvas_field"), (Json{{"risk", 1}}));
}

TEST(Ballots, aKickedMembersBallotsOfEveryKind_noLongerCountNorShow)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    Ballots b(f);
    const QString& card = b.cards[1];
    const QString answer = b.team.answer(card, b.team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(card), Json::object(), b.team.host);
    b.team.phase("voting");
    for (const QString& token : {b.team.host, b.team.player, b.third})
        ASSERT_EQ(b.insight(token, card, answer).status, 201);
    ASSERT_EQ(b.phase(), "vote_result");
    // Each kind of ballot is taken only in its own phase, so the session is walked through the
    // phases in turn to leave the third member with one of every kind.
    b.team.phase("canvas_update");
    const auto canvasVote = [&](const QString& token, const char* field) {
        return f.call("POST", b.team.sessionPath("/votes"), Json{{"target_id", field}, {"vote_type", "canvas_field"}},
                      token).status;
    };
    ASSERT_EQ(canvasVote(b.third, "risk"), 201);
    ASSERT_EQ(canvasVote(b.team.host, "mvp"), 201);
    b.team.phase("final_vote");
    // One ballot of three, so the final round is still open when the member is removed.
    ASSERT_EQ(b.finalVote(b.third, "kill").status, 201);

    ASSERT_EQ(b.kick(b.thirdId).status, 200);
    const Reply state = f.callFrom(QHostAddress(QHostAddress::LocalHost), "GET", b.team.sessionPath("/state"),
                                   std::nullopt, b.team.host);
    ASSERT_EQ(state.status, 200);
    // The host's and Pim's insight ballots and the host's canvas ballot.
    ASSERT_EQ(state.body["votes"].size(), 3u);
    for (const Json& vote : state.body["votes"])
        EXPECT_NE(vote["user_id"], str(b.thirdId)) << vote.dump();
    EXPECT_EQ(b.tally("vote_type=canvas_field"), (Json{{"mvp", 1}}));
    // Down from 3 to 2 although this round had closed before the removal. Ballots differ here from
    // answers on a revealed card, which stay.
    EXPECT_EQ(b.tally(("vote_type=insight&session_card_id=" + str(card)).c_str()), (Json{{str(answer), 2}}));
}

TEST(Ballots, stayTheVotersOwnUntilTheRoundCloses)
{
    ServerFixture f;
    Ballots b(f);
    b.team.phase("final_vote");
    ASSERT_EQ(b.finalVote(b.team.host, "build").status, 201);
    ASSERT_EQ(b.finalVote(b.team.player, "kill").status, 201);
    // Who has voted shows; what they chose only to themselves; no counts.
    const Json open = b.state(b.team.player)["votes"];
    ASSERT_EQ(open.size(), 2u);
    for (const Json& vote : open)
        EXPECT_EQ(vote["target_id"], text(vote["user_id"]) == b.team.playerId ? "kill" : "") << vote.dump();
    // An empty object, not zero counts, so that even the names of the chosen options stay hidden.
    EXPECT_EQ(b.tally("vote_type=final_decision"), Json::object());

    ASSERT_EQ(b.finalVote(b.third, "build").status, 201);
    // The third ballot closes the round, and the same query now gives the counts.
    EXPECT_EQ(b.tally("vote_type=final_decision"), (Json{{"build", 2}, {"kill", 1}}));
    const Json closed = b.state(b.team.player)["votes"];
    for (const Json& vote : closed)
        EXPECT_NE(vote["target_id"], "") << vote.dump();
}

TEST(Ballots, anInsightTallyShowsOnlyClosedRounds)
{
    ServerFixture f;
    Ballots b(f);
    const QString& card = b.cards[1];
    const QString answer = b.team.answer(card, b.team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(card), Json::object(), b.team.host);
    b.team.phase("voting");
    ASSERT_EQ(b.insight(b.team.host, card, answer).status, 201);
    // One ballot of three keeps the round open. It is hidden with and without the card in the
    // query, so leaving the card out is no way around the secrecy.
    EXPECT_EQ(b.tally("vote_type=insight"), Json::object());
    EXPECT_EQ(b.tally(("vote_type=insight&session_card_id=" + str(card)).c_str()), Json::object());
    EXPECT_EQ(b.state(b.third)["votes"][0]["target_id"], "");
    // The host ends the vote: the counts show.
    b.team.phase("vote_result");
    // Ending the vote by hand closes the round with two ballots missing, and the tally holds just
    // the one that was cast.
    EXPECT_EQ(b.tally("vote_type=insight"), (Json{{str(answer), 1}}));
}

TEST(Ballots, aRemovedMemberLosesItsRoles)
{
    ServerFixture f;
    Ballots b(f);
    const QString roles = QStringLiteral("/rooms/%1/roles").arg(b.team.roomId);
    // Pim's role is the control: the comparison below fails both if the assignment did not take
    // and if the removal cleared more than the third member's role.
    f.call("POST", roles, Json{{"roles", {{"scribe", str(b.thirdId)}, {"owner", str(b.team.playerId)}}}}, b.team.host);
    ASSERT_EQ(b.kick(b.thirdId).status, 200);
    EXPECT_EQ(f.call("GET", roles, std::nullopt, b.team.host).body["roles"], (Json{{"owner", str(b.team.playerId)}}));
}

// ---------------------------------------------------------------- the close

TEST(TheClose, isWrittenOnlyByTheScribeOrTheHostOrOwnerTakingOver)
{
    ServerFixture f;
    Ballots b(f);
    // Pim is the scribe, the host the owner: the third member holds no role that writes.
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(b.team.roomId),
           Json{{"roles", {{"scribe", str(b.team.playerId)}, {"owner", str(b.team.hostId)}, {"timekeeper", str(b.thirdId)}}}},
           b.team.host);
    const QString opportunity = text(f.call("GET", b.team.sessionPath("/opportunity"), std::nullopt, b.team.host).body["id"]);
    // The two lambdas cover the two routes that write the close, with only the token changing, so
    // a difference in status comes from who is calling.
    const auto draft = [&](const QString& token) {
        return f.call("PATCH", b.team.sessionPath("/close-draft"), Json{{"draft", {{"experiment", "Buddy week"}}}, {"page", "experiment"}},
                      token);
    };
    const auto experiment = [&](const QString& token) {
        return f.call("POST", QStringLiteral("/opportunities/%1/experiments").arg(opportunity), Json{{"decision", "kill"}}, token);
    };
    const Reply refused = draft(b.third);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), QStringLiteral("only the writer of the team close can save the close draft (the scribe, or "
                                              "the host or the owner taking over)"));
    EXPECT_EQ(experiment(b.third).status, 403);
    // Read before the first accepted save, so a null close shows that the refused draft stored
    // nothing.
    EXPECT_EQ(f.call("GET", b.team.sessionPath("/team-notes"), std::nullopt, b.team.host).body["close"], nullptr);
    EXPECT_EQ(draft(b.team.player).status, 200);
    // The host may save although the scribe has just done so: taking over needs no change of
    // roles.
    EXPECT_EQ(draft(b.team.host).status, 200);
    EXPECT_EQ(experiment(b.team.host).status, 201);
}

// ---------------------------------------------------------------- rooms

TEST(Rooms, finishedRooms_holdNoPlaceInTheHostsLimit)
{
    // Sets just the open-room limit on top of none(), and does so before the fixture is built,
    // since the fixture takes the throttles in its constructor.
    Throttles throttles = Throttles::none();
    throttles.openRoomsPerAccount = 2;
    ServerFixture f(throttles);
    const QString host = f.signUp(QStringLiteral("host@example.com"));
    const auto create = [&] { return f.call("POST", QStringLiteral("/rooms"), Json::object(), host); };
    // A room's phase is moved through its session, so each room that is to finish needs one of its
    // own.
    const auto session = [&](const Reply& room) {
        return text(f.call("POST", QStringLiteral("/sessions"), Json{{"room_id", room.body["id"]}, {"recipe", {{"see", 1}}}},
                           host).body["id"]);
    };
    const auto phase = [&](const QString& id, const char* name) {
        EXPECT_EQ(f.call("PATCH", QStringLiteral("/sessions/%1/phase").arg(id), Json{{"phase", name}}, host).status, 200);
    };
    // One room ends with the phase moved to completed, the next one is at its summary.
    const QString first = session(create());
    phase(first, "completed");
    // An exact time can be expected only because the server under test runs on a fixed clock.
    EXPECT_EQ(f.call("GET", QStringLiteral("/sessions/%1").arg(first), std::nullopt, host).body["finished_at"],
              "2025-03-07T09:00:00.000Z");
    // Reaching the summary is enough to free the place; the phase need not go on to completed.
    phase(session(create()), "summary");
    // With two finished rooms behind it, the host opens two more. That makes four rooms in total
    // but two open ones, which fills the limit, and the fifth request is refused.
    for (int open = 0; open < 2; ++open)
        ASSERT_EQ(create().status, 201) << open;
    const Reply over = create();
    EXPECT_EQ(over.status, 409);
    EXPECT_EQ(over.error(), QStringLiteral("you already host 2 open rooms; leave one before creating another"));
}

TEST(Rooms, carryTheSessionTypeTheHostChose)
{
    ServerFixture f;
    const QString host = f.signUp(QStringLiteral("host@example.com"));
    const QString joiner = f.signUp(QStringLiteral("joiner@example.com"));
    const Reply quick = f.call("POST", QStringLiteral("/rooms"), Json{{"session_type", "quick"}}, host);
    ASSERT_EQ(quick.status, 201);
    EXPECT_EQ(quick.body["session_type"], "quick");
    // The joiner sends no session type, so the value in the reply and in its own read of the room
    // must come from what the host chose.
    const Reply joined = f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", quick.body["code"]}}, joiner);
    EXPECT_EQ(joined.body["session_type"], "quick");
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1").arg(text(quick.body["id"])), std::nullopt, joiner).body["session_type"],
              "quick");
    // The match is exact: another case and an unknown word are refused, and so is an empty string.
    // Leaving the field out is different, as the rooms created above with an empty body are
    // accepted.
    for (const char* wrong : {"Quick", "", "long"}) {
        const Reply refused = f.call("POST", QStringLiteral("/rooms"), Json{{"session_type", wrong}}, host);
        EXPECT_EQ(refused.status, 422) << wrong;
        EXPECT_EQ(refused.error(), QStringLiteral("session_type must be one of quick, standard, deep"));
    }
}

} // namespace game_rules_test
} // namespace devserver::test

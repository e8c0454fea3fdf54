// Roles, team notes (dissent, minority, objections), the team close and the
// shared canvas as the team's clients read them.

#include "server_fixture.h"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

// A session with a revealed card holding one answer of each member.
struct Revealed {
    // The order matters: the card has to be drawn inside a running session, and both answers go in
    // before the reveal. Tests that use this struct can then post dissent against either answer at
    // once, without further setup.
    explicit Revealed(ServerFixture& f) : team(f)
    {
        team.startSession();
        cardId = team.draw();
        hostAnswer = team.answer(cardId, team.host, "Shadow a new hire");
        playerAnswer = team.answer(cardId, team.player, "Count drop-offs");
        // This is EXPECT and not ASSERT because a fatal assertion returns from the function, which
        // GoogleTest does not allow in a constructor. A failed reveal is therefore recorded but
        // the test carries on, so look at this failure first when later ones follow it.
        EXPECT_EQ(f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host).status, 200);
    }
    // Reads the notes as the member whose token is given. The whole reply is returned, not just
    // the body, so a caller can also look at the status.
    Reply notes(const QString& token) const
    {
        return team.fixture.call("GET", team.sessionPath("/team-notes"), std::nullopt, token);
    }
    Team team;
    // Server ids as text. The two answers belong to cardId, which is what makes them valid as a
    // dissent's target_id on that card.
    QString cardId, hostAnswer, playerAnswer;
};

// Gives the table name of each event logged after the given sequence number, oldest first and with
// repeats kept. Callers take lastSequence() just before the request they study, so an exact
// comparison shows both which events it caused and that there were no others.
std::vector<QString> tablesSince(ServerFixture& f, qint64 sequence)
{
    std::vector<QString> tables;
    for (const ServerEvent& event : f.server->eventLog().since(sequence))
        tables.push_back(event.table());
    return tables;
}

// ---------------------------------------------------------------- roles

TEST(Roles, theHostAssignsAndClears_membersRead)
{
    ServerFixture f;
    Team team(f);
    const QString path = QStringLiteral("/rooms/%1/roles").arg(team.roomId);
    const Reply none = f.call("GET", path, std::nullopt, team.player);
    ASSERT_EQ(none.status, 200);
    // A room where nobody has a role answers with an empty object, not null or a missing key, so
    // clients can look roles up without a check.
    EXPECT_EQ(none.body, (Json{{"room_id", str(team.roomId)}, {"roles", Json::object()}}));

    // Taken after the setup calls, so their events stay out of the list compared below.
    const qint64 before = f.server->eventLog().lastSequence();
    // Scribe is deliberately sent before owner, to differ from the order expected back. The
    // comparison below is on the dumped text because there the order of the keys counts.
    const Reply set = f.call("POST", path, Json{{"roles", {{"scribe", str(team.playerId)}, {"owner", str(team.hostId)}}}},
                             team.host);
    ASSERT_EQ(set.status, 200) << set.error().toStdString();
    // Always in role order, whatever order they were sent in.
    EXPECT_EQ(set.body["roles"].dump(),
              Json({{"owner", str(team.hostId)}, {"scribe", str(team.playerId)}}).dump());
    // No session is running yet, so the change is told once, for the room. With a running session
    // a second event follows, as the next test shows.
    EXPECT_EQ(tablesSince(f, before), (std::vector<QString>{QStringLiteral("rooms")}));

    // Only the named roles change; null clears one.
    const Reply cleared = f.call("POST", path, Json{{"roles", {{"owner", nullptr}, {"timekeeper", str(team.playerId)}}}},
                                 team.host);
    // Worked through: owner was the host and scribe the player. Sending owner as null removes that
    // key, timekeeper is added, and scribe stays although the request did not name it.
    EXPECT_EQ(cleared.body["roles"], (Json{{"scribe", str(team.playerId)}, {"timekeeper", str(team.playerId)}}));
    // Reading again as the other member shows that the merged roles were stored, not merely echoed
    // to the host.
    EXPECT_EQ(f.call("GET", path, std::nullopt, team.player).body["roles"], cleared.body["roles"]);

    // The same roles again change nothing and tell nothing.
    const qint64 same = f.server->eventLog().lastSequence();
    // The player is already scribe, so this request is a repeat. An unchanged sequence number
    // means no event at all was logged, for the room or otherwise.
    f.call("POST", path, Json{{"roles", {{"scribe", str(team.playerId)}}}}, team.host);
    EXPECT_EQ(f.server->eventLog().lastSequence(), same);
}

// Roles are kept on the room but also shown in the session's team notes, so one assignment has to
// tell two groups of listeners.
TEST(Roles, inARunningSession_areInTheTeamNotesAndTold)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    // Starting the session may log events of its own, so the mark is set after it.
    const qint64 before = f.server->eventLog().lastSequence();
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"owner", str(team.playerId)}}}},
           team.host);
    // The vector comparison fixes the order too: the room event comes first and the team notes
    // event last, which the next check relies on when it takes the last event.
    EXPECT_EQ(tablesSince(f, before), (std::vector<QString>{QStringLiteral("rooms"), QStringLiteral("team_notes")}));
    EXPECT_EQ(f.server->eventLog().events().back().channel, QStringLiteral("session:") + team.sessionId);
    const Reply notes = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.player);
    EXPECT_EQ(notes.body["roles"], (Json{{"owner", str(team.playerId)}}));
}

// ---------------------------------------------------------------- team notes

TEST(TeamNotes, aNewSession_hasEmptyNotesAndItsId)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const Reply notes = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.player);
    ASSERT_EQ(notes.status, 200);
    // The full list of keys is compared, so adding, dropping or renaming a key in the reply fails
    // here and has to be a conscious change for the clients.
    EXPECT_EQ(keysOf(notes.body), (std::vector<std::string>{"session_id", "roles", "notes", "present_user_ids",
                                                            "final_runoff", "close"}));
    EXPECT_EQ(text(notes.body["session_id"]), team.sessionId);
    EXPECT_EQ(notes.body["notes"], Json::array());
    // Nobody follows the session over the realtime socket here.
    EXPECT_EQ(notes.body["present_user_ids"], Json::array());
    // Single records that do not exist yet are null, while the lists above are empty arrays.
    // Clients have to handle the two differently.
    EXPECT_EQ(notes.body["final_runoff"], nullptr);
    EXPECT_EQ(notes.body["close"], nullptr);
}

// One member posts twice on the same card. The second post replaces the text of the first and
// keeps its id, and it still answers 201 rather than 200.
TEST(TeamNotes, dissent_isOnePerMemberAndCard_andCarriesItsTargetOnlyWhenGiven)
{
    ServerFixture f;
    Revealed r(f);
    const QString path = QStringLiteral("/session-cards/%1/dissent").arg(r.cardId);
    // The padding is there on purpose: the stored body comes back with the outer spaces trimmed
    // and the inner ones kept.
    const Reply first = f.call("POST", path, Json{{"body", "  It only works for big teams  "}}, r.team.player);
    ASSERT_EQ(first.status, 201) << first.error().toStdString();
    EXPECT_EQ(first.body["kind"], "dissent");
    EXPECT_EQ(first.body["body"], "It only works for big teams");
    EXPECT_EQ(text(first.body["session_id"]), r.team.sessionId);
    EXPECT_EQ(text(first.body["session_card_id"]), r.cardId);
    // No target: the key is left out, not null.
    EXPECT_FALSE(first.body.contains("target_id"));
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("team_notes"));

    // Same member and same card, but now with a target. The target is the host's answer, so a
    // dissent may point at someone else's answer to the card.
    const Reply again = f.call("POST", path, Json{{"body", "Shadowing costs a week"}, {"target_id", str(r.hostAnswer)}},
                               r.team.player);
    ASSERT_EQ(again.status, 201);
    EXPECT_EQ(again.body["id"], first.body["id"]);
    const Json notes = r.notes(r.team.host).body["notes"];
    // Fatal on purpose, since the lines below index the first note and an empty list has none. A
    // size of 2 would mean the second post had added a note instead of replacing.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["body"], "Shadowing costs a week");
    EXPECT_EQ(text(notes[0]["target_id"]), r.hostAnswer);
    EXPECT_EQ(text(notes[0]["user_id"]), r.team.playerId);
}

TEST(TeamNotes, minority_comesFromTheMinorityOnceTheVoteHasClosed_andIsOnePerMember)
{
    ServerFixture f;
    Team team(f);
    // With only two members a split vote would be a tie. The third member makes it two against
    // one, so that there is a clear minority.
    const QString third = team.join(QStringLiteral("third@example.com"));
    team.startSession();
    team.phase("final_vote");
    const QString path = team.sessionPath("/minority");
    // Casts one member's final vote and checks that it was accepted, so a refused vote shows up
    // here and not as a puzzling minority error later.
    const auto vote = [&](const QString& token, const char* decision) {
        EXPECT_EQ(f.call("POST", team.sessionPath("/final-vote"), Json{{"decision", decision}}, token).status, 201);
    };
    // The vote is also still open at this point, yet the error speaks of the missing vote. The
    // caller's own vote is checked before the state of the whole vote.
    const Reply early = f.call("POST", path, Json{{"body", "Too soon"}}, team.player);
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.error(), QStringLiteral("cast a final vote before giving a minority reason"));
    vote(team.player, "kill");
    // One of three members has voted. Having cast a vote is not enough, because until the others
    // have voted nobody can tell which side is the minority.
    const Reply open = f.call("POST", path, Json{{"body", "Still open"}}, team.player);
    EXPECT_EQ(open.status, 409);
    EXPECT_EQ(open.error(), QStringLiteral("a minority reason waits until the final vote has closed"));

    // These two votes bring the count to three of three, which closes the vote without any
    // separate call. The result is build 2, kill 1.
    vote(team.host, "build");
    vote(third, "build");
    // BUILD won: its voters are no minority.
    const Reply majority = f.call("POST", path, Json{{"body", "I agree anyway"}}, team.host);
    EXPECT_EQ(majority.status, 409);
    EXPECT_EQ(majority.error(), QStringLiteral("only a member who voted with the minority gives a minority reason"));
    // The player's kill lost by one to two, so the reason is now accepted. The next post replaces
    // it, as with dissent, but here the limit is one per member for the session.
    ASSERT_EQ(f.call("POST", path, Json{{"body", "Nobody asked for it"}}, team.player).status, 201);
    const Reply replaced = f.call("POST", path, Json{{"body", "No one will pay"}}, team.player);
    ASSERT_EQ(replaced.status, 201);
    EXPECT_EQ(replaced.body["kind"], "minority");
    // A minority reason belongs to the session's final vote and not to a card, so the key is left
    // out rather than sent as null.
    EXPECT_FALSE(replaced.body.contains("session_card_id"));
    const Json notes = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body["notes"];
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["body"], "No one will pay");
}

// ---------------------------------------------------------------- the team close

TEST(TeamClose, theDraftAndAcknowledgements_areMirroredIntoTheNotes)
{
    ServerFixture f;
    Team team(f);
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.playerId)}}}},
           team.host);
    team.startSession();
    // The draft is handed back exactly as it was sent, number included, as the comparison with the
    // stored close below shows.
    const Json draft{{"title", "Buddy week"}, {"confidence", 70}};
    const Reply saved = f.call("PATCH", team.sessionPath("/close-draft"), Json{{"draft", draft}, {"page", "metric"}},
                               team.player);
    ASSERT_EQ(saved.status, 200) << saved.error().toStdString();
    EXPECT_EQ(text(saved.body["session_id"]), team.sessionId);
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("team_notes"));

    // Agree on one page, object on another with a note: the note is an objection.
    ASSERT_EQ(f.call("POST", team.sessionPath("/close-acks"), Json{{"page", "experiment"}, {"agree", true}, {"note", "ignored"}},
                     team.host).status,
              200);
    // An objection without a note is accepted. The next call repeats it for the same member and
    // page with a note, which updates this answer instead of adding another.
    ASSERT_EQ(f.call("POST", team.sessionPath("/close-acks"), Json{{"page", "metric"}, {"agree", false}}, team.host).status, 200);
    ASSERT_EQ(f.call("POST", team.sessionPath("/close-acks"),
                     Json{{"page", "metric"}, {"agree", false}, {"note", "  Retention, not sign-ups  "}}, team.host).status,
              200);

    const Json notes = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body;
    // Three answers were posted but two are kept, one per page for the host, in the order in which
    // the pages were first answered: experiment, then metric.
    const Json& close = notes["close"];
    EXPECT_EQ(close["draft"], draft);
    EXPECT_EQ(close["page"], "metric");
    // Names the player, who saved the draft. The host's answers came later but do not count as an
    // update of the draft.
    EXPECT_EQ(text(close["updated_by"]), team.playerId);
    EXPECT_EQ(close["closed_at"], nullptr);
    ASSERT_EQ(close["acks"].size(), 2u);
    EXPECT_EQ(close["acks"][0]["page"], "experiment");
    EXPECT_EQ(close["acks"][0]["agree"], true);
    // The host sent the note "ignored" together with an agreement. Notes are kept only with an
    // objection, so it is dropped and no team note arises from it.
    EXPECT_EQ(close["acks"][0]["note"], "");
    EXPECT_EQ(close["acks"][1]["agree"], false);
    EXPECT_EQ(close["acks"][1]["note"], "Retention, not sign-ups");
    ASSERT_EQ(notes["notes"].size(), 1u);
    EXPECT_EQ(notes["notes"][0]["kind"], "objection");
    // For an objection target_id holds the name of the page, whereas for a dissent it holds the id
    // of an answer. Code that reads target_id has to look at kind first.
    EXPECT_EQ(notes["notes"][0]["target_id"], "metric");
    EXPECT_EQ(notes["notes"][0]["body"], "Retention, not sign-ups");

    // Agreeing after all withdraws the objection.
    f.call("POST", team.sessionPath("/close-acks"), Json{{"page", "metric"}, {"agree", true}}, team.host);
    // The metric answer keeps its place at index 1 and merely flips to agree, while the note
    // mirrored from it is removed from the list.
    const Json after = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body;
    EXPECT_EQ(after["notes"], Json::array());
    EXPECT_EQ(after["close"]["acks"][1]["agree"], true);
}

// The same empty page name is treated differently by the two routes: a draft may carry it, since
// no page has been opened yet, while an acknowledgement is refused with 422 because it must say
// what it agrees to.
TEST(TeamClose, aDraftSavedBeforeTheWriterMovesNamesNoPage_butAnAnswerMustNameOne)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const Json draft{{"title", "Buddy week"}};
    const Reply saved =
        f.call("PATCH", team.sessionPath("/close-draft"), Json{{"draft", draft}, {"page", ""}}, team.host);
    ASSERT_EQ(saved.status, 200) << saved.error().toStdString();
    // The empty name is stored and read back as an empty string, not turned into null.
    const Json close = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body["close"];
    EXPECT_EQ(close["draft"], draft);
    EXPECT_EQ(close["page"], "");
    EXPECT_EQ(f.call("POST", team.sessionPath("/close-acks"), Json{{"page", ""}, {"agree", true}}, team.player).status,
              422);
}

// Saving the experiment is the one step that finishes everything: it stamps the close, completes
// the session and finishes the room. No phase change is requested here.
TEST(TeamClose, savingTheExperiment_closesIt_andEndsTheSession)
{
    ServerFixture f;
    Team team(f);
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.hostId)}}}},
           team.host);
    team.startSession();
    // A new session has null as its close. Saving a draft first gives it a record, from which
    // closed_at is read below.
    f.call("PATCH", team.sessionPath("/close-draft"), Json{{"draft", Json::object()}, {"page", "reason"}}, team.host);
    // The experiment is filed under the opportunity, so its id is needed. It can be read straight
    // away because the opportunity exists from the start of the session.
    const QString opportunityId = text(f.call("GET", team.sessionPath("/opportunity"), std::nullopt, team.host).body["id"]);
    ASSERT_EQ(f.call("POST", QStringLiteral("/opportunities/%1/experiments").arg(opportunityId), Json{{"decision", "kill"}},
                     team.host).status,
              201);
    const Json close = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.player).body["close"];
    // An exact time can be expected only because the server under test runs on a set clock. The
    // session's finished_at below shows the same moment.
    EXPECT_EQ(close["closed_at"], "2025-03-07T09:00:00.000Z");
    // The same request succeeded before the experiment was saved. Once closed, both drafts and
    // acknowledgements are refused with 409, so the record stays as it was when the team finished.
    const Reply late = f.call("PATCH", team.sessionPath("/close-draft"), Json{{"draft", Json::object()}, {"page", "reason"}},
                              team.host);
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.error(), QStringLiteral("the team close is already done"));
    EXPECT_EQ(f.call("POST", team.sessionPath("/close-acks"), Json{{"page", "reason"}, {"agree", true}}, team.player).status,
              409);
    // The team is done: the session completed, its room finished.
    const Json session = f.call("GET", team.sessionPath(), std::nullopt, team.player).body;
    EXPECT_EQ(session["phase"], "completed");
    EXPECT_EQ(session["finished_at"], "2025-03-07T09:00:00.000Z");
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1").arg(team.roomId), std::nullopt, team.player).body["status"], "finished");
}

// ---------------------------------------------------------------- the canvas

TEST(Canvas, existsFromTheStart_andNamesItsLastEditor)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const Reply blank = f.call("GET", team.sessionPath("/opportunity"), std::nullopt, team.player);
    ASSERT_EQ(blank.status, 200);
    EXPECT_EQ(text(blank.body["session_id"]), team.sessionId);
    // Nothing in this test writes the problem: it is already filled in when the session starts.
    EXPECT_EQ(blank.body["problem"], "Slow onboarding");
    // Until someone edits the canvas, both editor keys are left out, not set to null.
    EXPECT_FALSE(blank.body.contains("last_edited_by"));
    EXPECT_FALSE(blank.body.contains("last_edited_field"));

    // Watch the two spellings: the request and the opportunity's own key use success_metric, while
    // the event and last_edited_field name the same field successMetric.
    f.call("PATCH", team.sessionPath("/canvas"), Json{{"field", "success_metric"}, {"value", "Day-7 retention"}}, team.player);
    const ServerEvent& edit = f.server->eventLog().events().back();
    EXPECT_EQ(edit.table(), QStringLiteral("opportunities"));
    EXPECT_EQ(edit.payload["field"], "successMetric");
    EXPECT_EQ(text(edit.payload["user_id"]), team.playerId);

    const Reply edited = f.call("GET", team.sessionPath("/opportunity"), std::nullopt, team.host);
    // The edit changes the opportunity that was already there. A new id would break clients that
    // hold the old one.
    EXPECT_EQ(edited.body["id"], blank.body["id"]);
    EXPECT_EQ(edited.body["success_metric"], "Day-7 retention");
    EXPECT_EQ(text(edited.body["last_edited_by"]), team.playerId);
    EXPECT_EQ(edited.body["last_edited_field"], "successMetric");
}

// ---------------------------------------------------------------- refusals

struct NoteRefusal {
    // Becomes the last part of the test's name, so it has to be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    QByteArray method;
    const char* path;    // :room :session :card :answer :other (an answer of another card) are filled in
    // Sent as raw text after the same filling as the path, which also knows :hidden and
    // :outsiderId. Rows can thus send wrong types. It is empty for the GET rows.
    const char* body;
    // Used as a key into the tokens map through at(), so any other word throws instead of quietly
    // calling as nobody.
    const char* caller;  // "host", "player", "outsider"
    int status;
    // Compared in full, so changing the wording of a server error means changing its row here.
    const char* error;
};

class NoteRefusals : public ::testing::TestWithParam<NoteRefusal> {};

// Each row gets a fresh server in the same state, makes one request and expects three things: the
// exact refusal, the same readable state as before, and no new event.
TEST_P(NoteRefusals, giveAClear4xxAndChangeNothing)
{
    const NoteRefusal& c = GetParam();
    ServerFixture f;
    Revealed r(f);
    const QString outsider = f.signUp(QStringLiteral("outsider@example.com"));
    // A second card, drawn but not revealed.
    const QString hiddenCard = r.team.draw();
    // A real answer by the player, but to the other card. It proves that a dissent's target is
    // checked against its own card, not just for being an existing answer.
    const QString otherAnswer = r.team.answer(hiddenCard, r.team.player, "hidden");
    // Takes the text by value because replace() edits in place. The leading colon keeps ordinary
    // path parts out of it: in "/session-cards/:card/dissent" only ":card" is replaced. A new
    // placeholder must not begin with the name of one replaced earlier, or it would be cut in
    // half.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String(":room"), r.team.roomId)
            .replace(QLatin1String(":session"), r.team.sessionId)
            .replace(QLatin1String(":hidden"), hiddenCard)
            .replace(QLatin1String(":card"), r.cardId)
            .replace(QLatin1String(":other"), otherAnswer)
            .replace(QLatin1String(":answer"), r.hostAnswer)
            .replace(QLatin1String(":outsiderId"), QStringLiteral("nobody-here"));
    };
    // Joins the notes, the roles and the session state into one value, read as the host, who may
    // see them in each row whoever the caller is.
    const auto snapshot = [&] {
        return Json::array({r.notes(r.team.host).body,
                            f.call("GET", QStringLiteral("/rooms/%1/roles").arg(r.team.roomId), std::nullopt, r.team.host).body,
                            f.call("GET", r.team.sessionPath("/state"), std::nullopt, r.team.host).body});
    };
    const Json before = snapshot();
    // Taken after the first snapshot, but the second snapshot runs before the final check. The
    // test therefore also relies on these reads logging no events.
    const qint64 eventsBefore = f.server->eventLog().lastSequence();
    const std::map<std::string, QString> tokens{{"host", r.team.host}, {"player", r.team.player}, {"outsider", outsider}};
    const Reply reply = f.callRaw(c.method, fill(QString::fromUtf8(c.path)), fill(QString::fromUtf8(c.body)).toUtf8(),
                                  tokens.at(c.caller));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.error(), QString::fromUtf8(c.error));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(f.server->eventLog().lastSequence(), eventsBefore);
}

// Several rows fix the order of checks. playerAssignsRoles names an unknown user, yet gets 403
// because the caller is checked first; forceByPlayer and forceOutsideTheReveal send the same body
// and differ only by caller. minorityMissingBody gets 422 although no vote was cast, so the body
// is checked before the vote. In oneBadRoleSpoilsAll the valid owner change is dropped along with
// the bad scribe. Page names are case-sensitive: "Owner" is refused as unknown.
INSTANTIATE_TEST_SUITE_P(
    BadInput, NoteRefusals,
    ::testing::Values(
        NoteRefusal{"rolesOfUnknownRoom", "GET", "/rooms/nope/roles", "", "host", 404, "room not found"},
        NoteRefusal{"outsiderReadsRoles", "GET", "/rooms/:room/roles", "", "outsider", 403, "you are not a member of this room"},
        NoteRefusal{"playerAssignsRoles", "POST", "/rooms/:room/roles", R"({"roles":{"owner":"x"}})", "player", 403, "only the host can assign roles"},
        NoteRefusal{"rolesNotAnObject", "POST", "/rooms/:room/roles", R"({"roles":["owner"]})", "host", 422, "field \"roles\" must be an object"},
        NoteRefusal{"rolesMissing", "POST", "/rooms/:room/roles", "{}", "host", 422, "missing field \"roles\""},
        NoteRefusal{"unknownRole", "POST", "/rooms/:room/roles", R"({"roles":{"captain":"x"}})", "host", 422, "unknown role \"captain\"; roles are owner, scribe, timekeeper"},
        NoteRefusal{"roleToANumber", "POST", "/rooms/:room/roles", R"({"roles":{"scribe":7}})", "host", 422, "role \"scribe\" must be a user id or null"},
        NoteRefusal{"roleToAStranger", "POST", "/rooms/:room/roles", R"({"roles":{"scribe":":outsiderId"}})", "host", 422, "role \"scribe\" must go to a member of this room"},
        NoteRefusal{"oneBadRoleSpoilsAll", "POST", "/rooms/:room/roles", R"({"roles":{"owner":null,"scribe":5}})", "host", 422, "role \"scribe\" must be a user id or null"},
        NoteRefusal{"outsiderReadsNotes", "GET", "/sessions/:session/team-notes", "", "outsider", 403, "you are not a member of this session"},
        NoteRefusal{"notesOfUnknownSession", "GET", "/sessions/nope/team-notes", "", "host", 404, "session not found"},
        NoteRefusal{"dissentBlank", "POST", "/session-cards/:card/dissent", R"({"body":"   "})", "player", 422, "body is required"},
        NoteRefusal{"dissentAsNumber", "POST", "/session-cards/:card/dissent", R"({"body":3})", "player", 422, "field \"body\" must be a string"},
        NoteRefusal{"dissentTargetElsewhere", "POST", "/session-cards/:card/dissent", R"({"body":"no","target_id":":other"})", "player", 422, "target_id must name an answer to this card"},
        NoteRefusal{"dissentBeforeReveal", "POST", "/session-cards/:hidden/dissent", R"({"body":"no"})", "player", 409, "answers to this card have not been revealed yet"},
        NoteRefusal{"dissentByOutsider", "POST", "/session-cards/:card/dissent", R"({"body":"no"})", "outsider", 403, "you are not a member of this session"},
        NoteRefusal{"dissentUnknownCard", "POST", "/session-cards/nope/dissent", R"({"body":"no"})", "player", 404, "session card not found"},
        NoteRefusal{"minorityMissingBody", "POST", "/sessions/:session/minority", "{}", "player", 422, "missing field \"body\""},
        NoteRefusal{"minorityByOutsider", "POST", "/sessions/:session/minority", R"({"body":"x"})", "outsider", 403, "you are not a member of this session"},
        NoteRefusal{"draftNotAnObject", "PATCH", "/sessions/:session/close-draft", R"({"draft":"x","page":"owner"})", "host", 422, "field \"draft\" must be an object"},
        NoteRefusal{"draftUnknownPage", "PATCH", "/sessions/:session/close-draft", R"({"draft":{},"page":"Owner"})", "host", 422, "unknown close page \"Owner\""},
        NoteRefusal{"draftWithoutPage", "PATCH", "/sessions/:session/close-draft", R"({"draft":{}})", "host", 422, "missing field \"page\""},
        NoteRefusal{"draftByOutsider", "PATCH", "/sessions/:session/close-draft", R"({"draft":{},"page":"owner"})", "outsider", 403, "you are not a member of this session"},
        NoteRefusal{"ackAgreeAsText", "POST", "/sessions/:session/close-acks", R"({"page":"owner","agree":"yes"})", "player", 422, "field \"agree\" must be true or false"},
        NoteRefusal{"ackUnknownPage", "POST", "/sessions/:session/close-acks", R"({"page":"nope","agree":true})", "player", 422, "unknown close page \"nope\""},
        NoteRefusal{"ackNoteAsNumber", "POST", "/sessions/:session/close-acks", R"({"page":"owner","agree":false,"note":1})", "player", 422, "field \"note\" must be a string"},
        NoteRefusal{"ackByOutsider", "POST", "/sessions/:session/close-acks", R"({"page":"owner","agree":true})", "outsider", 403, "you are not a member of this session"},
        NoteRefusal{"forceToAnotherPhase", "PATCH", "/sessions/:session/phase", R"({"phase":"summary","force":true})", "host", 422, "force applies only to opening the vote"},
        NoteRefusal{"forceAsText", "PATCH", "/sessions/:session/phase", R"({"phase":"voting","force":"true"})", "host", 422, "field \"force\" must be true or false"},
        NoteRefusal{"forceOutsideTheReveal", "PATCH", "/sessions/:session/phase", R"({"phase":"voting","force":true})", "host", 409, "the vote can be forced open only from the reveal"},
        NoteRefusal{"forceByPlayer", "PATCH", "/sessions/:session/phase", R"({"phase":"voting","force":true})", "player", 403, "only the host can change the phase"},
        NoteRefusal{"outsiderReadsCanvas", "GET", "/sessions/:session/opportunity", "", "outsider", 403, "you are not a member of this session"},
        NoteRefusal{"canvasOfUnknownSession", "GET", "/sessions/nope/opportunity", "", "host", 404, "session not found"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace devserver::test

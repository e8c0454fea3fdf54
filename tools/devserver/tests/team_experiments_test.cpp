// Team experiments: saved on a session's canvas, checked in by their owner,
// listed when they fall due.

#include "server_fixture.h"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

using namespace std::chrono_literals;

// A session and its canvas; the host is the scribe, who writes the close.
struct Canvas {
    // The opportunity is looked up by session, so its id can be fetched after startSession() and
    // not before. The three helpers below build their paths on this id or on an experiment's id,
    // and return what the server said without judging it, except dueFor().
    explicit Canvas(ServerFixture& f) : team(f)
    {
        f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.hostId)}}}},
               team.host);
        team.startSession();
        opportunityId = text(f.call("GET", team.sessionPath("/opportunity"), std::nullopt, team.host).body["id"]);
    }
    // Hands back the raw reply, so that the same call serves tests that expect 201 and tests that
    // read the id out of the body. The token is the saver's, who need not be the owner: ownership
    // comes from "owner_id" in the body.
    Reply save(const Json& body, const QString& token) const
    {
        return team.fixture.call("POST", QStringLiteral("/opportunities/%1/experiments").arg(opportunityId), body, token);
    }
    Reply outcome(const QString& experimentId, const Json& body, const QString& token) const
    {
        return team.fixture.call("POST", QStringLiteral("/experiments/%1/outcome").arg(experimentId), body, token);
    }
    // The status check is an EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one. A failed call is therefore reported, and the
    // test goes on with whatever "check_ins" holds.
    Json dueFor(const QString& token) const
    {
        const Reply reply = team.fixture.call("GET", QStringLiteral("/me/team-check-ins"), std::nullopt, token);
        EXPECT_EQ(reply.status, 200);
        return reply.body["check_ins"];
    }
    Team team;
    QString opportunityId;
};

// A plan with its fields filled in but no "owner_id", so each test copies it and names the owner
// it needs. The due date is three days after the fixture clock's start on 2025-03-07, and the
// decision is "test", not "park", which matters for the counter_verdict refusal further down.
const Json kTest{{"title", "Buddy week"},          {"owner_name", "Pim"},        {"due_date", "2025-03-10"},
                 {"metric", "Week-2 quits below 5 %"}, {"notes", ""},             {"decision", "test"},
                 {"pre_mortem", "Buddies are too busy"}, {"confidence", 70},      {"basis", "assumption"},
                 {"ai_role", "drafts the week plan"}, {"example_io", "role -> plan"}};

// Covers both sides of a save: the reply with its event, and then the list as another member reads
// it.
TEST(Experiments, save_thenList_inTheOrderSaved)
{
    ServerFixture f;
    Canvas c(f);
    Json body = kTest;
    body["owner_id"] = str(c.team.playerId);
    const Reply saved = c.save(body, c.team.host);
    ASSERT_EQ(saved.status, 201) << saved.error().toStdString();
    const Json& e = saved.body;
    // The whole key list is compared, so a field added to or dropped from the reply fails here.
    // Fields that were not sent, such as reopen_on and outcome, are still present with null.
    // pre_mortem_verdict is not among the keys at this point; it shows up in the reply once an
    // outcome has been recorded with it.
    EXPECT_EQ(keysOf(e), (std::vector<std::string>{
                             "id", "opportunity_id", "session_id", "title", "owner_name", "owner_id", "due_date", "metric",
                             "notes", "decision", "reason", "reopen_on", "pre_mortem", "confidence", "basis", "ai_role",
                             "example_io", "counter_argument", "outcome", "outcome_note", "counter_verdict", "outcome_at",
                             "session_name", "problem", "created_by", "created_at"}));
    EXPECT_EQ(text(e["session_id"]), c.team.sessionId);
    EXPECT_EQ(text(e["opportunity_id"]), c.opportunityId);
    EXPECT_EQ(e["due_date"], "2025-03-10");
    EXPECT_EQ(e["confidence"], 70);
    EXPECT_EQ(e["reopen_on"], nullptr);
    EXPECT_EQ(e["outcome"], nullptr);
    EXPECT_EQ(e["session_name"], "Friday");
    EXPECT_EQ(e["problem"], "Slow onboarding");
    // The newest event must be the save itself, sent on the session's channel, which is how
    // clients following the session learn of it.
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("experiments"));
    EXPECT_EQ(f.server->eventLog().events().back().channel, QStringLiteral("session:") + c.team.sessionId);

    // A plan without confidence leaves the key out: a reader takes null for malformed.
    ASSERT_EQ(c.save(Json{{"title", ""}, {"decision", "kill"}, {"reason", "No buyer"}}, c.team.host).status, 201);
    // The player reads what the host saved: listing is open to a member of the session who is
    // neither saver nor owner.
    const Reply list = f.call("GET", QStringLiteral("/opportunities/%1/experiments").arg(c.opportunityId), std::nullopt,
                              c.team.player);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body.size(), 2u);
    EXPECT_EQ(list.body[0]["title"], "Buddy week");
    EXPECT_EQ(list.body[1]["decision"], "kill");
    EXPECT_FALSE(list.body[1].contains("confidence"));
    // The stored owner stays null when none was named, even though the saver then has the owner's
    // rights. The next test relies on that fallback.
    EXPECT_EQ(list.body[1]["owner_id"], nullptr);
}

// Ownership decides who may check in, in two steps: a named owner shuts out even the host who
// saved the plan, and with no owner named the right falls to the saver.
TEST(Experiments, onlyTheOwnerRecordsTheOutcome)
{
    ServerFixture f;
    Canvas c(f);
    Json body = kTest;
    body["owner_id"] = str(c.team.playerId);
    const QString id = text(c.save(body, c.team.host).body["id"]);

    // The host saved it, but the player owns it.
    const Reply refused = c.outcome(id, Json{{"outcome", "worked"}, {"note", ""}}, c.team.host);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), QStringLiteral("only the experiment's owner can record its outcome"));

    // Moves the clock from 2025-03-07 09:00 to 2025-03-10 09:00 UTC, so the outcome_at expected
    // below can only come from the time of the check-in, not from the time of the save.
    f.clock.advance(72h);
    const Reply done = c.outcome(id, Json{{"outcome", "didnt"}, {"note", "  Buddies forgot  "}, {"pre_mortem_verdict", "happened"}},
                                 c.team.player);
    ASSERT_EQ(done.status, 200) << done.error().toStdString();
    EXPECT_EQ(done.body["outcome"], "didnt");
    // The note was sent with two spaces on either side and comes back without them.
    EXPECT_EQ(done.body["outcome_note"], "Buddies forgot");
    EXPECT_EQ(done.body["pre_mortem_verdict"], "happened");
    EXPECT_EQ(done.body["outcome_at"], "2025-03-10T09:00:00.000Z");
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("experiments"));

    // Without an owner named, whoever saved it owns it.
    const QString mine = text(c.save(Json{{"decision", "build"}}, c.team.host).body["id"]);
    // The refused attempt comes first on purpose: it must leave the experiment open, so that the
    // host's identical request on the next line still gets 200.
    EXPECT_EQ(c.outcome(mine, Json{{"outcome", "worked"}, {"note", ""}}, c.team.player).status, 403);
    EXPECT_EQ(c.outcome(mine, Json{{"outcome", "worked"}, {"note", ""}}, c.team.host).status, 200);
}

// A parked idea has no result to report, so the outcome may be left out, where the same omission
// on a "test" plan is refused with 422 (see outcomeMissing below). In its place the check-in can
// say whether the counter-argument held.
TEST(Experiments, aParkedIdea_isLookedAtAgainWithoutAnOutcome)
{
    ServerFixture f;
    Canvas c(f);
    const QString id = text(c.save(Json{{"decision", "park"}, {"reason", "Too early"}, {"reopen_on", "2025-04-01"},
                                        {"counter_argument", "Churn drops on its own"}, {"owner_id", str(c.team.hostId)}},
                                   c.team.host)
                                .body["id"]);
    // The clock still stands at 2025-03-07 while reopen_on is 2025-04-01, so this also shows that
    // an idea can be looked at before its day has come.
    const Reply looked = c.outcome(id, Json{{"note", "Still too early"}, {"counter_verdict", "held"}}, c.team.host);
    ASSERT_EQ(looked.status, 200) << looked.error().toStdString();
    EXPECT_EQ(looked.body["outcome"], nullptr);
    EXPECT_EQ(looked.body["counter_verdict"], "held");
    EXPECT_EQ(looked.body["outcome_note"], "Still too early");
    // outcome_at is stamped although outcome stays null. Code that wants to know whether a parked
    // idea has been checked in cannot go by outcome alone.
    EXPECT_EQ(looked.body["outcome_at"], "2025-03-07T09:00:00.000Z");
}

// Saves six plans around the clock's day, then asks who sees which of them, and in what order,
// before and after a check-in and two days' passing.
TEST(Experiments, checkIns_areTheCallersOwn_dueByTheirDay_untilCheckedIn)
{
    ServerFixture f;
    Canvas c(f);
    // The host saves all of them and only the owner differs, so a list that went by the saver
    // instead of the owner would give the wrong titles below. The body is taken by value because
    // the owner is written into it.
    const auto save = [&](Json body, const QString& owner) {
        body["owner_id"] = str(owner);
        const Reply reply = c.save(body, c.team.host);
        EXPECT_EQ(reply.status, 201) << reply.error().toStdString();
        return text(reply.body["id"]);
    };
    // The clock stands at 2025-03-07 09:00 UTC.
    const QString dueToday = save(Json{{"title", "today"}, {"decision", "test"}, {"due_date", "2025-03-07"}}, c.team.playerId);
    // Saved after the plan due today but listed before it, since 2025-03-01 comes before
    // 2025-03-07. This is what tells ordering by day from ordering by save.
    const QString overdue = save(Json{{"title", "overdue"}, {"decision", "build"}, {"due_date", "2025-03-01"}}, c.team.playerId);
    save(Json{{"title", "tomorrow"}, {"decision", "test"}, {"due_date", "2025-03-08"}}, c.team.playerId);
    // Without a day it does not fall due: it is in neither the first list nor the one two days
    // later.
    save(Json{{"title", "no day"}, {"decision", "test"}}, c.team.playerId);
    // A parked idea falls due on its look-again day, not its due date.
    save(Json{{"decision", "park"}, {"reason", "later"}, {"due_date", "2025-03-01"}, {"reopen_on", "2025-03-09"}}, c.team.playerId);
    save(Json{{"title", "the host's"}, {"decision", "test"}, {"due_date", "2025-03-01"}}, c.team.hostId);

    const auto titles = [&](const QString& token) {
        std::vector<std::string> result;
        for (const Json& e : c.dueFor(token))
            result.push_back(e["title"].get<std::string>());
        return result;
    };
    // The parked idea is absent here although its due_date, 2025-03-01, has passed; its reopen_on
    // is 2025-03-09.
    EXPECT_EQ(titles(c.team.player), (std::vector<std::string>{"overdue", "today"}));
    EXPECT_EQ(titles(c.team.host), (std::vector<std::string>{"the host's"}));

    // Checking in takes the overdue plan off the list for good, so the three entries found below
    // do not include it.
    c.outcome(overdue, Json{{"outcome", "worked"}, {"note", ""}}, c.team.player);
    // The day is now 2025-03-09, which brings in the plan due on the 8th and the idea to be
    // reopened on the 9th. The order is 7th, 8th, 9th: the parked idea sorts by reopen_on too, as
    // its due_date would have put it first.
    f.clock.advance(48h);
    const Json later = c.dueFor(c.team.player);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(text(later[0]["id"]), dueToday);
    EXPECT_EQ(later[1]["title"], "tomorrow");
    // It was saved without a title, so it is recognised by its decision.
    EXPECT_EQ(later[2]["decision"], "park");
    // Someone with no experiments has no check-ins.
    EXPECT_EQ(c.dueFor(f.signUp(QStringLiteral("new@example.com"))), Json::array());
}

// One bad request and the exact answer it must get. Rows are plain string literals, so the table
// can be read without any fixture; ids that exist only at run time are written as placeholders.
struct ExperimentRefusal {
    // Becomes part of the gtest name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    const char* path;      // :opportunity :experiment (the player owns it) :parked are filled in
    // An empty body makes the request a GET; anything else is sent as a POST, byte for byte once
    // the placeholders are filled in.
    const char* body;
    // Looked up with at() in the test's token map, so a name that is not one of the three throws
    // instead of sending a request without a token.
    const char* caller;    // "host", "player", "outsider"
    int status;
    const char* error;
};

class ExperimentRefusals : public ::testing::TestWithParam<ExperimentRefusal> {};

// Runs once per row on a fresh server. Besides the status and message, it checks that the refusal
// left no trace, neither in what can be read back nor in the event log.
TEST_P(ExperimentRefusals, giveAClear4xxAndChangeNothing)
{
    const ExperimentRefusal& r = GetParam();
    ServerFixture f;
    Canvas c(f);
    const QString outsider = f.signUp(QStringLiteral("outsider@example.com"));
    // The experiment under attack by the outcome rows belongs to the player. This is why the rows
    // that test the content of a check-in are sent as the player: as the host they would stop at
    // 403.
    Json owned = kTest;
    owned["owner_id"] = str(c.team.playerId);
    const QString experimentId = text(c.save(owned, c.team.host).body["id"]);
    // Works on its own copy, as QString::replace() changes the string in place. The colon keeps
    // the words in the route itself untouched: in "/experiments/:experiment/outcome" just the
    // second one is replaced.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String(":opportunity"), c.opportunityId)
            .replace(QLatin1String(":experiment"), experimentId)
            .replace(QLatin1String(":hostId"), c.team.hostId);
    };
    // Read as the host, since the refused caller may be an outsider who could not list anything.
    const auto snapshot = [&] {
        return Json::array({f.call("GET", QStringLiteral("/opportunities/%1/experiments").arg(c.opportunityId), std::nullopt,
                                   c.team.host)
                                .body,
                            f.call("GET", c.team.sessionPath("/team-notes"), std::nullopt, c.team.host).body});
    };
    const Json before = snapshot();
    // Taken after the set-up and the first snapshot, so the log may not grow by even one event
    // during the refused request.
    const qint64 eventsBefore = f.server->eventLog().lastSequence();
    const std::map<std::string, QString> tokens{{"host", c.team.host}, {"player", c.team.player}, {"outsider", outsider}};
    const QByteArray method = QByteArray(r.body).isEmpty() ? "GET" : "POST";
    // Sent raw because the malformed row, which breaks off after "outcome":, could not be built as
    // a Json value.
    const Reply reply = f.callRaw(method, fill(QString::fromUtf8(r.path)), fill(QString::fromUtf8(r.body)).toUtf8(),
                                  tokens.at(r.caller));
    EXPECT_EQ(reply.status, r.status);
    EXPECT_EQ(reply.error(), QString::fromUtf8(r.error));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(f.server->eventLog().lastSequence(), eventsBefore);
}

// Each row differs from a good request in one respect, so its message shows which check refused
// it. Examples: 2025-02-29 has the right form but 2025 is no leap year; "2025-4-1" is a real day
// but unpadded; "70" is in range but text. An outsider's check-in gets the owner message, not the
// membership one.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ExperimentRefusals,
    ::testing::Values(
        ExperimentRefusal{"unknownOpportunity", "/opportunities/nope/experiments", R"({"decision":"test"})", "host", 404, "opportunity not found"},
        ExperimentRefusal{"listUnknownOpportunity", "/opportunities/nope/experiments", "", "host", 404, "opportunity not found"},
        ExperimentRefusal{"outsiderSaves", "/opportunities/:opportunity/experiments", R"({"decision":"test"})", "outsider", 403, "you are not a member of this session"},
        ExperimentRefusal{"outsiderLists", "/opportunities/:opportunity/experiments", "", "outsider", 403, "you are not a member of this session"},
        ExperimentRefusal{"noDecision", "/opportunities/:opportunity/experiments", R"({"title":"x"})", "host", 422, "missing field \"decision\""},
        ExperimentRefusal{"decisionCapitalised", "/opportunities/:opportunity/experiments", R"({"decision":"TEST"})", "host", 422, "decision must be one of build, test, park, kill"},
        ExperimentRefusal{"titleAsNumber", "/opportunities/:opportunity/experiments", R"({"decision":"test","title":4})", "host", 422, "field \"title\" must be a string"},
        ExperimentRefusal{"dueDateWithTime", "/opportunities/:opportunity/experiments", R"({"decision":"test","due_date":"2025-03-10T09:00:00Z"})", "host", 422, "due_date must be a day written YYYY-MM-DD"},
        ExperimentRefusal{"dueDateNoSuchDay", "/opportunities/:opportunity/experiments", R"({"decision":"test","due_date":"2025-02-29"})", "host", 422, "due_date must be a day written YYYY-MM-DD"},
        ExperimentRefusal{"reopenOnUnpadded", "/opportunities/:opportunity/experiments", R"({"decision":"park","reopen_on":"2025-4-1"})", "host", 422, "reopen_on must be a day written YYYY-MM-DD"},
        ExperimentRefusal{"confidenceOver100", "/opportunities/:opportunity/experiments", R"({"decision":"test","confidence":120})", "host", 422, "confidence must be between 0 and 100"},
        ExperimentRefusal{"confidenceAsText", "/opportunities/:opportunity/experiments", R"({"decision":"test","confidence":"70"})", "host", 422, "field \"confidence\" must be an integer"},
        ExperimentRefusal{"unknownBasis", "/opportunities/:opportunity/experiments", R"({"decision":"test","basis":"hunch"})", "host", 422, "basis must be one of fact, assumption"},
        ExperimentRefusal{"ownerNotAMember", "/opportunities/:opportunity/experiments", R"({"decision":"test","owner_id":"stranger"})", "host", 422, "owner_id must name a member of this session"},
        ExperimentRefusal{"outcomeOfUnknown", "/experiments/nope/outcome", R"({"outcome":"worked","note":""})", "player", 404, "experiment not found"},
        ExperimentRefusal{"outcomeByNonOwner", "/experiments/:experiment/outcome", R"({"outcome":"worked","note":""})", "host", 403, "only the experiment's owner can record its outcome"},
        ExperimentRefusal{"outcomeByOutsider", "/experiments/:experiment/outcome", R"({"outcome":"worked","note":""})", "outsider", 403, "only the experiment's owner can record its outcome"},
        ExperimentRefusal{"unknownOutcome", "/experiments/:experiment/outcome", R"({"outcome":"great","note":""})", "player", 422, "outcome must be one of worked, didnt, unclear"},
        ExperimentRefusal{"outcomeMissing", "/experiments/:experiment/outcome", R"({"note":"x"})", "player", 422, "missing field \"outcome\" (worked, didnt or unclear)"},
        ExperimentRefusal{"noteMissing", "/experiments/:experiment/outcome", R"({"outcome":"worked"})", "player", 422, "missing field \"note\""},
        ExperimentRefusal{"unknownVerdict", "/experiments/:experiment/outcome", R"({"outcome":"worked","note":"","pre_mortem_verdict":"maybe"})", "player", 422, "pre_mortem_verdict must be one of happened, partly, didnt"},
        ExperimentRefusal{"counterVerdictNotParked", "/experiments/:experiment/outcome", R"({"outcome":"worked","note":"","counter_verdict":"held"})", "player", 422, "counter_verdict is only for a parked idea"},
        ExperimentRefusal{"malformed", "/experiments/:experiment/outcome", R"({"outcome":)", "player", 400, "malformed JSON body"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace devserver::test

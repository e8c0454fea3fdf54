// The team-session repository's reads beside the session's own records (the
// canvas, the roles, the team notes), its notes and forced vote: their
// requests, and how they read replies and failures.

#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "data/remote/team_session_repository_impl.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace team_session_reads_test {

using qm::test::await;

// The members of a canvas object without the braces, so that a test can add more of them before
// the object is closed.
const char* kOpportunity = R"("id":"o1","session_id":"s1","problem":"Churn","created_at":"2025-03-07T09:00:00Z","updated_at":"2025-03-07T09:05:00Z")";

// Closes the object around the shared members. The extra text must be empty or start with a comma:
// `,"last_edited_by":7` gives a canvas whose last member is that number.
QByteArray opportunityReply(const char* extra = "")
{
    return QByteArray("{") + kOpportunity + extra + "}";
}

// Each test gets a fresh responder and repository. The fields are built in the order they stand
// in: the client needs the network manager and the responder's address, and the repository needs
// the client's transport and the clock.
class Reads : public ::testing::Test {
protected:
    QNetworkAccessManager http;
    Responder responder;
    Client client{http, responder.baseUrl(), QStringLiteral("tok")};
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    std::shared_ptr<TeamSessionRepositoryImpl> sessions = std::make_shared<TeamSessionRepositoryImpl>(client.transport, clock);
};

TEST_F(Reads, opportunity_readsTheCanvasAndItsLastEdit)
{
    responder.reply(200, opportunityReply(R"(,"last_edited_by":"u2","last_edited_field":"risk")"));
    const auto snapshot = await(sessions->opportunity(QStringLiteral("s/1")));
    EXPECT_EQ(responder.last().method, "GET");
    // The slash inside the id is escaped as %2F; left as it is, it would split the id into two
    // path segments and name another resource.
    EXPECT_EQ(responder.last().target, "/sessions/s%2F1/opportunity");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->opportunity.problem(), QStringLiteral("Churn"));
    EXPECT_EQ(snapshot->lastEditedBy, QStringLiteral("u2"));
    // The last edit becomes a map from field to editor, here risk to u2.
    EXPECT_EQ(snapshot->attribution(), (std::map<QString, QString>{{QStringLiteral("risk"), QStringLiteral("u2")}}));
}

TEST_F(Reads, opportunity_lastEditThatIsNullOrMissing_readsAsNone)
{
    // A null and a missing key must read the same: no editor, no field, and so no attribution.
    for (const char* extra : {R"(,"last_edited_by":null,"last_edited_field":null)", ""}) {
        responder.reply(200, opportunityReply(extra));
        const auto snapshot = await(sessions->opportunity(QStringLiteral("s1")));
        ASSERT_TRUE(snapshot.has_value()) << extra;
        EXPECT_EQ(snapshot->lastEditedBy, std::nullopt) << extra;
        EXPECT_EQ(snapshot->lastEditedField, std::nullopt) << extra;
        EXPECT_TRUE(snapshot->attribution().empty());
    }
    // Only null and absence are forgiven. A number as the editor or an object as the field is a
    // reply of the wrong shape and must throw.
    for (const char* extra : {R"(,"last_edited_by":7)", R"(,"last_edited_field":{"key":"risk"})"}) {
        responder.reply(200, opportunityReply(extra));
        EXPECT_THROW(await(sessions->opportunity(QStringLiteral("s1"))), qm::TypeError) << extra;
    }
}

TEST_F(Reads, opportunity_hiddenOrGoneIsNoCanvas_otherFailuresPassUp)
{
    // A canvas the member may not see and one that does not exist look the same to the caller, so
    // neither status is an error here.
    for (int status : {403, 404}) {
        responder.reply(status, R"({"error":"no"})");
        EXPECT_EQ(await(sessions->opportunity(QStringLiteral("s1"))), std::nullopt) << status;
    }
    responder.reply(500, R"({"error":"boom"})");
    EXPECT_EQ(statusOf([&] { await(sessions->opportunity(QStringLiteral("s1"))); }), 500);
}

TEST(CanvasSnapshot, attribution_needsBothFieldAndEditor)
{
    const Opportunity canvas;
    // Pairs of editor and field, each with one half unusable. In the first two a half is absent;
    // in the last two it is present but is a QString without text, which must count as absent too.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> without{
        {std::nullopt, QStringLiteral("risk")}, {QStringLiteral("u1"), std::nullopt},
        {QString(), QStringLiteral("risk")}, {QStringLiteral("u1"), QString()}};
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the commas inside the braces.
    for (const auto& [editor, field] : without)
        EXPECT_TRUE((CanvasSnapshot{canvas, editor, field}.attribution().empty()));
}

TEST_F(Reads, roomRoles_missingIsNone_forbiddenFails)
{
    // Four entries go in and two come out: the scribe has no holder and jester is not a known
    // role. Both are dropped without failing the rest.
    responder.reply(200, R"({"roles":{"owner":"u1","scribe":"","jester":"u3","timekeeper":"u2"}})");
    EXPECT_EQ(await(sessions->roomRoles(QStringLiteral("r1"))),
              (TeamRoleMap{{TeamRole::owner, QStringLiteral("u1")}, {TeamRole::timekeeper, QStringLiteral("u2")}}));
    EXPECT_EQ(responder.last().target, "/rooms/r1/roles");
    responder.reply(404, R"({"error":"no roles"})");
    EXPECT_TRUE(await(sessions->roomRoles(QStringLiteral("r1"))).isEmpty());
    // Unlike the canvas, a forbidden read is an error here; only a 404 stands for no roles.
    responder.reply(403, R"({"error":"not a member"})");
    EXPECT_EQ(statusOf([&] { await(sessions->roomRoles(QStringLiteral("r1"))); }), 403);
}

// A role given without a holder is sent as null, while a role that is not given is left out of the
// body. The result is read from the reply and not from what was sent, which is why the owner
// appears in it.
TEST_F(Reads, setRoomRoles_sendsOnlyTheGivenRoles)
{
    responder.reply(200, R"({"roles":{"owner":"u1","scribe":"u2"}})");
    const TeamRoleMap roles = await(sessions->setRoomRoles(
        QStringLiteral("r1"), TeamRoleAssignments{{TeamRole::scribe, QStringLiteral("u2")}, {TeamRole::timekeeper, std::nullopt}}));
    EXPECT_EQ(responder.last().method, "POST");
    EXPECT_EQ(responder.last().body, R"({"roles":{"scribe":"u2","timekeeper":null}})");
    EXPECT_EQ(roles, (TeamRoleMap{{TeamRole::owner, QStringLiteral("u1")}, {TeamRole::scribe, QStringLiteral("u2")}}));
}

TEST_F(Reads, teamNotes_missingIsEmptyNotes)
{
    responder.reply(404, R"({"error":"gone"})");
    EXPECT_EQ(await(sessions->teamNotes(QStringLiteral("s1"))), TeamNotes());
    EXPECT_EQ(responder.last().target, "/sessions/s1/team-notes");
    // The reply holds both parts: the role holders, and the notes, where the dissent is found by
    // the session card it belongs to.
    responder.reply(200, R"({"roles":{"scribe":"u2"},"notes":[{"id":"n1","kind":"dissent","user_id":"u3","body":"No","session_card_id":"c1"}]})");
    const TeamNotes notes = await(sessions->teamNotes(QStringLiteral("s1")));
    EXPECT_EQ(notes.roles().holder(TeamRole::scribe), QStringLiteral("u2"));
    ASSERT_TRUE(notes.dissentFor(QStringLiteral("c1")).has_value());
    responder.reply(403, R"({"error":"not a member"})");
    EXPECT_EQ(statusOf([&] { await(sessions->teamNotes(QStringLiteral("s1"))); }), 403);
}

TEST_F(Reads, notesAndForcedVote_sendTheirBodies)
{
    // Holds a function and not a task, so no request starts while the table is being built; each
    // is sent when the loop below calls it, and last() then refers to that one.
    struct Case {
        std::function<QCoro::Task<>()> call;
        QByteArray method;
        QByteArray target;
        QByteArray body;
    };
    // The ids with # and ? check the escaping: unescaped, they would end the path and start a
    // fragment or a query. The first two rows show that a dissent without a target leaves the key
    // out instead of sending null.
    const std::vector<Case> cases{
        {[&] { return sessions->postDissent(QStringLiteral("c1"), QStringLiteral("Too costly"), std::nullopt); }, "POST",
         "/session-cards/c1/dissent", R"({"body":"Too costly"})"},
        {[&] { return sessions->postDissent(QStringLiteral("c#1"), QStringLiteral("No"), QStringLiteral("a1")); }, "POST",
         "/session-cards/c%231/dissent", R"({"body":"No","target_id":"a1"})"},
        {[&] { return sessions->postMinorityReason(QStringLiteral("s1"), QStringLiteral("Kill it")); }, "POST",
         "/sessions/s1/minority", R"({"body":"Kill it"})"},
        {[&] { return sessions->forceOpenVoting(QStringLiteral("s?1")); }, "PATCH", "/sessions/s%3F1/phase",
         R"({"phase":"voting","force":true})"},
    };
    // No reply is queued, so these calls must succeed on whatever the responder answers by itself.
    for (const Case& c : cases) {
        await(c.call());
        EXPECT_EQ(responder.last().method, c.method);
        EXPECT_EQ(responder.last().target, c.target);
        EXPECT_EQ(responder.last().body, c.body);
    }
}

TEST_F(Reads, sessionState_missingIsNone_currentCardMustBeAmongTheCards)
{
    responder.reply(404, "");
    EXPECT_EQ(await(sessions->sessionState(QStringLiteral("s1"))), std::nullopt);
    // The session names c9 as its current card, but the list holds only c1. The reply still
    // decodes, and currentCard() gives none. The line breaks in the literal fall between JSON
    // members, where white space is allowed.
    responder.reply(200, R"({"session":{"id":"s1","room_id":"r1","host_id":"u1","current_session_card_id":"c9",
        "started_at":"2025-03-07T09:00:00Z"},"session_cards":[{"id":"c1","session_id":"s1","card_id":"see_01",
        "deck":"see","drawn_at":"2025-03-07T09:01:00Z"}],"submitted_count":1,"expected_count":3})");
    const auto restore = await(sessions->sessionState(QStringLiteral("s1")));
    ASSERT_TRUE(restore.has_value());
    EXPECT_EQ(restore->sessionCards.size(), 1);
    EXPECT_EQ(restore->expectedCount, 3);
    EXPECT_EQ(restore->currentCard(), std::nullopt);
    // On a copy whose session names c1 instead, the same list gives the card: currentCard() looks
    // the id up when asked and keeps no earlier result.
    TeamSessionState named = *restore;
    named.session = GameSession({.id = QStringLiteral("s1"), .currentSessionCardId = QStringLiteral("c1")});
    ASSERT_TRUE(named.currentCard().has_value());
    EXPECT_EQ(named.currentCard()->cardId(), QStringLiteral("see_01"));
}

} // namespace team_session_reads_test
} // namespace qm::test

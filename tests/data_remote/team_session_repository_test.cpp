/*
 * Checks the team-session repository against a scripted local HTTP server: a test queues a reply
 * or sets a default one, awaits a call, then compares the decoded result and the last recorded
 * request. Numbers with a fraction are cut and some missing parts are filled in, while values of
 * the wrong type mostly raise a TypeError. Statuses 403 and 404 read as no session, and 401 raises
 * an ApiError. The last tests need no server: they build shared clocks from JSON and move a fake
 * device clock to see what time remains.
 */
#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "data/remote/team_session_repository_impl.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using qm::test::await;
using namespace std::chrono_literals;

// A whole session object, used as a reply by itself and also spliced into larger state replies.
const char* kSession = R"({"id":"s1","room_id":"r1","host_id":"u1","started_at":"2025-03-07T09:00:00.000Z"})";

// The order of the fields is the order they are built in: the client needs the network manager and
// the responder's address, and the repository needs the client's transport and the clock.
class Sessions : public ::testing::Test {
protected:
    QNetworkAccessManager http;
    Responder responder;
    Client client{http, responder.baseUrl(), QStringLiteral("tok")};
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    TeamSessionRepositoryImpl sessions{client.transport, clock};
};

TEST_F(Sessions, startSession_sendsTheRecipeInDeckOrder)
{
    responder.reply(201, kSession);
    // The recipe is written with build first, yet the body must list see first, so the order sent
    // does not depend on how the caller wrote it.
    const GameSession session = await(sessions.startSession(QStringLiteral("r1"), Recipe{{DeckId::build, 3}, {DeckId::see, 2}}));
    EXPECT_EQ(session.id(), QStringLiteral("s1"));
    EXPECT_EQ(responder.last().body, R"({"room_id":"r1","recipe":{"see":2,"build":3}})");
}

TEST_F(Sessions, advancePhase_sendsTheWireName)
{
    await(sessions.advancePhase(QStringLiteral("s1"), SessionPhase::finalVote));
    EXPECT_EQ(responder.last().method, "PATCH");
    EXPECT_EQ(responder.last().target, "/sessions/s1/phase");
    EXPECT_EQ(responder.last().body, R"({"phase":"final_vote"})");
}

TEST_F(Sessions, voteTally_asksForTheCardOnlyWhenGiven)
{
    // The count 1.9 reads as 1: fractions are cut off, not rounded.
    responder.reply(200, R"({"a1":2,"a2":1.9})");
    const auto tally = await(sessions.voteTally(QStringLiteral("s1"), std::nullopt, VoteType::finalDecision));
    EXPECT_EQ(responder.last().target, "/sessions/s1/votes/tally?vote_type=final_decision");
    EXPECT_EQ(tally, (std::map<QString, int>{{QStringLiteral("a1"), 2}, {QStringLiteral("a2"), 1}}));
    // The & in the card id must be sent as %26, or it would start another query parameter.
    await(sessions.voteTally(QStringLiteral("s1"), QStringLiteral("c&1"), VoteType::insight));
    EXPECT_EQ(responder.last().target, "/sessions/s1/votes/tally?vote_type=insight&session_card_id=c%261");
    // A reply that is not an object counts as no votes, but an object with a count that is not a
    // number throws, as the next case shows.
    responder.reply(200, "[]");
    EXPECT_TRUE(await(sessions.voteTally(QStringLiteral("s1"), std::nullopt, VoteType::insight)).empty());
    responder.reply(200, R"({"a1":"two"})");
    EXPECT_THROW(await(sessions.voteTally(QStringLiteral("s1"), std::nullopt, VoteType::insight)), qm::TypeError);
}

TEST_F(Sessions, sessionState_fillsWhatIsMissing)
{
    // The reply leaves out the votes, the members and the expected count, and it gives a null
    // timer, a string where a boolean belongs and a count of 2.7. The temporary string lives until
    // the end of this statement, so the pointer from c_str() is valid for the call.
    responder.reply(200, std::string(R"({"session":)" + std::string(kSession) +
                                     R"(,"answers":[],"timer":null,"reactions_muted":"true","submitted_count":2.7})").c_str());
    const auto state = await(sessions.sessionState(QStringLiteral("s1")));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->session.id(), QStringLiteral("s1"));
    EXPECT_TRUE(state->votes.isEmpty());
    EXPECT_TRUE(state->members.isEmpty());
    EXPECT_EQ(state->submittedCount, 2);
    EXPECT_EQ(state->expectedCount, 0);
    EXPECT_EQ(state->timer, SharedClock::idle());
    EXPECT_EQ(state->timer.remaining(clock), 0ms);
    // An idle clock has nothing left, but it never ran, so it must not count as expired; code that
    // acts on expiry would otherwise fire at once.
    EXPECT_FALSE(state->timer.hasExpired(clock));
    EXPECT_FALSE(state->reactionsMuted);
}

TEST_F(Sessions, sessionState_elementThatDoesNotDecode_failsTheWhole)
{
    // One vote with nothing but an id fails the whole state; it is not skipped, so a caller never
    // gets a list with a vote silently missing.
    responder.reply(200, std::string(R"({"session":)" + std::string(kSession) + R"(,"votes":[{"id":"v1"}]})").c_str());
    EXPECT_THROW(await(sessions.sessionState(QStringLiteral("s1"))), qm::TypeError);
    responder.reply(200, R"({"session":"s1"})");
    EXPECT_THROW(await(sessions.sessionState(QStringLiteral("s1"))), qm::TypeError);
}

TEST_F(Sessions, byIdAndState_hiddenOrGone_areNone)
{
    for (int status : {403, 404}) {
        // Each call uses up one reply, so the status is queued again before the second read.
        responder.reply(status, "");
        EXPECT_EQ(await(sessions.byId(QStringLiteral("s1"))), std::nullopt);
        responder.reply(status, "");
        EXPECT_EQ(await(sessions.sessionState(QStringLiteral("s1"))), std::nullopt);
    }
    responder.reply(401, "");
    EXPECT_THROW(await(sessions.byId(QStringLiteral("s1"))), ApiError);
}

TEST_F(Sessions, drawNextCard_emptyReply_isATypeError)
{
    responder.reply(201, "");
    // The status says success but there is no card to decode. The test passes only through the
    // empty TypeError handler; an ApiError would wrongly tell callers that the server had refused.
    try {
        await(sessions.drawNextCard(QStringLiteral("s1")));
        FAIL() << "decoded";
    } catch (const ApiError&) {
        FAIL() << "an ApiError";
    } catch (const qm::TypeError&) {
    }
}

TEST_F(Sessions, setReactionsMuted_isTrueOnlyForJsonTrue)
{
    // The call asks for true each time, so the three false results show that the answer comes from
    // the reply and not from the request. An empty body reads as false here, where drawing a card
    // would throw.
    const std::vector<std::pair<const char*, bool>> cases{
        {R"({"reactions_muted":true})", true}, {R"({"reactions_muted":"true"})", false}, {"{}", false}, {"", false}};
    for (const auto& [reply, muted] : cases) {
        responder.reply(200, reply);
        EXPECT_EQ(await(sessions.setReactionsMuted(QStringLiteral("s1"), true)), muted) << reply;
        EXPECT_EQ(responder.last().body, R"({"muted":true})");
    }
}

TEST_F(Sessions, requestsWithoutUsedReplies_sendTheirBodies)
{
    struct Case {
        std::function<QCoro::Task<>()> call;
        QByteArray method;
        QByteArray target;
        QByteArray body;
    };
    // The answer's spaces are sent as typed, with no trimming, and calls that have nothing to say
    // still send an empty JSON object as their body.
    const std::vector<Case> cases{
        {[&] { return sessions.submitAnswer(QStringLiteral("c1"), QStringLiteral(" idea ")); }, "POST",
         "/session-cards/c1/answer", R"({"content":" idea ","content_type":"text"})"},
        {[&] { return sessions.lockAnswers(QStringLiteral("c1")); }, "POST", "/session-cards/c1/lock", "{}"},
        {[&] { return sessions.revealAnswers(QStringLiteral("c1")); }, "POST", "/session-cards/c1/reveal", "{}"},
        {[&] { return sessions.react(QStringLiteral("a1"), QStringLiteral("🔥")); }, "POST", "/answers/a1/react",
         "{\"reaction\":\"🔥\"}"},
        {[&] { return sessions.submitVote(QStringLiteral("s1"), QStringLiteral("c1"), QStringLiteral("a1"), VoteType::insight); },
         "POST", "/sessions/s1/votes", R"({"session_card_id":"c1","target_id":"a1","vote_type":"insight"})"},
        {[&] { return sessions.submitFinalVote(QStringLiteral("s1"), Decision::park); }, "POST", "/sessions/s1/final-vote",
         R"({"decision":"park"})"},
        {[&] { return sessions.pinInsight(QStringLiteral("s1"), QStringLiteral("a1")); }, "POST", "/sessions/s1/pin",
         R"({"answer_id":"a1"})"},
        {[&] { return sessions.updateCanvasField(QStringLiteral("s1"), QStringLiteral("successMetric"), QStringLiteral("D7")); },
         "PATCH", "/sessions/s1/canvas", R"({"field":"successMetric","value":"D7"})"},
    };
    // Every call gets an array, which none of them could decode as an object, so they pass only if
    // they leave the reply's body alone.
    responder.setDefault(200, "[]");
    for (const Case& c : cases) {
        await(c.call());
        EXPECT_EQ(responder.last().method, c.method);
        EXPECT_EQ(responder.last().target, c.target);
        EXPECT_EQ(QString::fromUtf8(responder.last().body), QString::fromUtf8(c.body));
    }
}

TEST_F(Sessions, timerOperations_decodeTheClock)
{
    // All four operations get this same reply, so the later ones are told apart by their requests
    // alone. The server's now equals the fake clock's time, so there is no skew, and 09:01:00 less
    // 09:00:00 leaves 60 s.
    responder.setDefault(200, R"({"deadline_at":"2025-03-07T09:01:00.000Z","paused":false,"server_now":"2025-03-07T09:00:00.000Z"})");
    const SharedClock started = await(sessions.startTimer(QStringLiteral("s1"), 60));
    EXPECT_EQ(responder.last().body, R"({"seconds":60})");
    EXPECT_EQ(started.remaining(clock), 60s);
    await(sessions.addTime(QStringLiteral("s1"), 30));
    EXPECT_EQ(responder.last().target, "/sessions/s1/timer/add");
    await(sessions.pauseTimer(QStringLiteral("s1")));
    EXPECT_EQ(responder.last().body, "{}");
    await(sessions.resumeTimer(QStringLiteral("s1")));
    EXPECT_EQ(responder.last().target, "/sessions/s1/timer/resume");
}

// ---------------------------------------------------------------- the shared clock

qm::Json clockJson(const char* text)
{
    return qm::parseJson(std::string_view(text));
}

TEST(SharedClock, followsTheServersClockNotTheDevices)
{
    qm::FakeClock device(qm::Instant::utc(2025, 3, 7, 9, 0, 0));
    // The server is 10 s ahead; its deadline is 60 s after its own now.
    const SharedClock clock = SharedClock::fromJson(
        clockJson(R"({"deadline_at":"2025-03-07T09:01:10.000Z","server_now":"2025-03-07T09:00:10.000Z"})"), device);
    // The skew is the server's now less the device's: 09:00:10 - 09:00:00 = 10 s. The remainder is
    // the deadline less the corrected device time: 09:01:10 - (09:00:00 + 10 s) = 60 s. Without
    // the correction it would be 70 s.
    EXPECT_EQ(clock.skew(), 10s);
    EXPECT_EQ(clock.remaining(device), 60s);
    device.advance(59500ms);
    EXPECT_EQ(clock.remaining(device), 500ms);
    EXPECT_FALSE(clock.hasExpired(device));
    // The device is now 60.5 s on, half a second past the deadline; the remainder stops at zero
    // and does not go negative.
    device.advance(1s);
    EXPECT_EQ(clock.remaining(device), 0ms);
    EXPECT_TRUE(clock.hasExpired(device));
}

TEST(SharedClock, pausedClock_keepsItsRemainder)
{
    qm::FakeClock device(qm::Instant::utc(2025, 3, 7, 9, 0, 0));
    // The deadline is an hour in the past, yet it plays no part while the clock is paused: the
    // stored 12500 ms are what remains, however far the device clock moves.
    const SharedClock paused = SharedClock::fromJson(
        clockJson(R"({"deadline_at":"2025-03-07T08:00:00.000Z","paused":true,"paused_remaining_ms":12500})"), device);
    device.advance(1h);
    EXPECT_EQ(paused.remaining(device), 12500ms);
    EXPECT_FALSE(paused.hasExpired(device));
    const SharedClock bare = SharedClock::fromJson(clockJson(R"({"paused":true})"), device);
    EXPECT_EQ(bare.remaining(device), 0ms);
    // A paused clock without a stored remainder has 0 ms left and still does not count as expired.
    EXPECT_FALSE(bare.hasExpired(device));
}

TEST(SharedClock, lenientAndStrictFields)
{
    qm::FakeClock device(qm::Instant::utc(2025, 3, 7, 9, 0, 0));
    // Text that is not a time reads as absent, so there is no deadline and no skew. The string
    // "true" does not pause the clock, and 1500.9 ms is cut to 1500.
    const SharedClock unparsable = SharedClock::fromJson(
        clockJson(R"({"deadline_at":"soon","server_now":"later","paused":"true","paused_remaining_ms":1500.9})"), device);
    EXPECT_EQ(unparsable.deadlineAt(), std::nullopt);
    EXPECT_EQ(unparsable.skew(), 0s);
    EXPECT_FALSE(unparsable.paused());
    EXPECT_EQ(unparsable.pausedRemainingMs(), 1500);
    // An offset is converted to UTC: 16:00 at +07:00 is 09:00.
    EXPECT_EQ(SharedClock::fromJson(clockJson(R"({"deadline_at":"2025-03-07T16:00:00+07:00"})"), device).deadlineAt(),
              qm::Instant::utc(2025, 3, 7, 9, 0, 0));
    // A value of the wrong JSON type throws, unlike a string that merely fails to parse as a time.
    // The remainder is as strict: "12" in quotes is not taken as a number.
    for (const char* bad : {R"({"deadline_at":5})", R"({"server_now":true})", R"({"paused_remaining_ms":"12"})"})
        EXPECT_THROW(SharedClock::fromJson(clockJson(bad), device), qm::TypeError) << bad;
}

} // namespace
} // namespace qm::test

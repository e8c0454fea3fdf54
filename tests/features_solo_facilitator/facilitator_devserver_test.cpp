// The facilitator, growth and recap clients against the development server,
// and the server's own replies to bad bodies.

#include "features/solo/facilitator/facilitator_client.h"
#include "features/solo/facilitator/growth_client.h"
#include "features/solo/facilitator/recap_client.h"

#include "support/remote_fixture.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::LiveServer;
using qm::test::LogCapture;

namespace facilitator_devserver_test {

// The clients' limits run on real time here, so only a hang may reach them:
// a loaded machine must not turn the server's reply into a time-out.
constexpr FacilitatorTimeouts kPatient{.health = qm::kHangBound, .head = qm::kHangBound, .lineGap = qm::kHangBound};

// Puts the bytes through the server's own parser rather than filling an HttpRequest by hand, so
// the handler sees what a client's bytes would give it. No Authorization header is written, which
// is what the route test below relies on. The check on the parse does not stop the test, so a
// request comes back even when the parse failed.
devserver::HttpRequest request(const QByteArray& method, const QByteArray& target, const QByteArray& body)
{
    // The length is counted from the body in bytes, so "{}" gives 2 and an empty body gives 0. A
    // length above the real one would leave the parser waiting for more and the state short of
    // Complete.
    const QByteArray raw = method + " " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const devserver::ParseResult parsed = devserver::parseRequest(raw);
    EXPECT_EQ(parsed.state, devserver::ParseResult::State::Complete);
    return parsed.request;
}

// One row of the route table. The name becomes part of the test's name, so it must be unique in
// the suite and hold only letters, digits and underscores.
struct RouteCase {
    const char* name;
    QByteArray method;
    QByteArray path;
    QByteArray body;
    int status;
    QString error;  // the reply's "error", when status is not 200
};

class FacilitatorRoutes : public testing::TestWithParam<RouteCase> {};

// Calls the handler in the process, without a socket. The body is printed when the status is
// wrong, because the server's "error" text tells which check answered.
TEST_P(FacilitatorRoutes, answerWithoutAToken)
{
    const RouteCase& c = GetParam();
    LiveServer fixture;
    const devserver::HttpResponse reply = fixture.server->handle(request(c.method, c.path, c.body));
    EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
    // Rows with status 200 leave the error empty and check only the status; their bodies are not
    // parsed here. A reply without "error" reads as "" and so fails against the expected text.
    if (c.status != 200) {
        EXPECT_EQ(QString::fromStdString(devserver::Json::parse(reply.body.toStdString()).value("error", "")), c.error);
    }
}

// Bodies the three POST routes accept. The rows that expect a field error differ from these in one
// place each, so the error can come from that place only.
const QByteArray kStream =
    R"({"session_id":"s1","problem":"p","card_question":"q","answer":"a","prior_answers":[],"deck":"see"})";
const QByteArray kGrowth = R"({"session_id":"s1","player_line":"l","canvas":{},"next_action":{}})";
const QByteArray kRecap = R"({"session_id":"s1","problem":"p","answers":[]})";

// The rows also fix the order of the checks. A GET on the stream route with an empty body gets
// 405, not the 400 for malformed JSON, so the method is judged before the body. Then the body must
// parse, then be an object, then hold its fields with the right types. A nested field is named by
// its path, as in "canvas.user".
INSTANTIATE_TEST_SUITE_P(
    Bodies, FacilitatorRoutes,
    testing::Values(
        RouteCase{"health", "GET", "/health", "", 200, {}},
        RouteCase{"healthByPost", "POST", "/health", "{}", 405, QStringLiteral("method not allowed")},
        RouteCase{"stream", "POST", "/facilitate/stream", kStream, 200, {}},
        RouteCase{"streamByGet", "GET", "/facilitate/stream", "", 405, QStringLiteral("method not allowed")},
        RouteCase{"streamNotJson", "POST", "/facilitate/stream", "{", 400, QStringLiteral("malformed JSON body")},
        RouteCase{"streamList", "POST", "/facilitate/stream", "[]", 400,
                  QStringLiteral("request body must be a JSON object")},
        RouteCase{"streamNoAnswer", "POST", "/facilitate/stream",
                  R"({"session_id":"s1","problem":"p","card_question":"q","prior_answers":[],"deck":"see"})", 400,
                  QStringLiteral("missing field \"answer\"")},
        RouteCase{"streamPriorNotList", "POST", "/facilitate/stream",
                  R"({"session_id":"s1","problem":"p","card_question":"q","answer":"a","prior_answers":"x","deck":"see"})",
                  400, QStringLiteral("field \"prior_answers\" must be an array")},
        RouteCase{"streamPriorNumbers", "POST", "/facilitate/stream",
                  R"({"session_id":"s1","problem":"p","card_question":"q","answer":"a","prior_answers":[1],"deck":"see"})",
                  400, QStringLiteral("field \"prior_answers\" must hold strings")},
        RouteCase{"growth", "POST", "/growth", kGrowth, 200, {}},
        RouteCase{"growthCanvasNotObject", "POST", "/growth",
                  R"({"session_id":"s1","player_line":"l","canvas":[],"next_action":{}})", 400,
                  QStringLiteral("field \"canvas\" must be an object")},
        RouteCase{"growthCanvasNumber", "POST", "/growth",
                  R"({"session_id":"s1","player_line":"l","canvas":{"user":3},"next_action":{}})", 400,
                  QStringLiteral("field \"canvas.user\" must be a string")},
        RouteCase{"growthEmptyBody", "POST", "/growth", "", 400, QStringLiteral("malformed JSON body")},
        RouteCase{"recap", "POST", "/recap", kRecap, 200, {}},
        RouteCase{"recapAnswerNotObject", "POST", "/recap", R"({"session_id":"s1","problem":"p","answers":["a"]})",
                  400, QStringLiteral("field \"answers\" must hold objects")},
        RouteCase{"recapAnswerWithoutDeck", "POST", "/recap",
                  R"({"session_id":"s1","problem":"p","answers":[{"card_question":"q","answer":"a"}]})", 400,
                  QStringLiteral("missing field \"deck\"")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Collected {
    std::vector<FacilitatorFrame> frames;
    bool done = false;
};

// Runs the event loop until the stream is done or the wait gives up. The result of the wait is not
// looked at, so a test that needs the end of the stream must check `done` itself.
Collected collect(qm::Stream<FacilitatorFrame> stream)
{
    Collected collected;
    // The handlers write to `collected` by reference and the subscription must live through the
    // wait. Being declared after `collected`, it is also destroyed before it.
    qm::Subscription subscription = stream.listen([&](const FacilitatorFrame& frame) { collected.frames.push_back(frame); },
                                                  {}, [&] { collected.done = true; });
    qm::test::runUntil([&] { return collected.done; });
    return collected;
}

// Only the answer varies between tests, so a different outcome comes from the answer's text alone.
FacilitatorRequest requestWith(const QString& answer)
{
    return {.answer = answer,
            .cardQuestion = QStringLiteral("ตอนนี้ทำงานนี้ยังไง?"),
            .deck = QStringLiteral("see"),
            .priorAnswers = {},
            .problem = QStringLiteral("ตอบอีเมลช้า"),
            .sessionId = QStringLiteral("s1")};
}

TEST(FacilitatorAgainstDevServer, isAvailable)
{
    LiveServer fixture;
    qm::QtScheduler scheduler;
    FacilitatorClient client(fixture.baseUrl(), scheduler, kPatient);
    EXPECT_TRUE(qm::test::await(client.isAvailable()));
}

// An answer without a digit makes the server ask back: partial frames with the growing question,
// then one final frame with the whole reply.
TEST(FacilitatorAgainstDevServer, answerWithoutNumber_streamsTheQuestionThenAsks)
{
    LiveServer fixture;
    qm::QtScheduler scheduler;
    FacilitatorClient client(fixture.baseUrl(), scheduler, kPatient);
    LogCapture log;

    const Collected collected = collect(client.stream(requestWith(QStringLiteral("ลูกค้ารอนานมาก"))));

    ASSERT_TRUE(collected.done);
    // Three frames are two partials and the final reply, the fewest that give the prefix check
    // below a pair to compare.
    ASSERT_GE(collected.frames.size(), 3u);
    QStringList partials;
    // Stops before the last frame, which is the final reply. With three frames it visits 0 and 1.
    for (std::size_t i = 0; i + 1 < collected.frames.size(); ++i) {
        ASSERT_TRUE(collected.frames[i].isPartial());
        partials.append(collected.frames[i].text());
    }
    // Each partial carries the whole question so far.
    for (qsizetype i = 1; i < partials.size(); ++i)
        EXPECT_TRUE(partials[i].startsWith(partials[i - 1])) << partials[i].toStdString();
    const FacilitatorReply reply = *collected.frames.back().reply();
    EXPECT_TRUE(reply.shouldFollowUp());
    // The final reply must repeat the last partial exactly, or the text on screen would change
    // when the stream ends.
    EXPECT_EQ(reply.question(), partials.last());
    EXPECT_EQ(reply.options()->size(), 2);
    // A failed stream is logged under this prefix, so an empty list shows that the reply was read
    // without an error.
    EXPECT_TRUE(log.startingWith(QStringLiteral("facilitator")).isEmpty());
}

// The digit in the answer is enough for the server to have nothing to ask, so the silent reply is
// the only frame and no partial comes before it.
TEST(FacilitatorAgainstDevServer, answerWithNumber_isSilent)
{
    LiveServer fixture;
    qm::QtScheduler scheduler;
    FacilitatorClient client(fixture.baseUrl(), scheduler, kPatient);

    const Collected collected = collect(client.stream(requestWith(QStringLiteral("ลูกค้ารอ 3 วัน"))));

    ASSERT_EQ(collected.frames.size(), 1u);
    EXPECT_EQ(*collected.frames.front().reply(), FacilitatorReply::silent());
}

TEST(GrowthAgainstDevServer, suggestionsComeBackMarkedAi)
{
    LiveServer fixture;
    qm::QtScheduler scheduler;
    GrowthClient client(fixture.baseUrl(), scheduler, qm::kHangBound);
    const Opportunity canvas(
        Opportunity::Fields{.problem = QStringLiteral("ตอบอีเมลช้า"), .currentWorkflow = QStringLiteral("คัดอีเมล")});

    const QList<GrowthSuggestion> suggestions = qm::test::await(
        client.suggest(NextAction(), canvas, QStringLiteral("ใช้คัดอีเมลทุกเช้า"), QStringLiteral("s1")));

    ASSERT_EQ(suggestions.size(), 3);
    EXPECT_EQ(suggestions[0].horizon(), GrowthHorizon::self);
    EXPECT_EQ(suggestions[1].horizon(), GrowthHorizon::team);
    EXPECT_EQ(suggestions[2].horizon(), GrowthHorizon::product);
    // The team suggestion quotes the canvas's current workflow, which shows that the canvas
    // reached the server.
    EXPECT_TRUE(suggestions[1].text().contains(QStringLiteral("คัดอีเมล")));
    for (const GrowthSuggestion& suggestion : suggestions)
        EXPECT_TRUE(suggestion.ai());
}

TEST(RecapAgainstDevServer, answersBecomeCanvasFields)
{
    LiveServer fixture;
    qm::QtScheduler scheduler;
    RecapClient client(fixture.baseUrl(), scheduler, qm::kHangBound);

    // Each answer is given as question, answer, deck. The first one holds a number and the second
    // one does not.
    const RecapResult recap = qm::test::await(client.recap(
        {{QStringLiteral("q1"), QStringLiteral("คัดอีเมลวันละ 200 ฉบับ"), QStringLiteral("see")},
         {QStringLiteral("q2"), QStringLiteral("อาจตอบผิดคน"), QStringLiteral("prove")}},
        QStringLiteral("ตอบอีเมลช้า"), QStringLiteral("s1")));

    EXPECT_EQ(recap.fieldFor(QStringLiteral("problemStatement")).text(), QStringLiteral("ตอบอีเมลช้า"));
    // The answer that holds 200 is filled in with high confidence, and its own text is given as
    // the source.
    EXPECT_EQ(recap.fieldFor(QStringLiteral("currentWorkflow")),
              RecapField(QStringLiteral("คัดอีเมลวันละ 200 ฉบับ"), RecapConfidence::high,
                         {QStringLiteral("คัดอีเมลวันละ 200 ฉบับ")}));
    EXPECT_TRUE(recap.fieldFor(QStringLiteral("risks")).needsConfirming());
    // The problem and the two answers make three fields. The total is also three, not twelve,
    // because it counts the fields the reply carried.
    EXPECT_EQ(recap.filled().size(), 3);
    EXPECT_EQ(recap.totalFields(), 3);
}

} // namespace facilitator_devserver_test

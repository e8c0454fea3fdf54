/*
 * Checks how growth suggestions and recaps are requested, read and combined with what the app can
 * offer without the service. The clients talk to a scripted server that plays raw HTTP, so a test
 * can fix the reply's bytes and then compare the request's path, headers and body. Failures must
 * end in an empty list or an empty recap, never in an exception for the caller. The later tests go
 * through a provider container, where the availability answer decides whether a request is made at
 * all, and where a recap is kept under a key made from its request.
 */
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/facilitator/growth_client.h"
#include "features/solo/facilitator/recap_client.h"
#include "features/summary/growth_paths.h"

#include "support/remote_fixture.h"
#include "support/scripted_server.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::Chunk;
using qm::test::LogCapture;
using qm::test::ScriptedServer;

namespace growth_recap_test {

// A whole raw reply. The length is counted in bytes, so "[1,2]" gives 5, and the reason phrase is
// a bare "X". "Connection: close" tells the client not to reuse the connection for its next
// request.
QByteArray http(int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

qm::Json json(const QString& text)
{
    return qm::parseJson(text);
}

// Has two filled blocks, the problem and the current workflow. The request test below expects just
// these two in the body, without the id and the session id.
const Opportunity kCanvas(Opportunity::Fields{.id = QStringLiteral("o1"),
                                              .sessionId = QStringLiteral("s1"),
                                              .problem = QStringLiteral("ตอบอีเมลลูกค้าช้า"),
                                              .currentWorkflow = QStringLiteral("เปิดอ่านทีละฉบับ")});

// The letter is one UTF-16 unit but three bytes in UTF-8, so 240 of them are 720 bytes on the
// wire. This tells a limit on units from a limit on bytes.
QString letters(int count)
{
    return QString(count, u'ก');
}

// Only the second entry may survive. The others are one unit too long, blank, of an unknown
// horizon, or not an object, and each is dropped without spoiling the rest. The kept text is
// trimmed, and its "ai": false is overruled, since whatever comes from the service counts as AI.
TEST(GrowthSuggestions, keepsReadableShortOnesAllMarkedAi)
{
    const qm::Json reply = {{"suggestions",
                             qm::Json::array({
                                 {{"horizon", "team"}, {"text", letters(241).toStdString()}},
                                 {{"horizon", "self"}, {"text", " ใช้เองทุกเช้า "}, {"ai", false}},
                                 {{"horizon", "product"}, {"text", "    "}},
                                 {{"horizon", "galaxy"}, {"text", "ไปดาวอังคาร"}},
                                 "not an object",
                             })}};

    const QList<GrowthSuggestion> kept = parseGrowthSuggestions(reply);
    ASSERT_EQ(kept, QList<GrowthSuggestion>{GrowthSuggestion(GrowthHorizon::self, QStringLiteral("ใช้เองทุกเช้า"), true)});

    const QList<GrowthSuggestion> offline = fallbackGrowthPaths(kCanvas, NextAction());
    // A served suggestion replaces all the offline ones of its own horizon and leaves the other
    // horizons alone. Here one served entry for self and the four offline ones for team and
    // product make five.
    const QList<GrowthSuggestion> merged = mergeGrowthPaths(kept, offline);
    QList<GrowthSuggestion> expected{kept.first()};
    for (const GrowthSuggestion& suggestion : offline) {
        if (suggestion.horizon() != GrowthHorizon::self)
            expected.append(suggestion);
    }
    EXPECT_EQ(expected.size(), 5);
    EXPECT_EQ(merged, expected);
}

// The limit is inclusive: 240 units are kept here, while the 241 in the test above are dropped.
// "suggestions" that is an object, or is absent, reads as no suggestions.
TEST(GrowthSuggestions, limitIs240Units)
{
    const qm::Json reply = {{"suggestions", qm::Json::array({{{"horizon", "team"}, {"text", letters(240).toStdString()}}})}};
    ASSERT_EQ(parseGrowthSuggestions(reply).size(), 1);
    EXPECT_TRUE(parseGrowthSuggestions(json(QStringLiteral(R"({"suggestions":{"a":1}})"))).isEmpty());
    EXPECT_TRUE(parseGrowthSuggestions(json(QStringLiteral(R"({"other":[]})"))).isEmpty());
}

// The bodies are compared as text, so the order of the keys is fixed along with their values. A
// change of order in the client fails here even though the JSON means the same.
TEST(GrowthClient, sendsOnlyFilledCanvasBlocksAndActionFields)
{
    ScriptedServer server;
    server.play({{0ms, http(200, R"({"suggestions":[]})")}});
    qm::QtScheduler scheduler;
    GrowthClient client(server.baseUrl(), scheduler);
    // The problem must arrive trimmed and the blank user must be left out. The player's line, in
    // contrast, is sent with its spaces as typed.
    const Opportunity onlyProblem(Opportunity::Fields{.problem = QStringLiteral("  ตอบช้า  "), .user = QStringLiteral("  ")});

    qm::test::await(client.suggest(NextAction(), onlyProblem, QStringLiteral(" เส้นของฉัน "), QStringLiteral("s1")));
    // The experiment is trimmed and the AI role goes out as "ai_role". The blank metric is left
    // out, and so is the owner, although it is filled in.
    const NextAction action(NextAction::Fields{.experiment = QStringLiteral(" ลอง 5 ฉบับ "),
                                               .owner = QStringLiteral("ฉัน"),
                                               .metric = QStringLiteral("  "),
                                               .aiRole = QStringLiteral("อ่าน → จัดกลุ่ม")});
    server.play({{0ms, http(200, R"({"suggestions":[]})")}});
    qm::test::await(client.suggest(action, kCanvas, QStringLiteral("l"), QStringLiteral("s2")));

    ASSERT_EQ(server.requests().size(), 2u);
    // Indexing the requests is allowed only after the size check above, which ends the test when
    // one of them did not arrive.
    EXPECT_EQ(server.requests()[0].path(), QStringLiteral("/growth"));
    EXPECT_EQ(server.requests()[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_FALSE(server.requests()[0].header("Authorization"));
    EXPECT_EQ(QString::fromUtf8(server.requests()[0].body),
              QStringLiteral(R"({"session_id":"s1","player_line":" เส้นของฉัน ","canvas":{"problem":"ตอบช้า"},"next_action":{}})"));
    EXPECT_EQ(QString::fromUtf8(server.requests()[1].body),
              QStringLiteral(R"({"session_id":"s2","player_line":"l","canvas":{"problem":"ตอบอีเมลลูกค้าช้า",)"
                             R"("currentWorkflow":"เปิดอ่านทีละฉบับ"},"next_action":{"experiment":"ลอง 5 ฉบับ","ai_role":"อ่าน → จัดกลุ่ม"}})"));
}

// One bad reply, used for both services. The log prefix is the part after the service's own words,
// so the same row fits the growth line and the recap line.
struct FailureCase {
    const char* name;
    QByteArray reply;  // raw HTTP; empty: no reply at all
    QString logPrefix; // "" for none
};

class ServiceFailures : public testing::TestWithParam<FailureCase> {};

// Also stands in the text "no reply within 100 ms" of the last failure row, so the two must change
// together.
constexpr std::chrono::milliseconds kLimit = 100ms;

// The call's answer, its time limit on a fake clock: where the server hangs,
// the clock passes the limit once the server has the request, so a loaded
// machine can neither end the call before the request is out nor turn a
// reply into a time-out.
template <typename T>
T answerOf(QCoro::Task<T> call, const FailureCase& c, const ScriptedServer& server, qm::FakeScheduler& scheduler)
{
    // The call is already running when it is passed in, but the request goes out only as the event
    // loop turns. Waiting for it here keeps the limit from passing too early.
    EXPECT_TRUE(qm::test::runUntil([&] { return !server.requests().empty(); }));
    if (c.reply.isEmpty()) {
        // The client's limit must be the only timer waiting, and set to exactly the given length.
        // Advancing by that length then fires it at once, with no real waiting.
        EXPECT_EQ(scheduler.pendingDelays(), std::vector{kLimit});
        scheduler.advance(kLimit);
    }
    T answer = qm::test::await(std::move(call));
    // A failed call is not tried again: one request, whatever the reply was.
    EXPECT_EQ(server.requests().size(), 1u);
    return answer;
}

// Two kinds of failure are told apart. A status such as 500, or JSON that is not an object, gives
// the empty list silently; a body that cannot be decoded, or no reply in time, also writes exactly
// one log line.
TEST_P(ServiceFailures, growthGivesTheEmptyList)
{
    const FailureCase& c = GetParam();
    ScriptedServer server;
    if (c.reply.isEmpty())
        server.hang();
    else
        server.play({{0ms, c.reply}});
    qm::FakeScheduler scheduler;
    GrowthClient client(server.baseUrl(), scheduler, kLimit);
    LogCapture log;

    EXPECT_TRUE(answerOf(client.suggest(NextAction(), kCanvas, QStringLiteral("l"), QStringLiteral("s1")), c, server,
                         scheduler)
                    .isEmpty());
    const QStringList lines = log.startingWith(QStringLiteral("growth"));
    if (c.logPrefix.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'|').toStdString();
    } else {
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("growth paths unavailable: ") + c.logPrefix))
            << lines.first().toStdString();
    }
}

TEST_P(ServiceFailures, recapGivesTheEmptyResult)
{
    const FailureCase& c = GetParam();
    ScriptedServer server;
    if (c.reply.isEmpty())
        server.hang();
    else
        server.play({{0ms, c.reply}});
    qm::FakeScheduler scheduler;
    RecapClient client(server.baseUrl(), scheduler, kLimit);
    LogCapture log;

    // Two answers are needed, because with a single one the client sends nothing and answerOf
    // would wait for a request in vain.
    const RecapResult recap = answerOf(client.recap({{QStringLiteral("q1"), QStringLiteral("a1"), QStringLiteral("see")},
                                                     {QStringLiteral("q2"), QStringLiteral("a2"), QStringLiteral("prove")}},
                                                    QStringLiteral("p"), QStringLiteral("s1")),
                                       c, server, scheduler);
    EXPECT_EQ(recap, RecapResult());
    const QStringList lines = log.startingWith(QStringLiteral("recap"));
    if (c.logPrefix.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'|').toStdString();
    } else {
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("recap unavailable: ") + c.logPrefix))
            << lines.first().toStdString();
    }
}

// The 500 row carries a body that would read well, so the status alone must turn it down. "[1,2]"
// is valid JSON of the wrong shape and is not logged. The byte 0xff cannot occur in UTF-8, so that
// body fails in decoding even though it looks like an object. The last row has no reply, which
// makes the tests hang the server.
INSTANTIATE_TEST_SUITE_P(Replies, ServiceFailures,
                         testing::Values(FailureCase{"status500", http(500, R"({"suggestions":[], "fields":{}})"), {}},
                                         FailureCase{"status503Empty", http(503, ""), {}},
                                         FailureCase{"bodyIsAList", http(200, "[1,2]"), {}},
                                         FailureCase{"bodyNotJson", http(200, "<html>", "text/html"),
                                                     QStringLiteral("DecodeError: ")},
                                         FailureCase{"bodyNotUtf8", http(200, "{\"x\":\"\xff\"}"),
                                                     QStringLiteral("DecodeError: ")},
                                         FailureCase{"noReplyWithinLimit", {}, QStringLiteral("IoError: no reply within 100 ms")}),
                         [](const auto& info) { return std::string(info.param.name); });

// No server listens on the port, so the call fails while connecting. The text after "IoError: " is
// left open, and only the number of lines with this prefix is checked.
TEST(GrowthClient, refusedConnection_isLoggedAndEmpty)
{
    qm::QtScheduler scheduler;
    GrowthClient client(QStringLiteral("http://127.0.0.1:%1").arg(test::refusedPort()), scheduler);
    LogCapture log;
    EXPECT_TRUE(qm::test::await(client.suggest(NextAction(), kCanvas, QStringLiteral("l"), QStringLiteral("s1"))).isEmpty());
    EXPECT_EQ(log.startingWith(QStringLiteral("growth paths unavailable: IoError: ")).size(), 1);
}

// A container whose growth and recap clients talk to the server, with the
// service's availability as given.
struct Services {
    // The availability function is copied into the override, so it outlives the constructor's
    // argument. The clients get the hang bound as their limit, because they run on real time here.
    Services(const QString& baseUrl, std::function<QCoro::Task<bool>()> available)
        : growth(std::make_shared<GrowthClient>(baseUrl, scheduler, qm::kHangBound)),
          recap(std::make_shared<RecapClient>(baseUrl, scheduler, qm::kHangBound)),
          container({growthClientProvider.overrideWithValue(growth), recapClientProvider.overrideWithValue(recap),
                     facilitatorAvailableProvider.overrideWith([available](qm::Ref&) { return available(); })},
                    &scheduler)
    {
    }
    // Must stay the first member. Members are built in the order they are declared and destroyed
    // in reverse, and both clients and the container are given this scheduler, so it has to exist
    // before them and go after them.
    qm::QtScheduler scheduler;
    std::shared_ptr<GrowthClient> growth;
    std::shared_ptr<RecapClient> recap;
    qm::ProviderContainer container;
};

QCoro::Task<bool> yes()
{
    co_return true;
}
QCoro::Task<bool> no()
{
    co_return false;
}
// The error is stored in the task and comes out where the task is awaited, like a failure in a
// real availability check.
QCoro::Task<bool> broken()
{
    throw qm::StateError(QStringLiteral("no configuration"));
    // Never reached, but a function is a coroutine only if it contains such a keyword. Without
    // this line the throw would leave the call itself and no task would be returned.
    co_return false;
}

// Merging with an empty served list gives the offline list, six entries. The availability is asked
// first, so a "no" costs no request.
TEST(LoadGrowthPaths, unavailableService_givesTheOfflineSuggestionsWithoutARequest)
{
    ScriptedServer server;
    Services services(server.baseUrl(), no);

    const auto paths = qm::test::await(
        loadGrowthPaths(services.container, NextAction(), kCanvas, QStringLiteral("l"), QStringLiteral("s1")));

    EXPECT_EQ(paths, mergeGrowthPaths({}, fallbackGrowthPaths(kCanvas, NextAction())));
    EXPECT_EQ(paths.size(), 6);
    EXPECT_TRUE(server.requests().empty());
}

// The served suggestion takes the place of the offline ones for product and hides none of the
// others. It comes after them in the expected list, since the product horizon is last in the
// order.
TEST(LoadGrowthPaths, availableService_putsItsSuggestionsFirst)
{
    ScriptedServer server;
    server.play({{0ms, http(200, R"({"suggestions":[{"horizon":"product","text":"ขายให้สำนักงานบัญชี"}]})")}});
    Services services(server.baseUrl(), yes);

    const auto paths = qm::test::await(
        loadGrowthPaths(services.container, NextAction(), kCanvas, QStringLiteral("l"), QStringLiteral("s1")));

    const QList<GrowthSuggestion> offline = fallbackGrowthPaths(kCanvas, NextAction());
    QList<GrowthSuggestion> expected;
    for (const GrowthSuggestion& suggestion : offline) {
        if (suggestion.horizon() != GrowthHorizon::product)
            expected.append(suggestion);
    }
    expected.append(GrowthSuggestion(GrowthHorizon::product, QStringLiteral("ขายให้สำนักงานบัญชี"), true));
    EXPECT_EQ(paths, expected);
}

// An error from the availability check does not reach the caller. It is logged with "growth paths
// failed", which differs from the client's own "growth paths unavailable", so the log tells which
// step went wrong.
TEST(LoadGrowthPaths, failedAvailability_isLoggedAndOffline)
{
    ScriptedServer server;
    Services services(server.baseUrl(), broken);
    LogCapture log;

    const auto paths = qm::test::await(
        loadGrowthPaths(services.container, NextAction(), kCanvas, QStringLiteral("l"), QStringLiteral("s1")));

    EXPECT_EQ(paths.size(), 6);
    EXPECT_EQ(log.startingWith(QStringLiteral("growth paths failed: ")),
              QStringList{QStringLiteral("growth paths failed: StateError: no configuration")});
}

// One answer is too little for a recap, so the client gives the empty result by itself. That
// result counts all twelve canonical keys as missing.
TEST(RecapClient, oneAnswer_sendsNothingAndGivesTheEmptyRecap)
{
    ScriptedServer server;
    qm::QtScheduler scheduler;
    RecapClient client(server.baseUrl(), scheduler);

    const RecapResult recap = qm::test::await(
        client.recap({{QStringLiteral("q"), QStringLiteral("a"), QStringLiteral("see")}}, QStringLiteral("p"), QStringLiteral("s1")));

    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(recap.totalFields(), 12);
    EXPECT_EQ(recap.missing(), RecapResult::canonicalKeys());
    EXPECT_TRUE(recap.filled().isEmpty());
}

// The order of the answers must be kept on the wire, and each value must land under its own key:
// question, answer, deck. As the body is compared as text, the order of the keys is fixed too.
TEST(RecapClient, sendsTheAnswersInOrder)
{
    ScriptedServer server;
    server.play({{0ms, http(200, R"({"fields":{}})")}});
    qm::QtScheduler scheduler;
    RecapClient client(server.baseUrl(), scheduler);

    qm::test::await(client.recap({{QStringLiteral("q1"), QStringLiteral("a1"), QStringLiteral("see")},
                                  {QStringLiteral("q2"), QStringLiteral("a2"), QStringLiteral("prove")}},
                                 QStringLiteral("ปัญหา"), QStringLiteral("s1")));

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path(), QStringLiteral("/recap"));
    EXPECT_EQ(QString::fromUtf8(server.requests()[0].body),
              QStringLiteral(R"({"session_id":"s1","problem":"ปัญหา","answers":[{"card_question":"q1","answer":"a1","deck":"see"},)"
                             R"({"card_question":"q2","answer":"a2","deck":"prove"}]})"));
}

// The total and the filled keys are given apart from the expected result, because they are worked
// out from it and follow rules of their own.
struct RecapReadCase {
    const char* name;
    const char* reply;
    RecapResult expected;
    int totalFields;
    QStringList filled;
};

class RecapReading : public testing::TestWithParam<RecapReadCase> {};

TEST_P(RecapReading, fromJson)
{
    const RecapReadCase& c = GetParam();
    const RecapResult recap = RecapResult::fromJson(json(QString::fromUtf8(c.reply)));
    EXPECT_EQ(recap, c.expected);
    EXPECT_EQ(recap.totalFields(), c.totalFields);
    QStringList filled;
    // Only the keys are collected, in the order filled() gives them, so a row can fix which fields
    // count as filled without repeating their contents.
    for (const auto& [key, field] : recap.filled())
        filled.append(key);
    EXPECT_EQ(filled, c.filled);
}

// Confidence is read without regard to case and is low when absent. Texts and sources are trimmed,
// and blank or non-string sources are dropped. The key "extra" is kept and raises the total to 2,
// but it is not listed as filled, being outside the canonical keys; "risks" as a string is not
// kept at all. "fields" of the wrong type gives the empty recap with its total of 12, while an
// entry without text still counts towards the total, here 1.
INSTANTIATE_TEST_SUITE_P(
    Replies, RecapReading,
    testing::Values(
        RecapReadCase{"capitalConfidenceAndMixedSources",
                      R"({"fields":{"user":{"text":" ฝ่ายบัญชี ","confidence":"HIGH","from":["  คนทำบัญชี  ","",5]}}})",
                      RecapResult({{QStringLiteral("user"), RecapField(QStringLiteral("ฝ่ายบัญชี"), RecapConfidence::high,
                                                                        {QStringLiteral("คนทำบัญชี")})}}),
                      1,
                      {QStringLiteral("user")}},
        RecapReadCase{"keysOutsideTheTwelveCount",
                      R"({"fields":{"user":{"text":"u"},"extra":{"text":"x"},"risks":"not an object"}})",
                      RecapResult({{QStringLiteral("user"), RecapField(QStringLiteral("u"), RecapConfidence::low, {})},
                                   {QStringLiteral("extra"), RecapField(QStringLiteral("x"), RecapConfidence::low, {})}}),
                      2,
                      {QStringLiteral("user")}},
        RecapReadCase{"fieldsNotAnObject", R"({"fields":[1]})", RecapResult(), 12, {}},
        RecapReadCase{"emptyFieldIsMissing", R"({"fields":{"mvp":{"confidence":"low","from":"x"}}})",
                      RecapResult({{QStringLiteral("mvp"), RecapField()}}), 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty field has nothing to confirm, so it must give false whatever its confidence is.
TEST(RecapField, needsConfirming_onlyWhenFilledAndLow)
{
    EXPECT_TRUE(RecapField(QStringLiteral("x"), RecapConfidence::low, {}).needsConfirming());
    EXPECT_FALSE(RecapField(QStringLiteral("x"), RecapConfidence::high, {}).needsConfirming());
    EXPECT_FALSE(RecapField().needsConfirming());
}

// The question and the deck are the same for every answer, so two lists differ only in their texts
// and their length.
QList<RecapAnswerInput> answers(std::initializer_list<const char*> texts)
{
    QList<RecapAnswerInput> list;
    for (const char* text : texts)
        list.append({QStringLiteral("q"), QString::fromUtf8(text), QStringLiteral("see")});
    return list;
}

// The key is made of the session, the problem and the number of answers; the answers' texts are
// not part of it. Equal keys must also have equal hashes, or a hashed lookup would miss the stored
// entry.
TEST(RecapRequestArgs, sameSessionProblemAndCount_isTheSameKey)
{
    const RecapRequestArgs first(QStringLiteral("s1"), QStringLiteral("p"), answers({"a", "b", "c"}));
    const RecapRequestArgs second(QStringLiteral("s1"), QStringLiteral("p"), answers({"x", "y", "z"}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<RecapRequestArgs>{}(first), std::hash<RecapRequestArgs>{}(second));
    EXPECT_NE(first, RecapRequestArgs(QStringLiteral("s1"), QStringLiteral("p"), answers({"a", "b"})));
    EXPECT_NE(first, RecapRequestArgs(QStringLiteral("s2"), QStringLiteral("p"), answers({"a", "b", "c"})));
    EXPECT_NE(first, RecapRequestArgs(QStringLiteral("s1"), QStringLiteral("q"), answers({"a", "b", "c"})));
}

// The second read has other texts but the same key, so it gets the first result without a request.
// A changed answer therefore does not fetch a new recap, while a fourth answer changes the count
// from 3 to 4 and does.
TEST(RecapProvider, fetchesOncePerDistinctKey)
{
    ScriptedServer server;
    server.play({{0ms, http(200, R"({"fields":{"user":{"text":"ทีมบัญชี","confidence":"high"}}})")}});
    Services services(server.baseUrl(), yes);

    const RecapResult first = qm::test::await(services.container.readFuture(
        recapProvider(RecapRequestArgs(QStringLiteral("s1"), QStringLiteral("p"), answers({"a", "b", "c"})))));
    const RecapResult again = qm::test::await(services.container.readFuture(
        recapProvider(RecapRequestArgs(QStringLiteral("s1"), QStringLiteral("p"), answers({"x", "y", "z"})))));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first.fieldFor(QStringLiteral("user")).text(), QStringLiteral("ทีมบัญชี"));

    qm::test::await(services.container.readFuture(
        recapProvider(RecapRequestArgs(QStringLiteral("s1"), QStringLiteral("p"), answers({"a", "b", "c", "d"})))));
    EXPECT_EQ(server.requests().size(), 2u);
}

// Two answers are enough for the client to send a request, as the failure tests above show, so
// here it is the availability that holds it back.
TEST(RecapProvider, unavailableService_givesTheEmptyRecapWithoutARequest)
{
    ScriptedServer server;
    Services services(server.baseUrl(), no);
    const RecapResult recap = qm::test::await(services.container.readFuture(
        recapProvider(RecapRequestArgs(QStringLiteral("s1"), QStringLiteral("p"), answers({"a", "b"})))));
    EXPECT_EQ(recap, RecapResult());
    EXPECT_TRUE(server.requests().empty());
}

} // namespace growth_recap_test

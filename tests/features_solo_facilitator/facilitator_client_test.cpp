/*
 * Runs FacilitatorClient against a scripted loopback HTTP server and checks what a caller gets
 * from its reply stream, its health check and its JSON parsing. Most stream cases script a list of
 * delayed chunks, gather the frames with collect and compare the partial texts, the one final
 * reply and the log lines. The rule behind them is that trouble on the network or in the body ends
 * in a silent final reply and not in an error; an unusable base address is the exception. Cases
 * about time either use one short limit on the real clock or put a fake scheduler under the
 * client, and that clock moves only when the test advances it.
 */
#include "features/solo/facilitator/facilitator_client.h"

#include "support/remote_fixture.h"
#include "support/scripted_server.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::Chunk;
using qm::test::eventStreamHead;
using qm::test::LogCapture;
using qm::test::ScriptedServer;

namespace {

// Limits that only a hang reaches, for the cases where no limit is the
// subject: a short limit passes on a loaded machine before the loopback
// server's bytes are in.
constexpr FacilitatorTimeouts kPatient{.health = qm::kHangBound, .head = qm::kHangBound, .lineGap = qm::kHangBound};
// The one limit a time-out case is about, short so that it takes a fraction
// of a second; it can only pass early if the client is wrong, since nothing
// the limit waits for ever comes.
constexpr std::chrono::milliseconds kLimit = 200ms;
// Each of these three sets shortens a single limit and leaves the other two at the hang bound, so
// a time-out in a case can be put down to that one limit. The expected log lines spell out 200 ms,
// so a new value for kLimit has to be carried over to them.
constexpr FacilitatorTimeouts kShortHealth{.health = kLimit, .head = qm::kHangBound, .lineGap = qm::kHangBound};
constexpr FacilitatorTimeouts kShortHead{.health = qm::kHangBound, .head = kLimit, .lineGap = qm::kHangBound};
constexpr FacilitatorTimeouts kShortLineGap{.health = qm::kHangBound, .head = qm::kHangBound, .lineGap = kLimit};

// The values here come back, letter for letter, in the JSON body that
// sendsTheRequestAsTheServiceReadsIt expects; change both together. The Thai text makes that
// comparison cover UTF-8 as well.
FacilitatorRequest sampleRequest(QString answer = QStringLiteral("ลูกค้ารอนาน"))
{
    // Designated initialisers must follow the order in which the struct declares its fields. The
    // order of the keys in the sent JSON is a different one, with session_id first and deck last.
    return {.answer = std::move(answer),
            .cardQuestion = QStringLiteral("ตอนนี้ทำงานนี้ยังไง?"),
            .deck = QStringLiteral("see"),
            .priorAnswers = {QStringLiteral("ก่อนหน้า 1"), QStringLiteral("ก่อนหน้า 2")},
            .problem = QStringLiteral("ตอบอีเมลช้า"),
            .sessionId = QStringLiteral("s1")};
}

// What one listener has seen of a stream. The subscription is declared last, so it is destroyed
// first, before the fields that the callbacks write to.
struct Collected {
    std::vector<FacilitatorFrame> frames;
    std::exception_ptr error;
    // Stays false when the stream has not ended within the bound, which is how a caller tells a
    // hang from an ending.
    bool done = false;
    qm::Subscription subscription;
};

// Listens until the stream is done (or the bound passes).
std::shared_ptr<Collected> collect(const qm::Stream<FacilitatorFrame>& stream,
                                   std::chrono::milliseconds bound = qm::kHangBound)
{
    // The record lives on the heap because the callbacks keep its address while the pointer is
    // handed back to the caller. They hold a plain pointer, so they do not keep the record alive:
    // the caller has to hold the result for as long as events may arrive.
    auto collected = std::make_shared<Collected>();
    Collected* c = collected.get();
    c->subscription = stream.listen([c](const FacilitatorFrame& frame) { c->frames.push_back(frame); },
                                    [c](std::exception_ptr error) { c->error = error; }, [c] { c->done = true; });
    // The outcome of the wait is dropped here. When the bound passes, the record comes back with
    // whatever frames have arrived, and done tells the two cases apart.
    qm::test::runUntil([c] { return c->done; }, bound);
    return collected;
}

// Keeps the order of arrival and leaves final frames out, so a test can compare the growing
// question as one list.
QStringList partialTexts(const Collected& collected)
{
    QStringList texts;
    for (const FacilitatorFrame& frame : collected.frames) {
        if (frame.isPartial())
            texts.append(frame.text());
    }
    return texts;
}

// Counts each frame that is not partial. Expecting exactly 1 catches both a stream that ends with
// no reply and one that gives a second reply after a failure.
int finalCount(const Collected& collected)
{
    int count = 0;
    for (const FacilitatorFrame& frame : collected.frames)
        count += frame.isPartial() ? 0 : 1;
    return count;
}

// Needs at least one frame, and the last one must be final: back() on an empty vector is
// undefined, and a partial frame has no reply to dereference. Asserting a finalCount of 1 first
// rules out the empty record.
FacilitatorReply lastReply(const Collected& collected)
{
    return *collected.frames.back().reply();
}

// What the final line of askingBody has to turn into. That line lists four options, of which the
// blank one and the number 7 are dropped, leaving these two in their order.
const FacilitatorReply kAsking(true, QStringLiteral("ทำไม ถึง ช้า?"),
                               QStringList{QStringLiteral("เพราะคนน้อย"), QStringLiteral("เพราะระบบช้า")});

// Builds the same three events with the given line ending, so one expectation serves each ending.
// The second partial has spaces around its text, and the test expects them trimmed.
QByteArray askingBody(const QByteArray& eol)
{
    // Two endings in a row leave an empty line after an event, as event streams do. The final line
    // gets a single ending, so the reply must not depend on an empty line after it.
    return "data: {\"type\":\"partial\",\"text\":\"ทำไม\"}" + eol + eol
        + "data: {\"type\":\"partial\",\"text\":\" ทำไม ถึง \"}" + eol + eol
        + "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"ทำไม ถึง ช้า?\","
          "\"options\":[\"เพราะคนน้อย\",\" \",\"เพราะระบบช้า\",7]}"
        + eol;
}

// The body cut into pieces at the given offsets.
std::vector<Chunk> cutAt(const QByteArray& body, std::vector<qsizetype> offsets, std::chrono::milliseconds gap)
{
    // The head goes first as its own chunk, without delay. Offsets count bytes from the start of
    // the body and must ascend: {5, 9} on a body of 12 bytes gives pieces of 5, 4 and 3 bytes, so
    // two offsets make four chunks with the head.
    std::vector<Chunk> chunks{{0ms, eventStreamHead()}};
    qsizetype from = 0;
    for (const qsizetype offset : offsets) {
        chunks.push_back({gap, body.mid(from, offset - from)});
        from = offset;
    }
    // Without a length, mid runs to the end of the body, so the tail after the last offset is not
    // lost.
    chunks.push_back({gap, body.mid(from)});
    return chunks;
}

// One way of ending and splitting the lines. The name becomes the suffix of the test's name, for
// which GoogleTest accepts only letters, digits and underscores, without duplicates.
struct SplitCase {
    const char* name;
    QByteArray eol;
    bool everyByte;  // each byte its own chunk
};

class StreamLineEndings : public testing::TestWithParam<SplitCase> {};

// However the bytes are cut, the frames must be the same: the client has to hold back an
// unfinished line and an unfinished letter until the rest has arrived.
TEST_P(StreamLineEndings, partialsThenFinal_splitAnywhere)
{
    const SplitCase& c = GetParam();
    const QByteArray body = askingBody(c.eol);
    std::vector<Chunk> chunks;
    // With one byte per chunk, each line ending of two bytes and each Thai letter can arrive
    // split, not just the two places chosen below.
    if (c.everyByte) {
        chunks.push_back({0ms, eventStreamHead()});
        for (const char byte : body)
            chunks.push_back({1ms, QByteArray(1, byte)});
    } else {
        // Inside the first line ending, and inside a Thai letter (three bytes in UTF-8).
        const qsizetype firstEnd = body.indexOf(c.eol) + 1;
        // Adding 1 lands behind the first byte of the match. Here that is inside a three-byte
        // letter; for the offset above it falls between CR and LF when the ending is "\r\n", and
        // just after the ending when that is a single byte. The letter comes later in the body
        // than the first ending, so the offsets ascend as cutAt needs.
        const qsizetype thai = body.indexOf("ถึง") + 1;
        chunks = cutAt(body, {firstEnd, thai}, 20ms);
    }
    ScriptedServer server;
    server.play(chunks);
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, kPatient);
    LogCapture log;

    const auto collected = collect(client.stream(sampleRequest()));

    ASSERT_TRUE(collected->done);
    EXPECT_FALSE(collected->error);
    EXPECT_EQ(partialTexts(*collected), (QStringList{QStringLiteral("ทำไม"), QStringLiteral("ทำไม ถึง")}));
    ASSERT_EQ(finalCount(*collected), 1);
    EXPECT_EQ(lastReply(*collected), kAsking);
    // A split must not be taken for a broken line either, which would have left a log line.
    EXPECT_TRUE(log.startingWith(QStringLiteral("facilitator")).isEmpty());
}

// A lone CR has to end a line just as LF does, while CR followed by LF is one ending even when the
// two arrive in different chunks.
INSTANTIATE_TEST_SUITE_P(Endings, StreamLineEndings,
                         testing::Values(SplitCase{"lf", "\n", false}, SplitCase{"cr", "\r", false},
                                         SplitCase{"crlf", "\r\n", false}, SplitCase{"crlfBytes", "\r\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One body with the partial texts and the final reply it must give. The log is matched by prefix
// because the text after it depends on the parsing error.
struct BodyCase {
    const char* name;
    QByteArray body;
    QStringList partials;
    FacilitatorReply reply;
    // The one log line expected ("" for none).
    QString logPrefix;
};

class StreamBodies : public testing::TestWithParam<BodyCase> {};

TEST_P(StreamBodies, readsAsTheLinesSay)
{
    const BodyCase& c = GetParam();
    ScriptedServer server;
    // The whole body goes as one chunk, so these cases are about what the lines say and not about
    // how they arrive.
    server.play({{0ms, eventStreamHead()}, {5ms, c.body}});
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, kPatient);
    LogCapture log;

    const auto collected = collect(client.stream(sampleRequest()));

    ASSERT_TRUE(collected->done);
    EXPECT_FALSE(collected->error);
    EXPECT_EQ(partialTexts(*collected), c.partials);
    ASSERT_EQ(finalCount(*collected), 1);
    EXPECT_EQ(lastReply(*collected), c.reply);
    const QStringList lines = log.startingWith(QStringLiteral("facilitator"));
    // An empty prefix demands that nothing was logged. Otherwise exactly one line must be there,
    // so a failure reported twice does not pass.
    if (c.logPrefix.isEmpty()) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'|').toStdString();
    } else {
        ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.first().startsWith(c.logPrefix)) << lines.first().toStdString();
    }
}

// Two kinds of odd line are told apart. Valid JSON that is no object, such as [1,2], and a partial
// with blank or missing text are skipped without a word, and reading goes on. Text that is not
// JSON, or not valid UTF-8, ends the stream at once: partials already given stay, and the good
// final line after "{not json" is no longer used. An object without a type counts as the final
// reply. A body that ends before one gives silence without a log line.
INSTANTIATE_TEST_SUITE_P(
    Lines, StreamBodies,
    testing::Values(
        BodyCase{"skipsWhatIsNotAData",
                 ": comment\nevent: ping\nid: 4\ndata:\ndata:    \ndata: [1,2]\ndata: \"text\"\n"
                 "data: {\"type\":\"partial\",\"text\":\"   \"}\ndata: {\"type\":\"partial\"}\n"
                 "data: {\"type\":\"partial\",\"text\":\"ถาม\"}\n"
                 "data: {\"should_follow_up\":true,\"question\":\" ถามต่อ \"}\n",
                 {QStringLiteral("ถาม")},
                 FacilitatorReply(true, QStringLiteral("ถามต่อ"), std::nullopt),
                 {}},
        BodyCase{"followUpWithBlankQuestion_isSilent",
                 "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"  \",\"options\":[\"a\"]}\n",
                 {},
                 FacilitatorReply::silent(),
                 {}},
        BodyCase{"followUpFlagAsText_isSilent",
                 "data: {\"type\":\"final\",\"should_follow_up\":\"true\",\"question\":\"q?\"}\n", {},
                 FacilitatorReply::silent(), {}},
        BodyCase{"optionsNotAList_areNone",
                 "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"q?\",\"options\":\"a\"}\n", {},
                 FacilitatorReply(true, QStringLiteral("q?"), std::nullopt), {}},
        BodyCase{"lineThatIsNotJson_endsInSilence",
                 "data: {\"type\":\"partial\",\"text\":\"ก\"}\ndata: {not json\n"
                 "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"q?\"}\n",
                 {QStringLiteral("ก")},
                 FacilitatorReply::silent(),
                 QStringLiteral("facilitator stream failed: ")},
        BodyCase{"malformedUtf8_endsInSilence", "data: {\"type\":\"partial\",\"text\":\"\xff\xfe\"}\n", {},
                 FacilitatorReply::silent(), QStringLiteral("facilitator stream failed: ")},
        BodyCase{"bodyEndsWithoutFinal_isSilent", "data: {\"type\":\"partial\",\"text\":\"ก\"}\n",
                 {QStringLiteral("ก")}, FacilitatorReply::silent(), {}},
        BodyCase{"lastLineWithoutLineEnd_stillCounts",
                 "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"q?\"}", {},
                 FacilitatorReply(true, QStringLiteral("q?"), std::nullopt), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The head, then the start of a data line, then one more Thai letter of it
// every 80 ms for longer than kHangBound.
std::vector<Chunk> tricklingLine()
{
    // The pauses of 80 ms are well under the 200 ms line limit, so bytes never stop for that long,
    // yet the line stays open: letters arrive at 80 and 160 ms, and at 200 ms no line has ended.
    // The loop adds up the pauses, so the script outlasts the hang bound by about 5 seconds.
    std::vector<Chunk> chunks{{0ms, eventStreamHead()}, {0ms, "data: {\"type\":\"partial\",\"text\":\""}};
    for (auto sent = 0ms; sent < qm::kHangBound + 5s; sent += 80ms)
        chunks.push_back({80ms, "ก"});
    return chunks;
}

// One way for an exchange to go wrong. With holdOpen the server keeps the connection after its
// last chunk, so the wait can be ended by the client's limit and not by the end of the body.
struct FailureCase {
    const char* name;
    std::vector<Chunk> chunks;
    bool holdOpen;
    FacilitatorTimeouts timeouts;
    QString logLine;  // "" for none
};

class StreamFailures : public testing::TestWithParam<FailureCase> {};

// A caller sees the same ending for each of these failures: no error, one final frame, and that
// one silent. The cause shows in the log alone.
TEST_P(StreamFailures, endInOneSilentReply)
{
    const FailureCase& c = GetParam();
    ScriptedServer server;
    server.play(c.chunks, c.holdOpen);
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, c.timeouts);
    LogCapture log;

    const auto collected = collect(client.stream(sampleRequest()));

    ASSERT_TRUE(collected->done);
    EXPECT_FALSE(collected->error);
    ASSERT_EQ(finalCount(*collected), 1);
    EXPECT_EQ(lastReply(*collected), FacilitatorReply::silent());
    const QStringList lines = log.startingWith(QStringLiteral("facilitator"));
    // The whole list is compared, not just its first line, so a second line for the same failure
    // does not pass.
    if (c.logLine.isEmpty())
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'|').toStdString();
    else
        EXPECT_EQ(lines, QStringList{c.logLine});
}

// The wording tells how far the exchange got: "unavailable" when no head came, "failed" when the
// head was there and the lines stopped. An empty chunk list held open is a server that accepts the
// request and says nothing. A 503 answer ends in silence with no log line.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFailures,
    testing::Values(
        FailureCase{"status503_noLogLine",
                    {{0ms, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}},
                    false,
                    kPatient,
                    {}},
        FailureCase{"noHead_withinLimit", {}, true, kShortHead,
                    QStringLiteral("facilitator stream unavailable: no reply within 200 ms")},
        FailureCase{"noLineAfterHead", {{0ms, eventStreamHead()}}, true, kShortLineGap,
                    QStringLiteral("facilitator stream failed: IoError: no line within 200 ms")},
        FailureCase{"silenceAfterAPartial",
                    {{0ms, eventStreamHead()}, {0ms, "data: {\"type\":\"partial\",\"text\":\"ก\"}\n"}},
                    true,
                    kShortLineGap,
                    QStringLiteral("facilitator stream failed: IoError: no line within 200 ms")},
        // Bytes keep coming, but no line is finished within the limit. They
        // come for longer than a hang's bound: a client that counted bytes
        // instead of lines would wait until the test fails.
        FailureCase{"tricklingLineWithoutEnd", tricklingLine(), true, kShortLineGap,
                    QStringLiteral("facilitator stream failed: IoError: no line within 200 ms")}),
    [](const auto& info) { return std::string(info.param.name); });

// The line limit must start again with each line. The limit is 300 ms and the whole takes 360 ms,
// so a client that measured the stream from its start would give up before the final line.
TEST(FacilitatorStream, linesEachWithinTheGap_passEvenWhenTheWholeTakesLonger)
{
    // The server's chunks and the client's limits on one fake clock: each
    // line goes 120 ms after the one before has been read, 360 ms in all.
    qm::FakeScheduler scheduler;
    // The server takes its pauses from the same scheduler as the client's limits, so a slow
    // machine cannot stretch one against the other.
    ScriptedServer server(&scheduler);
    server.play({{0ms, eventStreamHead()},
                 {0ms, "data: {\"type\":\"partial\",\"text\":\"ก\"}\n"},
                 {120ms, "data: {\"type\":\"partial\",\"text\":\"ก ข\"}\n"},
                 {120ms, "data: {\"type\":\"partial\",\"text\":\"ก ข ค\"}\n"},
                 {120ms, "data: {\"should_follow_up\":true,\"question\":\"ก ข ค ง\"}\n"}});
    FacilitatorClient client(server.baseUrl(), scheduler, FacilitatorTimeouts{.head = 300ms, .lineGap = 300ms});

    // The collect helper does not fit here, as it only runs the event loop and never moves the
    // fake clock. The callbacks refer to this local record, so it has to outlive the exchange.
    Collected collected;
    collected.subscription = client.stream(sampleRequest())
                                 .listen([&](const FacilitatorFrame& frame) { collected.frames.push_back(frame); },
                                         [&](std::exception_ptr error) { collected.error = error; },
                                         [&] { collected.done = true; });
    // The next line goes once the last one is in, until the final one.
    for (std::size_t read = 1; !collected.done; ++read) {
        // Traced: frame 1 is in at 0 ms and the clock goes to 120, frame 2 takes it to 240, frame
        // 3 to 360, and frame 4 is the final one, which ends the loop without another step. Moving
        // the clock before a frame has been read would let the limit count time that the client
        // never had.
        ASSERT_TRUE(qm::test::runUntil([&] { return collected.frames.size() >= read || collected.done; }));
        if (collected.done || !collected.frames.back().isPartial())
            break;
        scheduler.advance(120ms);
    }
    ASSERT_TRUE(qm::test::runUntil([&] { return collected.done; }));

    EXPECT_FALSE(collected.error);
    // Three steps of 120 ms show that the loop went through each pause and did not stop early.
    EXPECT_EQ(scheduler.now(), 360ms);
    EXPECT_EQ(partialTexts(collected), (QStringList{QStringLiteral("ก"), QStringLiteral("ก ข"), QStringLiteral("ก ข ค")}));
    EXPECT_EQ(lastReply(collected), FacilitatorReply(true, QStringLiteral("ก ข ค ง"), std::nullopt));
}

// No server listens on this port, so the exchange fails before any head. It still gives one silent
// reply, and just the prefix of the log line is compared because the reason after it is not fixed
// here.
TEST(FacilitatorStream, refusedConnection_isSilentWithOneLine)
{
    qm::QtScheduler scheduler;
    FacilitatorClient client(QStringLiteral("http://127.0.0.1:%1").arg(test::refusedPort()), scheduler, kPatient);
    LogCapture log;

    const auto collected = collect(client.stream(sampleRequest()));

    ASSERT_EQ(finalCount(*collected), 1);
    EXPECT_EQ(lastReply(*collected), FacilitatorReply::silent());
    const QStringList lines = log.startingWith(QStringLiteral("facilitator"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("facilitator stream unavailable: "))) << lines.first().toStdString();
}

// A base address that cannot be used is a mistake in the program, not a service that is down, so
// it must not be hidden as silence. The stream gives the error, no frame at all, and still reports
// that it is done.
TEST(FacilitatorStream, invalidBaseAddress_failsTheStream)
{
    qm::QtScheduler scheduler;
    FacilitatorClient client(QStringLiteral("not an address"), scheduler, kPatient);

    const auto collected = collect(client.stream(sampleRequest()));

    ASSERT_TRUE(collected->done);
    ASSERT_TRUE(collected->error);
    EXPECT_TRUE(qm::isProgrammingError(collected->error));
    EXPECT_TRUE(collected->frames.empty());
}

TEST(FacilitatorStream, sendsTheRequestAsTheServiceReadsIt)
{
    ScriptedServer server;
    // A final line without should_follow_up is enough to end the exchange; the reply itself does
    // not matter to this case.
    server.play({{0ms, eventStreamHead()}, {0ms, "data: {\"type\":\"final\"}\n"}});
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, kPatient);

    collect(client.stream(sampleRequest()));

    ASSERT_EQ(server.requests().size(), 1u);
    const devserver::HttpRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), QStringLiteral("/facilitate/stream"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(request.header("Accept"), QByteArray("text/event-stream"));
    EXPECT_FALSE(request.header("Authorization"));
    // The body is compared as text, so the order of the keys, the lack of spaces and Thai letters
    // sent as they are, not as escapes, are all part of the expectation. The two raw literals join
    // into one string.
    EXPECT_EQ(QString::fromUtf8(request.body),
              QStringLiteral(R"({"session_id":"s1","problem":"ตอบอีเมลช้า","card_question":"ตอนนี้ทำงานนี้ยังไง?",)"
                             R"("answer":"ลูกค้ารอนาน","prior_answers":["ก่อนหน้า 1","ก่อนหน้า 2"],"deck":"see"})"));
}

// The server would hold this connection open, so a drop can only come from the client. Two written
// chunks, the head and the final line, show that the client let go before the late partial was due
// at 300 ms.
TEST(FacilitatorStream, finalReply_stopsReadingAndReleasesTheReply)
{
    ScriptedServer server;
    server.play({{0ms, eventStreamHead()},
                 {0ms, "data: {\"type\":\"final\",\"should_follow_up\":false}\n"},
                 {300ms, "data: {\"type\":\"partial\",\"text\":\"late\"}\n"}},
                true);
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, kPatient);

    const auto collected = collect(client.stream(sampleRequest()));

    EXPECT_EQ(collected->frames.size(), 1u);
    EXPECT_TRUE(qm::test::runUntil([&] { return server.droppedByClient() == 1; }));
    EXPECT_EQ(server.chunksWritten(), 2);
}

// Cancelling must release the connection just as a final reply does, but without a final frame, a
// done call or a log line.
TEST(FacilitatorStream, cancelling_stopsReadingAndReleasesTheReply)
{
    ScriptedServer server;
    server.play({{0ms, eventStreamHead()},
                 {0ms, "data: {\"type\":\"partial\",\"text\":\"ก\"}\n"},
                 {300ms, "data: {\"type\":\"partial\",\"text\":\"ก ข\"}\n"},
                 {0ms, "data: {\"type\":\"final\"}\n"}},
                true);
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, kPatient);
    LogCapture log;

    std::vector<FacilitatorFrame> frames;
    bool done = false;
    // Declared ahead of the listen call because the frame handler cancels it from inside itself.
    // The frame needs bytes from the network, so by then the assignment below has been made.
    qm::Subscription subscription;
    subscription = client.stream(sampleRequest())
                       .listen(
                           [&](const FacilitatorFrame& frame) {
                               frames.push_back(frame);
                               subscription.cancel();
                           },
                           {}, [&] { done = true; });

    ASSERT_TRUE(qm::test::runUntil([&] { return server.droppedByClient() == 1; }));
    // The condition is never true, so this runs the event loop for the full 100 ms and gives a
    // stray frame, done call or log line the time to show up.
    qm::test::runUntil([] { return false; }, 100ms);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_FALSE(done);
    EXPECT_EQ(server.chunksWritten(), 2);
    EXPECT_TRUE(log.startingWith(QStringLiteral("facilitator")).isEmpty());
}

// Closing the client differs from cancelling a subscription: the listener is still there, so it
// gets one silent reply and the done call instead of waiting for a server that never answers.
TEST(FacilitatorStream, closedClient_endsARunningExchangeInSilence)
{
    ScriptedServer server;
    server.hang();
    qm::QtScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, FacilitatorTimeouts{});

    auto collected = std::make_shared<Collected>();
    Collected* c = collected.get();
    c->subscription = client.stream(sampleRequest())
                          .listen([c](const FacilitatorFrame& frame) { c->frames.push_back(frame); }, {},
                                  [c] { c->done = true; });
    // Waits until the server has the request, so that close meets a running exchange and not one
    // that has yet to start.
    ASSERT_TRUE(qm::test::runUntil([&] { return !server.requests().empty(); }));
    client.close();

    ASSERT_TRUE(qm::test::runUntil([c] { return c->done; }));
    ASSERT_EQ(c->frames.size(), 1u);
    EXPECT_EQ(*c->frames.back().reply(), FacilitatorReply::silent());
}

// One raw answer to the health request and the verdict expected for it.
struct HealthCase {
    const char* name;
    QByteArray reply;  // raw HTTP, or empty to never answer
    bool available;
};

class HealthCheck : public testing::TestWithParam<HealthCase> {};

TEST_P(HealthCheck, availableOnlyForAFacilitatorTrue)
{
    const HealthCase& c = GetParam();
    ScriptedServer server;
    if (c.reply.isEmpty())
        server.hang();
    else
        server.play({{0ms, c.reply}});
    // The limit runs on a fake clock that moves only once the server has the
    // request: a loaded machine can neither end the check before the request
    // is out nor turn a reply into a time-out.
    qm::FakeScheduler scheduler;
    FacilitatorClient client(server.baseUrl(), scheduler, kShortHealth);
    LogCapture log;

    // A QCoro task starts running when it is called, so the request goes out without an await.
    // Holding the task lets the test act between the request and the verdict.
    QCoro::Task<bool> check = client.isAvailable();
    ASSERT_TRUE(qm::test::runUntil([&] { return !server.requests().empty(); }));
    if (c.reply.isEmpty()) {
        // Exactly one timer of 200 ms may be waiting, which shows that the health limit is in use
        // and not one of the others. In the cases with a reply the clock never moves, so their
        // verdict comes from the reply itself.
        EXPECT_EQ(scheduler.pendingDelays(), std::vector{kLimit});
        scheduler.advance(kLimit);
    }
    EXPECT_EQ(qm::test::await(std::move(check)), c.available);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().method, "GET");
    EXPECT_EQ(server.requests().front().path(), QStringLiteral("/health"));
    // Looks at the whole log, not just the facilitator's lines: an unavailable service is a normal
    // answer here and leaves no trace.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'|').toStdString();
}

// Content-Length is taken from the byte size of the body, so "ok" is sent with 2 and the client
// knows where the reply ends. The reason phrase is a plain X for each status.
QByteArray http(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Only the JSON value true under a good status counts. The text "true", a list holding true, a
// missing key and a body that is not JSON give false, and the same good body under status 500 does
// too.
INSTANTIATE_TEST_SUITE_P(Replies, HealthCheck,
                         testing::Values(HealthCase{"facilitatorTrue", http(200, R"({"facilitator":true})"), true},
                                         HealthCase{"facilitatorFalse", http(200, R"({"facilitator":false})"), false},
                                         HealthCase{"facilitatorAsText", http(200, R"({"facilitator":"true"})"), false},
                                         HealthCase{"noFacilitatorKey", http(200, R"({"status":"ok"})"), false},
                                         HealthCase{"list", http(200, R"([true])"), false},
                                         HealthCase{"notJson", http(200, "ok"), false},
                                         HealthCase{"status500", http(500, R"({"facilitator":true})"), false},
                                         HealthCase{"noReplyWithinLimit", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused connection gives false and does not throw out of the await. The limits are long here,
// so the verdict cannot come from a time-out.
TEST(HealthCheck, refusedConnection_isUnavailable)
{
    qm::QtScheduler scheduler;
    FacilitatorClient client(QStringLiteral("http://127.0.0.1:%1").arg(test::refusedPort()), scheduler, kPatient);
    EXPECT_FALSE(qm::test::await(client.isAvailable()));
}

TEST(FacilitatorReply, fromJson_keepsTrimmedTextOptions)
{
    // Of five options two remain: " a " is trimmed to "a" and "b" is kept, while the empty text,
    // null and the number 3 are dropped.
    const FacilitatorReply reply = FacilitatorReply::fromJson(qm::parseJson(
        QStringLiteral(R"({"should_follow_up":true,"question":" q? ","options":[" a ","",null,3,"b"]})")));
    EXPECT_EQ(reply, FacilitatorReply(true, QStringLiteral("q?"), QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Without the flag the question is ignored, so the result equals the silent reply, which has
    // neither a question nor options.
    EXPECT_EQ(FacilitatorReply::fromJson(qm::parseJson(QStringLiteral(R"({"should_follow_up":false,"question":"q?"})"))),
              FacilitatorReply::silent());
    EXPECT_FALSE(FacilitatorReply::silent().question());
    EXPECT_FALSE(FacilitatorReply::silent().options());
}

} // namespace

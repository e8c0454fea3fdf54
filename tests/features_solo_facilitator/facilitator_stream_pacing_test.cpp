// The facilitator client's time limits end to end: the development server
// streams "/facilitate/stream" an event (or a few bytes) at a time with a
// gap, on the same fake scheduler that runs the client's limits, so a reply
// that takes minutes is played in a second or two.

#include "features/solo/facilitator/facilitator_client.h"

#include "devserver/dev_server.h"
#include "qm/time.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::LogCapture;

namespace {

// The development server pacing its event streams on a fake scheduler.
struct PacedServer {
    explicit PacedServer(devserver::StreamPacing pacing) : pacing(pacing)
    {
        devserver::DevServerOptions options;
        options.passwordIterations = 1;
        options.throttles = devserver::Throttles::none();
        options.facilitatorStream = pacing;
        options.scheduler = &scheduler;
        server = std::make_unique<devserver::DevServer>(std::move(options), clock);
        if (!server->listen(0))
            throw std::runtime_error("development server cannot listen");
    }

    devserver::StreamPacing pacing;
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    qm::FakeScheduler scheduler;
    std::unique_ptr<devserver::DevServer> server;
};

// The client's limits: the head's only a hang reaches, the line gap the
// client's own. Each line the client reads starts the gap anew on the
// scheduler, which is how the test sees that a line has been read.
constexpr FacilitatorTimeouts kTimeouts{.head = qm::kHangBound, .lineGap = FacilitatorTimeouts{}.lineGap};

struct Exchange {
    std::vector<FacilitatorFrame> frames;
    bool done = false;
    std::chrono::milliseconds tookFakeTime{0};
    // When the client last read a line (the head counts), so when its gap
    // began: a piece may arrive a step late, and the gap with it.
    std::chrono::milliseconds lastLineAt{0};
};

// Listens to the stream and moves the fake time on by `step` at a time, from
// the moment the reply's head is in. When the server sent whole events in a
// step, the time moves on only once the client has read a line of them (or
// is done); a piece of an event is given a moment of real time to arrive
// instead, and may arrive some steps late: the time the client read its last
// line is kept, and the expected times count from it.
Exchange play(PacedServer& paced, FacilitatorClient& client, const QString& answer, std::chrono::milliseconds step)
{
    Exchange exchange;
    qm::Subscription subscription = client.stream({.answer = answer,
                                                   .cardQuestion = QStringLiteral("ตอนนี้ทำงานนี้ยังไง?"),
                                                   .deck = QStringLiteral("see"),
                                                   .priorAnswers = {},
                                                   .problem = QStringLiteral("ตอบอีเมลช้า"),
                                                   .sessionId = QStringLiteral("s1")})
                                        .listen([&](const FacilitatorFrame& frame) { exchange.frames.push_back(frame); },
                                                {}, [&] { exchange.done = true; });
    const auto requested = [&](std::chrono::milliseconds delay) {
        return std::ranges::count(paced.scheduler.requestedDelays(), delay);
    };
    const auto linesRead = [&] { return requested(kTimeouts.lineGap); };
    // The server paces every part it sends by its gap.
    const auto partsSent = [&] { return requested(paced.pacing.gap); };
    const auto started = paced.scheduler.now();
    if (!qm::test::runUntil([&] { return linesRead() > 0 || exchange.done; }))
        return exchange;
    for (int steps = 0; steps < 2000 && !exchange.done; ++steps) {
        const auto sent = partsSent();
        const auto read = linesRead();
        paced.scheduler.advance(step);
        if (partsSent() > sent && paced.pacing.pieceBytes == 0)
            qm::test::runUntil([&] { return linesRead() > read || exchange.done; });
        else
            qm::test::runUntil([&] { return exchange.done; }, 30ms);
        if (linesRead() > read)
            exchange.lastLineAt = paced.scheduler.now() - started;
    }
    exchange.tookFakeTime = paced.scheduler.now() - started;
    return exchange;
}

const QString kNoNumber = QStringLiteral("ลูกค้ารอนานมาก");

TEST(FacilitatorStreamPacing, eventsElevenSecondsApart_allArrive)
{
    PacedServer paced({.gap = 11s, .pieceBytes = 0});
    FacilitatorClient client(paced.server->baseUrl(), paced.scheduler, kTimeouts);
    LogCapture log;

    const Exchange exchange = play(paced, client, kNoNumber, 11s);

    ASSERT_TRUE(exchange.done);
    ASSERT_GE(exchange.frames.size(), 3u);
    for (std::size_t i = 0; i + 1 < exchange.frames.size(); ++i)
        EXPECT_TRUE(exchange.frames[i].isPartial());
    const FacilitatorReply reply = *exchange.frames.back().reply();
    EXPECT_TRUE(reply.shouldFollowUp());
    EXPECT_EQ(reply.question(), exchange.frames[exchange.frames.size() - 2].text());
    // The limit is between two lines, not on the whole reply.
    EXPECT_GT(exchange.tookFakeTime, 60s);
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")).join(u'\n').toStdString(), "");
}

TEST(FacilitatorStreamPacing, eventsThirteenSecondsApart_endInSilenceAfterTwelve)
{
    PacedServer paced({.gap = 13s, .pieceBytes = 0});
    FacilitatorClient client(paced.server->baseUrl(), paced.scheduler, kTimeouts);
    LogCapture log;

    const Exchange exchange = play(paced, client, kNoNumber, 1s);

    ASSERT_TRUE(exchange.done);
    ASSERT_EQ(exchange.frames.size(), 1u);
    EXPECT_EQ(*exchange.frames.front().reply(), FacilitatorReply::silent());
    EXPECT_GE(exchange.tookFakeTime, 12s);
    EXPECT_LE(exchange.tookFakeTime, 13s);
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")).join(u'\n').toStdString(),
              "facilitator stream failed: IoError: no line within 12000 ms");
    // The client let go of the reply: the server's stream ends with it.
    EXPECT_TRUE(qm::test::runUntil([&] { return paced.server->httpServer().connectionCount() == 0; }));
}

TEST(FacilitatorStreamPacing, tricklingBytes_eachLineWithinTwelveSeconds_arrivesWhole)
{
    // Thirty-two bytes every half second: Thai letters (three bytes each) cut
    // across pieces, and no line (the longest, the final object, is about
    // four hundred bytes) takes twelve seconds.
    PacedServer paced({.gap = 500ms, .pieceBytes = 32});
    FacilitatorClient client(paced.server->baseUrl(), paced.scheduler, kTimeouts);
    LogCapture log;

    const Exchange exchange = play(paced, client, kNoNumber, 500ms);

    ASSERT_TRUE(exchange.done);
    ASSERT_GE(exchange.frames.size(), 3u);
    const FacilitatorReply reply = *exchange.frames.back().reply();
    EXPECT_TRUE(reply.shouldFollowUp());
    EXPECT_EQ(reply.question(), QStringLiteral("ลองยกตัวอย่างจริง หนึ่งครั้ง ที่มีตัวเลข — เกิดขึ้นเมื่อไร กี่ครั้ง?"));
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")).join(u'\n').toStdString(), "");
}

TEST(FacilitatorStreamPacing, tricklingBytes_aLineTakingLongerThanTwelveSeconds_endsInSilence)
{
    // Four bytes a second: bytes keep coming, but a data line takes about
    // twenty seconds to complete.
    PacedServer paced({.gap = 1s, .pieceBytes = 4});
    FacilitatorClient client(paced.server->baseUrl(), paced.scheduler, kTimeouts);
    LogCapture log;

    const Exchange exchange = play(paced, client, kNoNumber, 1s);

    ASSERT_TRUE(exchange.done);
    ASSERT_EQ(exchange.frames.size(), 1u);
    EXPECT_EQ(*exchange.frames.front().reply(), FacilitatorReply::silent());
    // The comment line came whole after four pieces (or later, when a piece
    // was late); the next line never did.
    EXPECT_GE(exchange.lastLineAt, 4s);
    EXPECT_GE(exchange.tookFakeTime - exchange.lastLineAt, 12s);
    EXPECT_LE(exchange.tookFakeTime - exchange.lastLineAt, 13s);
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")).join(u'\n').toStdString(),
              "facilitator stream failed: IoError: no line within 12000 ms");
}

TEST(FacilitatorStreamPacing, answerWithANumber_isSilentWithoutAWait)
{
    PacedServer paced({.gap = 11s, .pieceBytes = 0});
    FacilitatorClient client(paced.server->baseUrl(), paced.scheduler, kTimeouts);

    const Exchange exchange = play(paced, client, QStringLiteral("ลูกค้ารอ 3 วัน"), 11s);

    ASSERT_TRUE(exchange.done);
    ASSERT_EQ(exchange.frames.size(), 1u);
    EXPECT_EQ(*exchange.frames.front().reply(), FacilitatorReply::silent());
    // The comment and the final object, one gap each.
    EXPECT_GE(exchange.tookFakeTime, 22s);
    EXPECT_LE(exchange.tookFakeTime, 33s);
}

} // namespace

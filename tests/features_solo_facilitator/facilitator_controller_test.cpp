/*
 * Checks how FacilitatorController turns one answer on a card into a sequence of states, with the
 * client and scripted server underneath. An ask goes to thinking, where partial texts grow the
 * question, and then to asking or to silent; a reply from the user moves asking on to answered.
 * The cases swap providers in a container, either to point the client at a test server or to skip
 * the health check by declaring the service available. They also follow the two counters and the
 * log line about the follow-up rate, which must count a finished turn once and leave out a
 * dismissed, replaced or blank one. Two last cases cover the base address of the clients and the
 * rounding of the rate.
 */
#include "features/solo/facilitator/facilitator_controller.h"

#include "data/providers/remote_data_providers.h"
#include "features/solo/facilitator/growth_client.h"
#include "features/solo/facilitator/recap_client.h"

#include "support/remote_fixture.h"
#include "support/scripted_server.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::Chunk;
using qm::test::eventStreamHead;
using qm::test::LogCapture;
using qm::test::ScriptedServer;

namespace {

// Only the id differs between cards, as the tests tell turns apart by the card id in the state.
// The id is read as Latin-1, so keep it to plain ASCII.
ThinkingCard card(const char* id)
{
    return ThinkingCard(ThinkingCard::Fields{.id = QString::fromLatin1(id),
                                             .deck = DeckId::see,
                                             .number = 1,
                                             .title = QStringLiteral("t"),
                                             .questionTh = QStringLiteral("ตอนนี้ทำงานนี้ยังไง?")});
}

// Filled by position: the earlier answers, then the problem, then the session id. The last two are
// both strings, so swapping them would still compile.
const FacilitatorAskContext kContext{{QStringLiteral("ก่อนหน้า")}, QStringLiteral("ตอบอีเมลช้า"), QStringLiteral("s1")};

// A container whose facilitator client talks to the given address, and a
// record of every state the controller goes through.
struct Harness {
    // The three limits sit at the hang bound, so no time-out takes part in these cases. The
    // listener below keeps the address of this object, so a Harness must stay where it was built.
    explicit Harness(const QString& baseUrl)
        : client(std::make_shared<FacilitatorClient>(
              baseUrl, scheduler,
              FacilitatorTimeouts{.health = qm::kHangBound, .head = qm::kHangBound, .lineGap = qm::kHangBound})),
          container({facilitatorClientProvider.overrideWithValue(client)}, &scheduler)
    {
        subscription = container.listen(facilitatorControllerProvider,
                                        [this](const FacilitatorState& state) { states.push_back(state); });
    }

    FacilitatorController& controller() { return container.notifier(facilitatorControllerProvider); }
    FacilitatorState state() const { return container.read(facilitatorControllerProvider); }
    // Waits for the controller's ask, which can return while the stream is still running; the
    // dismiss case finds the state at thinking right after it. Follow it with settlesIn when the
    // outcome comes from the stream.
    void ask(const QString& answer, const char* cardId = "see_01")
    {
        qm::test::await(controller().ask(answer, card(cardId), kContext));
    }
    // Runs the event loop until the state is settled in the phase.
    bool settlesIn(FacilitatorPhase phase)
    {
        // Stops at the first moment the phase matches, and gives false if it does not come within
        // the bound. It does not show that the phase lasts.
        return qm::test::runUntil([&] { return state().phase() == phase; });
    }

    // Members are built in the order of their declaration, whatever the initialiser list says. The
    // client and the container both take this scheduler, so it has to stay ahead of them; it is
    // then also destroyed after them.
    qm::QtScheduler scheduler;
    std::shared_ptr<FacilitatorClient> client;
    qm::ProviderContainer container;
    qm::Subscription subscription;
    std::vector<FacilitatorState> states;
};

TEST(FacilitatorController, streamedQuestion_growsWhileThinkingThenAsks)
{
    ScriptedServer server;
    // The length is written by hand: {"facilitator":true} is 20 bytes. Change it along with the
    // body, or the client waits for more or reads too little.
    server.play({{0ms, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 20\r\n\r\n"
                       "{\"facilitator\":true}"}});
    Harness harness(server.baseUrl());
    // The health check first, then the stream, on fresh connections.
    qm::test::await(harness.container.readFuture(facilitatorAvailableProvider));
    // Replaces the script only after the health check has ended. Set earlier, the check would get
    // the event stream as its answer.
    server.play({{0ms, eventStreamHead()},
                 {20ms, "data: {\"type\":\"partial\",\"text\":\"ทำไม\"}\n\n"},
                 {20ms, "data: {\"type\":\"partial\",\"text\":\"ทำไม ถึง\"}\n\n"},
                 {20ms, "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"ทำไม ถึง ช้า?\","
                        "\"options\":[\"เพราะคนน้อย\",\"เพราะระบบช้า\"]}\n\n"}});
    LogCapture log;

    harness.ask(QStringLiteral("ลูกค้ารอนาน"));
    ASSERT_TRUE(harness.settlesIn(FacilitatorPhase::asking));

    QStringList thinking;
    // The list starts with an empty question, the state between the ask and the first partial. The
    // states were recorded as they came, so this also shows that no partial was skipped or given
    // twice.
    for (const FacilitatorState& state : harness.states) {
        if (state.phase() == FacilitatorPhase::thinking)
            thinking.append(state.question());
    }
    EXPECT_EQ(thinking, (QStringList{QString(), QStringLiteral("ทำไม"), QStringLiteral("ทำไม ถึง")}));
    const FacilitatorState asking = harness.state();
    EXPECT_EQ(asking.cardId(), QStringLiteral("see_01"));
    EXPECT_EQ(asking.question(), QStringLiteral("ทำไม ถึง ช้า?"));
    EXPECT_EQ(asking.options(), (QStringList{QStringLiteral("เพราะคนน้อย"), QStringLiteral("เพราะระบบช้า")}));
    EXPECT_EQ(asking.askedCount(), 1);
    EXPECT_EQ(asking.silentCount(), 0);
    // One turn asked and none silent gives 1/1. The list is compared in full, so the partials must
    // not have logged anything.
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")),
              QStringList{QStringLiteral("facilitator: followed up 1/1 turns (100%)")});

    // A blank reply changes nothing; a reply is kept trimmed.
    harness.controller().answerFollowUp(QStringLiteral("   "));
    // Compares the whole state, so a blank reply may not touch the answer or the counters either.
    EXPECT_EQ(harness.state(), asking);
    harness.controller().answerFollowUp(QStringLiteral("  คนตอบมีคนเดียว  "));
    EXPECT_EQ(harness.state().phase(), FacilitatorPhase::answered);
    EXPECT_EQ(harness.state().answer(), QStringLiteral("คนตอบมีคนเดียว"));

    // Not asking any more: a second reply changes nothing.
    const FacilitatorState answered = harness.state();
    harness.controller().answerFollowUp(QStringLiteral("อีกคำตอบ"));
    EXPECT_EQ(harness.state(), answered);

    // The next card: the counters and the card id stay.
    harness.controller().reset();
    // Reset clears what belongs to the exchange, namely question, answer and options, and keeps
    // what the session adds up.
    const FacilitatorState idle = harness.state();
    EXPECT_EQ(idle.phase(), FacilitatorPhase::idle);
    EXPECT_EQ(idle.cardId(), QStringLiteral("see_01"));
    EXPECT_EQ(idle.askedCount(), 1);
    EXPECT_TRUE(idle.question().isEmpty());
    EXPECT_TRUE(idle.answer().isEmpty());
    EXPECT_FALSE(idle.options());
}

// Nothing listens on the port, so the health check fails and each real answer ends as a silent
// turn: 0/1 after the first, 0/2 after the third. The blank one in between adds neither a count
// nor a log line. No "stream unavailable" line is expected, so the stream is not even tried once
// the service is known to be away.
TEST(FacilitatorController, unavailableService_countsEverySilentTurn)
{
    Harness harness(QStringLiteral("http://127.0.0.1:%1").arg(test::refusedPort()));
    LogCapture log;

    harness.ask(QStringLiteral("คำตอบแรก"), "see_01");
    harness.ask(QStringLiteral("   "), "see_02");  // blank: nothing at all
    harness.ask(QStringLiteral("คำตอบที่สอง"), "see_03");

    const FacilitatorState state = harness.state();
    EXPECT_EQ(state.phase(), FacilitatorPhase::silent);
    EXPECT_EQ(state.cardId(), QStringLiteral("see_03"));
    EXPECT_EQ(state.silentCount(), 2);
    EXPECT_EQ(state.askedCount(), 0);
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")),
              (QStringList{QStringLiteral("facilitator: followed up 0/1 turns (0%)"),
                           QStringLiteral("facilitator: followed up 0/2 turns (0%)")}));
}

// Here the service counts as available but its stream never answers. Overriding the health check
// is needed to get that far, as the hanging server would not answer the check either.
TEST(FacilitatorController, failedStream_isSilenceForTheCard)
{
    ScriptedServer hanging;
    hanging.hang();
    qm::QtScheduler scheduler;
    // Only the head limit is short, since a server that sends nothing is stopped by that one. The
    // log line below repeats its 100 ms.
    auto stuck = std::make_shared<FacilitatorClient>(hanging.baseUrl(), scheduler,
                                                     FacilitatorTimeouts{.head = 100ms, .lineGap = qm::kHangBound});
    qm::ProviderContainer container({facilitatorClientProvider.overrideWithValue(stuck),
                                     facilitatorAvailableProvider.overrideWith(
                                         [](qm::Ref&) -> QCoro::Task<bool> { co_return true; })},
                                    &scheduler);
    LogCapture log;

    qm::test::await(container.notifier(facilitatorControllerProvider).ask(QStringLiteral("ลูกค้ารอนาน"), card("see_01"), kContext));
    ASSERT_TRUE(qm::test::runUntil(
        [&] { return container.read(facilitatorControllerProvider).phase() == FacilitatorPhase::silent; }));

    EXPECT_EQ(container.read(facilitatorControllerProvider).silentCount(), 1);
    // The order matters: the client reports why the stream ended, and then the controller counts
    // the turn.
    EXPECT_EQ(log.startingWith(QStringLiteral("facilitator")),
              (QStringList{QStringLiteral("facilitator stream unavailable: no reply within 100 ms"),
                           QStringLiteral("facilitator: followed up 0/1 turns (0%)")}));
}

// Dismissing and failing both end in the silent phase, but a dismissed turn was the user's choice
// and must not lower the follow-up rate.
TEST(FacilitatorController, dismiss_stopsTheExchangeWithoutCountingIt)
{
    ScriptedServer server;
    server.hang();
    qm::QtScheduler scheduler;
    auto client = std::make_shared<FacilitatorClient>(server.baseUrl(), scheduler, FacilitatorTimeouts{.head = qm::kHangBound});
    qm::ProviderContainer container(
        {facilitatorClientProvider.overrideWithValue(client),
         facilitatorAvailableProvider.overrideWith([](qm::Ref&) -> QCoro::Task<bool> { co_return true; })},
        &scheduler);
    auto& controller = container.notifier(facilitatorControllerProvider);

    qm::test::await(controller.ask(QStringLiteral("ลูกค้ารอนาน"), card("see_01"), kContext));
    ASSERT_EQ(container.read(facilitatorControllerProvider).phase(), FacilitatorPhase::thinking);
    // The request must have reached the server first; otherwise there would be no connection whose
    // end the test could observe.
    ASSERT_TRUE(qm::test::runUntil([&] { return server.requests().size() == 1; }));

    controller.dismiss();
    const FacilitatorState dismissed = container.read(facilitatorControllerProvider);
    EXPECT_EQ(dismissed.phase(), FacilitatorPhase::silent);
    EXPECT_EQ(dismissed.cardId(), QStringLiteral("see_01"));
    EXPECT_EQ(dismissed.silentCount(), 0);
    // The reply is released: the server sees the connection go.
    EXPECT_TRUE(qm::test::runUntil([&] { return server.droppedByClient() == 1; }));
    // Read again after the connection has gone, so an ending that arrives late from the stopped
    // exchange and is counted after all would show as a changed state.
    EXPECT_EQ(container.read(facilitatorControllerProvider), dismissed);
}

TEST(FacilitatorController, newAsk_replacesTheRunningExchange)
{
    // The first card's exchange would follow up, but only once the test lets
    // the server's time pass, after the second card's exchange is over. The
    // server holds that connection open after its late line: only the client
    // ends it, whether or not the server has seen it go by then.
    qm::FakeScheduler serverTime;
    ScriptedServer slow(&serverTime);
    slow.play({{0ms, eventStreamHead()},
               {400ms, "data: {\"type\":\"final\",\"should_follow_up\":true,\"question\":\"late?\"}\n"}},
              true);
    qm::QtScheduler scheduler;
    auto client = std::make_shared<FacilitatorClient>(slow.baseUrl(), scheduler);
    qm::ProviderContainer container(
        {facilitatorClientProvider.overrideWithValue(client),
         facilitatorAvailableProvider.overrideWith([](qm::Ref&) -> QCoro::Task<bool> { co_return true; })},
        &scheduler);
    auto& controller = container.notifier(facilitatorControllerProvider);

    qm::test::await(controller.ask(QStringLiteral("คำตอบแรก"), card("see_01"), kContext));
    ASSERT_TRUE(qm::test::runUntil([&] { return slow.requests().size() == 1; }));
    // The first request already runs on its own script, so this one is for the second. Its chunks
    // have no delay and therefore go out although the server's clock stands still. The wait above
    // is needed, as a script set too early would reach the first request instead.
    slow.play({{0ms, eventStreamHead()}, {0ms, "data: {\"type\":\"final\",\"should_follow_up\":false}\n"}});
    qm::test::await(controller.ask(QStringLiteral("คำตอบที่สอง"), card("see_02"), kContext));
    ASSERT_TRUE(qm::test::runUntil(
        [&] { return container.read(facilitatorControllerProvider).phase() == FacilitatorPhase::silent; }));
    // The first exchange's late question goes, and its reply has been let go:
    // nothing of it can arrive.
    serverTime.advance(400ms);
    // The server would keep this connection, so its end shows that the new ask released the old
    // exchange.
    ASSERT_TRUE(qm::test::runUntil([&] { return slow.droppedByClient() == 1; }));
    // Both requests' connections are over, and the replaced request was not
    // sent again.
    EXPECT_TRUE(qm::test::runUntil([&] { return slow.openConnections() == 0; }));
    EXPECT_EQ(slow.requests().size(), 2u);
    // Delivers events that are already queued before the state is read, so a leftover of the first
    // exchange would have its chance to do harm.
    QCoreApplication::processEvents();

    const FacilitatorState state = container.read(facilitatorControllerProvider);
    EXPECT_EQ(state.phase(), FacilitatorPhase::silent);
    EXPECT_EQ(state.cardId(), QStringLiteral("see_02"));
    EXPECT_EQ(state.askedCount(), 0);
    // One silent turn, from the second card. The replaced exchange counts neither as asked nor as
    // silent.
    EXPECT_EQ(state.silentCount(), 1);
}

// The address is given with a slash at its end and expected back without it, so paths can be
// appended without doubling it. The last check asks the running server for its health through the
// same configuration.
TEST(FacilitatorProviders, clientsTakeTheApiBaseAddress)
{
    test::LiveServer devServer;
    qm::ProviderContainer container(
        {apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(devServer.baseUrl() + QStringLiteral("/"), QString()))});
    EXPECT_EQ(container.read(facilitatorClientProvider)->baseUrl(), devServer.baseUrl());
    EXPECT_EQ(container.read(growthClientProvider)->baseUrl(), devServer.baseUrl());
    EXPECT_EQ(container.read(recapClientProvider)->baseUrl(), devServer.baseUrl());
    EXPECT_TRUE(qm::test::await(container.readFuture(facilitatorAvailableProvider)));
}

// The arguments are the asked and the silent turns, and their sum is the total. With 1 and 7 the
// rate is 12.5 percent, which must become 13; rounding halves to the even number would give 12.
// Two of three is 66.7, so 67, and one of three is 33. Without any turn there is no line, as there
// is no total to divide by.
TEST(FacilitatorRate, roundsHalvesAwayFromZero)
{
    EXPECT_FALSE(facilitatorRateLine(0, 0));
    EXPECT_EQ(facilitatorRateLine(1, 7), QStringLiteral("facilitator: followed up 1/8 turns (13%)"));
    EXPECT_EQ(facilitatorRateLine(2, 1), QStringLiteral("facilitator: followed up 2/3 turns (67%)"));
    EXPECT_EQ(facilitatorRateLine(1, 2), QStringLiteral("facilitator: followed up 1/3 turns (33%)"));
}

} // namespace

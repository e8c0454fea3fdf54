// The session channel on fake time: one refresh 60 ms after the last of a
// burst of causes (with the strongest cause among them), no later than
// 300 ms after the burst's first, and a resubscription before the refresh
// whenever the connection comes back.

#include "fake_realtime.h"

#include "features/multiplayer/realtime/session_channel.h"

#include "qm/errors.h"
#include "qm/scheduler.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

const QString kSession = QStringLiteral("s1");

class Channel : public ::testing::Test {
protected:
    Channel()
    {
        channel.refreshes().listen(lifetime, [this](const RefreshCause& cause) { refreshes.push_back(cause); });
        channel.connectionStates().listen(lifetime, [this](const ConnState& state) { states.push_back(state); });
    }

    // Time passes in steps, with the posted stream events run at each step.
    void pass(std::chrono::milliseconds span)
    {
        drain();
        scheduler.advance(span);
        drain();
    }

    // One event of the session's table, as the server pushes it.
    void event(const char* table) { realtime->tables.send(sessionTable(table)); }
    static QString sessionTable(const char* table) { return kSession + u'/' + QLatin1String(table); }
    static QString roomTable(const QString& roomId, const char* table)
    {
        return QStringLiteral("room:") + roomId + u'/' + QLatin1String(table);
    }

    // Starts the channel and lets its initial refresh go out.
    void started()
    {
        channel.start();
        pass(SessionChannel::debounce);
        ASSERT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::initial});
        refreshes.clear();
    }

    std::shared_ptr<FakeRealtime> realtime = std::make_shared<FakeRealtime>();
    qm::FakeScheduler scheduler;
    SessionChannel channel{realtime, kSession, scheduler};
    std::vector<RefreshCause> refreshes;
    std::vector<ConnState> states;
    qm::Lifetime lifetime;
};

TEST_F(Channel, threeEvents20msApart_giveOneRefresh60msAfterTheThird)
{
    started();
    event("sessions");
    pass(20ms);
    event("votes");
    pass(20ms);
    event("sessions");
    // Each event pushes the refresh back: nothing at 60 ms after the first.
    pass(59ms);
    EXPECT_TRUE(refreshes.empty());
    pass(1ms);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
    pass(1s);
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(Channel, eventsOfOneReply_goOutAsOneRefresh)
{
    started();
    // A reveal names the card and its answers in one go.
    event("session_cards");
    event("answers");
    event("sessions");
    pass(SessionChannel::debounce - 1ms);
    EXPECT_TRUE(refreshes.empty());
    pass(1ms);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
    pass(1s);
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(Channel, eventsFurtherApartThanTheDebounce_areEachTold60msAfterIt)
{
    started();
    event("sessions");
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes.size(), 1u);
    pass(40ms);
    event("votes");
    pass(SessionChannel::debounce - 1ms);
    EXPECT_EQ(refreshes.size(), 1u);
    pass(1ms);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>(2, RefreshCause::event));
}

TEST_F(Channel, aStreamThatNeverPauses_isStillTold300msAfterItsFirstEvent)
{
    started();
    channel.watchCards();
    // Members reacting every 50 ms for 1.1 s: without a bound, the refresh
    // would wait until they stop.
    std::vector<std::chrono::milliseconds> toldAt;
    std::chrono::milliseconds now{0};
    for (int i = 0; i < 22; ++i) {
        event("reactions");
        for (int step = 0; step < 50; ++step) {
            const std::size_t before = refreshes.size();
            pass(1ms);
            ++now;
            if (refreshes.size() > before)
                toldAt.push_back(now);
        }
    }
    // Each burst is told 300 ms after its first event; the next event opens
    // the next burst.
    EXPECT_EQ(toldAt, (std::vector<std::chrono::milliseconds>{300ms, 600ms, 900ms}));
    // Once the members stop (the last reaction came at 1050 ms), the rest
    // is told 60 ms after the last one.
    pass(9ms);
    EXPECT_EQ(refreshes.size(), 3u);
    pass(1ms);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>(4, RefreshCause::event));
    pass(1s);
    EXPECT_EQ(refreshes.size(), 4u);
}

TEST_F(Channel, startSubscribesOnce_andNotAfterClose)
{
    channel.start();
    channel.start();
    EXPECT_EQ(realtime->tables.asked(sessionTable("sessions")), 1);
    EXPECT_EQ(realtime->tables.asked(sessionTable("votes")), 1);
    EXPECT_EQ(realtime->connection.asked(QString()), 1);
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::initial});

    SessionChannel late(realtime, QStringLiteral("s2"), scheduler);
    late.close();
    late.start();
    late.watchRoom(QStringLiteral("r2"));
    late.watchCards();
    EXPECT_EQ(realtime->tables.asked(QStringLiteral("s2/sessions")), 0);
    EXPECT_EQ(realtime->tables.asked(roomTable(QStringLiteral("r2"), "rooms")), 0);
    EXPECT_EQ(realtime->tables.asked(QStringLiteral("s2/answers")), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(Channel, everyTableTheReloadReads_schedulesARefresh_withoutAFetch)
{
    started();
    channel.watchRoom(QStringLiteral("r1"));
    for (const char* table : {"session_cards", "answers", "reactions"})
        EXPECT_FALSE(realtime->tables.listened(sessionTable(table))) << "before watchCards: " << table;
    channel.watchCards();
    channel.watchCards();
    EXPECT_EQ(realtime->tables.asked(sessionTable("answers")), 1);
    const std::vector<QString> tables{
        sessionTable("sessions"), sessionTable("session_cards"), sessionTable("answers"),
        sessionTable("reactions"), sessionTable("votes"), roomTable(QStringLiteral("r1"), "rooms"),
        roomTable(QStringLiteral("r1"), "room_members"),
    };
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_TRUE(realtime->tables.listened(table));
        const std::size_t before = refreshes.size();
        realtime->tables.send(table);
        pass(SessionChannel::debounce);
        EXPECT_EQ(refreshes.size(), before + 1);
    }
    EXPECT_EQ(refreshes, std::vector<RefreshCause>(tables.size(), RefreshCause::event));
    // Nothing is fetched on the channel's behalf: the refresh is the read.
    EXPECT_EQ(realtime->sessions.asked(kSession) + realtime->votes.asked(kSession), 0);
    EXPECT_EQ(realtime->rooms.asked(QStringLiteral("r1")) + realtime->members.asked(QStringLiteral("r1")), 0);
    // Tables it is not asked for stay unheard.
    EXPECT_FALSE(realtime->tables.listened(sessionTable("experiments")));
}

TEST_F(Channel, connectionComingBack_resubscribesThenRefreshes)
{
    started();
    realtime->setConnection(ConnState::connected);
    pass(SessionChannel::debounce);
    EXPECT_EQ(realtime->resubscribes, 1);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::reconnect});

    realtime->setConnection(ConnState::connected);
    pass(SessionChannel::debounce);
    EXPECT_EQ(realtime->resubscribes, 1);
    EXPECT_EQ(refreshes.size(), 1u);

    realtime->setConnection(ConnState::reconnecting);
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(channel.lastConnection(), ConnState::reconnecting);
    realtime->setConnection(ConnState::connected);
    pass(SessionChannel::debounce);
    EXPECT_EQ(realtime->resubscribes, 2);
    EXPECT_EQ(refreshes, (std::vector<RefreshCause>{RefreshCause::reconnect, RefreshCause::reconnect}));
    EXPECT_EQ(states, (std::vector<ConnState>{ConnState::connected, ConnState::connected, ConnState::reconnecting,
                                              ConnState::connected}));
}

TEST_F(Channel, failingResubscription_stillRefreshes)
{
    started();
    realtime->failResubscribe = true;
    realtime->setConnection(ConnState::connected);
    pass(SessionChannel::debounce);
    EXPECT_EQ(realtime->resubscribes, 1);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::reconnect});
}

TEST_F(Channel, close_dropsThePendingRefresh_andEndsBothStreams)
{
    bool refreshesDone = false;
    bool statesDone = false;
    channel.refreshes().listen(lifetime, {}, {}, [&] { refreshesDone = true; });
    channel.connectionStates().listen(lifetime, {}, {}, [&] { statesDone = true; });
    started();
    channel.watchRoom(QStringLiteral("r1"));
    channel.watchCards();
    event("sessions");
    pass(SessionChannel::debounce);
    ASSERT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
    event("sessions");
    pass(SessionChannel::debounce - 5ms);
    ASSERT_EQ(refreshes.size(), 1u);
    channel.close();
    // Emissions that were already on their way find the channel closed.
    event("votes");
    pass(1s);
    EXPECT_EQ(refreshes.size(), 1u);
    EXPECT_TRUE(refreshesDone);
    EXPECT_TRUE(statesDone);
    for (const char* table : {"sessions", "session_cards", "answers", "reactions", "votes"})
        EXPECT_FALSE(realtime->tables.listened(sessionTable(table))) << table;
    for (const char* table : {"rooms", "room_members"})
        EXPECT_FALSE(realtime->tables.listened(roomTable(QStringLiteral("r1"), table))) << table;
    EXPECT_FALSE(realtime->connection.listened(QString()));
}

TEST_F(Channel, closeWhileResubscribing_refreshesNothing)
{
    started();
    realtime->holdResubscribe = true;
    realtime->setConnection(ConnState::connected);
    drain(); // the state arrives and the resubscription starts
    ASSERT_EQ(realtime->resubscribes, 1);
    channel.close();
    realtime->finishResubscribe();
    pass(1s);
    EXPECT_TRUE(refreshes.empty());
}

TEST_F(Channel, errorOnAWatch_isNoRefresh_andTheOthersGoOn)
{
    started();
    realtime->tables.fail(sessionTable("sessions"), std::make_exception_ptr(qm::IoError(QStringLiteral("403"))));
    pass(1s);
    EXPECT_TRUE(refreshes.empty());
    event("sessions");
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
    event("votes");
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, (std::vector<RefreshCause>{RefreshCause::event, RefreshCause::event}));
}

TEST_F(Channel, aBurstCarriesItsStrongestCause_thenEventAgain)
{
    // The start, events and a reconnect in one burst: initial.
    channel.start();
    event("sessions");
    realtime->setConnection(ConnState::connected);
    pass(10ms);
    event("votes");
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::initial});
    pass(1s);
    EXPECT_EQ(refreshes.size(), 1u);

    // Events around a reconnect: reconnect, whichever came first.
    event("sessions");
    pass(10ms);
    realtime->setConnection(ConnState::disconnected);
    realtime->setConnection(ConnState::connected);
    pass(5ms);
    event("votes");
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, (std::vector<RefreshCause>{RefreshCause::initial, RefreshCause::reconnect}));

    // After each emission the next burst starts from an event.
    pass(1s);
    event("votes");
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, (std::vector<RefreshCause>{RefreshCause::initial, RefreshCause::reconnect,
                                                    RefreshCause::event}));
}

TEST(RefreshCause, priorities)
{
    EXPECT_GT(priority(RefreshCause::initial), priority(RefreshCause::reconnect));
    EXPECT_GT(priority(RefreshCause::reconnect), priority(RefreshCause::event));
    EXPECT_EQ(priority(RefreshCause::event), 0);
}

} // namespace
} // namespace qm::test

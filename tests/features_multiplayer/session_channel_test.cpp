// The session channel on fake time: one refresh 60 ms after the last of a
// burst of causes (with the strongest cause among them), no later than
// 300 ms after the burst's first, and a resubscription before the refresh
// whenever the connection comes back.

#include "fake_realtime.h"

#include "data/remote/api_error.h"
#include "features/multiplayer/realtime/session_channel.h"

#include "qm/errors.h"
#include "qm/scheduler.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

const QString kSession = QStringLiteral("s1");
const QString kCard = QStringLiteral("c1");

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

    // What a watch delivers once it has fetched again after a change.
    void sessionChanged() { realtime->sessions.send(kSession); }
    void votesChanged() { realtime->votes.send(kSession); }
    void cardChanged(const QString& card = kCard) { realtime->cards.send(card); }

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
    sessionChanged();
    pass(20ms);
    votesChanged();
    pass(20ms);
    sessionChanged();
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
    channel.watchCard(kCard);
    // A reveal changes the card, its answers and the session in one go.
    cardChanged();
    cardChanged();
    sessionChanged();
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
    sessionChanged();
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes.size(), 1u);
    pass(40ms);
    votesChanged();
    pass(SessionChannel::debounce - 1ms);
    EXPECT_EQ(refreshes.size(), 1u);
    pass(1ms);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>(2, RefreshCause::event));
}

TEST_F(Channel, aStreamThatNeverPauses_isStillTold300msAfterItsFirstEvent)
{
    started();
    channel.watchCard(kCard);
    // Members reacting every 50 ms for 1.1 s: without a bound, the refresh
    // would wait until they stop.
    std::vector<std::chrono::milliseconds> toldAt;
    std::chrono::milliseconds now{0};
    for (int i = 0; i < 22; ++i) {
        cardChanged();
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
    EXPECT_EQ(realtime->sessions.asked(kSession), 1);
    EXPECT_EQ(realtime->votes.asked(kSession), 1);
    EXPECT_EQ(realtime->connection.asked(QString()), 1);
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::initial});

    SessionChannel late(realtime, QStringLiteral("s2"), scheduler);
    late.close();
    late.start();
    late.watchRoom(QStringLiteral("r2"));
    late.watchCard(QStringLiteral("c2"));
    EXPECT_EQ(realtime->sessions.asked(QStringLiteral("s2")), 0);
    EXPECT_EQ(realtime->rooms.asked(QStringLiteral("r2")), 0);
    EXPECT_EQ(realtime->cards.asked(QStringLiteral("c2")), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(Channel, everyWatchOfTheSessionItsRoomAndItsCard_schedulesARefresh)
{
    started();
    channel.watchRoom(QStringLiteral("r1"));
    EXPECT_FALSE(realtime->cards.listened(kCard)) << "no card is watched before watchCard";
    channel.watchCard(kCard);
    struct Watch {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Watch> watches{
        {"session", [this] { sessionChanged(); }},
        {"votes", [this] { votesChanged(); }},
        {"members", [this] { realtime->members.send(QStringLiteral("r1")); }},
        {"room", [this] { realtime->rooms.send(QStringLiteral("r1")); }},
        {"revealed answers", [this] { cardChanged(); }},
    };
    for (const Watch& watch : watches) {
        SCOPED_TRACE(watch.name);
        const std::size_t before = refreshes.size();
        watch.change();
        pass(SessionChannel::debounce);
        EXPECT_EQ(refreshes.size(), before + 1);
    }
    EXPECT_EQ(refreshes, std::vector<RefreshCause>(watches.size(), RefreshCause::event));
    // The raw events of a table are the watches' business, not the channel's.
    for (const char* table : {"sessions", "votes", "session_cards", "answers", "reactions"})
        EXPECT_EQ(realtime->tables.asked(kSession + u'/' + QLatin1String(table)), 0) << table;
}

TEST_F(Channel, watchCard_keepsTheCardWatched_andANewCardReplacesIt)
{
    started();
    channel.watchCard(kCard);
    channel.watchCard(kCard);
    EXPECT_EQ(realtime->cards.asked(kCard), 1);
    channel.watchCard(QStringLiteral("c2"));
    EXPECT_FALSE(realtime->cards.listened(kCard));
    EXPECT_TRUE(realtime->cards.listened(QStringLiteral("c2")));
    cardChanged(kCard);
    pass(1s);
    EXPECT_TRUE(refreshes.empty()) << "the old card's answers are no longer heard";
    cardChanged(QStringLiteral("c2"));
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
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
    channel.watchCard(kCard);
    sessionChanged();
    pass(SessionChannel::debounce);
    ASSERT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
    sessionChanged();
    pass(SessionChannel::debounce - 5ms);
    ASSERT_EQ(refreshes.size(), 1u);
    channel.close();
    // Emissions that were already on their way find the channel closed.
    votesChanged();
    pass(1s);
    EXPECT_EQ(refreshes.size(), 1u);
    EXPECT_TRUE(refreshesDone);
    EXPECT_TRUE(statesDone);
    EXPECT_FALSE(realtime->sessions.listened(kSession));
    EXPECT_FALSE(realtime->votes.listened(kSession));
    EXPECT_FALSE(realtime->rooms.listened(QStringLiteral("r1")));
    EXPECT_FALSE(realtime->members.listened(QStringLiteral("r1")));
    EXPECT_FALSE(realtime->cards.listened(kCard));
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
    realtime->sessions.fail(kSession, std::make_exception_ptr(qm::IoError(QStringLiteral("403"))));
    pass(1s);
    EXPECT_TRUE(refreshes.empty());
    sessionChanged();
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
    votesChanged();
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, (std::vector<RefreshCause>{RefreshCause::event, RefreshCause::event}));
}

// A member removed from the room hears of the removal, and the watches of the
// room then meet a refusal: the reload that follows is what tells the member.
TEST_F(Channel, aRefusalOnTheRoomsWatches_isARefresh_otherErrorsAreNot)
{
    started();
    const QString room = QStringLiteral("r1");
    channel.watchRoom(room);
    struct Case {
        const char* name;
        std::function<void(std::exception_ptr)> fail;
        std::exception_ptr error;
        bool refreshes;
    };
    const auto members = [this, room](std::exception_ptr e) { realtime->members.fail(room, std::move(e)); };
    const auto record = [this, room](std::exception_ptr e) { realtime->rooms.fail(room, std::move(e)); };
    const auto refused = [](int status) { return std::make_exception_ptr(ApiError(status, QStringLiteral("no"))); };
    const std::vector<Case> cases{
        {"members 403", members, refused(403), true},
        {"members 404", members, refused(404), true},
        {"room 403", record, refused(403), true},
        {"room 404", record, refused(404), true},
        {"members 500", members, refused(500), false},
        {"room 401", record, refused(401), false},
        {"members, no network", members, std::make_exception_ptr(qm::IoError(QStringLiteral("403"))), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refreshes.clear();
        c.fail(c.error);
        pass(1s);
        EXPECT_EQ(refreshes, c.refreshes ? std::vector<RefreshCause>{RefreshCause::event} : std::vector<RefreshCause>{});
    }
    // The watches go on after a refusal.
    refreshes.clear();
    realtime->members.send(room);
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::event});
}

TEST_F(Channel, aBurstCarriesItsStrongestCause_thenEventAgain)
{
    // The start, events and a reconnect in one burst: initial.
    channel.start();
    sessionChanged();
    realtime->setConnection(ConnState::connected);
    pass(10ms);
    votesChanged();
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, std::vector<RefreshCause>{RefreshCause::initial});
    pass(1s);
    EXPECT_EQ(refreshes.size(), 1u);

    // Events around a reconnect: reconnect, whichever came first.
    sessionChanged();
    pass(10ms);
    realtime->setConnection(ConnState::disconnected);
    realtime->setConnection(ConnState::connected);
    pass(5ms);
    votesChanged();
    pass(SessionChannel::debounce);
    EXPECT_EQ(refreshes, (std::vector<RefreshCause>{RefreshCause::initial, RefreshCause::reconnect}));

    // After each emission the next burst starts from an event.
    pass(1s);
    votesChanged();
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

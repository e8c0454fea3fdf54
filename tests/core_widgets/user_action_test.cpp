/*
 * Checks how coroutines started by a user are run: what the caller gets back, what is logged, and
 * whether a failure is reported. Most tests hold the action at a gate, change something meanwhile,
 * such as deleting its owner or starting a second run, and then complete the gate to see how the
 * action ends. Run and report counters live in the fixture, where the helper lambdas reach them by
 * pointer. The later tests cover the guard that refuses a run while another is in progress.
 */
#include "support/kit_fixture.h"

#include "core/widgets/completer.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/user_action.h"
#include "data/remote/api_error.h"

#include "qm/errors.h"

#include <QPointer>

#include <memory>

namespace qm::test {
namespace user_action_test {

// An action that waits for the test: completed with true it fails, with
// false it succeeds.
QCoro::Task<> gated(Completer<bool> gate, int* runs)
{
    // Counted before the first suspension, so the counter shows that an action was started even
    // while its gate is still closed.
    ++*runs;
    const bool fail = co_await gate.wait();
    if (fail)
        throw qm::IoError(QStringLiteral("disk full"));
}

// An owner holding its one-at-a-time guard, as a view does.
class Holder : public QObject {
public:
    // A plain member, so deleting the holder destroys the guard with it, even in the middle of a
    // run.
    OneAtATime action{this};
};

class UserActionTest : public KitFixture {
protected:
    std::function<QCoro::Task<>()> gatedAction(const Completer<bool>& gate)
    {
        int* runs = &m_runs;
        // The gate and the pointer are passed as parameters, which a coroutine copies into its own
        // frame, so they outlast this lambda. The gate's copies share one state: completing the
        // test's copy resumes the action. The pointer is good only as long as the fixture.
        return [gate, runs] { return gated(gate, runs); };
    }

    FailureReport countingReport()
    {
        int* reports = &m_reports;
        // Only the number of reports matters here, so the exception is ignored.
        return [reports](const std::exception_ptr&) { ++*reports; };
    }

    int m_runs = 0;
    int m_reports = 0;
};

TEST_F(UserActionTest, aFailureIsOneDebugLineAndOneReportOnlyWhileTheOwnerLives)
{
    struct Case {
        const char* name;
        bool fails;
        bool ownerGoes;
        bool expectedResult;
        int expectedReports;
        QStringList expectedLines;
    };
    const QStringList failedLine{QStringLiteral("save note failed: IoError: disk full")};
    const std::vector<Case> cases{
        {"success", false, false, true, 0, {}},
        {"failure", true, false, false, 1, failedLine},
        // Nobody to tell, but never silent.
        {"failure after the owner went", true, true, false, 0, failedLine},
    };
    for (const Case& c : cases) {
        // The cases share the fixture's counter, so it starts from zero in each round; the log
        // capture is new each time for the same reason.
        m_reports = 0;
        const LogCapture log;
        auto* owner = new QObject();
        Completer<bool> gate;
        // The action starts here and stops at the gate, which leaves room to delete the owner
        // while it is under way.
        QCoro::Task<bool> task = runUserAction(owner, QStringLiteral("save note"), gatedAction(gate), countingReport());
        if (c.ownerGoes)
            delete owner;
        // The value picks the ending: true makes the gated action throw, false lets it return.
        gate.complete(c.fails);
        EXPECT_EQ(await(std::move(task)), c.expectedResult) << c.name;
        EXPECT_EQ(m_reports, c.expectedReports) << c.name;
        EXPECT_EQ(log.startingWith(QStringLiteral("save note failed:")), c.expectedLines) << c.name;
        if (!c.ownerGoes)
            delete owner;
    }
}

TEST_F(UserActionTest, aStartedActionIsHandedItsOwnerAndNeverRunsForAGoneOne)
{
    auto* view = show(new QWidget());
    QWidget* handed = nullptr;
    // Nothing is awaited before the check on handed, so the action must have run within this call.
    startUserAction<QWidget>(view, QStringLiteral("open"), [&handed](QWidget& owner) -> QCoro::Task<> {
        handed = &owner;
        co_return;
    }, countingReport());
    EXPECT_EQ(handed, view);

    QPointer<QWidget> gone(new QWidget());
    QWidget* raw = gone.data();
    delete raw;
    // The QPointer turned null when the widget was deleted, so the owner passed here is a null
    // pointer. The action must then neither run nor report.
    startUserAction(static_cast<QObject*>(gone.data()), QStringLiteral("open"), gatedAction(Completer<bool>()),
                    countingReport());
    EXPECT_EQ(m_runs, 0);
    EXPECT_EQ(m_reports, 0);
}

TEST_F(UserActionTest, aServerRefusalIsLoggedWithItsStatus)
{
    const LogCapture log;
    auto* owner = new QObject();
    const std::function<QCoro::Task<>()> refused = []() -> QCoro::Task<> {
        throw ApiError(409, QStringLiteral("room is full"));
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // plain call itself instead of being carried by the task.
        co_return;
    };
    // No report is given, yet the failure must still be logged and give false.
    EXPECT_FALSE(await(runUserAction(owner, QStringLiteral("join room"), refused, {})));
    EXPECT_EQ(log.startingWith(QStringLiteral("join room failed:")),
              QStringList{QStringLiteral("join room failed: ApiError(409): room is full")});
    delete owner;
}

TEST_F(UserActionTest, theSnackBarReportShowsTheSaveFailureOrItsOwnWords)
{
    auto* view = show(new QWidget());
    // The exception passed in is null, so the words shown can't come from it: they are the default
    // here and the caller's own text below.
    snackBarReport(view)(nullptr);
    ASSERT_NE(SnackBarHost::of(view)->current(), nullptr);
    EXPECT_EQ(SnackBarHost::of(view)->current()->text(), QStringLiteral("Could not save. Try again."));
    snackBarReport(view, QStringLiteral("Could not remove Pim."))(nullptr);
    // The second message is the current one at once, without waiting for the first to go away.
    EXPECT_EQ(SnackBarHost::of(view)->current()->text(), QStringLiteral("Could not remove Pim."));
}

TEST_F(UserActionTest, oneAtATimeRefusesASecondRunAndClearsBusyBeforeTheReport)
{
    Holder holder;
    std::vector<bool> seen;
    holder.action.setOnBusyChanged([&] { seen.push_back(holder.action.isBusy()); });
    // Starts as true so that a report that never came would fail the check below, as well as one
    // that came while the guard was busy.
    bool busyAtReport = true;
    const FailureReport report = [&](const std::exception_ptr&) { busyAtReport = holder.action.isBusy(); };

    Completer<bool> gate;
    QCoro::Task<bool> first = holder.action.run(QStringLiteral("lock room"), gatedAction(gate), report);
    EXPECT_TRUE(holder.action.isBusy());
    Completer<bool> other;
    // The second gate is never completed, so this await can end only because the run is refused
    // without waiting.
    EXPECT_FALSE(await(holder.action.run(QStringLiteral("lock room"), gatedAction(other), report)));
    EXPECT_EQ(m_runs, 1);
    gate.complete(true);
    EXPECT_FALSE(await(std::move(first)));
    EXPECT_FALSE(holder.action.isBusy());
    EXPECT_FALSE(busyAtReport);
    // One change to busy and one back. The refused run in between adds no change of its own.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    // Free again: the next one runs.
    Completer<bool> next;
    QCoro::Task<bool> again = holder.action.run(QStringLiteral("lock room"), gatedAction(next), report);
    next.complete(false);
    EXPECT_TRUE(await(std::move(again)));
    // Two runs, the first and this one: the refused action was never started.
    EXPECT_EQ(m_runs, 2);
}

TEST_F(UserActionTest, anOwnerDestroyedDuringTheActionIsNotTouchedAfterIt)
{
    // Under the address sanitizer a write to the gone guard would fail here.
    auto* holder = new Holder();
    int changes = 0;
    holder->action.setOnBusyChanged([&changes] { ++changes; });
    Completer<bool> gate;
    QCoro::Task<bool> task = holder->action.run(QStringLiteral("start session"), gatedAction(gate), countingReport());
    delete holder;
    gate.complete(true);
    EXPECT_FALSE(await(std::move(task)));
    // The one change is the switch to busy at the start. The way back is not announced, as the
    // guard and its callback went with the holder.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_reports, 0);
}

TEST_F(UserActionTest, anActionThatLeavesStaysBusySoNothingStartsAgain)
{
    Holder holder;
    const std::function<QCoro::Task<>()> leave = [&holder]() -> QCoro::Task<> {
        // Called from within the run, so it holds the guard busy past the action's own successful
        // end.
        holder.action.stayBusy();
        co_return;
    };
    EXPECT_TRUE(await(holder.action.run(QStringLiteral("sign-in"), leave, {})));
    EXPECT_TRUE(holder.action.isBusy());
    // The gate here is never completed, so the false must come from the refusal, and the run
    // counter stays at zero.
    EXPECT_FALSE(await(holder.action.run(QStringLiteral("sign-in"), gatedAction(Completer<bool>()), {})));
    EXPECT_EQ(m_runs, 0);
}

} // namespace user_action_test
} // namespace qm::test

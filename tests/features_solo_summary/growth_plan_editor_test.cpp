/*
 * Drives the growth plan editor through a provider container backed by an in-memory store, a fake
 * clock and a fake scheduler. A submitted line is checked, trimmed and stored, then handed to a
 * loader; the paths the loader returns are merged into the plan, which is stored again. The tests
 * hold the loader open, so they can look at the state in between, and compare what the editor
 * shows with what the store holds. The editor counts as shown only while the fixture keeps its
 * subscription, so each test subscribes before it uses the editor.
 */
#include "features/summary/growth_plan_editor.h"

#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/summary/growth_plan_record.h"
#include "features/summary/summary_providers.h"
#include "features/summary/summary_store.h"
#include "qm/errors.h"
#include "qm/scheduler.h"
#include "qm/streams.h"
#include "qm/testsupport.h"

#include "support/memory_store.h"
#include "summary_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace qm;
using qm::test::await;

namespace growth_plan_editor_test {

const QString sid = QStringLiteral("s1");
const GrowthSuggestion ownPath(GrowthHorizon::self, QStringLiteral("Use it every morning"), false);
const GrowthSuggestion teamPath(GrowthHorizon::team, QStringLiteral("Lend it to the team next door"), true);
const GrowthSuggestion productPath(GrowthHorizon::product, QStringLiteral("Sell it to other clinics"), true);

class GrowthPlanEditorTest : public testing::Test {
protected:
    // Seeds with put(), which must not count as a write: several tests expect an empty write log
    // after this.
    GrowthPlanEditorTest()
    {
        m_repo->put(test::session(sid, test::day(1, 1), SoloMode::guidedSprint, SessionStatus::completed,
                                  {QStringLiteral("see_01")}));
    }

    // The editor as long as a canvas shows it, once it has read the stored plan.
    void show()
    {
        // The callback does nothing; the subscription itself is what keeps the editor in use, and
        // a test ends that by clearing the member.
        m_shown = m_container.listen(growthPlanEditorProvider(sid), [](const GrowthPlanEditState&) {});
        await(m_container.readFuture(growthPlanProvider(sid)));
        // The provider having read the plan does not mean that the editor has taken it over, so
        // this waits for the editor's own state.
        qm::test::runUntil([this] { return state().plan.has_value(); });
    }
    // Lets what is queued after the current event run.
    static void settle()
    {
        // A fixed number of rounds, since this serves to show that nothing further happens and
        // there is no condition to wait for. Several are needed because one resumed coroutine can
        // queue the next.
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
    }
    GrowthPlanEditState state() { return m_container.read(growthPlanEditorProvider(sid)); }
    GrowthPlanEditor& editor() { return m_container.notifier(growthPlanEditorProvider(sid)); }
    // Reads the store directly instead of asking a provider, so it shows what was really written.
    GrowthPlan stored() { return growthPlanFrom(await(m_repo->insightsFor(sid))); }
    void store(const GrowthPlan& plan)
    {
        // Saves through the container's repository, not m_repo; the first test relies on
        // growthPlanProvider following such a write.
        const std::shared_ptr<SessionRepository> repository = m_container.read(sessionRepositoryProvider);
        await(saveGrowthPlan(*repository, sid, plan, *m_clock));
    }

    // Paths load until the test hands them over.
    GrowthPathLoader loader()
    {
        // The lambda only forwards to a member coroutine. Were it a coroutine itself, it would
        // reach its captures through the lambda object, which could be gone by the time it
        // resumes.
        return [this](QString line) { return loadPaths(std::move(line)); };
    }
    QCoro::Task<QList<GrowthSuggestion>> loadPaths(QString line)
    {
        // Logged before the wait, so a test that sees the line here knows that the load has
        // started and is still open.
        m_askedLines.append(line);
        co_return co_await qm::firstOf(m_paths.stream());
    }
    void deliver(const QList<GrowthSuggestion>& paths)
    {
        // Call this only while a load is pending. It returns once fetching is false; the tests
        // still await the submit or fetch task before they check the store.
        m_paths.add(paths);
        qm::test::runUntil([this] { return !state().fetching; });
    }

    std::shared_ptr<qm::FakeClock> m_clock = std::make_shared<qm::FakeClock>(test::day(3, 10, 9, 30));
    std::shared_ptr<test::MemoryStore> m_repo = std::make_shared<test::MemoryStore>();
    qm::FakeScheduler m_scheduler;
    // Declared after the clock, store and scheduler it uses, because members are destroyed in
    // reverse order; m_shown comes last, so the subscription is released before the container.
    qm::ProviderContainer m_container{
        {clockProvider.overrideWithValue(m_clock), sessionStoreProvider.overrideWithValue(m_repo)}, &m_scheduler};
    qm::StreamController<QList<GrowthSuggestion>> m_paths{qm::StreamMode::Broadcast};
    QStringList m_askedLines;
    qm::Subscription m_shown;
};

TEST_F(GrowthPlanEditorTest, theStoredPlanIsTakenOnceAndLaterWritesDoNotReplaceIt)
{
    const GrowthPlan first(QStringLiteral("Use it with the night shift"), {ownPath}, {});
    store(first);
    show();
    EXPECT_EQ(state().plan, first);

    // Another writer replaces the record: the store's readers follow, the editor keeps its plan.
    const GrowthPlan other(QStringLiteral("Something else entirely"), {}, {});
    store(other);
    // Proves that the new record has reached the provider. Only then does the editor's unchanged
    // plan below show that it ignored the write, not that it had yet to hear of it.
    EXPECT_EQ(await(m_container.readFuture(growthPlanProvider(sid))), other);
    settle();
    EXPECT_EQ(state().plan, first);
}

TEST_F(GrowthPlanEditorTest, aLineIsCheckedTrimmedStoredAndThenItsPathsListed)
{
    show();
    ASSERT_EQ(state().plan, GrowthPlan());

    await(editor().submitLine(QStringLiteral("ab cd, e f!g"), loader())); // seven letters
    EXPECT_EQ(state().lineError, QStringLiteral("เขียนความคิดของคุณเองก่อนหนึ่งบรรทัด แล้วค่อยดูแนวทาง"));
    // A refused line stops before both the store and the loader.
    EXPECT_TRUE(m_repo->writes.isEmpty());
    EXPECT_TRUE(m_askedLines.isEmpty());
    editor().editLine();
    EXPECT_EQ(state().lineError, std::nullopt);

    // Not awaited yet: the task ends only when paths arrive, and this test has to deliver them, so
    // awaiting here would hang.
    QCoro::Task<> submitting = editor().submitLine(QStringLiteral("  Let the team next door try it \n"), loader());
    ASSERT_TRUE(qm::test::runUntil([this] { return !m_askedLines.isEmpty(); }));
    const GrowthPlan lined(QStringLiteral("Let the team next door try it"), {}, {});
    EXPECT_EQ(state(), (GrowthPlanEditState{.plan = lined, .lineError = std::nullopt, .fetching = true}));
    EXPECT_EQ(stored(), lined);
    EXPECT_EQ(m_askedLines, QStringList{lined.line()});

    deliver({ownPath, teamPath});
    await(std::move(submitting));
    const GrowthPlan listed(lined.line(), {ownPath, teamPath}, {});
    EXPECT_EQ(state(), (GrowthPlanEditState{.plan = listed, .lineError = std::nullopt, .fetching = false}));
    EXPECT_EQ(stored(), listed);
    // One write for the line alone and one with the paths, both to the same record, so the line is
    // already kept while the paths load.
    EXPECT_EQ(m_repo->writes, (QStringList{QStringLiteral("insight:growth_s1"), QStringLiteral("insight:growth_s1")}));
}

// The paths replace only the suggestions: a pin made while they loaded stays.
TEST_F(GrowthPlanEditorTest, pathsLandInThePlanAsItIsWhenTheyArrive)
{
    store(GrowthPlan(QStringLiteral("Use it every morning"), {ownPath}, {}));
    show();

    QCoro::Task<> fetching = editor().fetchPaths(loader());
    // Read without running the event loop, so fetchPaths must set the flag before it first
    // suspends.
    ASSERT_TRUE(state().fetching);
    await(editor().togglePin(ownPath));
    EXPECT_EQ(stored().pinned(), QList<GrowthSuggestion>{ownPath});

    deliver({teamPath, productPath});
    await(std::move(fetching));
    // ownPath is no longer suggested but stays pinned; the toggle further down can still remove
    // it.
    const GrowthPlan expected(QStringLiteral("Use it every morning"), {teamPath, productPath}, {ownPath});
    EXPECT_EQ(state().plan, expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(m_repo->insights.value(QStringLiteral("growth_s1")).pinned());

    await(editor().togglePin(ownPath));
    EXPECT_EQ(stored(), GrowthPlan(expected.line(), expected.suggestions(), {}));
}

// A line that was not stored is asked for again, as it was before.
TEST_F(GrowthPlanEditorTest, aFailedLineSaveRestoresThePlanAndFetchesNothing)
{
    // Has a pin but no line, so restoring it can be told apart from falling back to the empty
    // plan.
    const GrowthPlan before(QString(), {}, {ownPath});
    store(before);
    show();
    // Added only after the plan above is stored, as this same entry would make that write fail
    // too.
    m_repo->failing.append(QStringLiteral("insight:growth_s1"));

    EXPECT_THROW(await(editor().submitLine(QStringLiteral("Let the team next door try it"), loader())), IoError);
    EXPECT_EQ(state(), (GrowthPlanEditState{.plan = before, .lineError = std::nullopt, .fetching = false}));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(m_askedLines.isEmpty());
}

TEST_F(GrowthPlanEditorTest, pathsThatArriveOnceNoCanvasShowsThePlanAreDropped)
{
    store(GrowthPlan(QStringLiteral("Use it every morning"), {}, {}));
    show();
    QCoro::Task<> fetching = editor().fetchPaths(loader());
    ASSERT_TRUE(qm::test::runUntil([this] { return !m_askedLines.isEmpty(); }));
    // Storing the plan above has already logged a write, so the test compares counts instead of
    // expecting an empty log.
    const int writes = int(m_repo->writes.size());

    // Drops the only listener; settling then lets the container act on that before the paths
    // arrive.
    m_shown = {};
    settle();
    // Adds to the stream directly because deliver() polls state(), which would read the editor
    // provider again.
    m_paths.add({teamPath});
    await(std::move(fetching));
    EXPECT_EQ(m_repo->writes.size(), writes);
    EXPECT_TRUE(stored().suggestions().isEmpty());
}

// An unreadable stored plan is never taken: nothing can be pinned, and a new
// line starts from the empty plan.
TEST_F(GrowthPlanEditorTest, withAnUnreadableStoredPlanPinsDoNothingAndALineStartsAfresh)
{
    // The line is an array where text is expected, which makes decoding throw, so the provider
    // ends in an error.
    m_repo->put(test::insight(QStringLiteral("growth_s1"), sid, QString(ReservedInsight::growthMarker),
                              QStringLiteral(R"({"line": ["x"]})"), test::day(3, 1)));
    // Subscribes by hand: show() waits for the editor to have a plan, which never happens here.
    m_shown = m_container.listen(growthPlanEditorProvider(sid), [](const GrowthPlanEditState&) {});
    ASSERT_TRUE(qm::test::runUntil([this] { return m_container.read(growthPlanProvider(sid)).hasError(); }));
    settle();
    EXPECT_EQ(state().plan, std::nullopt);

    await(editor().togglePin(ownPath));
    EXPECT_EQ(state().plan, std::nullopt);
    EXPECT_TRUE(m_repo->writes.isEmpty());

    QCoro::Task<> submitting = editor().submitLine(QStringLiteral("Let the team next door try it"), loader());
    ASSERT_TRUE(qm::test::runUntil([this] { return !m_askedLines.isEmpty(); }));
    EXPECT_EQ(state().plan, GrowthPlan(QStringLiteral("Let the team next door try it"), {}, {}));
    deliver({ownPath});
    await(std::move(submitting));
    // The new record replaces the unreadable one under the same id.
    EXPECT_EQ(stored(), GrowthPlan(QStringLiteral("Let the team next door try it"), {ownPath}, {}));
}

} // namespace growth_plan_editor_test

/*
 * Drives the application's start-up through its stages: the order of the bootstrap's steps, the
 * opening of the store, the deriving of home's figures, the splash and the route it leads to, and
 * the lock for a single copy. Where timing matters a FakeScheduler stands in for time, so a moment
 * such as 130 ms is an exact number and passes only when a test advances it. Work that Qt posts,
 * or that goes to disk, still needs turns of the real event loop, so many tests mix both. The
 * StartupTest fixture joins the two: overrides are prepared first, start() then shows the window
 * and delivers its first frame, and runUntil() moves the fake time on from there. Preferences and
 * boxes lie in temporary folders, and what a test wants stored has to be written before start().
 */
#include "app/after_first_frame.h"
#include "app/bootstrap.h"
#include "app/quillmere_app.h"
#include "app/single_instance.h"
#include "app/splash_screen.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_shadows.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/media_settings.h"
#include "core/theme/theme_controller.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/home/data/home_providers.h"
#include "support/records.h"

#include "qm/errors.h"
#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

using namespace std::chrono_literals;

// --- runBootstrap -------------------------------------------------------------

struct StepLog {
    // Entries read "<name> start@<ms>" or "<name> end@<ms>" in the order they happened, so
    // comparing the whole vector checks order, times and absence at once.
    std::vector<QString> events;
};

// Makes a step that takes a set span of fake time and then succeeds or throws. The scheduler and
// the log are held by reference and have to outlive the step. Its end is logged before the failure
// is thrown, so an end entry says that the step ran its full time, not that it succeeded.
std::function<QCoro::Task<>()> timedStep(qm::FakeScheduler& scheduler, StepLog& log, QString name,
                                         std::chrono::milliseconds duration, std::exception_ptr failure = nullptr)
{
    // The captures live in the closure and not in the coroutine's frame, so the returned function
    // has to stay alive until the task it started is finished.
    return [&scheduler, &log, name, duration, failure]() -> QCoro::Task<> {
        log.events.push_back(name + QStringLiteral(" start@") + QString::number(scheduler.now().count()));
        co_await qm::sleepFor(scheduler, duration);
        log.events.push_back(name + QStringLiteral(" end@") + QString::number(scheduler.now().count()));
        if (failure)
            std::rethrow_exception(failure);
    };
}

TEST(BootstrapTest, settingsFirstThenDecksAndStoreAtOnce)
{
    qm::FakeScheduler scheduler;
    StepLog log;
    bool done = false;
    // The coroutine reads the test's locals through this closure, so the closure is kept in a
    // named variable that lives beyond the advance below.
    auto run = [&]() -> QCoro::Task<> {
        BootstrapSteps steps{timedStep(scheduler, log, QStringLiteral("settings"), 30ms),
                               timedStep(scheduler, log, QStringLiteral("cards"), 100ms),
                               timedStep(scheduler, log, QStringLiteral("store"), 40ms),
                               timedStep(scheduler, log, QStringLiteral("figures"), 10ms)};
        co_await runBootstrap(std::move(steps));
        done = true;
    };
    auto task = run();
    scheduler.advance(1000ms);
    EXPECT_TRUE(done);
    // The settings end at 30, which is when both cards and store start. The store ends at 30 + 40
    // = 70, but the figures wait for the slower cards at 30 + 100 = 130 and end at 130 + 10 = 140.
    EXPECT_EQ(log.events,
              (std::vector<QString>{"settings start@0", "settings end@30", "cards start@30", "store start@30",
                                    "store end@70", "cards end@130", "figures start@130", "figures end@140"}));
}

TEST(BootstrapTest, failsWithTheFirstFailureOnceBothHaveFinished)
{
    qm::FakeScheduler scheduler;
    StepLog log;
    std::exception_ptr error;
    std::optional<qint64> failedAt;
    auto run = [&]() -> QCoro::Task<> {
        try {
            // Both middle steps start at 0 and both fail, the store at 50 and the cards at 100.
            // The cards come first in the list but second in time, which tells the first failure
            // from the first listed.
            BootstrapSteps steps{
                 timedStep(scheduler, log, QStringLiteral("settings"), 0ms),
                 timedStep(scheduler, log, QStringLiteral("cards"), 100ms,
                           std::make_exception_ptr(qm::ContentError(QStringLiteral("cards broken")))),
                 timedStep(scheduler, log, QStringLiteral("store"), 50ms,
                           std::make_exception_ptr(qm::IoError(QStringLiteral("store broken")))),
                 timedStep(scheduler, log, QStringLiteral("figures"), 10ms)};
            co_await runBootstrap(std::move(steps));
        } catch (...) {
            error = std::current_exception();
            failedAt = scheduler.now().count();
        }
    };
    auto task = run();
    scheduler.advance(1000ms);
    ASSERT_TRUE(error);
    // The store's error from 50 ms wins over the cards' error from 100 ms.
    EXPECT_EQ(qm::errorText(error), QStringLiteral("IoError: store broken"));
    // The error was known at 50, yet it comes out only at 100, so no step is still running when
    // the caller handles the failure.
    EXPECT_EQ(failedAt, 100);
    // Both steps are over at 100, which is the one moment at which the figures could have started.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), QStringLiteral("figures start@100")), 0)
        << "nothing is derived from a store or decks that failed";
}

TEST(BootstrapTest, oneFailedStepFailsTheBootstrapAfterTheOtherFinishes)
{
    qm::FakeScheduler scheduler;
    StepLog log;
    std::exception_ptr error;
    std::optional<qint64> failedAt;
    auto run = [&]() -> QCoro::Task<> {
        try {
            // No figures step is given: the cards' failure ends the bootstrap before it would be
            // reached.
            BootstrapSteps steps{timedStep(scheduler, log, QStringLiteral("settings"), 10ms),
                                   timedStep(scheduler, log, QStringLiteral("cards"), 20ms,
                                             std::make_exception_ptr(qm::StateError(QStringLiteral("no")))),
                                   timedStep(scheduler, log, QStringLiteral("store"), 300ms)};
            co_await runBootstrap(std::move(steps));
        } catch (...) {
            error = std::current_exception();
            failedAt = scheduler.now().count();
        }
    };
    auto task = run();
    scheduler.advance(1000ms);
    ASSERT_TRUE(error);
    // The StateError counts as a programming error, and the bootstrap has to pass it on as one,
    // because the splash's retries depend on that difference.
    EXPECT_TRUE(qm::isProgrammingError(error));
    // The cards fail at 10 + 20 = 30, but the store started at 10 too and ends at 10 + 300 = 310,
    // and the error waits for that.
    EXPECT_EQ(failedAt, 310);
}

TEST(BootstrapTest, aFailedSettingsLoadStartsNeitherOtherStep)
{
    qm::FakeScheduler scheduler;
    StepLog log;
    bool failed = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            BootstrapSteps steps{timedStep(scheduler, log, QStringLiteral("settings"), 10ms,
                                             std::make_exception_ptr(qm::IoError(QStringLiteral("prefs")))),
                                   timedStep(scheduler, log, QStringLiteral("cards"), 20ms),
                                   timedStep(scheduler, log, QStringLiteral("store"), 20ms)};
            co_await runBootstrap(std::move(steps));
        } catch (const qm::IoError&) {
            failed = true;
        }
    };
    auto task = run();
    scheduler.advance(100ms);
    EXPECT_TRUE(failed);
    // The whole log is compared, so a cards or store step that merely started would show up here.
    // The advance to 100 ms leaves ample time for either to do so.
    EXPECT_EQ(log.events, (std::vector<QString>{"settings start@0", "settings end@10"}));
}

// --- openStore ------------------------------------------------------------------

// A store that logs what is asked of it; the read named in failing throws.
class ReadLog final : public SessionRepository {
public:
    std::vector<QString> asked;
    QString failing;
    QList<SoloSession> sessions;

    QCoro::Task<> init() override
    {
        // The note is made inside the coroutine, so a failure it throws is kept in the task and
        // comes out where the task is awaited, as with a real read.
        note(QStringLiteral("init"));
        co_return;
    }
    // The methods that only return a value leave no note, so a call to one of them would not show
    // in asked.
    QCoro::Task<SoloSession> create(SoloSession session) override { co_return session; }
    QCoro::Task<> save(SoloSession) override { co_return; }
    QCoro::Task<std::optional<SoloSession>> byId(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<SoloSession>> all() override
    {
        note(QStringLiteral("all"));
        co_return sessions;
    }
    QCoro::Task<std::optional<SoloSession>> latestActive() override { co_return std::nullopt; }
    QCoro::Task<> saveAnswer(Answer) override { co_return; }
    QCoro::Task<QList<Answer>> answersFor(QString) override { co_return {}; }
    QCoro::Task<QList<QList<Answer>>> answersForSessions(QList<QString> ids) override
    {
        note(QStringLiteral("answers of ") + QStringList(ids).join(QLatin1Char(',')));
        // One empty list for each id, in keeping with a caller that matches the answers to the
        // sessions by position.
        co_return QList<QList<Answer>>(ids.size());
    }
    QCoro::Task<> saveInsight(Insight) override { co_return; }
    QCoro::Task<QList<Insight>> insightsFor(QString) override { co_return {}; }
    QCoro::Task<QList<Insight>> allInsights() override
    {
        note(QStringLiteral("insights"));
        co_return {};
    }
    QCoro::Task<QList<QList<Insight>>> insightsBySession() override
    {
        note(QStringLiteral("insights by session"));
        co_return {};
    }
    QCoro::Task<> saveOpportunity(Opportunity) override { co_return; }
    QCoro::Task<QList<Opportunity>> allOpportunities() override
    {
        note(QStringLiteral("opportunities"));
        co_return {};
    }
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString) override { co_return std::nullopt; }

private:
    // Logs the request before it may throw, so a failing read is still the last entry in asked.
    // The match is on the full text: a read of answers fails only if failing names the same ids,
    // as in "answers of s1,s2". An empty failing matches nothing, since no note is empty.
    void note(const QString& what)
    {
        asked.push_back(what);
        if (what == failing)
            throw qm::IoError(QStringLiteral("cannot read ") + what);
    }
};

TEST(OpenStoreTest, opensTheStoreThenReadsEveryBoxForEverySession)
{
    ReadLog store;
    // Two sessions, so that one joint read of the answers, logged as "answers of s1,s2", can be
    // told from one read for each session.
    for (const char* id : {"s1", "s2"})
        store.sessions.append(SoloSession({.id = QString::fromLatin1(id),
                                           .mode = SoloMode::guidedSprint,
                                           .startedAt = qm::Instant::local(2025, 1, 1, 9, 0)}));
    qm::await(openStore(store));
    EXPECT_EQ(store.asked,
              (std::vector<QString>{"init", "all", "insights by session", "opportunities", "answers of s1,s2"}));
}

TEST(OpenStoreTest, aFailedReadLeavesTheStoreOpenAndReadsNoFurther)
{
    // The screens that read the box report the failure; the start-up goes on.
    ReadLog store;
    store.failing = QStringLiteral("insights by session");
    // That this returns without throwing is half of the test: openStore keeps the failure of a
    // read to itself once init has succeeded.
    qm::await(openStore(store));
    // The failed read is the last one asked for; neither the opportunities nor the answers follow
    // it.
    EXPECT_EQ(store.asked, (std::vector<QString>{"init", "all", "insights by session"}));
}

TEST(OpenStoreTest, aStoreThatCannotOpenFailsTheStartUp)
{
    ReadLog store;
    store.failing = QStringLiteral("init");
    // Unlike a failed read, a failed init passes through openStore to the caller, since there is
    // no open store to go on with.
    EXPECT_THROW(qm::await(openStore(store)), qm::IoError);
    EXPECT_EQ(store.asked, (std::vector<QString>{"init"}));
}

// --- deriveFigures ----------------------------------------------------------------

TEST(DeriveFiguresTest, eachReadRunsInATurnOfItsOwnAndAFailedOneStopsNone)
{
    // Each read posts an event; the next read runs only once it was
    // delivered, so the event loop turned in between.
    qm::ProviderContainer container;
    std::vector<QString> log;
    QObject context;
    const auto read = [&](QString name, bool fails) {
        return [&log, &context, name, fails](const qm::ProviderAccess&) {
            log.push_back(name);
            // Posted before the throw below, so the failing read leaves its "posted" entry as well
            // and the turn after it can be checked too.
            QMetaObject::invokeMethod(&context, [&log, name] { log.push_back(name + QStringLiteral(" posted")); },
                                      Qt::QueuedConnection);
            if (fails)
                throw qm::ContentError(QStringLiteral("no figure"));
        };
    };
    // The reads are started without awaiting them yet, so that the log can be looked at before the
    // event loop has turned at all.
    auto task = deriveFigures(container, {read(QStringLiteral("a"), false), read(QStringLiteral("b"), true),
                                          read(QStringLiteral("c"), false)});
    EXPECT_TRUE(log.empty()) << "the first read waits for a turn too";
    qm::await(std::move(task));
    // The task may finish before the event posted by the last read is delivered, so one more turn
    // is given for "c posted".
    QCoreApplication::processEvents();
    // Had the reads run in one turn, the log would begin "a", "b", "c" with the posted entries
    // after them. A posted entry between two names is the proof of a turn between them.
    EXPECT_EQ(log, (std::vector<QString>{"a", "a posted", "b", "b posted", "c", "c posted"}));
}

// --- FigureRefresh -----------------------------------------------------------------

TEST(FigureRefreshTest, theReadsWaitForTheWritesToSettleThenRunOneATurnAndAWriteStartsThemOver)
{
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container({}, &scheduler);
    std::vector<QString> log;
    const auto read = [&log](QString name, bool fails = false) -> FigureRead {
        return [&log, name, fails](const qm::ProviderAccess&) {
            log.push_back(name);
            if (fails)
                throw qm::ContentError(QStringLiteral("no figure"));
        };
    };
    // Held by pointer so that the test can destroy it while a wait is pending.
    auto refresh = std::make_unique<FigureRefresh>(
        container, scheduler, std::vector{read(QStringLiteral("a")), read(QStringLiteral("b"), true), read(QStringLiteral("c"))});

    // With S for the settle time, the first write falls at 0 and the second at S - 1 ms, and the
    // log is looked at 2S - 2 ms after the first. A wait not started over would have run out at S
    // and logged "a" by then.
    refresh->afterWrite();
    scheduler.advance(FigureRefresh::settle - 1ms);
    refresh->afterWrite();
    scheduler.advance(FigureRefresh::settle - 1ms);
    EXPECT_TRUE(log.empty()) << "each write starts the wait over";

    // A single callback is run instead of advancing the time: the reads after the first wait with
    // a delay of 0, so an advance would run them all and hide the turns between them.
    ASSERT_TRUE(scheduler.runNext());
    EXPECT_EQ(log, (std::vector<QString>{"a"}));
    EXPECT_EQ(scheduler.pendingDelays(), (std::vector<std::chrono::milliseconds>{0ms})) << "the next read waits for a turn";
    ASSERT_TRUE(scheduler.runNext());
    EXPECT_EQ(log, (std::vector<QString>{"a", "b"}));

    // The write comes while "c" is still waiting for its turn. That turn is dropped, and the next
    // pass begins again at "a" and not where the last one stopped.
    refresh->afterWrite();
    scheduler.advance(FigureRefresh::settle - 1ms);
    EXPECT_EQ(log, (std::vector<QString>{"a", "b"})) << "a write stops the pass under way";
    // This completes the settle time, and the zero delays of the later reads fall into the same
    // advance, so the whole pass runs here: "a", "b" and "c" join the "a", "b" of the broken-off
    // pass.
    scheduler.advance(1ms);
    EXPECT_EQ(log, (std::vector<QString>{"a", "b", "a", "b", "c"})) << "a failed read stops none after it";
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    refresh->afterWrite();
    // Destroying the refresh has to cancel its wait, since a callback left in the scheduler would
    // run on a dead object.
    refresh.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "what is pending goes with it";
}

TEST(FigureRefreshTest, aCommittedWriteHasHomesFiguresDerivedAgainWhileNoScreenWatchesThem)
{
    QTemporaryDir boxes;
    ASSERT_TRUE(boxes.isValid());
    auto clock = std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0));
    auto store = std::make_shared<SessionRepositoryImpl>(boxes.path(), clock);
    // The store and the cards are opened by hand because no bootstrap runs in this test to do it.
    qm::await(store->init());
    auto cards = std::make_shared<CardRepositoryImpl>(std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SOURCE_ASSETS)));
    qm::await(cards->init());
    qm::FakeScheduler scheduler;
    auto container = std::make_unique<qm::ProviderContainer>(
        std::vector<qm::Override>{
            sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(store)),
            cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(cards)),
            clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock)),
        },
        &scheduler);
    // The value is dropped: the read is there to bring the provider to life before the first
    // write, as no screen or bootstrap does so here.
    container->read(localWriteRefreshProvider);

    // The writes go through the provider's repository and not through the bare store it is built
    // on, because the wrapper is what announces a write to the refresh.
    const std::shared_ptr<SessionRepository> sessions = container->read(sessionRepositoryProvider);
    qm::await(sessions->save(test::session(QStringLiteral("s1"), clock->now())));
    qm::await(sessions->saveAnswer(test::answer(QStringLiteral("s1"), QStringLiteral("see_1"),
                                                QStringLiteral("Twelve of forty asked for it"), clock->now())));
    // The container is asked whether the provider exists because a read would derive the figure
    // itself and so prove nothing about the refresh.
    EXPECT_FALSE(container->exists(thinkingStatsProvider)) << "nothing is derived before the writes settle";
    scheduler.advance(FigureRefresh::settle);
    QCoreApplication::processEvents();
    EXPECT_TRUE(container->exists(thinkingStatsProvider));
    EXPECT_TRUE(container->exists(pendingSprintsProvider));
    EXPECT_TRUE(container->exists(recentSessionsProvider));
    const qm::AsyncValue<ThinkingStats> stats = container->read(thinkingStatsProvider);
    // Having data is not enough: a value that is still being worked out again could be an old one,
    // so loading has to be over too.
    ASSERT_TRUE(stats.hasData() && !stats.isLoading());
    EXPECT_EQ(stats.value().completedSessions, 1);
    EXPECT_EQ(stats.value().seeAnswers, 1);

    qm::await(sessions->saveAnswer(
        test::answer(QStringLiteral("s1"), QStringLiteral("see_2"), QStringLiteral("Most of them"), clock->now())));
    // The refresh waits again (beside the day's own look at its end).
    const std::vector<std::chrono::milliseconds> pending = scheduler.pendingDelays();
    // Only delays equal to the settle time are counted, which leaves other pending timers out.
    // Exactly one means that the new write started a single wait.
    EXPECT_EQ(std::count(pending.begin(), pending.end(), FigureRefresh::settle), 1);
    // The container goes while that wait is pending, and it has to take the callback with it,
    // since the scheduler lives on.
    container.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "what is pending goes with the container";
    // Moves past the moment the refresh was due, when a callback that had survived its container
    // would run.
    scheduler.advance(FigureRefresh::settle);
}

// --- The root view, the splash and the start-up route -----------------------------

// A root view on the fake scheduler with its own preferences file.
class StartupTest : public ::testing::Test {
protected:
    // To be called before start(), whose bootstrap loads the settings. It decides the route after
    // the splash: "/" with the flag stored and "/onboarding" without it.
    void storeFirstLaunchDone()
    {
        qm::Prefs prefs(m_prefsDir.path(), m_clock);
        prefs.setBool(AppSettings::kFirstLaunchDoneKey, true);
    }
    void storeReducedMotion()
    {
        qm::Prefs prefs(m_prefsDir.path(), m_clock);
        prefs.setBool(AppSettings::kReducedMotionKey, true);
    }

    // Gives the app a Prefs on the fixture's folder, so it finds what a test stored there
    // beforehand. The clock is captured as a plain pointer, so a container using this override
    // must not outlive the fixture.
    qm::Override preferencesOverride()
    {
        const QString folder = m_prefsDir.path();
        qm::FakeClock* clock = &m_clock;
        return preferencesProvider.overrideWith([folder, clock](qm::Ref&) {
            return std::make_shared<qm::Prefs>(folder, *clock);
        });
    }

    // A bootstrap that loads the settings, takes `duration` and then
    // succeeds or fails.
    qm::Override bootstrapTaking(std::chrono::milliseconds duration, std::function<void()> fail = {})
    {
        // The count starts over with each bootstrap made and is raised through a pointer into the
        // fixture, so it covers retries as well as the first attempt.
        m_attempts = 0;
        int* attempts = &m_attempts;
        return bootstrapProvider.overrideWith([duration, fail, attempts](qm::Ref& ref) -> QCoro::Task<> {
            ++*attempts;
            // The settings come before the wait, so the splash knows about reduced motion near
            // time 0 and not only once the duration has passed.
            co_await ref.notifier(appSettingsProvider).load();
            co_await qm::sleepFor(ref.scheduler(), duration);
            // The function is called in every attempt, so one that throws makes the retries fail
            // just as the first attempt did.
            if (fail)
                fail();
        });
    }

    // The real bootstrap on a fixture store: the shipped decks, read in
    // place, and the local boxes in a temporary folder.
    std::vector<qm::Override> fixtureStore()
    {
        // Read when the overrides are made and not when the store is, so a test that wants another
        // folder has to set m_boxes before it calls this.
        const QString boxes = m_boxes.isEmpty() ? m_boxDir.path() : m_boxes;
        auto clock = std::make_shared<qm::FakeClock>();
        return {
            cardRepositoryProvider.overrideWith([](qm::Ref&) -> std::shared_ptr<CardRepository> {
                return std::make_shared<CardRepositoryImpl>(
                    std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SOURCE_ASSETS)));
            }),
            // Under the app's own announcing store.
            sessionStoreProvider.overrideWith([boxes, clock](qm::Ref&) -> std::shared_ptr<SessionRepository> {
                return std::make_shared<SessionRepositoryImpl>(boxes, clock);
            }),
        };
    }

    // Builds and shows the app and lets its first frame through, which is what starts the
    // bootstrap. No fake time passes here, so the times that tests measure afterwards count from
    // 0.
    void start(std::vector<qm::Override> overrides)
    {
        overrides.push_back(preferencesOverride());
        m_app = std::make_unique<QuillmereApp>(std::move(overrides), &m_scheduler);
        // Without a transition, a change of route leaves no animation that would need fake time of
        // its own.
        m_app->router().setTransitionDuration(0ms);
        m_app->resize(420, 760);
        m_app->show();
        settle();
    }

    void settle()
    {
        // Delivering one event may post another, so several rounds are made. Four is a fixed
        // number and not a check that nothing is left, so longer chains of work need one of the
        // runUntil loops.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // Moves the fake time on millisecond by millisecond, letting the event
    // loop deliver what each moment posted, until the predicate holds or the
    // bound passes. Answers the moment it held, or none.
    std::optional<qint64> runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
    {
        // The bound is a moment on the fake clock and not a span from the call: with the time at
        // 551, a bound of 1200 ms leaves 649 ms. The predicate is tried before the time moves, so
        // a condition that already holds is answered with the present moment. When the bound
        // passes, the time stands 1 ms beyond it.
        while (m_scheduler.now() <= bound) {
            if (done())
                return m_scheduler.now().count();
            m_scheduler.advance(1ms);
            settle();
        }
        return std::nullopt;
    }

    // Until the app leaves the splash, while real work (the stores on disk)
    // takes the time it takes: the fake time moves on a millisecond a turn of
    // the event loop for as long as only a hang would last.
    bool leavesTheSplash()
    {
        return qm::test::runUntil([&] {
            m_scheduler.advance(1ms);
            settle();
            return navigated();
        });
    }

    QString location() { return m_app->router().location(); }
    bool navigated() { return location() != QStringLiteral("/splash"); }
    // Looked up afresh on each call and null once the splash is gone, which is why predicates that
    // may run after it left test it first.
    SplashScreen* splash() { return m_app->findChild<SplashScreen*>(); }

    QTemporaryDir m_prefsDir;
    QTemporaryDir m_boxDir;
    // The boxes' folder when not m_boxDir itself.
    QString m_boxes;
    qm::FakeClock m_clock;
    qm::FakeScheduler m_scheduler;
    int m_attempts = 0;
    // Declared last and so destroyed first, while the scheduler, the clock and the folders that it
    // uses still exist.
    std::unique_ptr<QuillmereApp> m_app;
};

TEST_F(StartupTest, theWindowIsVeskAndTheRouterStartsAtTheSplash)
{
    start({bootstrapTaking(100ms)});
    EXPECT_EQ(m_app->windowTitle(), QStringLiteral("Vesk"));
    EXPECT_EQ(location(), QStringLiteral("/splash"));
    ASSERT_NE(splash(), nullptr);
    EXPECT_EQ(m_attempts, 1); // the splash's first frame started the bootstrap
}

// Laying out a text opens the font database, and a label's first text wakes
// the accessibility bridge, which together cost more than the first frame
// itself: the splash's first frame is its background alone, and its texts
// are made and shown once it is painted.
TEST_F(StartupTest, theSplashShowsItsTextsOnlyOnceItsFirstFrameIsPainted)
{
    // Built by hand and not through start(), which would show the window at once and leave no
    // moment to look at the app before its first frame.
    m_app = std::make_unique<QuillmereApp>(std::vector<qm::Override>{bootstrapTaking(100ms), preferencesOverride()},
                                           &m_scheduler);
    EXPECT_EQ(m_app->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(m_attempts, 0);

    m_app->resize(420, 760);
    m_app->show();
    settle();
    auto* tagline = m_app->findChild<QLabel*>(QStringLiteral("splash_tagline"));
    auto* failure = m_app->findChild<QLabel*>(QStringLiteral("splash_failure"));
    ASSERT_NE(tagline, nullptr);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(tagline->isVisible());
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(tagline->text(), QStringLiteral("Stop chasing AI. Start with real problems."));
    EXPECT_EQ(m_attempts, 1);
}

// The first frame shows the splash's background alone, which no rule of the
// style sheet reaches: the window's sheet is parsed, and its widgets polished
// under it, only once that frame is painted, before the fonts and the texts.
TEST_F(StartupTest, theWindowsStyleSheetIsSetOnceItsFirstFrameIsPaintedBeforeTheFonts)
{
    m_app = std::make_unique<QuillmereApp>(std::vector<qm::Override>{bootstrapTaking(100ms), preferencesOverride()},
                                           &m_scheduler);
    EXPECT_TRUE(m_app->styleSheet().isEmpty());
    EXPECT_EQ(m_app->palette().color(QPalette::Window), AppPalette::light().background);
    bool styledAtFonts = false;
    // The hook samples the sheet from within the fonts step. A check after settle() would find it
    // set whether it came before the fonts or after them.
    AfterFirstFrame::of(m_app.get()).add(AfterFirstFrame::Step::fonts,
                                         [&] { styledAtFonts = !m_app->styleSheet().isEmpty(); });

    m_app->resize(420, 760);
    m_app->show();
    settle();
    EXPECT_TRUE(styledAtFonts);
    EXPECT_FALSE(m_app->theme().styleSheetHeld());
    // Compared with the sheet made for the current theme and text scale, so a sheet that is merely
    // not empty would not pass.
    EXPECT_EQ(m_app->styleSheet(), m_app->theme().theme().styleSheet(m_app->theme().textScale()));
    auto* tagline = m_app->findChild<QLabel*>(QStringLiteral("splash_tagline"));
    ASSERT_NE(tagline, nullptr);
    EXPECT_EQ(tagline->palette().color(QPalette::WindowText), AppPalette::light().inkMuted);
}

// Start-up work waits for the window's first frame in one place and runs in
// one order: the fonts, then the splash's texts, then the bootstrap, whatever
// the order it was added in; work added after that frame runs at once.
TEST_F(StartupTest, afterTheFirstFrameTheFontsComeBeforeTheTextsAndTheTextsBeforeTheBootstrap)
{
    m_app = std::make_unique<QuillmereApp>(std::vector<qm::Override>{bootstrapTaking(100ms), preferencesOverride()},
                                           &m_scheduler);
    AfterFirstFrame& hook = AfterFirstFrame::of(m_app.get());
    std::vector<QString> order;
    // Notes with each step what was already true as it ran: whether the tagline was shown, and
    // whether the bootstrap had made an attempt. The order of steps the test did not add can be
    // read from that.
    const auto note = [&](const char* step) {
        auto* tagline = m_app->findChild<QLabel*>(QStringLiteral("splash_tagline"));
        const bool shown = tagline && tagline->isVisibleTo(m_app.get());
        order.push_back(QString::fromLatin1(step) + (shown ? " texts shown" : " no texts") +
                        (m_attempts > 0 ? " bootstrap started" : ""));
    };
    // Added in the reverse of the order they should run in, so that running them as added would
    // fail.
    hook.add(AfterFirstFrame::Step::bootstrap, [&] { note("bootstrap step"); });
    hook.add(AfterFirstFrame::Step::fonts, [&] { note("fonts"); });
    EXPECT_FALSE(hook.passed());

    m_app->resize(420, 760);
    m_app->show();
    ASSERT_TRUE(qm::test::runUntil([&] { return m_attempts > 0; }));
    EXPECT_TRUE(hook.passed());
    // At the fonts step there is no text yet; at the bootstrap step the texts are up, but
    // m_attempts is still 0, so the entry does not say that the bootstrap started.
    EXPECT_EQ(order, (std::vector<QString>{"fonts no texts", "bootstrap step texts shown"}));

    order.clear();
    // The two late steps are again added in reverse. They wait for a turn of the event loop, and
    // the fonts still come first.
    hook.add(AfterFirstFrame::Step::bootstrap, [&] { note("late bootstrap"); });
    hook.add(AfterFirstFrame::Step::fonts, [&] { note("late fonts"); });
    EXPECT_TRUE(order.empty()); // queued, not run inside add
    ASSERT_TRUE(qm::test::runUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<QString>{"late fonts texts shown bootstrap started",
                                           "late bootstrap texts shown bootstrap started"}));
}

// One row of the timing table. The splash must leave between earliest and latest, both in fake
// milliseconds since the start and both inclusive.
struct TimingCase {
    const char* name;
    std::chrono::milliseconds bootstrap;
    bool reducedMotionSetting;
    bool platformDisablesAnimations;
    qint64 earliest;
    qint64 latest;
};

class SplashTimingTest : public StartupTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SplashTimingTest, navigatesAtTheLaterOfAnimationEndAndBootstrapEnd)
{
    const TimingCase& c = GetParam();
    // Stored before the app exists, since the setting is read by the bootstrap's first step.
    if (c.reducedMotionSetting)
        storeReducedMotion();
    start({bootstrapTaking(c.bootstrap)});
    // The platform's state belongs to the running app, so it can be set only after start(). The
    // fields are the dark scheme, the text scale and whether animations are disabled. Fake time is
    // still 0, so the animation has not moved yet.
    if (c.platformDisablesAnimations)
        m_app->appearance().setState({false, 1.0, true});
    const auto at = runUntil([&] { return navigated(); }, 10s);
    ASSERT_TRUE(at.has_value());
    EXPECT_GE(*at, c.earliest);
    EXPECT_LE(*at, c.latest);
    // No test row stores the first launch as done, so the way out of the splash leads to the
    // onboarding.
    EXPECT_EQ(location(), QStringLiteral("/onboarding"));
}

// The rule is the later of 1100 ms and the bootstrap's duration: 100 gives 1100, and 3000 gives
// 3000. Where animations are off, by the setting or by the platform, the bootstrap alone counts
// and 100 stays 100. The 2 ms above each figure leave room for the turns in which the end is
// noticed.
INSTANTIATE_TEST_SUITE_P(Table, SplashTimingTest,
    ::testing::Values(TimingCase{"quickBootstrapWaitsForTheAnimation", 100ms, false, false, 1100, 1102},
                      TimingCase{"slowBootstrapIsWaitedFor", 3000ms, false, false, 3000, 3002},
                      TimingCase{"reducedMotionSettingGoesWhenBootstrapEnds", 100ms, true, false, 100, 102},
                      TimingCase{"platformWithoutAnimationsGoesWhenBootstrapEnds", 100ms, false, true, 100, 102}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, underReducedMotionTheCardShowsAtOnceInItsEndPosition)
{
    storeReducedMotion();
    start({bootstrapTaking(3000ms)});
    // The setting is loaded by the bootstrap's first step, before the first frame's callback.
    runUntil([&] { return splash() && splash()->animationDone(); }, 50ms);
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(splash()->animationDone());
    EXPECT_EQ(splash()->value(), 1.0);
    EXPECT_EQ(SplashScreen::flipAt(splash()->value()), 1.0);
    // The bootstrap has 3000 ms to run, so a finished animation alone must not end the splash.
    EXPECT_FALSE(navigated());
}

TEST_F(StartupTest, animationRunsFor1100MsWhileTheBootstrapLoads)
{
    start({bootstrapTaking(5000ms)});
    // The predicate never holds; the call only moves the time, which then stands at 551 ms. That
    // is 551 / 1100, or about 0.501 of the animation, well within the tolerance below.
    runUntil([] { return false; }, 550ms);
    ASSERT_NE(splash(), nullptr);
    EXPECT_NEAR(splash()->value(), 0.5, 0.02);
    EXPECT_FALSE(splash()->animationDone());
    runUntil([&] { return splash()->animationDone(); }, 1200ms);
    EXPECT_EQ(splash()->value(), 1.0);
    EXPECT_GE(m_scheduler.now().count(), 1100);
    EXPECT_FALSE(navigated());
}

TEST_F(StartupTest, aProgrammingErrorIsNotRetriedAndTheSplashGoesOnAfterTheAnimation)
{
    storeFirstLaunchDone();
    start({bootstrapTaking(50ms, [] { throw qm::StateError(QStringLiteral("broken")); })});
    const auto lineAt = runUntil([&] { return splash() && splash()->failureLineShown(); }, 2s);
    ASSERT_TRUE(lineAt.has_value());
    // The attempt fails at 50 ms, and the line must appear then and not at the end of the
    // animation.
    EXPECT_LE(*lineAt, 52);
    const auto at = runUntil([&] { return navigated(); }, 5s);
    ASSERT_TRUE(at.has_value());
    // With no retry to wait for, the animation's 1100 ms are what holds the splash, although the
    // bootstrap failed at 50.
    EXPECT_GE(*at, 1100);
    EXPECT_LE(*at, 1102);
    EXPECT_EQ(m_attempts, 1);
    EXPECT_EQ(location(), QStringLiteral("/"));
}

TEST_F(StartupTest, aFailureShowsTheLineAtOnceAndTheSplashGoesOnOnceTheRetriesAreSpent)
{
    start({bootstrapTaking(50ms, [] { throw qm::ContentError(QStringLiteral("invalid card assets")); })});
    // The line shows after the first failed attempt, while the retries are still to come.
    const auto lineAt = runUntil([&] { return splash() && splash()->failureLineShown(); }, 2s);
    ASSERT_TRUE(lineAt.has_value());
    EXPECT_LE(*lineAt, 52);
    // Eleven attempts of 50 ms and 38.2 s of delays between them.
    const auto at = runUntil([&] { return navigated(); }, 60s);
    ASSERT_TRUE(at.has_value());
    // Eleven attempts take 11 * 50 = 550 ms, and with the 38200 ms of delays that makes 38750. The
    // upper bound adds 25 ms, a little over two for each attempt.
    EXPECT_GE(*at, 38750);
    EXPECT_LE(*at, 38750 + 25);
    EXPECT_EQ(m_attempts, 11);
    EXPECT_EQ(location(), QStringLiteral("/onboarding"));
}

TEST_F(StartupTest, firstLaunchReachesTheOnboardingRoute)
{
    // No bootstrap is overridden here, so the real one runs, and its work on disk needs real turns
    // of the event loop beside the fake time.
    start(fixtureStore());
    ASSERT_TRUE(leavesTheSplash());
    EXPECT_EQ(location(), QStringLiteral("/onboarding"));
    EXPECT_FALSE(m_app->container().read(bootstrapProvider).hasError());
}

TEST_F(StartupTest, aLaterLaunchReachesHome)
{
    storeFirstLaunchDone();
    start(fixtureStore());
    ASSERT_TRUE(leavesTheSplash());
    EXPECT_EQ(location(), QStringLiteral("/"));
    EXPECT_NE(m_app->router().shell(), nullptr);
    EXPECT_TRUE(m_app->container().read(appSettingsProvider).firstLaunchDone);
}

// Home's figures are derived while the splash shows; a write after that is
// still what home shows when it opens.
TEST_F(StartupTest, homesFiguresAreDerivedDuringTheSplashAndAWriteAfterwardsStillReachesHome)
{
    storeFirstLaunchDone();
    start(fixtureStore());
    qm::ProviderContainer& container = m_app->container();
    ASSERT_TRUE(qm::test::runUntil([&] {
        m_scheduler.advance(1ms);
        settle();
        return !container.read(bootstrapProvider).isLoading();
    }));
    // The bootstrap is over while the animation still holds the splash. Without this check home
    // could already be open, and the figures below could have been derived by its own reads.
    ASSERT_EQ(location(), QStringLiteral("/splash"));
    const auto recent = container.read(recentSessionsProvider);
    ASSERT_TRUE(recent.hasData());
    EXPECT_TRUE(recent.value().isEmpty());
    EXPECT_TRUE(container.read(thinkingStatsProvider).hasData());
    EXPECT_TRUE(container.read(pendingSprintsProvider).hasData());

    // Through the app's store, as a screen writes.
    const std::shared_ptr<SessionRepository> store = container.read(sessionRepositoryProvider);
    // Saved after the recent sessions were derived as an empty list, so a list kept from the
    // splash would not show it.
    qm::await(store->save(SoloSession({.id = QStringLiteral("done"),
                                       .mode = SoloMode::quickFlip,
                                       .status = SessionStatus::completed,
                                       .cardIds = {QStringLiteral("see_01")},
                                       .startedAt = qm::Instant::local(2025, 1, 1, 9, 0),
                                       .finishedAt = qm::Instant::local(2025, 1, 1, 9, 5)})));
    ASSERT_TRUE(leavesTheSplash());
    ASSERT_EQ(location(), QStringLiteral("/"));
    // The row's object name ends in the id of the session saved above, so it can be there only if
    // that write reached home.
    EXPECT_TRUE(qm::test::runUntil([&] {
        settle();
        return m_app->findChild<QWidget*>(QStringLiteral("home_recent_done")) &&
               m_app->findChild<QWidget*>(QStringLiteral("home_stats"));
    }));
}

// A data folder where nothing can be written (read-only, or a full disk)
// starts the app as a failed bootstrap does: the failure line, the retries,
// then home; the window's place is not kept, and a save says it failed.
TEST_F(StartupTest, aDataFolderThatCannotBeWrittenStartsAsAFailedBootstrapAndNothingAborts)
{
    storeFirstLaunchDone();
    // The preferences stay readable, but their lock is a folder: no write
    // gets through. The boxes' folder cannot even be made.
    const QString prefsLock = QDir(m_prefsDir.path()).filePath(QStringLiteral("preferences.json.lock"));
    // Storing the first launch may have left a file of this name, and mkpath cannot make a folder
    // where a file stands.
    QFile::remove(prefsLock);
    ASSERT_TRUE(QDir().mkpath(prefsLock));
    // A plain file in the path's middle makes the folder "plain/boxes" impossible to create.
    QFile plain(m_boxDir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Has to be set before fixtureStore() is called below, as that is where the folder's name is
    // copied.
    m_boxes = m_boxDir.filePath(QStringLiteral("plain/boxes"));

    qm::test::LogCapture log;
    start(fixtureStore());
    m_app->placeWindow();
    // The move gives the app a new place to save, and that save meets the blocked preferences.
    m_app->move(m_app->pos() + QPoint(10, 0));
    const auto lineAt = runUntil([&] { return splash() && splash()->failureLineShown(); }, 2s);
    ASSERT_TRUE(lineAt.has_value());
    ASSERT_TRUE(leavesTheSplash());
    EXPECT_EQ(location(), QStringLiteral("/"));
    // The lower bound is the sum of the delays between the retries alone, since how long the
    // attempts on disk take is not fixed.
    EXPECT_GE(m_scheduler.now().count(), 38200);
    EXPECT_TRUE(m_app->container().read(bootstrapProvider).hasError());

    const QString placeFailed = QStringLiteral("saving the window's place failed:");
    // The failed save of the place is seen in the log alone, so the capture has to be in place
    // before the app starts.
    ASSERT_TRUE(qm::test::runUntil([&] { return !log.startingWith(placeFailed).isEmpty(); }));

    const std::shared_ptr<SessionRepository> store = m_app->container().read(sessionRepositoryProvider);
    // Written out as a try block because the message is checked as well as the type. The failure
    // line after the save catches the case in which nothing is thrown.
    try {
        qm::await(store->save(SoloSession({.id = QStringLiteral("s1"),
                                           .mode = SoloMode::quickFlip,
                                           .cardIds = {QStringLiteral("see_01")},
                                           .startedAt = qm::Instant::local(2025, 1, 1, 9, 0)})));
        ADD_FAILURE() << "a save into a store that could not open succeeded";
    } catch (const qm::StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("SessionRepository box \"sessions\" is not open — await init() first."));
    }
    EXPECT_THROW(qm::await(m_app->container().notifier(appSettingsProvider).setReducedMotion(true)), qm::IoError);
    // A setting that could not be saved has to keep its old value, or the app would show something
    // the next start does not find.
    EXPECT_FALSE(m_app->container().read(appSettingsProvider).reducedMotion);
    EXPECT_EQ(location(), QStringLiteral("/"));
}

TEST_F(StartupTest, desktopTextScaleIsClampedForEveryPage)
{
    start({bootstrapTaking(100ms)});
    // A scale of 2.0 is cut to 1.6, and 0.5 below is raised to 0.9. The theme and the provider are
    // both read because pages may take the scale from either, and the two must agree.
    m_app->appearance().setState({false, 2.0, false});
    EXPECT_EQ(m_app->theme().textScale(), 1.6);
    EXPECT_EQ(m_app->container().read(mediaSettingsProvider).textScale, 1.6);
    m_app->appearance().setState({false, 0.5, false});
    EXPECT_EQ(m_app->theme().textScale(), 0.9);
    EXPECT_EQ(m_app->container().read(mediaSettingsProvider).textScale, 0.9);
}

TEST_F(StartupTest, desktopDarkSchemeSwitchesTheTheme)
{
    start({bootstrapTaking(100ms)});
    m_app->appearance().setState({true, 1.0, false});
    EXPECT_TRUE(m_app->theme().isDark());
    EXPECT_EQ(m_app->theme().theme().paletteOrLight(), AppPalette::dark());
    EXPECT_TRUE(m_app->container().read(mediaSettingsProvider).dark);
}

TEST(SplashCurvesTest, flipAndFadeFollowTheirIntervals)
{
    EXPECT_EQ(SplashScreen::flipAt(0.0), 0.0);
    // The flip's interval runs from 0.15 to 0.75 of the animation, so 0.45 lies at (0.45 - 0.15) /
    // 0.60 = 0.5 of it. Outside the interval the value stays at 0 or 1. The logo's fade starts at
    // 0.6, before the flip has ended.
    EXPECT_EQ(SplashScreen::flipAt(0.15), 0.0);
    // Halfway through its interval the curve is at its parameter 0.5: 0.516875.
    EXPECT_NEAR(SplashScreen::flipAt(0.45), 0.516875, 1e-6);
    EXPECT_NEAR(SplashScreen::flipAt(0.75), 1.0, 1e-9);
    EXPECT_EQ(SplashScreen::flipAt(1.0), 1.0);
    EXPECT_EQ(SplashScreen::logoFadeAt(0.6), 0.0);
    EXPECT_NEAR(SplashScreen::logoFadeAt(1.0), 1.0, 1e-9);
}

// The wordmark fades in with the ease-out curve (0, 0, 0.58, 1), checked
// where the plain ease (0.25, 0.1, 0.25, 1) is far from it.
TEST(SplashCurvesTest, logoFadeEasesOut)
{
    struct Case {
        qreal t;
        qreal fade;
    };
    // A time t lies at (t - 0.6) / 0.4 of the fade: 0.62 gives 0.05, 0.64 gives 0.10, 0.80 gives
    // 0.5 and 0.90 gives 0.75. The two curves differ by at least 0.049 at these points, about a
    // hundred times the tolerance, so one cannot pass for the other.
    const std::vector<Case> cases = {
        {0.62, 0.0822}, // 5 % into the fade's interval; the plain ease gives 0.0330
        {0.64, 0.1606}, // ease: 0.0948
        {0.80, 0.6846}, // halfway; ease: 0.8024
        {0.90, 0.9065}, // ease: 0.9605
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SplashScreen::logoFadeAt(c.t), c.fade, 5e-4) << c.t;
}

// How many paint events a widget has had while this watches it.
struct PaintCount : QObject {
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        // False lets the event go on to the widget; true would swallow the paint, and nothing
        // would be drawn.
        return false;
    }
    int count = 0;
};

// Blurring the card's shadow afresh on every frame cost about as much as a
// whole frame may take (bench/splash_flip has the figures). The flip blurs
// its shadow once, at its first paint, and each frame scales and fades that.
TEST_F(StartupTest, theSplashFlipBlursItsShadowOnceNotOnEveryFrame)
{
    // The count is a running total, so only its growth says anything about this test. It is taken
    // before start() to include the splash's first paint.
    const int before = shadowBlurCount();
    start({bootstrapTaking(3000ms)});
    ASSERT_NE(splash(), nullptr);
    PaintCount paints(splash());
    int frames = 0;
    // Steps by the splash's own frame time. The bootstrap's 3000 ms keep the splash in place for
    // the whole loop, so splash() can be used without a test.
    while (m_scheduler.now() < SplashScreen::kDuration) {
        const int painted = paints.count;
        m_scheduler.advance(SplashScreen::kFrame);
        settle();
        const qreal p = SplashScreen::flipAt(splash()->value());
        // A frame counts only if the flip is well under way and the widget was really painted
        // during the step.
        if (p > 0.05 && p < 0.95 && paints.count > painted)
            ++frames;
    }
    // Guards the check below, which would pass without meaning if no frame of the flip had been
    // painted.
    ASSERT_GT(frames, 20) << "the flip's frames were not painted";
    EXPECT_LE(shadowBlurCount() - before, 1);
}

// --- One running copy -----------------------------------------------------------

TEST(SingleInstanceTest, aSecondStartFindsTheLockHeldUntilTheFirstEnds)
{
    QTemporaryDir dir;
    // The folder does not exist yet, and the first lock has to be obtained all the same, as on a
    // first start.
    const QString folder = dir.filePath(QStringLiteral("support"));
    {
        const SingleInstanceLock first(folder);
        EXPECT_TRUE(first.held());
        // flock belongs to the open file, so a second opening in this process
        // stands for a second process.
        const SingleInstanceLock second(folder);
        EXPECT_FALSE(second.held());
    }
    // The block above ended both objects. The lock can be had again, so it ends with its holder
    // and needs no clearing up by the next start.
    EXPECT_TRUE(SingleInstanceLock(folder).held());
}

TEST(SingleInstanceTest, noticeSaysTheApplicationIsRunningAndCloses)
{
    AlreadyRunningNotice notice;
    notice.show();
    auto* message = notice.findChild<QLabel*>(QStringLiteral("already_running_message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Quillmere is already running."));
    auto* close = notice.findChild<QAbstractButton*>(QStringLiteral("already_running_close"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(notice.isVisible());
}

// --- Settings on the container -----------------------------------------------------

TEST_F(StartupTest, settingsProviderHoldsDefaultsUntilLoadedAndFollowsEachAction)
{
    storeReducedMotion();
    qm::ProviderContainer container({preferencesOverride()}, &m_scheduler);
    // Reduced motion is already stored as true, yet a read before load() gives the plain defaults:
    // the provider does not load by itself.
    EXPECT_EQ(container.read(appSettingsProvider), AppSettings{});
    qm::test::await(container.notifier(appSettingsProvider).load());
    EXPECT_TRUE(container.read(appSettingsProvider).reducedMotion);
    qm::test::await(container.notifier(appSettingsProvider).completeFirstLaunch());
    EXPECT_TRUE(container.read(appSettingsProvider).firstLaunchDone);
    qm::test::await(container.notifier(appSettingsProvider).setHapticsEnabled(false));
    // The service is read from the container again after each change, so this checks that the
    // setting reaches it and not only the settings object.
    EXPECT_FALSE(container.read(hapticServiceProvider)->isEnabled());
    qm::test::await(container.notifier(appSettingsProvider).setHapticsEnabled(true));
    EXPECT_TRUE(container.read(hapticServiceProvider)->isEnabled());
    qm::test::await(container.notifier(appSettingsProvider).resetFirstLaunch());
    EXPECT_FALSE(container.read(appSettingsProvider).firstLaunchDone);
    // A new Prefs on the same folder reads what was written there, so the reset is checked in the
    // store and not only in the container's state.
    qm::Prefs reread(m_prefsDir.path(), m_clock);
    EXPECT_EQ(reread.getBool(AppSettings::kFirstLaunchDoneKey), false);
}

TEST_F(StartupTest, gyroscopeStreamIsEmpty)
{
    qm::ProviderContainer container({}, &m_scheduler);
    bool done = false;
    int samples = 0;
    qm::Subscription s = container.read(gyroscopeProvider)
                             .listen([&](const GyroscopeSample&) { ++samples; }, {}, [&] { done = true; });
    // Waits for the stream to end before counting; a count of 0 taken earlier could only mean that
    // no sample had come yet.
    ASSERT_TRUE(qm::test::runUntil([&] { return done; }));
    EXPECT_EQ(samples, 0);
}

} // namespace
} // namespace qm


/*
 * Checks what the home providers derive from stored sessions, answers, insights and opportunities,
 * and when they compute it again. Tests fill an in-memory store with put, then read providers
 * through a container whose session store and clock are overridden. put goes past the repository,
 * so a provider that already holds a value keeps it until invalidateSessionData runs, while a
 * write through the repository is noticed without that call. The store's answerReads counter makes
 * repeated computation visible, so several tests build up exact running totals of it.
 */
#include "features/home/data/home_providers.h"

#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/close_draft.h"
#include "features/retrieval/daily_decision.h"
#include "support/memory_store.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::answer;
using qm::test::insight;
using qm::test::session;

namespace {

// Base instant for the fixtures. Records are placed by offsets from it, so the expected orders
// follow from the offsets alone.
const qm::Instant T = qm::Instant::local(2025, 3, 1, 9, 0);

// One isolated world per instance: its own store, scheduler and container. The clock stands at T +
// 240h, ten days after the base instant, so the fixture times all lie in its past.
struct Home {
    Home()
        : store(std::make_shared<test::MemoryStore>()),
          container({sessionStoreProvider.overrideWithValue(store),
                     clockProvider.overrideWithValue(std::make_shared<const qm::FakeClock>(T + 240h))},
                    &scheduler)
    {
    }

    // Drives the provider's future to completion and returns the plain value, so tests can compare
    // results without handling loading states.
    template <typename P>
    auto read(const P& provider)
    {
        return qm::test::await(container.readFuture(provider));
    }

    // Declaration order matters: the container is built from the store and the scheduler's
    // address, so it comes last. Members are destroyed in reverse, so the container also goes
    // before the scheduler it points to.
    qm::FakeScheduler scheduler;
    std::shared_ptr<test::MemoryStore> store;
    qm::ProviderContainer container;
};

// Keeps the input order, so a comparison of the ids checks the sorting as well as which sessions
// were picked.
QStringList idsOf(const QList<SoloSession>& sessions)
{
    QStringList ids;
    for (const SoloSession& s : sessions)
        ids.append(s.id());
    return ids;
}

TEST(RecentSessions, theFiveStartedLast)
{
    Home home;
    // Stored oldest first, s1 at T + 1h up to s7 at T + 7h, so insertion order cannot pass for the
    // expected order. With a limit of five, s2 and s1 drop out.
    for (int i = 1; i <= 7; ++i)
        home.store->put(session(QStringLiteral("s%1").arg(i), T + i * 1h));
    EXPECT_EQ(idsOf(home.read(recentSessionsProvider)),
              (QStringList{QStringLiteral("s7"), QStringLiteral("s6"), QStringLiteral("s5"), QStringLiteral("s4"), QStringLiteral("s3")}));

    // A second Home starts with an empty store and no held values. Three sessions are below the
    // limit, so all of them come back, still latest first.
    Home few;
    for (int i = 1; i <= 3; ++i)
        few.store->put(session(QStringLiteral("s%1").arg(i), T + i * 1h));
    EXPECT_EQ(idsOf(few.read(recentSessionsProvider)),
              (QStringList{QStringLiteral("s3"), QStringLiteral("s2"), QStringLiteral("s1")}));
}

struct ContinueCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    QList<SoloSession> sessions;
    // Id of the session that should be offered; nullopt means that nothing may be offered.
    std::optional<QString> expected;
};

class ContinueSession : public testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueSession, neverADailySession)
{
    Home home;
    for (const SoloSession& s : GetParam().sessions)
        home.store->put(s);
    const std::optional<SoloSession> offered = home.read(continueSessionProvider);
    // Compares ids instead of whole sessions. The explicit optional gives both branches of the
    // conditional a common type, which a bare QString and nullopt do not have.
    EXPECT_EQ(offered ? std::optional<QString>(offered->id()) : std::nullopt, GetParam().expected);
}

// The first case relies on session() creating a completed session by default. In the third, d1 is
// the latest but daily and c1 is next but completed; of the two active sessions left, g1 at T
// beats g0 at T - 1h. The fourth shows that a later active session wins over a daily one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContinueSession,
    testing::Values(
        ContinueCase{"nothingActive", {session(QStringLiteral("s1"), T)}, std::nullopt},
        ContinueCase{"onlyADailyIsActive",
                     {session(QStringLiteral("d1"), T, SoloMode::dailyThinking, SessionStatus::active)}, std::nullopt},
        ContinueCase{"dailyIsLatest_olderSprintOffered",
                     {session(QStringLiteral("d1"), T + 2h, SoloMode::dailyThinking, SessionStatus::active),
                      session(QStringLiteral("g1"), T, SoloMode::guidedSprint, SessionStatus::active),
                      session(QStringLiteral("g0"), T - 1h, SoloMode::deepSession, SessionStatus::active),
                      session(QStringLiteral("c1"), T + 1h, SoloMode::quickFlip, SessionStatus::completed)},
                     QStringLiteral("g1")},
        ContinueCase{"latestActiveIsNotDaily",
                     {session(QStringLiteral("q1"), T + 2h, SoloMode::quickFlip, SessionStatus::active),
                      session(QStringLiteral("d1"), T + 1h, SoloMode::dailyThinking, SessionStatus::active)},
                     QStringLiteral("q1")}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds an opportunity from the given fields, but id, sessionId and updatedAt are always
// overwritten. A sessionId passed in fields is therefore lost: id "o1" gives "s_o1". Tests that
// need a real session link write to the store's map instead.
Opportunity opportunity(const char* id, qm::Instant updatedAt, Opportunity::Fields fields = {})
{
    // Set before sessionId, which is derived from it.
    fields.id = QString::fromLatin1(id);
    fields.sessionId = QStringLiteral("s_") + fields.id;
    fields.updatedAt = updatedAt;
    return Opportunity(std::move(fields));
}

TEST(Opportunities, newestUpdateFirst_byId_andVisibleWithoutBlankDrafts)
{
    Home home;
    home.store->put(opportunity("a", T + 1h, {.problem = QStringLiteral("ก")}));
    // Has neither a problem nor a decision, which makes it the blank draft. It is also the newest,
    // so it must lead the full list and be absent from the visible one.
    home.store->put(opportunity("blank", T + 3h));
    // No problem text, yet the decision alone is enough to keep it visible.
    home.store->put(opportunity("c", T + 2h, {.decision = Decision::kill}));

    QStringList ids;
    for (const Opportunity& o : home.read(opportunitiesProvider))
        ids.append(o.id());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("blank"), QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(home.read(opportunityByIdProvider(QStringLiteral("c")))->decision(), Decision::kill);
    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(home.read(opportunityByIdProvider(QStringLiteral("zzz"))));

    ids.clear();
    // Read without awaiting, since this provider yields the asynchronous value itself. value()
    // relies on the awaited reads above having loaded the stored opportunities.
    const auto visible = home.container.read(visibleOpportunitiesProvider);
    for (const Opportunity& o : visible.value())
        ids.append(o.id());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));

    // A plain provider of the asynchronous value: a failure passes through.
    qm::FakeScheduler scheduler;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then captured in the task and arrives as a failed load; without it, the throw
    // would leave the call directly.
    qm::ProviderContainer failing({allOpportunitiesProvider.overrideWith([](qm::Ref&) -> QCoro::Task<QList<Opportunity>> {
                                      throw qm::StateError(QStringLiteral("box not open"));
                                      co_return {};
                                  })},
                                  &scheduler);
    // The read inside the condition also starts the computation; the scheduler then runs until the
    // value is no longer loading.
    qm::test::runUntil([&] { return !failing.read(visibleOpportunitiesProvider).isLoading(); });
    const auto failed = failing.read(visibleOpportunitiesProvider);
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.hasData());
}

TEST(CalibrationBandsProvider, bandsOfEveryOutcomeRecord)
{
    Home home;
    // Neither s1 nor s2 is stored as a session, so the bands must come from the outcome records
    // alone.
    home.store->put(insight(QStringLiteral("o1"), QStringLiteral("s1"), QStringLiteral("__outcome__"),
                            QStringLiteral(R"({"confidence":80,"outcome":"worked"})"), T));
    home.store->put(insight(QStringLiteral("o2"), QStringLiteral("s2"), QStringLiteral("__outcome__"),
                            QStringLiteral(R"({"confidence":10,"outcome":"didNotWork"})"), T));
    const QList<CalibrationBand> bands = home.read(calibrationBandsProvider);
    // Confidence 10 falls in 0 to 49 and did not work, giving 0 of 1; confidence 80 falls in 70 to
    // 89 and worked, giving 1 of 1. Bands without records are still listed, so positions in the
    // list stay fixed.
    EXPECT_EQ(bands, (QList<CalibrationBand>{CalibrationBand(0, 49, 0, 1, 0), CalibrationBand(50, 69),
                                             CalibrationBand(70, 89, 1, 1, 0), CalibrationBand(90, 100)}));
}

TEST(ThinkingStatsProvider, countsFromEverythingStored_readingEveryAnswerEachTime)
{
    Home home;
    home.store->put(session(QStringLiteral("s1"), T));
    home.store->put(session(QStringLiteral("s2"), T + 1h, SoloMode::quickFlip, SessionStatus::active));
    home.store->put(session(QStringLiteral("s3"), T + 2h));
    // Of the see_ answers, see_03 is blank and not counted, which leaves two. see_01 contains a
    // number and see_02 does not, and one counts as concrete. think_01 also has a number but
    // belongs to another step, so it adds to neither figure.
    home.store->put(answer(QStringLiteral("s1"), QStringLiteral("see_01"), QStringLiteral("วันละ 40 ฉบับ"), T));
    home.store->put(answer(QStringLiteral("s1"), QStringLiteral("see_02"), QStringLiteral("ช้ามาก"), T));
    home.store->put(answer(QStringLiteral("s2"), QStringLiteral("see_03"), QStringLiteral("  "), T));
    home.store->put(answer(QStringLiteral("s2"), QStringLiteral("think_01"), QStringLiteral("3 ครั้ง"), T));
    // The blank p3 is not counted as a prompt. Of the other two, p1 still has a bracketed slot to
    // fill in, so only one is ready.
    home.store->put(insight(QStringLiteral("p1"), QStringLiteral("s1"), QStringLiteral("__prompt__"), QStringLiteral("ส่ง [ข้อมูล]"), T));
    home.store->put(insight(QStringLiteral("p2"), QStringLiteral("s3"), QStringLiteral("__prompt__"), QStringLiteral("พร้อมใช้"), T));
    home.store->put(insight(QStringLiteral("p3"), QStringLiteral("s2"), QStringLiteral("__prompt__"), QStringLiteral("  "), T));
    home.store->put(insight(QStringLiteral("o1"), QStringLiteral("s1"), QStringLiteral("__outcome__"),
                            QStringLiteral(R"({"confidence":80,"outcome":"worked"})"), T));
    home.store->put(insight(QStringLiteral("o2"), QStringLiteral("s3"), QStringLiteral("__outcome__"),
                            QStringLiteral(R"({"confidence":80,"outcome":"didNotWork"})"), T));
    // An unclear outcome stays out of the calibration count: three records, two counted, one hit.
    home.store->put(insight(QStringLiteral("o3"), QStringLiteral("s2"), QStringLiteral("__outcome__"),
                            QStringLiteral(R"({"confidence":80,"outcome":"unclear"})"), T));
    // The four reviews share session and item and differ only in id and verdict, so the totals
    // show that records are counted, not distinct items.
    const auto review = [&](const char* id, const char* verdict) {
        home.store->put(insight(QString::fromLatin1(id), QStringLiteral("s1"), QStringLiteral("__recall__"),
                                QStringLiteral(R"({"item_id":"a","verdict":"%1"})").arg(QLatin1String(verdict)), T));
    };
    review("r1", "held");
    review("r2", "sharper");
    review("r3", "changed");
    review("r4", "skipped");

    const ThinkingStats stats = home.read(thinkingStatsProvider);
    EXPECT_EQ(stats, (ThinkingStats{.completedSessions = 2,
                                    .seeAnswers = 2,
                                    .seeConcrete = 1,
                                    .promptInsights = 2,
                                    .promptsReady = 1,
                                    .calibrationCounted = 2,
                                    .calibrationHits = 1,
                                    .recallNotSkipped = 3,
                                    .recallSkipped = 1,
                                    .recallHeld = 2}));
    // One read per session, including s3, which has no answers yet.
    EXPECT_EQ(home.store->answerReads, 3);
    // Two held out of three not skipped is 66.7 percent, rounded to 67. The skipped review is not
    // in the divisor; with it the share would be 50.
    EXPECT_EQ(stats.retestsHeldLabel(), QStringLiteral("67%"));

    // Nothing is kept between computations: every read after an invalidation
    // reads every session's answers again and sees the new data.
    home.store->put(answer(QStringLiteral("s3"), QStringLiteral("see_09"), QStringLiteral("ทุกวัน"), T));
    // Still 2 although a third answer is stored: the direct put notified nobody, so the held value
    // is returned.
    EXPECT_EQ(home.read(thinkingStatsProvider).seeAnswers, 2);
    invalidateSessionData(home.container);
    EXPECT_EQ(home.read(thinkingStatsProvider).seeAnswers, 3);
    // Three sessions read twice. The read before the invalidation added nothing.
    EXPECT_EQ(home.store->answerReads, 6);
}

TEST(PendingSprintsProvider, readsAnswersOnlyWhereTheListNeedsThem)
{
    Home home;
    home.store->put(session(QStringLiteral("k1"), T, SoloMode::guidedSprint, SessionStatus::completed, {}, QStringLiteral("โจทย์")));
    home.store->put(session(QStringLiteral("u1"), T + 1h));
    home.store->put(opportunity("o1", T, {.sessionId = QStringLiteral("k1"), .decision = Decision::kill}));
    // Replaces the entry under o1, because opportunity() set its sessionId to "s_o1" and the
    // sprint would not be linked to k1.
    home.store->opportunities[QStringLiteral("o1")] =
        Opportunity(Opportunity::Fields{.id = QStringLiteral("o1"), .sessionId = QStringLiteral("k1"), .decision = Decision::kill, .updatedAt = T});
    home.store->put(closeDraftInsight(QStringLiteral("k1"),
                                      CloseDraft(NextAction(NextAction::Fields{.reason = QStringLiteral("ตลาดเล็กเกินไป")}), {}, true), T));
    home.store->put(answer(QStringLiteral("k1"), QStringLiteral("prove_01"), QStringLiteral("ลูกค้าจะจ่าย"), T,
                           QStringLiteral("assumption")));

    const QList<PendingSprint> pending = home.read(pendingSprintsProvider);
    // Latest start first. u1 has no problem text, so its title falls back to the mode's name, and
    // with nothing else recorded its count is 0.
    EXPECT_EQ(pending, (QList<PendingSprint>{{QStringLiteral("u1"), QStringLiteral("Guided Sprint"), T + 1h, 0},
                                             {QStringLiteral("k1"), QStringLiteral("โจทย์"), T, 2}}));
    // Two sprints are listed, but the store is asked for answers only once.
    EXPECT_EQ(home.store->answerReads, 1);
}

TEST(StoreRevisions, aWriteReadsAgainOnlyTheSessionItWroteAndARefreshReadsAll)
{
    Home home;
    const std::shared_ptr<SessionRepository> repository = home.container.read(sessionRepositoryProvider);
    home.store->put(session(QStringLiteral("s1"), T));
    home.store->put(session(QStringLiteral("s2"), T));
    home.read(answersForSessionProvider(QStringLiteral("s1")));
    home.read(answersForSessionProvider(QStringLiteral("s2")));
    // An ASSERT, because the later totals build on this one and would mean nothing if it were off.
    ASSERT_EQ(home.store->answerReads, 2);

    // Saved through the repository, not with put, so that the providers learn of the write. No
    // invalidation follows before the next reads.
    qm::test::await(repository->saveAnswer(answer(QStringLiteral("s1"), QStringLiteral("see_01"), QStringLiteral("ก"), T)));
    EXPECT_EQ(home.read(answersForSessionProvider(QStringLiteral("s1"))).size(), 1);
    home.read(answersForSessionProvider(QStringLiteral("s2")));
    // 2 + 1: s1 was read again, while s2 was answered from its held value.
    EXPECT_EQ(home.store->answerReads, 3);

    invalidateSessionData(home.container);
    home.read(answersForSessionProvider(QStringLiteral("s1")));
    home.read(answersForSessionProvider(QStringLiteral("s2")));
    // 3 + 2: the refresh names no session, so both are read again.
    EXPECT_EQ(home.store->answerReads, 5);
}

TEST(InvalidateSessionData, everyListedProviderShowsTheNewWrite)
{
    Home home;
    home.store->put(session(QStringLiteral("s1"), T, SoloMode::guidedSprint, SessionStatus::active));
    const QString sid = QStringLiteral("s1");
    // Read each once, so that each holds a value.
    EXPECT_EQ(home.read(allSessionsProvider).size(), 1);
    EXPECT_TRUE(home.read(allOpportunitiesProvider).isEmpty());
    EXPECT_TRUE(home.read(latestActiveSessionProvider));
    EXPECT_TRUE(home.read(allInsightsProvider).isEmpty());
    EXPECT_TRUE(home.read(continueSessionProvider));
    EXPECT_EQ(home.read(thinkingStatsProvider).completedSessions, 0);
    EXPECT_TRUE(home.read(opportunitiesProvider).isEmpty());
    EXPECT_FALSE(home.read(opportunityByIdProvider(QStringLiteral("o1"))));
    EXPECT_EQ(home.read(recentSessionsProvider).first().status(), SessionStatus::active);
    EXPECT_TRUE(home.read(sessionByIdProvider(sid)));
    EXPECT_TRUE(home.read(insightsForSessionProvider(sid)).isEmpty());
    EXPECT_TRUE(home.read(answersForSessionProvider(sid)).isEmpty());
    EXPECT_FALSE(home.read(opportunityForSessionProvider(sid)));
    EXPECT_TRUE(home.read(pendingSprintsProvider).isEmpty());
    // Index 2 is the 70 to 89 band, where the outcome with confidence 80 stored below will land.
    EXPECT_TRUE(home.read(calibrationBandsProvider)[2].decided() == 0);

    // Stored under the same id, so it replaces the active s1. That one change empties the latest
    // active and continue providers and adds to the completed and pending counts.
    home.store->put(home.store->sessions.value(sid).copyWith({.status = SessionStatus::completed}));
    home.store->put(session(QStringLiteral("s2"), T + 1h));
    home.store->put(answer(sid, QStringLiteral("see_01"), QStringLiteral("ก"), T));
    home.store->put(insight(QStringLiteral("o"), sid, QStringLiteral("__outcome__"), QStringLiteral(R"({"confidence":80,"outcome":"worked"})"), T));
    home.store->put(opportunity("o1", T, {.sessionId = sid, .problem = QStringLiteral("p")}));
    // Written to the map directly to link o1 to s1, which opportunity() would have overwritten
    // with "s_o1".
    home.store->opportunities[QStringLiteral("o1")] =
        Opportunity(Opportunity::Fields{.id = QStringLiteral("o1"), .sessionId = sid, .problem = QStringLiteral("p"), .updatedAt = T});

    invalidateSessionData(home.container);

    EXPECT_EQ(home.read(allSessionsProvider).size(), 2);
    EXPECT_EQ(home.read(allOpportunitiesProvider).size(), 1);
    EXPECT_FALSE(home.read(latestActiveSessionProvider));
    EXPECT_EQ(home.read(allInsightsProvider).size(), 1);
    EXPECT_FALSE(home.read(continueSessionProvider));
    // The finished s1 and the new s2, which session() creates as completed.
    EXPECT_EQ(home.read(thinkingStatsProvider).completedSessions, 2);
    EXPECT_EQ(home.read(opportunitiesProvider).size(), 1);
    EXPECT_TRUE(home.read(opportunityByIdProvider(QStringLiteral("o1"))));
    EXPECT_EQ(home.read(recentSessionsProvider).size(), 2);
    EXPECT_EQ(home.read(sessionByIdProvider(sid))->status(), SessionStatus::completed);
    EXPECT_EQ(home.read(insightsForSessionProvider(sid)).size(), 1);
    EXPECT_EQ(home.read(answersForSessionProvider(sid)).size(), 1);
    EXPECT_TRUE(home.read(opportunityForSessionProvider(sid)));
    EXPECT_EQ(home.read(pendingSprintsProvider).size(), 2);
    EXPECT_EQ(home.read(calibrationBandsProvider)[2].decided(), 1);
    // The daily providers follow through the data providers they watch.
    EXPECT_FALSE(home.read(pendingDailyProvider));
}

// A provider that saves, as a notifier's action would.
const qm::FutureProvider<int> saveFromAProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        const std::shared_ptr<SessionRepository> repository = ref.read(sessionRepositoryProvider);
        const SoloSession added = session(QStringLiteral("fromProvider"), T + 5h);
        // Awaited, so the provider's future completes only after the save, and a test that awaits
        // it can rely on the write being stored.
        co_await repository->save(added);
        co_return 1;
    },
    {.name = "saveFromAProvider"});

TEST(InvalidateSessionData, aWriteFromAProviderIsSeenAndTheRefreshIsCallableFromAScreen)
{
    Home home;
    // Makes the provider hold an empty list first; otherwise the later read would be a first
    // computation and prove nothing about noticing the write.
    EXPECT_TRUE(home.read(allSessionsProvider).isEmpty());
    home.read(saveFromAProvider);
    // No invalidateSessionData call in between: the save through the repository was enough.
    EXPECT_EQ(home.read(allSessionsProvider).size(), 1);

    // A direct put again, so this session shows up only after the refresh below.
    home.store->put(session(QStringLiteral("fromScreen"), T + 6h));
    // Stands in for a screen that watches a provider, to show that invalidateSessionData accepts a
    // widget's ref as well as a container.
    qm::WidgetRef ref(home.container, [](qm::WidgetRef& r) { r.watch(recentSessionsProvider); });
    invalidateSessionData(ref);
    EXPECT_EQ(home.read(allSessionsProvider).size(), 2);
}

} // namespace

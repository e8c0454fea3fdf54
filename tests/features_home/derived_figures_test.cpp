// Figures kept beside the reads they came from (DerivedMemo) are never kept
// past a change: the real box store, whose reads share one list until a put,
// and a clock that moves while the store stays the same.

#include "data/local/session_repository_impl.h"
#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/session_places.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_record.h"
#include "features/home/data/home_providers.h"
#include "features/retrieval/daily_decision.h"
#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace std::chrono_literals;

namespace derived_figures_test {

// Checks that figures derived from store reads are reused only while those reads are unchanged.
// The first tests call the memo helpers directly and count how often the derivation runs; they
// rely on Qt's implicit sharing, where a copied list keeps the same storage until it is written
// to. The later tests put a real repository in a temporary folder behind a provider container,
// save, call invalidateSessionData and compare the new figures. That order matters: a provider
// goes on giving its old value until it is invalidated, and only then does the memo get to decide.
TEST(DerivedMemo, derivesAgainForAnyReadThatIsNotTheKeptOne)
{
    const QList<int> kept = {1, 2};
    const QList<QList<int>> keptInner = {{1}, {2}};
    // The lists are functions, so each case builds its second read on demand, either as a copy
    // that shares storage with the kept list or as a new list.
    struct Case {
        const char* name;
        std::function<QList<int>()> list;
        std::function<QList<QList<int>>()> inner;
        int value;
        bool derivesAgain;
    };
    const std::vector<Case> cases = {
        {"the same lists and value", [&] { return kept; }, [&] { return keptInner; }, 7, false},
        {"the outer list rebuilt from the same inner lists",
         [&] { return kept; },
         [&] { return QList<QList<int>>{keptInner[0], keptInner[1]}; }, 7, false},
        {"equal records in another list", [] { return QList<int>{1, 2}; }, [&] { return keptInner; }, 7, true},
        {"the list changed after it was kept",
         [&] {
             // The copy shares storage with kept until the append, which detaches it. The kept
             // list itself stays as it was.
             QList<int> changed = kept;
             changed.append(3);
             return changed;
         },
         [&] { return keptInner; }, 7, true},
        {"one inner list changed",
         [&] { return kept; },
         [&] {
             QList<QList<int>> changed = keptInner;
             // Writing through the index detaches the outer list and then this inner one, while
             // the first inner list is still shared. One changed inner list out of two is enough
             // to derive again.
             changed[1].append(3);
             return changed;
         },
         7, true},
        {"another plain value", [&] { return kept; }, [&] { return keptInner; }, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new memo for each case, so that every case starts from one kept result.
        DerivedMemo<int, QList<int>, QList<QList<int>>, int> memo;
        int derived = 0;
        // Returns its own run count, so the value handed back tells which run it came from: 1 is
        // the kept figure, 2 a new one.
        const auto derive = [&] { return ++derived; };
        EXPECT_EQ(memo.get(kept, keptInner, 7, derive), 1);
        // The lists are matched by their storage and the last value by comparison: equal records
        // in a new list derive again, and so does 8 in place of 7.
        EXPECT_EQ(memo.get(c.list(), c.inner(), c.value, derive), c.derivesAgain ? 2 : 1);
        EXPECT_EQ(derived, c.derivesAgain ? 2 : 1);
    }
}

TEST(DerivedEachMemo, derivesAgainOnlyTheListsThatAreNotKept)
{
    const QList<QList<int>> kept = {{1}, {2, 2}, {3, 3, 3}};
    // Here figures holds the expected result in the order of the second read, and derivedAgain
    // tells how many of its lists had to be worked out anew.
    struct Case {
        const char* name;
        std::function<QList<QList<int>>()> read;
        QList<int> figures;
        int derivedAgain;
    };
    // A figure belongs to its list and not to a position. Reordering, dropping or putting a list
    // in front leaves the other figures usable, so only new or changed lists add to the count.
    const std::vector<Case> cases = {
        {"the same lists", [&] { return kept; }, {1, 2, 3}, 0},
        {"the same lists in another order",
         [&] { return QList<QList<int>>{kept[2], kept[0], kept[1]}; }, {3, 1, 2}, 0},
        {"one list changed",
         [&] {
             QList<QList<int>> changed = kept;
             changed[1].append(2);
             return changed;
         },
         {1, 3, 3}, 1},
        {"equal records in another list", [&] { return QList<QList<int>>{kept[0], {2, 2}, kept[2]}; }, {1, 2, 3}, 1},
        {"a list added and one dropped", [&] { return QList<QList<int>>{kept[0], {4, 4, 4, 4}}; }, {1, 4}, 1},
        {"a list added in front of the others",
         [&] { return QList<QList<int>>{{5, 5, 5, 5, 5}, kept[0], kept[1], kept[2]}; }, {5, 1, 2, 3}, 1},
        {"a list dropped before the others", [&] { return QList<QList<int>>{kept[1], kept[2]}; }, {2, 3}, 0},
        {"an empty list, derived each time", [&] { return QList<QList<int>>{kept[0], {}}; }, {1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DerivedEachMemo<int, int> memo;
        int derived = 0;
        const auto derive = [&](const QList<int>& list) {
            ++derived;
            return int(list.size());
        };
        const QList<int> first = memo.get(kept, derive);
        EXPECT_EQ(first, (QList<int>{1, 2, 3}));
        EXPECT_EQ(memo.get(c.read(), derive), c.figures);
        // The first read always derives its three lists. With one list changed the total is 3 + 1
        // = 4, and with a mere reordering it stays 3.
        EXPECT_EQ(derived, 3 + c.derivedAgain);
        // Figures handed out before stay what they were.
        EXPECT_EQ(first, (QList<int>{1, 2, 3}));
    }
    // What a read no longer holds is not kept past it.
    DerivedEachMemo<int, int> memo;
    int derived = 0;
    const auto derive = [&](const QList<int>& list) {
        ++derived;
        return int(list.size());
    };
    memo.get(kept, derive);
    // Reading only the first list drops the figures of the other two. The full read that follows
    // derives those two again, so the total is 3 + 0 + 2 = 5; had they been kept, it would be 3.
    memo.get({kept[0]}, derive);
    memo.get(kept, derive);
    EXPECT_EQ(derived, 5);
}

TEST(SessionPlaces, followTheListsOfEveryReadAndAreKeptWhileEachListIsOfTheSameSession)
{
    // Builds a new list on each call, so two lists for one session match by session id but never
    // share storage.
    const auto listOf = [](const char* sessionId) {
        return QList<Insight>{Insight({.id = QStringLiteral("i_") + QLatin1String(sessionId), .sessionId = sessionId})};
    };
    const QList<QString> ids = {QStringLiteral("s2"), QStringLiteral("s10"), QStringLiteral("s1")};
    // Grouped lists come in the order of their ids: "s10" before "s2".
    const QList<QList<Insight>> first = {listOf("s1"), listOf("s10"), listOf("s3")};
    // For each session id, listOf gives the index of its list, or -1 when it has none. The indexes
    // of lists whose session is not among the ids go to unpaired.
    struct Step {
        const char* name;
        QList<QString> ids;
        QList<QList<Insight>> lists;
        std::vector<qsizetype> listOf;
        std::vector<qsizetype> unpaired;
        bool kept;
    };
    // In the first read s2 has no list, s10 has the one at 1 and s1 the one at 0, which gives {-1,
    // 1, 0}; the list of s3, at 2, is unpaired. The third step has as many lists as before, but
    // position 2 now belongs to s2, so counting lists would not be enough to notice the change.
    const std::vector<Step> steps = {
        {"the first read", ids, first, {-1, 1, 0}, {2}, false},
        {"a session's list changed", ids, {first[0], listOf("s10"), first[2]}, {-1, 1, 0}, {2}, true},
        {"one session lost its last insight as another gained its first",
         ids, {first[0], first[1], listOf("s2")}, {2, 1, 0}, {}, false},
        {"another read of the sessions", {QStringLiteral("s2"), QStringLiteral("s1")},
         {first[0], first[1], listOf("s2")}, {2, 0}, {1}, false},
    };
    // Shared by all the steps, because each one asks whether the places of the step before are
    // still used.
    DerivedMemos memos;
    std::shared_ptr<const SessionPlaces> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::shared_ptr<const SessionPlaces> places = sessionPlacesOf(memos, step.ids, step.lists);
        EXPECT_EQ(places->listOf, step.listOf);
        EXPECT_EQ(places->unpaired, step.unpaired);
        // Compares addresses, not contents. Holding the earlier object in before keeps its address
        // from being reused by a new one; at the first step before is null, so nothing counts as
        // kept.
        EXPECT_EQ(places == before, step.kept);
        before = places;
    }
}

// A container on a real repository, with one finished daily session already saved. The repository
// and the container share one fake clock, so moving it moves both.
struct RealStore {
    RealStore()
        : clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 1, 9, 0))),
          repository(std::make_shared<SessionRepositoryImpl>(folder.path(), clock)),
          container({sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository)),
                     clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock))},
                    &scheduler)
    {
        // The repository is initialised before its first save, and each call is awaited so that a
        // test starts with everything stored.
        qm::test::await(repository->init());
        qm::test::await(repository->save(SoloSession({.id = "s1",
                                                      .mode = SoloMode::dailyThinking,
                                                      .status = SessionStatus::completed,
                                                      .cardIds = {"see_1"},
                                                      .startedAt = clock->now() - 48h})));
    }

    template <typename P>
    auto read(const P& provider)
    {
        return qm::test::await(container.readFuture(provider));
    }

    void saveAnswer(const QString& cardId, const QString& content)
    {
        // The id is made from session and card, so saving the same card again replaces the earlier
        // answer and does not add one.
        qm::test::await(repository->saveAnswer(Answer(
            {.id = Answer::idFor("s1", cardId), .sessionId = "s1", .cardId = cardId, .content = content,
             .createdAt = clock->now()})));
    }

    // The order of the members matters. The folder exists before the repository opens it and is
    // removed after it; the container comes last and so is destroyed before the scheduler it
    // points to.
    QTemporaryDir folder;
    qm::FakeScheduler scheduler;
    std::shared_ptr<qm::FakeClock> clock;
    std::shared_ptr<SessionRepositoryImpl> repository;
    qm::ProviderContainer container;
};

TEST(DerivedFigures, thinkingStatsFollowEverySaveToTheStore)
{
    RealStore store;
    store.saveAnswer("see_1", "12 customers wait a day");
    ThinkingStats stats = store.read(thinkingStatsProvider);
    EXPECT_EQ(stats.seeAnswers, 1);
    // The answer with a number in it counts as concrete. The one saved next has none, so it raises
    // the answers to 2 and leaves the concrete ones at 1.
    EXPECT_EQ(stats.seeConcrete, 1);

    invalidateSessionData(store.container);
    // Nothing was saved in between, so a refresh must give equal figures.
    EXPECT_EQ(store.read(thinkingStatsProvider), stats);

    store.saveAnswer("see_2", "nobody answers quickly");
    invalidateSessionData(store.container);
    stats = store.read(thinkingStatsProvider);
    EXPECT_EQ(stats.seeAnswers, 2);
    EXPECT_EQ(stats.seeConcrete, 1);

    // The same answer saved again with another text replaces it.
    store.saveAnswer("see_1", "   ");
    invalidateSessionData(store.container);
    stats = store.read(thinkingStatsProvider);
    // A blank text no longer counts as an answer. The total falls from 2 to 1, and the concrete
    // count falls to 0 with the answer that was replaced.
    EXPECT_EQ(stats.seeAnswers, 1);
    EXPECT_EQ(stats.seeConcrete, 0);
}

TEST(DerivedFigures, thinkingStatsCountEverySessionAfterASaveToOneOrToTheInsights)
{
    RealStore store;
    // This session is still active. Its answers count towards the figures, but the number of
    // completed sessions stays at 1.
    qm::test::await(store.repository->save(SoloSession({.id = "s2",
                                                        .mode = SoloMode::guidedSprint,
                                                        .status = SessionStatus::active,
                                                        .startedAt = store.clock->now() - 24h})));
    qm::test::await(store.repository->saveAnswer(Answer({.id = Answer::idFor("s2", "see_1"),
                                                         .sessionId = "s2",
                                                         .cardId = "see_1",
                                                         .content = "3 of them called twice",
                                                         .createdAt = store.clock->now()})));
    store.saveAnswer("see_1", "they wait");
    ThinkingStats stats = store.read(thinkingStatsProvider);
    EXPECT_EQ(stats, (ThinkingStats{.completedSessions = 1, .seeAnswers = 2, .seeConcrete = 1}));

    // The prompt still has a bracketed gap, so it counts as a prompt but not as a ready one.
    qm::test::await(store.repository->saveInsight(Insight({.id = "prompt_s1",
                                                           .sessionId = "s1",
                                                           .cardId = ReservedInsight::promptMarker,
                                                           .text = "Ask about [your data]",
                                                           .createdAt = store.clock->now()})));
    invalidateSessionData(store.container);
    stats = store.read(thinkingStatsProvider);
    EXPECT_EQ(stats, (ThinkingStats{.completedSessions = 1, .seeAnswers = 2, .seeConcrete = 1, .promptInsights = 1}));

    // Only s1 is written to. The concrete count of 2 needs the new answer of s1 together with the
    // unchanged one of s2.
    store.saveAnswer("see_1", "5 customers wait a day");
    invalidateSessionData(store.container);
    stats = store.read(thinkingStatsProvider);
    EXPECT_EQ(stats, (ThinkingStats{.completedSessions = 1, .seeAnswers = 2, .seeConcrete = 2, .promptInsights = 1}));
}

// Each save below touches one session's insights: a figure kept per session
// must still equal the one a container that keeps nothing derives.
TEST(DerivedFigures, insightFiguresEqualAFreshDerivationAfterEachSaveToOneSession)
{
    RealStore store;
    const qm::Instant now = store.clock->now();
    // All finish at the same time: the list's tie keeps the sessions' order, newest start first.
    for (const auto& [id, startedAt] : {std::pair{"c", now - 4h}, std::pair{"a", now - 5h}, std::pair{"b", now - 6h}}) {
        qm::test::await(store.repository->save(SoloSession({.id = id,
                                                            .mode = SoloMode::guidedSprint,
                                                            .problem = QStringLiteral("ตอบอีเมลช้า"),
                                                            .status = SessionStatus::completed,
                                                            .startedAt = startedAt,
                                                            .finishedAt = now - 1h})));
        qm::test::await(store.repository->saveOpportunity(Opportunity(
            {.id = QStringLiteral("o_") + id, .sessionId = id, .decision = Decision::kill, .createdAt = now, .updatedAt = now})));
    }
    const auto put = [&](const QString& id, const QString& sessionId, QLatin1String marker, const QString& text) {
        qm::test::await(store.repository->saveInsight(
            Insight({.id = id, .sessionId = sessionId, .cardId = marker, .text = text, .createdAt = now})));
    };
    // Each arg call fills the lowest marker left, so ("b", 1, 80, "worked") gives confidence 80,
    // outcome worked and round 1. The record's id depends on session and round: the same round is
    // overwritten, while a later one is added beside it.
    const auto outcome = [&](const QString& sessionId, int round, int confidence, const char* result) {
        put(ReservedInsight::outcomeId(sessionId, round), sessionId, ReservedInsight::outcomeMarker,
            QStringLiteral(R"({"confidence":%1,"outcome":"%2","round":%3})").arg(confidence).arg(QLatin1String(result)).arg(round));
    };
    const auto saveRecord = [&](const Insight& insight) { qm::test::await(store.repository->saveInsight(insight)); };
    // A next action with nothing but a reason, used both inside close drafts and as a saved plan.
    const NextAction reasoned(NextAction::Fields{.reason = QStringLiteral("ตลาดเล็กเกินไป")});
    outcome("b", 1, 80, "worked");
    put(ReservedInsight::promptId("b"), "b", ReservedInsight::promptMarker, "พร้อมใช้");
    saveRecord(closeDraftInsight("b", CloseDraft(reasoned, {}, true), now));
    // What the entries of b and c count: c's once it has an open draft.
    for (const char* id : {"b", "c"}) {
        qm::test::await(store.repository->saveAnswer(Answer({.id = Answer::idFor(id, "prove_01"),
                                                             .sessionId = id,
                                                             .cardId = "prove_01",
                                                             .content = QStringLiteral("ลูกค้าจะจ่าย"),
                                                             .createdAt = now,
                                                             .basis = "assumption"})));
    }

    struct Step {
        const char* name;
        std::function<void()> save;
    };
    // The steps build on each other, each starting from the store the last one left. Moving or
    // dropping one changes what the later ones test, and the totals checked at the end.
    const std::vector<Step> steps = {
        {"an outcome, a prompt, a retest and an open draft added to a",
         [&] {
             outcome("a", 1, 80, "didNotWork");
             put(ReservedInsight::promptId("a"), "a", ReservedInsight::promptMarker, "ส่ง [ข้อมูล]");
             put("recall_a", "a", ReservedInsight::recallMarker, R"({"item_id":"x","verdict":"held"})");
             saveRecord(closeDraftInsight("a", CloseDraft(reasoned, {}, true), now));
         }},
        {"a's outcome of a later round, its prompt ready, its draft emptied",
         [&] {
             outcome("a", 2, 30, "didNotWork");
             put(ReservedInsight::promptId("a"), "a", ReservedInsight::promptMarker, "พร้อมใช้");
             saveRecord(closeDraftInsight("a", CloseDraft(NextAction(), {}, true), now));
         }},
        {"a's records emptied, its draft closed behind a saved plan",
         [&] {
             // Records are emptied by saving over their ids, so a still has insights in the store
             // but none that yield an outcome or a prompt.
             put(ReservedInsight::outcomeId("a", 1), "a", ReservedInsight::outcomeMarker, "{}");
             put(ReservedInsight::outcomeId("a", 2), "a", ReservedInsight::outcomeMarker, "{}");
             put(ReservedInsight::promptId("a"), "a", ReservedInsight::promptMarker, "  ");
             put("recall_a", "a", ReservedInsight::recallMarker, R"({"item_id":"x","verdict":"skipped"})");
             saveRecord(nextActionInsight("a", reasoned, now));
             saveRecord(closeDraftInsight("a", CloseDraft(reasoned, {}, false), now));
         }},
        {"c's first insights, a plan among them: its answers are no longer read",
         [&] {
             outcome("c", 1, 95, "worked");
             saveRecord(nextActionInsight("c", reasoned, now));
         }},
        {"c's open draft: its answers are read again",
         [&] { saveRecord(closeDraftInsight("c", CloseDraft(NextAction(), {}, true), now)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // These reads come before the save so that the container holds figures that could go
        // stale. Without them it would derive everything afterwards and agree with the fresh one
        // trivially.
        store.read(calibrationBandsProvider);
        store.read(thinkingStatsProvider);
        store.read(pendingSprintsProvider);
        step.save();
        invalidateSessionData(store.container);
        // Reads the same repository at the same time through a new container, so it has no earlier
        // figures to reuse and gives the value to compare with.
        qm::ProviderContainer fresh({sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(store.repository)),
                                     clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(store.clock))},
                                    &store.scheduler);
        const auto expectFresh = [&](const auto& provider) {
            EXPECT_EQ(store.read(provider), qm::test::await(fresh.readFuture(provider)));
        };
        expectFresh(calibrationBandsProvider);
        expectFresh(thinkingStatsProvider);
        expectFresh(pendingSprintsProvider);
    }
    // What the steps led to, so that the comparisons above were of figures that changed.
    const QList<PendingSprint> pending = store.read(pendingSprintsProvider);
    // a is gone because its plan is saved and its draft closed. c has a saved plan too, but its
    // open draft brings it back, and it comes before b as the later start.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].sessionId, "c");
    EXPECT_EQ(pending[0].stepsLeft, 3);
    EXPECT_EQ(pending[1].sessionId, "b");
    // The four completed sessions are s1, a, b and c. The two counted outcomes, both hits, are
    // those of b and c, since both of a's were emptied; the one prompt, which is ready, belongs to
    // b, and the skipped recall is a's.
    EXPECT_EQ(store.read(thinkingStatsProvider),
              (ThinkingStats{.completedSessions = 4, .promptInsights = 1, .promptsReady = 1, .calibrationCounted = 2,
                             .calibrationHits = 2, .recallSkipped = 1}));
    // The outcome of c, at confidence 95, falls into the band from 90 to 100; the one of b, at 80,
    // does not.
    EXPECT_EQ(store.read(calibrationBandsProvider)[3], CalibrationBand(90, 100, 1, 1, 0));
}

TEST(DerivedFigures, aParkedDailyComesDueWhenTheClockReachesItsDate_withTheStoreUnchanged)
{
    RealStore store;
    const qm::Instant reopen = store.clock->now() + 24h;
    // The decision is stored once, with a date 24 hours ahead, and the store is not written again.
    // Any later difference must come from the clock.
    qm::test::await(store.repository->saveInsight(Insight(
        {.id = ReservedInsight::dailyDecisionId("s1"),
         .sessionId = "s1",
         .cardId = ReservedInsight::dailyDecisionMarker,
         .text = QStringLiteral(R"({"card_id":"see_1","decision":"park","why":"","reopen_reason":"if asked",)"
                                R"("park_counter":"nobody asked","reopen_date":"%1"})")
                     .arg(reopen.toIso8601()),
         .createdAt = store.clock->now()})));
    EXPECT_TRUE(store.read(dueDailyReopensProvider).isEmpty());

    store.clock->set(reopen + 1h);
    // Only this provider is refreshed, so the store still returns the same list. A figure kept by
    // the list alone would stay empty here, so the time has to count as well.
    store.container.invalidate(dueDailyReopensProvider);
    const QList<DueReopen> due = store.read(dueDailyReopensProvider);
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due.first().sessionId, "s1");
    EXPECT_EQ(due.first().reopenReason, "if asked");

    // Setting the clock back before the date must empty the list again; a decision that was due
    // once is not remembered as due.
    store.clock->set(reopen - 1h);
    store.container.invalidate(dueDailyReopensProvider);
    EXPECT_TRUE(store.read(dueDailyReopensProvider).isEmpty());
}

} // namespace derived_figures_test

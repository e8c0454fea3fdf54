/*
 * Checks how a written answer or bridge line comes back for recall, from the pure date rules up to
 * the provider that the app reads. Stored records are decoded into items and reviews, loadRecall
 * collects them, scheduleFor turns an item's reviews into a stage and a due date, and
 * pickDueRecall chooses one item for a given moment. The first tests pin these steps one by one
 * with fixed dates. The later ones compare dueRecallProvider with the same steps run by hand, and
 * pin when it may keep its old value: it has to be invalidated, or told of a review or daily
 * decision, before it shows a change.
 */
#include "features/retrieval/spaced_recall.h"

#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "features/closeout/bridge_line.h"
#include "features/home/data/home_providers.h"
#include "support/memory_store.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::answer;
using qm::test::card;
using qm::test::insight;
using qm::test::session;

namespace {

constexpr auto kDay = 24h;
const qm::Instant T = qm::Instant::local(2025, 3, 1, 9, 0);

// Dates in these tests are counted in steps of 24 hours from T, so day(3) is 4 March 09:00.
// Negative numbers give moments before T.
qm::Instant day(int n)
{
    return T + n * kDay;
}

// The text is never blank, because a blank item is passed over when picking. Tests that need one
// overwrite the text afterwards.
RecallItem item(const char* id, qm::Instant createdAt = T, RecallKind kind = RecallKind::answer)
{
    return RecallItem{.id = QString::fromLatin1(id),
                      .kind = kind,
                      .sessionId = QStringLiteral("s1"),
                      .text = QStringLiteral("ข้อความ ") + QString::fromLatin1(id),
                      .createdAt = createdAt};
}

RecallReview review(const char* itemId, RecallVerdict verdict, qm::Instant at)
{
    return RecallReview{QString::fromLatin1(itemId), verdict, at};
}

// The expected schedule holds the number of passes and then the due date. No due date means that
// the item is finished and won't come back.
struct ScheduleCase {
    const char* name;
    QList<RecallReview> reviews;
    RecallSchedule expected;
};

class Schedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, followsThePassingReviews)
{
    EXPECT_EQ(scheduleFor(item("a"), GetParam().reviews), GetParam().expected);
}

// Passes set the base date, counted from the writing: 3 days with none, 7 with one, 21 with two,
// and no date after three. Held and sharper are passes, changed and skipped are not. If the latest
// review is a change or a skip, it also sets a floor of 3 days or 1 day after itself, and the
// later of base and floor wins. In changedAndSkipped_neverAdvance the base is day 3, but the skip
// on day 5 moves the date to day 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    testing::Values(
        ScheduleCase{"noReviews_dueAfterThreeDays", {}, {0, day(3)}},
        ScheduleCase{"otherItemsReviews_doNotCount", {review("b", RecallVerdict::held, day(3))}, {0, day(3)}},
        ScheduleCase{"onePass_dueSevenDaysAfterWriting", {review("a", RecallVerdict::held, day(3))}, {1, day(7)}},
        ScheduleCase{"twoPasses_dueAfterTwentyOneDays",
                     {review("a", RecallVerdict::sharper, day(3)), review("a", RecallVerdict::held, day(7))},
                     {2, day(21)}},
        ScheduleCase{"threePassesInAnyOrder_finish",
                     {review("a", RecallVerdict::held, day(30)), review("a", RecallVerdict::skipped, day(4)),
                      review("a", RecallVerdict::sharper, day(10)), review("a", RecallVerdict::changed, day(3)),
                      review("a", RecallVerdict::held, day(20))},
                     {3, std::nullopt}},
        ScheduleCase{"changedAndSkipped_neverAdvance",
                     {review("a", RecallVerdict::changed, day(3)), review("a", RecallVerdict::skipped, day(5))},
                     {0, day(6)}},
        // Day 13 beats the base of day 7 after a late change.
        ScheduleCase{"lateChange_holdsThreeDays",
                     {review("a", RecallVerdict::held, day(3)), review("a", RecallVerdict::changed, day(10))},
                     {1, day(13)}},
        ScheduleCase{"lateHold_countsTowardsTheBase",
                     {review("a", RecallVerdict::held, day(3)), review("a", RecallVerdict::held, day(10))},
                     {2, day(21)}},
        // The latest review decides the floor, whatever the list order.
        ScheduleCase{"floorFromTheLatestReview",
                     {review("a", RecallVerdict::skipped, day(40)), review("a", RecallVerdict::changed, day(4))},
                     {0, day(41)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The due moment itself counts as due: one microsecond earlier gives nothing, exactly three days
// after writing gives the item.
TEST(PickDueRecall, dueFromExactlyThreeDays)
{
    const QList<RecallItem> items{item("a")};
    EXPECT_FALSE(pickDueRecall(items, {}, day(3) - 1us));
    const auto due = pickDueRecall(items, {}, day(3));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->item, items.first());
    EXPECT_EQ(due->schedule, (RecallSchedule{0, day(3)}));
}

// The blank item would be due on day -7 and so beat the others, but it is passed over, and the
// finished one has no due date at all. The answer and the bridge line are both due on day 3, so
// whichever stands first in the list wins, whatever its kind. The older item is due on day 2 and
// wins from the last place.
TEST(PickDueRecall, earliestDueWins_firstInListOnTies)
{
    RecallItem blank = item("blank", day(-10));
    blank.text = QStringLiteral("   ");
    const RecallItem finished = item("done", day(-30));
    const RecallItem answerItem = item("answer", day(0));
    const RecallItem bridgeItem = item("bridge", day(0), RecallKind::bridge);
    const RecallItem older = item("older", day(-1));
    const QList<RecallReview> reviews{review("done", RecallVerdict::held, day(-27)),
                                      review("done", RecallVerdict::held, day(-20)),
                                      review("done", RecallVerdict::held, day(-9))};

    EXPECT_EQ(pickDueRecall({blank, finished, answerItem, bridgeItem}, reviews, day(5))->item, answerItem);
    EXPECT_EQ(pickDueRecall({bridgeItem, answerItem}, reviews, day(5))->item, bridgeItem);
    EXPECT_EQ(pickDueRecall({answerItem, bridgeItem, older}, reviews, day(5))->item, older);
    // Waiting longer doesn't bring back a blank or a finished item.
    EXPECT_FALSE(pickDueRecall({blank, finished}, reviews, day(100)));
}

// The stage is the number of passes before this verdict is counted. An empty number of days means
// that the verdict finishes the item.
struct GapCase {
    const char* name;
    qm::Instant createdAt;
    int stage;
    RecallVerdict verdict;
    std::optional<int> days;
};

class NextGap : public testing::TestWithParam<GapCase> {};

TEST_P(NextGap, daysUntilDueAgain)
{
    const GapCase& c = GetParam();
    const qm::Instant now = day(10);
    // The due date is simply set to now, since the expected gaps follow from the writing date, the
    // stage and the verdict.
    const DueRecall due{item("a", c.createdAt), {c.stage, now}};
    EXPECT_EQ(nextGapDays(due, c.verdict, now), c.days);
}

// Held on day 10 for an item of day 8 lifts it to stage one, due on day 15, hence 5 days. A change
// gives the later of day 11 and day 13, hence 3. The last two cases pin the rounding: 24 and a
// half hours still count as one day, while 25 hours count as two.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextGap,
    testing::Values(GapCase{"heldTwoDaysAfterWriting", day(8), 0, RecallVerdict::held, 5},
                    GapCase{"changedTwoDaysAfterWriting", day(8), 0, RecallVerdict::changed, 3},
                    GapCase{"skippedTwoDaysAfterWriting", day(8), 0, RecallVerdict::skipped, 1},
                    GapCase{"heldAtStageTwo_finishes", day(-30), 2, RecallVerdict::held, std::nullopt},
                    GapCase{"sharperAtStageTwo_finishes", day(-30), 2, RecallVerdict::sharper, std::nullopt},
                    GapCase{"changedAtStageTwo_threeDays", day(-30), 2, RecallVerdict::changed, 3},
                    GapCase{"dueInADayAndHalfAnHour_isOne", day(8) + 30min, 0, RecallVerdict::skipped, 1},
                    GapCase{"dueInTwentyFiveHours_isTwo", day(8) + 1h, 0, RecallVerdict::skipped, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct BridgeCase {
    const char* name;
    const char* cardId;
    QString text;
    std::optional<BridgeLine> expected;
};

class BridgeReading : public testing::TestWithParam<BridgeCase> {};

TEST_P(BridgeReading, tryDecode)
{
    const BridgeCase& c = GetParam();
    EXPECT_EQ(BridgeLine::tryDecode(insight(QStringLiteral("b1"), QStringLiteral("s1"), QString::fromLatin1(c.cardId),
                                            c.text, T)),
              c.expected);
}

// Builds the expected line straight from its parts, so the decoder isn't used to check itself.
// Parts left out stay empty, as they must for a plain text record.
BridgeLine line(const QString& text, std::optional<QString> cardId = std::nullopt,
                std::optional<DeckId> deck = std::nullopt, std::optional<QString> principle = std::nullopt)
{
    return BridgeLine({.text = text, .cardId = std::move(cardId), .deck = deck, .principle = std::move(principle)});
}

// Only text that parses as a JSON object is read by its keys; everything else, a JSON list
// included, is taken whole and trimmed. A null text lets the next key answer, but a blank one ends
// the search with no line. A number is accepted as the line itself, so 42 becomes "42", whereas a
// card id or principle of the wrong kind and an unknown deck are dropped without losing the line.
INSTANTIATE_TEST_SUITE_P(
    Records, BridgeReading,
    testing::Values(
        BridgeCase{"fullObject", "__bridge__",
                   QStringLiteral(R"({"text":" ใช้กับทีมขาย ","card_id":"see_01","deck":"see","principle":"p"})"),
                   line(QStringLiteral("ใช้กับทีมขาย"), QStringLiteral("see_01"), DeckId::see, QStringLiteral("p"))},
        BridgeCase{"plainText", "__bridge__", QStringLiteral("  ใช้กับทีมขาย  "), line(QStringLiteral("ใช้กับทีมขาย"))},
        BridgeCase{"emptyObject_noLine", "__bridge__", QStringLiteral("{}"), std::nullopt},
        BridgeCase{"braceButNotJson_isTheWholeText", "__bridge__", QStringLiteral(" {ไม่ใช่ json "),
                   line(QStringLiteral("{ไม่ใช่ json"))},
        BridgeCase{"onlyLineKey", "__bridge__", QStringLiteral(R"({"line":"จากบรรทัด"})"), line(QStringLiteral("จากบรรทัด"))},
        BridgeCase{"nullTextFallsThroughToLine", "__bridge__", QStringLiteral(R"({"text":null,"line":"สำรอง"})"),
                   line(QStringLiteral("สำรอง"))},
        BridgeCase{"blankTextDoesNotFallThrough", "__bridge__", QStringLiteral(R"({"text":"  ","line":"สำรอง"})"),
                   std::nullopt},
        BridgeCase{"bridgeKeyAndANumber", "__bridge__", QStringLiteral(R"({"bridge":42})"), line(QStringLiteral("42"))},
        BridgeCase{"unknownDeckAndOddKinds", "__bridge__",
                   QStringLiteral(R"({"text":"t","deck":"sea","card_id":7,"principle":false})"), line(QStringLiteral("t"))},
        BridgeCase{"jsonList_isPlainText", "__bridge__", QStringLiteral(R"(["a"])"), line(QStringLiteral(R"(["a"])"))},
        BridgeCase{"blank", "__bridge__", QStringLiteral("   "), std::nullopt},
        BridgeCase{"otherRecord", "__recall__", QStringLiteral("ใช้กับทีมขาย"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole string is compared, so the order of keys is part of the check. The line is trimmed on
// writing, and without a card the card_id key is left out, not written as null.
TEST(BridgeLine, encode_keysInOrderWithTheCardOnlyWhenGiven)
{
    EXPECT_EQ(BridgeLine::encode(DeckId::build, QStringLiteral("p"), QStringLiteral("  line  "), QStringLiteral("build_02")),
              QStringLiteral(R"({"text":"line","card_id":"build_02","deck":"build","principle":"p"})"));
    // The raw string needs its own delimiter j, because the principle ends in a bracket followed
    // by a quote, which would close a plain raw string too early.
    EXPECT_EQ(BridgeLine::encode(DeckId::prove, deckPrinciple(DeckId::prove), QStringLiteral("x")),
              QStringLiteral(R"j({"text":"x","deck":"prove","principle":"สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)"})j"));
}

// A review takes its moment from the record's creation time, here T, because the JSON carries
// none. Verdict names must match exactly, so "Held" is refused, and an item_id that isn't a string
// makes the record unreadable. The last check shows that fitting JSON isn't enough when the record
// has another card id.
TEST(RecallReview, tryDecode_readsOnlyRecallRecordsWithAKnownVerdict)
{
    const auto read = [](const char* cardId, const QString& text) {
        return RecallReview::tryDecode(insight(QStringLiteral("r"), QStringLiteral("s1"), QString::fromLatin1(cardId), text, T));
    };
    EXPECT_EQ(read("__recall__", QStringLiteral(R"({"item_id":"a1","verdict":"sharper"})")),
              (RecallReview{QStringLiteral("a1"), RecallVerdict::sharper, T}));
    EXPECT_FALSE(read("__recall__", QStringLiteral(R"({"item_id":"a1","verdict":"Held"})")));
    EXPECT_FALSE(read("__recall__", QStringLiteral(R"({"item_id":5,"verdict":"held"})")));
    EXPECT_FALSE(read("__recall__", QStringLiteral("not json")));
    EXPECT_FALSE(read("__recall__", QStringLiteral("[]")));
    EXPECT_FALSE(read("__bridge__", QStringLiteral(R"({"item_id":"a1","verdict":"held"})")));
}

// A small store whose records go in out of order and include some that must not become items, so
// that both the sorting and the filtering of loadRecall show in its result.
struct RecallWorld {
    RecallWorld()
    {
        store.put(session(QStringLiteral("old"), day(-5)));
        store.put(session(QStringLiteral("new"), day(-1)));
        store.put(answer(QStringLiteral("old"), QStringLiteral("see_01"), QStringLiteral(" วันละ 40 ฉบับ "), day(-5)));
        // Put in before see_01 although it was answered an hour later; the loaded list must still
        // have see_01 first.
        store.put(answer(QStringLiteral("new"), QStringLiteral("think_02"), QStringLiteral("หลัง"), day(-1) + 2h));
        store.put(answer(QStringLiteral("new"), QStringLiteral("see_01"), QStringLiteral("ก่อน"), day(-1) + 1h));
        // This answer and the next two must yield no item: the first names a card that isn't on
        // the shelf, the second uses a reserved id, and the third is blank.
        store.put(answer(QStringLiteral("new"), QStringLiteral("prove_09"), QStringLiteral("การ์ดที่ไม่มีแล้ว"), day(-1)));
        store.put(answer(QStringLiteral("new"), QStringLiteral("__anchor__"), QStringLiteral("สงวนไว้"), day(-1)));
        store.put(answer(QStringLiteral("new"), QStringLiteral("build_01"), QStringLiteral("   "), day(-1)));
        // This bridge line stores a principle of its own, while the next has neither deck nor
        // principle and the third has only a deck. Together they cover each way an item's
        // principle is found.
        store.put(insight(QStringLiteral("bridge_new_think_02"), QStringLiteral("new"), QStringLiteral("__bridge__"),
                          BridgeLine::encode(DeckId::think, QStringLiteral("หลักของการ์ด"), QStringLiteral("ใช้กับทีม"),
                                             QStringLiteral("think_02")),
                          day(-1) + 3h));
        store.put(insight(QStringLiteral("bridge_old_end"), QStringLiteral("old"), QStringLiteral("__bridge__"),
                          QStringLiteral(R"({"text":"ท้ายเซสชัน","card_id":"see_99"})"), day(-4)));
        store.put(insight(QStringLiteral("bridge_old_x"), QStringLiteral("old"), QStringLiteral("__bridge__"),
                          QStringLiteral(R"({"text":"มีแต่สำรับ","deck":"imagine"})"), day(-4) - 1h));
        store.put(insight(QStringLiteral("recall_x"), QStringLiteral("old"), QStringLiteral("__recall__"),
                          QStringLiteral(R"({"item_id":"a_old_see_01","verdict":"held"})"), day(-2)));
        // An ordinary note on a card. It is neither a bridge line nor a review, so it must appear
        // in neither list.
        store.put(insight(QStringLiteral("note"), QStringLiteral("old"), QStringLiteral("see_01"), QStringLiteral("โน้ต"), day(-2)));
    }
    test::MemoryStore store;
    test::CardShelf cards{{card(QStringLiteral("see_01"), DeckId::see), card(QStringLiteral("think_02"), DeckId::think),
                           card(QStringLiteral("build_01"), DeckId::build)}};
};

// Answers come first and bridge lines after them. The newer session's answers stand before the
// older one's, and the bridge lines run from newest to oldest. This order is more than looks,
// because pickDueRecall settles ties by the place in the list.
TEST(LoadRecall, collectsAnswersThenBridgesAndEveryReview)
{
    RecallWorld world;
    const CollectedRecall collected = qm::test::await(loadRecall(world.store, world.cards));

    QStringList ids;
    for (const RecallItem& it : collected.items)
        ids.append(it.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a_new_see_01"), QStringLiteral("a_new_think_02"),
                                QStringLiteral("a_old_see_01"), QStringLiteral("bridge_new_think_02"),
                                QStringLiteral("bridge_old_end"), QStringLiteral("bridge_old_x")}));
    // Compared as a whole: the text has been trimmed, and an answer carries its card but no
    // principle.
    EXPECT_EQ(collected.items[2], (RecallItem{.id = QStringLiteral("a_old_see_01"),
                                              .kind = RecallKind::answer,
                                              .sessionId = QStringLiteral("old"),
                                              .text = QStringLiteral("วันละ 40 ฉบับ"),
                                              .createdAt = day(-5),
                                              .card = card(QStringLiteral("see_01"), DeckId::see),
                                              .principle = std::nullopt}));
    // The card's own principle as stored.
    EXPECT_EQ(collected.items[3].card, card(QStringLiteral("think_02"), DeckId::think));
    EXPECT_EQ(collected.items[3].principle, QStringLiteral("หลักของการ์ด"));
    EXPECT_EQ(collected.items[3].kind, RecallKind::bridge);
    // A card the decks do not know, no deck: nothing to add.
    EXPECT_FALSE(collected.items[4].card);
    EXPECT_FALSE(collected.items[4].principle);
    // A deck without a principle: the deck's sentence.
    EXPECT_EQ(collected.items[5].principle, deckPrinciple(DeckId::imagine));
    EXPECT_EQ(collected.reviews, (QList<RecallReview>{{QStringLiteral("a_old_see_01"), RecallVerdict::held, day(-2)}}));
}

// Decks that aren't loaded must raise an error. An empty result would look the same as having
// nothing to recall.
TEST(LoadRecall, failsWhileTheDecksAreNotLoaded)
{
    RecallWorld world;
    world.cards.loaded = false;
    EXPECT_THROW(qm::test::await(loadRecall(world.store, world.cards)), CardContentException);
}

// Runs the provider and the two plain functions over the same data at 90 moments, so that a
// shortcut in the provider can't give a different pick from the full computation.
TEST(DueRecallProvider, givesWhatPickDueRecallPicksFromLoadRecall_atEveryMoment)
{
    RecallWorld world;
    // Reviews that move items on, finish one and push one back.
    world.store.put(insight(QStringLiteral("recall_a"), QStringLiteral("new"), QStringLiteral("__recall__"),
                            QStringLiteral(R"({"item_id":"a_new_see_01","verdict":"changed"})"), day(3)));
    // Three passes finish bridge_old_x. A schedule doesn't look at the current time, so these
    // reviews count from the first moment on, even where the clock stands before their dates.
    for (int i = 0; i < 3; ++i)
        world.store.put(insight(QStringLiteral("recall_f%1").arg(i), QStringLiteral("new"), QStringLiteral("__recall__"),
                                QStringLiteral(R"({"item_id":"bridge_old_x","verdict":"sharper"})"), day(i)));
    // The world owns the store and the shelf, so these pointers have a deleter that does nothing.
    // The world is declared before the container and therefore outlives it.
    auto store = std::shared_ptr<test::MemoryStore>(&world.store, [](auto*) {});
    auto cards = std::shared_ptr<test::CardShelf>(&world.cards, [](auto*) {});
    auto clock = std::make_shared<qm::FakeClock>(day(-5));
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container({sessionStoreProvider.overrideWithValue(store),
                                     cardRepositoryProvider.overrideWithValue(cards),
                                     clockProvider.overrideWithValue(clock)},
                                    &scheduler);

    // Read once before the loop, since nothing is written to the store while the clock moves.
    const CollectedRecall collected = qm::test::await(loadRecall(world.store, world.cards));
    int picked = 0;
    // Steps of half a day from day -5 to day 39.5. The first item to fall due is bridge_old_end,
    // written on day -4 and so due on day -1: the first 8 moments have nothing due and the
    // remaining 82 have something.
    for (int halfDays = -10; halfDays < 80; ++halfDays) {
        const qm::Instant now = day(0) + halfDays * 12h;
        clock->set(now);
        // Moving the clock doesn't refresh the provider by itself; without this it could go on
        // giving the value of an earlier moment.
        container.invalidate(dueRecallProvider);
        const std::optional<DueRecall> due = qm::test::await(container.readFuture(dueRecallProvider));
        EXPECT_EQ(due, pickDueRecall(collected.items, collected.reviews, now)) << halfDays;
        picked += due ? 1 : 0;
    }
    // Some moments have an item due and some have none.
    EXPECT_GT(picked, 0);
    EXPECT_LT(picked, 90);
}

// The record's id is made of the item, the stage and the local day. A second review on the same
// evening therefore replaces the first, including its note and its creation time, instead of
// counting twice. Two hours after 22:15 it is 8 March, and the same call adds a second record.
TEST(SaveRecallReview, oneRecordPerItemStageAndDay)
{
    test::MemoryStore store;
    qm::FakeClock clock(qm::Instant::local(2025, 3, 7, 22, 15));
    RecallItem it = item("a_s1_see_01");

    // The note comes before the recalled text in the arguments, although the stored JSON has them
    // the other way round.
    qm::test::await(saveRecallReview(store, it, QStringLiteral(" โน้ต "), QStringLiteral(" จำได้ว่า 40 "), 1,
                                     RecallVerdict::changed, clock));
    clock.advance(1h);
    qm::test::await(saveRecallReview(store, it, QString(), QStringLiteral("รอบสอง"), 1, RecallVerdict::held, clock));
    ASSERT_EQ(store.insights.size(), 1);
    const Insight record = store.insights.value(QStringLiteral("recall_a_s1_see_01_1_2025-03-07"));
    EXPECT_EQ(record.cardId(), QStringLiteral("__recall__"));
    EXPECT_EQ(record.sessionId(), QStringLiteral("s1"));
    EXPECT_EQ(record.createdAt(), qm::Instant::local(2025, 3, 7, 23, 15));
    EXPECT_FALSE(record.pinned());
    // The item's own text is stored as the original next to what was recalled, so the record can
    // be read without looking up the item.
    EXPECT_EQ(record.text(), QStringLiteral(R"({"item_id":"a_s1_see_01","kind":"answer","verdict":"held","stage":1,)"
                                            R"("recalled":"รอบสอง","note":"","original":"ข้อความ a_s1_see_01"})"));

    clock.advance(1h);  // the next day
    qm::test::await(saveRecallReview(store, it, QString(), QString(), 1, RecallVerdict::held, clock));
    EXPECT_EQ(store.insights.size(), 2);
    EXPECT_TRUE(store.insights.contains(QStringLiteral("recall_a_s1_see_01_1_2025-03-08")));
}

// The id joins session and card, so the second line for the same pair replaces the first and one
// record remains. Decoding it gives the second line back trimmed of nothing else, with the deck's
// principle filled in by the save itself.
TEST(SaveBridge, perCardRecordWithTheDecksPrinciple)
{
    test::MemoryStore store;
    const qm::FakeClock clock(day(0));
    qm::test::await(saveBridge(store, card(QStringLiteral("see_01"), DeckId::see), QStringLiteral("s1"),
                               QStringLiteral(" ใช้กับทีมขาย "), clock));
    qm::test::await(saveBridge(store, card(QStringLiteral("see_01"), DeckId::see), QStringLiteral("s1"),
                               QStringLiteral("ใช้กับทีมบัญชี"), clock));
    ASSERT_EQ(store.insights.size(), 1);
    const Insight record = store.insights.first();
    EXPECT_EQ(record.id(), QStringLiteral("bridge_s1_see_01"));
    EXPECT_EQ(record.cardId(), QStringLiteral("__bridge__"));
    EXPECT_FALSE(record.pinned());
    EXPECT_EQ(BridgeLine::tryDecode(record), line(QStringLiteral("ใช้กับทีมบัญชี"), QStringLiteral("see_01"),
                                                  DeckId::see, deckPrinciple(DeckId::see)));
}

TEST(DueRecallProvider, recomputesOnlyWhenItsUsersInvalidateIt)
{
    auto store = std::make_shared<test::MemoryStore>();
    auto cards = std::make_shared<test::CardShelf>(QList<ThinkingCard>{card(QStringLiteral("see_01"), DeckId::see)});
    auto clock = std::make_shared<qm::FakeClock>(day(10));
    store->put(session(QStringLiteral("s1"), day(0)));
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container({sessionStoreProvider.overrideWithValue(store),
                                     cardRepositoryProvider.overrideWithValue(cards),
                                     clockProvider.overrideWithValue(clock)},
                                    &scheduler);

    // This first read leaves an empty result in the provider. The answer put in next is written on
    // day 0 and due on day 3, so at day 10 only a kept result can still say that nothing is due.
    EXPECT_FALSE(qm::test::await(container.readFuture(dueRecallProvider)));
    store->put(answer(QStringLiteral("s1"), QStringLiteral("see_01"), QStringLiteral("40 ฉบับ"), day(0)));
    // Refreshing the session data leaves the due recall as it was, so code that wants a new pick
    // has to invalidate dueRecallProvider as well.
    invalidateSessionData(container);
    EXPECT_FALSE(qm::test::await(container.readFuture(dueRecallProvider)));

    container.invalidate(dueRecallProvider);
    const auto due = qm::test::await(container.readFuture(dueRecallProvider));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->item.id, QStringLiteral("a_s1_see_01"));
    EXPECT_EQ(due->schedule, (RecallSchedule{0, day(3)}));
}

// While a session is played the due recall stays what it was: only a stored
// review or daily decision moves it on.
TEST(DueRecallProvider, movesOnOnlyAfterAReviewOrADailyDecision)
{
    struct Case {
        const char* name;
        LocalWrite write;
        bool movesOn;
    };
    // The kind of write doesn't decide alone: four of these are insights, and it is the card id in
    // the last field that separates a note or bridge line from a review or daily decision.
    const std::vector<Case> cases{
        {"an answer", {LocalWriteKind::answer, QStringLiteral("s1"), {}}, false},
        {"a session", {LocalWriteKind::session, QStringLiteral("s1"), {}}, false},
        {"a note", {LocalWriteKind::insight, QStringLiteral("s1"), QStringLiteral("see_01")}, false},
        {"a bridge line", {LocalWriteKind::insight, QStringLiteral("s1"), QStringLiteral("__bridge__")}, false},
        {"a review", {LocalWriteKind::insight, QStringLiteral("s1"), QStringLiteral("__recall__")}, true},
        {"a daily decision", {LocalWriteKind::insight, QStringLiteral("s2"), QStringLiteral("__daily_decision__")}, true},
    };
    // Each case gets its own store and container, so a result kept from one case can't answer for
    // the next.
    for (const Case& c : cases) {
        auto store = std::make_shared<test::MemoryStore>();
        auto cards = std::make_shared<test::CardShelf>(QList<ThinkingCard>{card(QStringLiteral("see_01"), DeckId::see)});
        store->put(session(QStringLiteral("s1"), day(0)));
        qm::FakeScheduler scheduler;
        qm::ProviderContainer container({sessionStoreProvider.overrideWithValue(store),
                                         cardRepositoryProvider.overrideWithValue(cards),
                                         clockProvider.overrideWithValue(std::make_shared<qm::FakeClock>(day(10)))},
                                        &scheduler);
        ASSERT_FALSE(qm::test::await(container.readFuture(dueRecallProvider))) << c.name;
        // An answer stored behind the provider's back makes an item due; then
        // a write is announced.
        store->put(answer(QStringLiteral("s1"), QStringLiteral("see_01"), QStringLiteral("40 ฉบับ"), day(0)));
        // Only the announcement is made, nothing is stored under it. An item that turns up
        // afterwards is the answer put in above, which proves that the provider computed again.
        qm::test::await(container.read(localWritesProvider)->announce(c.write));
        EXPECT_EQ(qm::test::await(container.readFuture(dueRecallProvider)).has_value(), c.movesOn) << c.name;
    }
}

// A store on disk as the app opens it: its reads keep their lists until a
// put, so the provider derives again only the session a save touched.
struct SavedRecall {
    SavedRecall()
    {
        qm::test::await(repository->init());
        // The two orders disagree on purpose: s10 is the newer session, yet as text its id sorts
        // before s9. The two answers saved below fall due on day 8 for s9 and day 9 for s10.
        for (const auto& [id, started] : {std::pair{"s9", day(-10)}, std::pair{"s10", day(-5)}})
            qm::test::await(repository->save(session(QString::fromLatin1(id), started)));
        saveAnswer("s9", "see_01", day(5));
        saveAnswer("s10", "see_01", day(6));
    }

    std::vector<qm::Override> overrides() const
    {
        return {sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository)),
                cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(cards)),
                clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock))};
    }

    // Session and card together make the item's id, so saving the same pair again moves the
    // existing item to a new date. The tie between the sessions' answers is made this way.
    void saveAnswer(const char* sessionId, const char* cardId, qm::Instant at)
    {
        const QString id = QString::fromLatin1(sessionId);
        qm::test::await(repository->saveAnswer(answer(id, QString::fromLatin1(cardId), QStringLiteral("40 ฉบับ"), at)));
    }

    // The saved line is dated by the clock, so the clock is moved first and stays there; a caller
    // must set it again before reading. The call needs its qm:: because this method's name hides
    // the free function.
    void saveBridge(const char* sessionId, qm::Instant at)
    {
        clock->set(at);
        qm::test::await(qm::saveBridge(*repository, card(QStringLiteral("see_01"), DeckId::see),
                                       QString::fromLatin1(sessionId), QStringLiteral("ใช้กับทีม"), *clock));
    }

    // A review as recallReviewInsight writes it, under the session given.
    void saveReview(const char* itemId, const char* sessionId, const char* verdict, qm::Instant at)
    {
        qm::test::await(repository->saveInsight(
            insight(QStringLiteral("recall_%1_%2").arg(QString::fromLatin1(itemId), QString::fromLatin1(sessionId)),
                    QString::fromLatin1(sessionId), QStringLiteral("__recall__"),
                    QStringLiteral(R"({"item_id":"%1","verdict":"%2"})").arg(QString::fromLatin1(itemId), QString::fromLatin1(verdict)),
                    at)));
    }

    // The order of these members matters. The repository needs the folder and the clock, and the
    // container needs everything above it through overrides(), so it comes last. On destruction
    // the container goes first and the folder last.
    QTemporaryDir folder;
    qm::FakeScheduler scheduler;
    std::shared_ptr<qm::FakeClock> clock = std::make_shared<qm::FakeClock>(day(0));
    std::shared_ptr<SessionRepositoryImpl> repository = std::make_shared<SessionRepositoryImpl>(folder.path(), clock);
    std::shared_ptr<test::CardShelf> cards = std::make_shared<test::CardShelf>(
        QList<ThinkingCard>{card(QStringLiteral("see_01"), DeckId::see), card(QStringLiteral("think_02"), DeckId::think)});
    qm::ProviderContainer container{overrides(), &scheduler};
};

// One save and the item expected to be due first after it. The schedule is compared only where a
// step gives one.
struct SaveStep {
    const char* name;
    std::function<void(SavedRecall&)> save;
    const char* earliest;
    std::optional<RecallSchedule> schedule = std::nullopt;
};

TEST(DueRecallProvider, afterEachSaveToOneSession_givesWhatAFreshReadGives)
{
    // The steps build on each other, so moving or removing one changes what the later ones expect.
    // For instance, think_02 written on day 4 is due on day 7 and leads; its pass then moves it to
    // day 11, and the answer of s9, due on day 8, leads again.
    const QList<SaveStep> steps{
        {"nothingSavedYet", [](SavedRecall&) {}, "a_s9_see_01"},
        {"anAnswerDueFirst", [](SavedRecall& s) { s.saveAnswer("s10", "think_02", day(4)); }, "a_s10_think_02"},
        {"aReviewPushesItBack", [](SavedRecall& s) { s.saveReview("a_s10_think_02", "s10", "held", day(7)); },
         "a_s9_see_01"},
        // Both due on day 8: the newer session's answer comes first.
        {"answersTieAcrossSessions", [](SavedRecall& s) { s.saveAnswer("s10", "see_01", day(5)); }, "a_s10_see_01"},
        {"aBridgeLineDueFirst", [](SavedRecall& s) { s.saveBridge("s10", day(2)); }, "bridge_s10_see_01"},
        // Saved at the same moment: the store's order of the two records
        // decides, neither the sessions' order nor their ids'.
        {"bridgeLinesTieAcrossSessions", [](SavedRecall& s) { s.saveBridge("s9", day(2)); }, "bridge_s9_see_01"},
        {"aCardNoteChangesNothing",
         [](SavedRecall& s) {
             qm::test::await(s.repository->saveInsight(
                 insight(QStringLiteral("note_s9"), QStringLiteral("s9"), QStringLiteral("see_01"), QStringLiteral("โน้ต"), day(3))));
         },
         "bridge_s9_see_01"},
        // Stored under the other session: it still counts for its item.
        {"aReviewUnderAnotherSession", [](SavedRecall& s) { s.saveReview("bridge_s9_see_01", "s10", "held", day(5)); },
         "bridge_s10_see_01"},
        {"aReviewOfAnItemNoLongerOffered", [](SavedRecall& s) { s.saveReview("a_s9_gone", "s9", "changed", day(1)); },
         "bridge_s10_see_01"},
        // Of one moment: the store's order tells which came last, and the
        // last one's verdict sets the floor (a skip's day, not a change's three).
        {"reviewsOfOneMomentUnderTwoSessions",
         [](SavedRecall& s) {
             // Both reviews bear the moment day 5, and the item's base is day 5 as well. If the
             // change counted as the latest, the item would be due on day 8; the skip makes it day
             // 6.
             s.saveReview("bridge_s10_see_01", "s10", "changed", day(5));
             s.saveReview("bridge_s10_see_01", "s100", "skipped", day(5));
         },
         "bridge_s10_see_01", RecallSchedule{0, day(6)}},
        {"aBridgeLineOfASessionTheBoxDoesNotHold", [](SavedRecall& s) { s.saveBridge("s0", day(1)); },
         "bridge_s0_see_01"},
    };
    // One store and one container serve all steps, so the provider carries what it kept from step
    // to step. That is what the comparison with a fresh container puts to the test.
    SavedRecall store;
    for (const SaveStep& step : steps) {
        step.save(store);
        // Sets the clock again after a step that may have moved it. Day 60 lies past every due
        // date here, so the pick depends on the order of the dates and not on what has fallen due
        // so far.
        store.clock->set(day(60));
        invalidateSessionData(store.container);
        store.container.invalidate(dueRecallProvider);
        const std::optional<DueRecall> due = qm::test::await(store.container.readFuture(dueRecallProvider));
        // A second container over the same repository starts with no results of its own and has to
        // derive all sessions anew.
        qm::ProviderContainer fresh(store.overrides(), &store.scheduler);
        EXPECT_EQ(due, qm::test::await(fresh.readFuture(dueRecallProvider))) << step.name;
        // A third way to the same result, without any provider, so that a mistake shared by both
        // containers would still show.
        const CollectedRecall collected = qm::test::await(loadRecall(*store.repository, *store.cards));
        EXPECT_EQ(due, pickDueRecall(collected.items, collected.reviews, day(60))) << step.name;
        ASSERT_TRUE(due) << step.name;
        EXPECT_EQ(due->item.id, QString::fromLatin1(step.earliest)) << step.name;
        if (step.schedule)
            EXPECT_EQ(due->schedule, *step.schedule) << step.name;
    }
}

// This form is for printing. Stored records hold the bare value name, such as "sharper", without
// the type in front.
TEST(Enumerations, printAsTypeDotValue)
{
    EXPECT_EQ(toText(RecallKind::bridge), QStringLiteral("RecallKind.bridge"));
    EXPECT_EQ(toText(RecallVerdict::sharper), QStringLiteral("RecallVerdict.sharper"));
}

} // namespace

/*
 * Checks the decision that ends a daily session: keep, park or kill, with a form whose required
 * fields differ by decision. The answer first prefills the form, the blockers then tell which
 * fields are still open, and saving turns the form into JSON records under ids made from the
 * session's id. The lists of pending dailies and due reopens are derived from the sessions and
 * those records, so a saved decision takes a daily off the first list and may put it on the
 * second. The last fixture runs both derivations over a repository on disk and compares a
 * long-lived container with a new one.
 */
#include "features/retrieval/daily_decision.h"

#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/next_action_record.h"
#include "features/home/data/home_providers.h"
#include "support/memory_store.h"
#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::insight;
using qm::test::session;

namespace {

// The time of day matters: prefilled dates fall on midnight, so 17 March can be told from kNow
// plus seven days, which would be at 15:30.
const qm::Instant kNow = qm::Instant::local(2025, 3, 10, 15, 30);
// Long, measurable and a chain of verbs: it passes the metric and the AI-role checks.
const QString kRichAnswer = QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า");

// Lets a test name just the fields it cares about; the others keep their defaults. Designated
// initialisers must follow the order of declaration in Fields, or the code does not compile.
DailyClosure form(DailyClosure::Fields fields)
{
    return DailyClosure(std::move(fields));
}

TEST(DailyPrefill, keepWithAnEmptyForm_fillsDateMetricAndRoleFromTheAnswer)
{
    // The two leading spaces must not reach the form: metric and role come out equal to the
    // trimmed answer. One answer fills both because it passes both checks, with a number for the
    // metric and arrows between its steps for the role.
    const auto [filled, marked] = prefillDailyClosure(DailyDecision::keep, DailyClosure(), QStringLiteral("  ") + kRichAnswer, kNow);
    // Seven days after 10 March, at midnight.
    EXPECT_EQ(filled.dueDate(), qm::Instant::local(2025, 3, 17));
    EXPECT_EQ(filled.metric(), kRichAnswer);
    EXPECT_EQ(filled.aiRole(), kRichAnswer);
    EXPECT_EQ(marked, (QSet<DailyField>{DailyField::dueDate, DailyField::metric, DailyField::aiRole}));
    // The three prefilled fields pass their checks and lose their pages, so two pages remain.
    EXPECT_EQ(dailyClosePages(DailyDecision::keep, filled), (QList<DailyField>{DailyField::counter, DailyField::nextStep}));
}

TEST(DailyPrefill, neverOverwrites_andSkipsAnAnswerThatFails)
{
    // Neither text would pass its check, yet both stay: what counts is that something was entered,
    // not that it is valid. The spaces around x survive too, so the form comes back equal and
    // nothing is marked.
    const DailyClosure given = form({.dueDate = qm::Instant::local(2025, 4, 1), .metric = QStringLiteral(" x "),
                                     .aiRole = QStringLiteral("ฉัน")});
    const auto [kept, markedKept] = prefillDailyClosure(DailyDecision::keep, given, kRichAnswer, kNow);
    EXPECT_EQ(kept, given);
    EXPECT_TRUE(markedKept.isEmpty());

    // A short answer without a number fails both checks: only the date is filled.
    const auto [shortOne, markedShort] = prefillDailyClosure(DailyDecision::keep, DailyClosure(), QStringLiteral("อ่านอีเมล"), kNow);
    EXPECT_TRUE(shortOne.metric().isEmpty());
    EXPECT_TRUE(shortOne.aiRole().isEmpty());
    // The due date is set whatever the answer is worth, since it is counted from the clock.
    EXPECT_EQ(markedShort, QSet<DailyField>{DailyField::dueDate});
}

TEST(DailyPrefill, parkGetsTheDefaultReopenDate_killNothing)
{
    const auto [parked, markedPark] = prefillDailyClosure(DailyDecision::park, DailyClosure(), kRichAnswer, kNow);
    // Fourteen days on, twice the interval of a keep: 10 March becomes 24 March. The answer goes
    // unused although it is rich enough for a metric and a role.
    EXPECT_EQ(parked.reopenDate(), qm::Instant::local(2025, 3, 24));
    EXPECT_FALSE(parked.dueDate());
    EXPECT_EQ(markedPark, QSet<DailyField>{DailyField::reopenDate});

    const DailyClosure dated = form({.reopenDate = qm::Instant::local(2025, 5, 1)});
    EXPECT_EQ(prefillDailyClosure(DailyDecision::park, dated, kRichAnswer, kNow).first, dated);

    const auto [killed, markedKill] = prefillDailyClosure(DailyDecision::kill, DailyClosure(), kRichAnswer, kNow);
    EXPECT_EQ(killed, DailyClosure());
    EXPECT_TRUE(markedKill.isEmpty());
}

// One row of the table below. No message means that the field passes. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct BlockerCase {
    const char* name;
    DailyField field;
    DailyClosure closure;
    std::optional<QString> message;
};

class DailyBlockers : public testing::TestWithParam<BlockerCase> {};

// Lengths are counted without spaces and punctuation. A kill reason needs six characters: "abcdef"
// passes, while " a, b. c! d? e… " counts five and is refused. A next step needs eight: "abc defg"
// has seven, "abcd efgh" has eight.
TEST_P(DailyBlockers, sameThresholdsAsTheCloseOut)
{
    EXPECT_EQ(dailyFieldBlocker(GetParam().field, GetParam().closure), GetParam().message);
}

// The metric is checked in two stages with a message each: "10%" has a number but is too short,
// while the English sentence is long enough but gives nothing to measure. A confidence of 0 is an
// answer; an unset one is refused. The park counter is compared with the reopen reason regardless
// of case and extra spaces, so the same sentence typed twice is caught. An AI role needs two
// steps, and "read and rank" shows that a plain "and" links them as an arrow does.
INSTANTIATE_TEST_SUITE_P(
    Fields, DailyBlockers,
    testing::Values(
        BlockerCase{"killWhyOfFive_refused", DailyField::killWhy, form({.killWhy = QStringLiteral("abcde")}),
                    QStringLiteral("ทิ้งได้ — แต่เขียนหนึ่งบรรทัดว่าทำไม")},
        BlockerCase{"killWhyOfSix_passes", DailyField::killWhy, form({.killWhy = QStringLiteral("abcdef")}), std::nullopt},
        BlockerCase{"killWhySpacesAndPunctuationDoNotCount", DailyField::killWhy,
                    form({.killWhy = QStringLiteral(" a, b. c! d? e… ")}), QStringLiteral("ทิ้งได้ — แต่เขียนหนึ่งบรรทัดว่าทำไม")},
        BlockerCase{"nextStepOfSeven_ownMessage", DailyField::nextStep, form({.nextStep = QStringLiteral("abc defg")}),
                    QStringLiteral("ขั้นต่อไปที่ทำได้จริง — ทำอะไร กับใคร หรือกับอะไร")},
        BlockerCase{"nextStepOfEight_passes", DailyField::nextStep, form({.nextStep = QStringLiteral("abcd efgh")}),
                    std::nullopt},
        BlockerCase{"shortCounter_ownMessage", DailyField::counter, form({.counter = QStringLiteral("ไม่รู้")}),
                    QStringLiteral("หนึ่งบรรทัด: ถ้าความคิดนี้ผิด มันจะผิดเพราะอะไร")},
        BlockerCase{"noDueDate", DailyField::dueDate, DailyClosure(),
                    QStringLiteral("เลือกวันครบกำหนด — ไม่มีวัน ก็ไม่มีวันกลับมาเช็กผล")},
        BlockerCase{"shortMetric", DailyField::metric, form({.metric = QStringLiteral("10%")}),
                    QStringLiteral("ตัวชี้วัดสั้นเกินไป — บอกว่าวัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล")},
        BlockerCase{"unmeasurableMetric", DailyField::metric, form({.metric = QStringLiteral("respond faster to customers")}),
                    QStringLiteral("ตัวชี้วัดต้องมีตัวเลขหรือเกณฑ์ เช่น \"ไม่เกิน 1 วัน\" หรือ \"ลดลง 30%\"")},
        BlockerCase{"noConfidence", DailyField::confidence, DailyClosure(), QStringLiteral("เลื่อนบอกว่ามั่นใจกี่ %")},
        BlockerCase{"confidenceZero_passes", DailyField::confidence, form({.confidence = 0}), std::nullopt},
        BlockerCase{"shortReopenReason", DailyField::reopenReason, form({.reopenReason = QStringLiteral("ราคา")}),
                    QStringLiteral("หนึ่งบรรทัด: อะไรจะทำให้กลับมาเปิดไอเดียนี้อีก")},
        BlockerCase{"parkCounterRepeatsTheReason", DailyField::parkCounter,
                    form({.reopenReason = QStringLiteral("When the budget  opens again"),
                          .parkCounter = QStringLiteral(" when the BUDGET opens again ")}),
                    QStringLiteral("นี่คือเหตุผลที่จะกลับมาเปิด — ข้อนี้ต้องเป็นเหตุผลฝั่งตรงข้าม: ทำไมไม่ควรกลับมาอีกเลย")},
        BlockerCase{"noReopenDate", DailyField::reopenDate, DailyClosure(),
                    QStringLiteral("เลือกวันที่จะกลับมาเปิดดู — ไม่มีวัน ก็ไม่มีวันกลับมา")},
        BlockerCase{"oneStepAiRole", DailyField::aiRole, form({.aiRole = QStringLiteral("อ่านอีเมล")}),
                    QStringLiteral("เขียนเป็นลำดับกริยาอย่างน้อยสองขั้น เช่น \"อ่าน → จัดอันดับ → แจ้งเตือน\" — ความสามารถ ไม่ใช่ชื่อ tool")},
        BlockerCase{"verbChainAiRole_passes", DailyField::aiRole, form({.aiRole = QStringLiteral("read and rank")}),
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DailyPages, firstBlockedFieldFollowsEachDecisionsList)
{
    // The fields are walked in an order fixed by the decision, and the first one that fails is
    // returned. For an empty keep that is counter. Once a park has its reason, the walk gets as
    // far as parkCounter, and a kill with its reason has nothing left.
    EXPECT_EQ(firstBlockedDailyField(DailyDecision::keep, DailyClosure()), DailyField::counter);
    EXPECT_EQ(firstBlockedDailyField(DailyDecision::park, form({.reopenReason = QStringLiteral("ราคาลดลงครึ่ง")})),
              DailyField::parkCounter);
    EXPECT_EQ(firstBlockedDailyField(DailyDecision::kill, form({.killWhy = QStringLiteral("ตลาดเล็กเกินไป")})), std::nullopt);
    const DailyClosure keep = form({.counter = QStringLiteral("ลูกค้าไม่อยากเปลี่ยนระบบเดิม"),
                                    .nextStep = QStringLiteral("โทรหาลูกค้า 3 ราย"),
                                    .dueDate = kNow,
                                    .metric = kRichAnswer,
                                    .aiRole = kRichAnswer});
    // The other fields of a keep pass here, so confidence is the one left. A due date with a time
    // of day is accepted as well.
    EXPECT_EQ(firstBlockedDailyField(DailyDecision::keep, keep), DailyField::confidence);
    // Confidence never gets a page of its own.
    EXPECT_TRUE(dailyClosePages(DailyDecision::keep, keep).isEmpty());
    // Park and kill always show all their pages.
    EXPECT_EQ(dailyClosePages(DailyDecision::park, DailyClosure()),
              (QList<DailyField>{DailyField::reopenReason, DailyField::parkCounter, DailyField::reopenDate}));
    // The reason already passes and its page is listed all the same, whereas a keep drops the
    // pages of fields that pass.
    EXPECT_EQ(dailyClosePages(DailyDecision::kill, form({.killWhy = QStringLiteral("ตลาดเล็กเกินไป")})),
              QList<DailyField>{DailyField::killWhy});
}

TEST(DailyPrinciples, shareTheDeckSentences)
{
    // Where a field borrows a deck's sentence, the comparison goes through deckPrinciple, so a new
    // wording there needs no change here. The sentence for the kill reason is pinned as text.
    EXPECT_EQ(dailyFieldPrinciple(DailyField::counter), dailyFieldPrinciple(DailyField::parkCounter));
    EXPECT_EQ(dailyFieldPrinciple(DailyField::metric), deckPrinciple(DeckId::see));
    EXPECT_EQ(dailyFieldPrinciple(DailyField::aiRole), deckPrinciple(DeckId::think));
    EXPECT_EQ(dailyFieldPrinciple(DailyField::dueDate), deckPrinciple(DeckId::build));
    EXPECT_EQ(dailyFieldPrinciple(DailyField::counter), deckPrinciple(DeckId::prove));
    EXPECT_EQ(dailyFieldPrinciple(DailyField::killWhy), QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?"));
}

TEST(DailyClosure, jsonHasAllTenKeysAndReadsLeniently)
{
    // Three fields are set. Unset texts and the unset date are written as empty strings, so the
    // keys are there in any case, and their order is part of the expected text. The spaces around
    // a text are kept; they are stripped only when a decision is saved.
    const DailyClosure closure = form({.counter = QStringLiteral(" c "), .dueDate = qm::Instant::local(2025, 3, 17), .confidence = 70});
    EXPECT_EQ(qm::toJsonText(closure.toJson()),
              QStringLiteral(R"({"counter":" c ","next_step":"","due_date":"2025-03-17T00:00:00.000","metric":"",)"
                             R"("confidence":70,"reopen_reason":"","reopen_date":"","why":"","park_counter":"","ai_role":""})"));
    EXPECT_EQ(DailyClosure::fromJson(closure.toJson()), closure);
    // Values are judged one by one, and a bad one costs its own field alone: the number as counter
    // gives an empty text, "soon" gives no date, and 72.9 is cut to 72. A date without a time is
    // read as local midnight. The kill reason is stored under the key "why".
    const DailyClosure odd = DailyClosure::fromJson(qm::parseJson(
        QStringLiteral(R"({"counter":5,"due_date":"soon","confidence":72.9,"reopen_date":"2025-04-01","why":"w"})")));
    EXPECT_EQ(odd, form({.confidence = 72, .reopenDate = qm::Instant::local(2025, 4, 1), .killWhy = QStringLiteral("w")}));
    // Digits inside a string are not converted to a number.
    EXPECT_EQ(DailyClosure::fromJson(qm::parseJson(QStringLiteral(R"({"confidence":"70"})"))).confidence(), std::nullopt);
}

TEST(DailyClosure, copyWithReplacesOnlyItsFourFields)
{
    const DailyClosure closure = form({.counter = QStringLiteral("c"), .metric = QStringLiteral("m")});
    // copyWith takes a struct of its own, in which aiRole comes before reopenDate, the reverse of
    // form(). Fields left out keep the value of the original, here counter and metric.
    const DailyClosure changed = closure.copyWith({.aiRole = QStringLiteral("a"), .reopenDate = kNow});
    EXPECT_EQ(changed, form({.counter = QStringLiteral("c"), .metric = QStringLiteral("m"), .reopenDate = kNow,
                             .aiRole = QStringLiteral("a")}));
}

TEST(DailyDraft, encodeAndTryDecode)
{
    const DailyDraft draft{DailyDecision::park, form({.reopenReason = QStringLiteral("r")}), QStringLiteral("บริดจ์")};
    EXPECT_EQ(DailyDraft::tryDecode(draft.encode()), draft);
    EXPECT_TRUE(draft.encode().startsWith(QStringLiteral(R"({"decision":"park","closure":{)")));
    // A draft without a decision stores null, so the key is present either way.
    EXPECT_EQ(DailyDraft{}.encode().left(17), QStringLiteral(R"({"decision":null,)"));
    // A text that is blank, is not JSON or is JSON but no object gives no draft at all.
    EXPECT_FALSE(DailyDraft::tryDecode(QStringLiteral("  ")));
    EXPECT_FALSE(DailyDraft::tryDecode(QStringLiteral("not json")));
    EXPECT_FALSE(DailyDraft::tryDecode(QStringLiteral("[1]")));
    // An object does give a draft, even when its values are unusable: each falls back to its
    // default, so the result is an empty draft and not nullopt.
    EXPECT_EQ(DailyDraft::tryDecode(QStringLiteral(R"({"decision":"maybe","closure":[],"bridge":null})")), DailyDraft{});
}

// The prefix and the text go in, and title is the exact result expected.
struct TitleCase {
    const char* name;
    QString prefix;
    QString text;
    QString title;
};

class DailyTitle : public testing::TestWithParam<TitleCase> {};

// The limit applies to the text alone; prefix, separator and ellipsis come on top. Of sixty-one
// characters the first sixty are kept and the ellipsis is added, which with "P · " in front makes
// a title of 65.
TEST_P(DailyTitle, cutsAtSixtyCharacters)
{
    EXPECT_EQ(dailySessionTitle(GetParam().prefix, GetParam().text), GetParam().title);
}

const QString k60 = QString(60, u'a');

// The separator appears only between two parts that are not blank, and both are trimmed. A run of
// spaces, tabs and line breaks inside the text shrinks to one space. The Thai row is a consonant
// with a vowel mark sixty times over, 120 UTF-16 units, and must come out uncut: the limit counts
// what a reader sees as characters, not units.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyTitle,
    testing::Values(TitleCase{"sixtyOne_cut", QStringLiteral("P"), k60 + u'b', QStringLiteral("P · ") + k60 + QStringLiteral("…")},
                    TitleCase{"sixty_kept", QStringLiteral("P"), k60, QStringLiteral("P · ") + k60},
                    TitleCase{"blankPrefix", QStringLiteral("  "), QStringLiteral("ข้อความ"), QStringLiteral("ข้อความ")},
                    TitleCase{"blankText", QStringLiteral(" P "), QStringLiteral("   "), QStringLiteral("P")},
                    TitleCase{"lineBreaksBecomeOneSpace", QString(), QStringLiteral(" ก\n\n ข\tค "), QStringLiteral("ก ข ค")},
                    // Thai letters with their marks are one character each: 60 of them fit.
                    TitleCase{"thaiClusters", QString(), QString(60, QChar(0x0E01)) .replace(QStringLiteral("ก"), QStringLiteral("กิ")),
                              QString(60, QChar(0x0E01)).replace(QStringLiteral("ก"), QStringLiteral("กิ"))}),
    [](const auto& info) { return std::string(info.param.name); });

// The store's pending dailies, derived afresh.
QList<PendingDaily> pendingIn(test::MemoryStore& store)
{
    // New memos for each call, so the list after a write cannot be the one remembered from before
    // it.
    DerivedMemos memos;
    return pendingDailies(memos, qm::test::await(store.all()), qm::test::await(store.insightsBySession()));
}

TEST(SaveDailyDecision, keepWritesTheNextActionBeforeItsDecision)
{
    test::MemoryStore store;
    const qm::FakeClock clock(kNow);
    // The texts carry outer spaces, which saving strips. The reopen reason belongs to a park and
    // must not turn up in the record of a keep.
    const DailyClosure closure = form({.counter = QStringLiteral(" ลูกค้าไม่อยากเปลี่ยน "),
                                       .nextStep = QStringLiteral(" โทรหาลูกค้า 3 ราย "),
                                       .dueDate = qm::Instant::local(2025, 3, 17),
                                       .metric = QStringLiteral(" ตอบภายใน 1 วัน "),
                                       .confidence = 60,
                                       .reopenReason = QStringLiteral("ไม่เกี่ยว"),
                                       .aiRole = QStringLiteral(" อ่าน → จัดกลุ่ม ")});

    qm::test::await(saveDailyDecision(store, QStringLiteral("see_03"), closure, DailyDecision::keep, QStringLiteral("d1"), clock));

    // The order is the point: the decision record takes the daily off the pending list, so it has
    // to come last. A failure between the two writes then leaves the daily open and not decided
    // without its next action.
    EXPECT_EQ(store.writes, (QStringList{QStringLiteral("insight:next_action_d1"), QStringLiteral("insight:daily_decision_d1")}));
    const Insight decision = store.insights.value(QStringLiteral("daily_decision_d1"));
    EXPECT_EQ(decision.cardId(), QStringLiteral("__daily_decision__"));
    EXPECT_FALSE(decision.pinned());
    EXPECT_EQ(decision.createdAt(), kNow);
    // The owner is not a field of the form; saving puts in a fixed word. "why" is present but
    // empty, as no kill reason was given.
    EXPECT_EQ(decision.text(),
              QStringLiteral(R"({"card_id":"see_03","decision":"keep","why":"","counter":"ลูกค้าไม่อยากเปลี่ยน",)"
                             R"("next_step":"โทรหาลูกค้า 3 ราย","owner":"คุณ","due_date":"2025-03-17T00:00:00.000",)"
                             R"("metric":"ตอบภายใน 1 วัน","confidence":60,"ai_role":"อ่าน → จัดกลุ่ม"})"));
    // Picked out of all the stored insights, the decision record among them. It equals what
    // dailyNextAction builds from the untrimmed form, so the trimming is done on that way too.
    const NextAction action = nextActionFrom(store.insights.values());
    EXPECT_EQ(action, *dailyNextAction(DailyDecision::keep, closure));
    EXPECT_EQ(action.owner(), QStringLiteral("คุณ"));
    EXPECT_EQ(action.experiment(), QStringLiteral("โทรหาลูกค้า 3 ราย"));
    EXPECT_EQ(action.preMortem(), QStringLiteral("ลูกค้าไม่อยากเปลี่ยน"));
    EXPECT_TRUE(action.reason().isEmpty());
}

TEST(SaveDailyDecision, failedNextAction_leavesTheDailyPendingForAnotherTry)
{
    test::MemoryStore store;
    const qm::FakeClock clock(kNow);
    const SoloSession daily = session(QStringLiteral("d1"), kNow - 1h, SoloMode::dailyThinking, SessionStatus::active,
                                      {QStringLiteral("see_03")});
    // An active daily with an answer under its card: this is what makes it pending before any
    // decision.
    store.put(daily);
    store.put(insight(QStringLiteral("i_d1_see_03"), QStringLiteral("d1"), QStringLiteral("see_03"), QStringLiteral("คำตอบ"), kNow - 30min));
    // Named as in writes, the kind and the id with a colon between. Only the first of the two
    // writes is made to fail.
    store.failing = {QStringLiteral("insight:next_action_d1")};

    EXPECT_THROW(qm::test::await(saveDailyDecision(store, QStringLiteral("see_03"), form({.nextStep = QStringLiteral("x")}),
                                                   DailyDecision::keep, QStringLiteral("d1"), clock)),
                 qm::IoError);
    // The exception ends the save before the decision record is written, so the daily is still
    // pending.
    EXPECT_FALSE(store.insights.contains(QStringLiteral("daily_decision_d1")));
    EXPECT_EQ(pendingIn(store).size(), 1);

    store.failing.clear();
    // Repeating the same call is enough, as the ids follow from the session and the retry does not
    // depend on what the first try left.
    qm::test::await(saveDailyDecision(store, QStringLiteral("see_03"), form({.nextStep = QStringLiteral("x")}),
                                      DailyDecision::keep, QStringLiteral("d1"), clock));
    EXPECT_TRUE(pendingIn(store).isEmpty());
}

TEST(SaveDailyDecision, parkAndKillStoreNoNextAction)
{
    test::MemoryStore store;
    const qm::FakeClock clock(kNow);
    // The kill reason given here is dropped: the record of a park has "why" as an empty string.
    // Each decision writes its own set of keys, so the kill below has neither a date nor a
    // counter.
    qm::test::await(saveDailyDecision(store, QStringLiteral("c"),
                                      form({.reopenReason = QStringLiteral(" r "), .reopenDate = qm::Instant::local(2025, 3, 24),
                                            .killWhy = QStringLiteral("ignored"), .parkCounter = QStringLiteral(" p ")}),
                                      DailyDecision::park, QStringLiteral("d1"), clock));
    qm::test::await(saveDailyDecision(store, QStringLiteral("c"), form({.killWhy = QStringLiteral(" ตลาดเล็ก ")}),
                                      DailyDecision::kill, QStringLiteral("d2"), clock));
    EXPECT_EQ(store.writes, (QStringList{QStringLiteral("insight:daily_decision_d1"), QStringLiteral("insight:daily_decision_d2")}));
    EXPECT_EQ(store.insights.value(QStringLiteral("daily_decision_d1")).text(),
              QStringLiteral(R"({"card_id":"c","decision":"park","why":"","reopen_reason":"r","park_counter":"p",)"
                             R"("reopen_date":"2025-03-24T00:00:00.000"})"));
    EXPECT_EQ(store.insights.value(QStringLiteral("daily_decision_d2")).text(),
              QStringLiteral(R"({"card_id":"c","decision":"kill","why":"ตลาดเล็ก"})"));
}

TEST(SaveDailyDraft, replacesTheSessionsDraft)
{
    test::MemoryStore store;
    const qm::FakeClock clock(kNow);
    qm::test::await(saveDailyDraft(store, QStringLiteral("d1"), DailyDraft{DailyDecision::kill, {}, {}}, clock));
    const DailyDraft second{DailyDecision::keep, form({.counter = QStringLiteral("c")}), QStringLiteral("b")};
    qm::test::await(saveDailyDraft(store, QStringLiteral("d1"), second, clock));
    // The record's id is made from the session's id, so the second save overwrites the first
    // although the decision is another one.
    ASSERT_EQ(store.insights.size(), 1);
    const Insight record = store.insights.value(dailyDraftId(QStringLiteral("d1")));
    EXPECT_EQ(record.id(), QStringLiteral("daily_draft_d1"));
    EXPECT_EQ(record.cardId(), QStringLiteral("__daily_draft__"));
    EXPECT_EQ(DailyDraft::tryDecode(record.text()), second);
}

// Stands in for a store: sessions and notes are kept in the order in which a test adds them.
struct DailyWorld {
    QList<SoloSession> sessions;
    QList<Insight> insights;

    // The last digit of the id names the first card, so "d2" gets see_02 followed by x. The
    // answers in the test below are stored under that first card, so the digits have to match.
    void daily(const char* id, qm::Instant startedAt, const QString& problem = {},
               SessionStatus status = SessionStatus::active, SoloMode mode = SoloMode::dailyThinking)
    {
        sessions.append(session(QString::fromLatin1(id), startedAt, mode, status,
                                {QStringLiteral("see_0") + QString::fromLatin1(id).right(1), QStringLiteral("x")}, problem));
    }
    void note(const char* id, const char* sessionId, const QString& cardId, const QString& text, qm::Instant at)
    {
        insights.append(insight(QString::fromLatin1(id), QString::fromLatin1(sessionId), cardId, text, at));
    }
    // The insights as insightsBySession groups them, each session's in their order.
    QList<QList<Insight>> insightsBySession() const { return groupedBySession(insights); }
};

TEST(PendingDailies, openAnsweredUndecidedDailiesNewestFirst)
{
    DailyWorld w;
    w.daily("d1", kNow - 48h, QStringLiteral("โจทย์ที่เก็บไว้"));
    w.daily("d2", kNow - 24h);
    w.daily("d3", kNow - 12h);  // blank answer
    w.daily("d4", kNow - 6h);   // decided (the record does not decode)
    w.daily("d5", kNow - 3h, {}, SessionStatus::completed);
    w.daily("d6", kNow - 2h, {}, SessionStatus::active, SoloMode::quickFlip);
    // A daily without cards and without notes has nothing to decide on.
    w.sessions.append(session(QStringLiteral("d7"), kNow - 1h, SoloMode::dailyThinking, SessionStatus::active, {}));
    // Newest first, as the store gives them.
    w.note("b2", "d2", QStringLiteral("__bridge__"), QStringLiteral("ใช้กับทีมขายทุกวัน"), kNow - 23h);
    w.note("dr2", "d2", QStringLiteral("__daily_draft__"), DailyDraft{DailyDecision::park, {}, QStringLiteral("b")}.encode(), kNow - 23h);
    w.note("a2", "d2", QStringLiteral("see_02"), QStringLiteral(" ตอบวันละ 40 ฉบับ "), kNow - 24h);
    w.note("a1", "d1", QStringLiteral("see_01"), QStringLiteral("คำตอบแรก"), kNow - 47h);
    w.note("b1", "d1", QStringLiteral("__bridge__"),
           BridgeLine::encode(DeckId::see, deckPrinciple(DeckId::see), QStringLiteral("บริดจ์ json"), QStringLiteral("see_01")),
           kNow - 47h);
    w.note("dr1", "d1", QStringLiteral("__daily_draft__"), QStringLiteral("not json"), kNow - 47h);
    w.note("a3", "d3", QStringLiteral("see_03"), QStringLiteral("   "), kNow - 12h);
    w.note("a4", "d4", QStringLiteral("see_04"), QStringLiteral("ตอบแล้ว"), kNow - 6h);
    w.note("x4", "d4", QStringLiteral("__daily_decision__"), QStringLiteral("broken"), kNow - 5h);
    w.note("a5", "d5", QStringLiteral("see_05"), QStringLiteral("ตอบแล้ว"), kNow - 3h);
    w.note("a6", "d6", QStringLiteral("see_06"), QStringLiteral("ตอบแล้ว"), kNow - 2h);

    DerivedMemos memos;
    // The sessions were added oldest first and come back newest first, d2 before d1. d5 drops out
    // because it is completed and d6 because of its mode, although both have an answer.
    const QList<PendingDaily> pending = pendingDailies(memos, w.sessions, w.insightsBySession());

    ASSERT_EQ(pending.size(), 2);
    // d2 was given no problem, so its answer is used in that place too, with its spaces. Its
    // bridge was stored as plain text and is taken as it is.
    EXPECT_EQ(pending[0], (PendingDaily{QStringLiteral("d2"), QStringLiteral("see_02"),
                                        DailyDraft{DailyDecision::park, {}, QStringLiteral("b")},
                                        QStringLiteral(" ตอบวันละ 40 ฉบับ "), QStringLiteral(" ตอบวันละ 40 ฉบับ "),
                                        QStringLiteral("ใช้กับทีมขายทุกวัน")}));
    // The broken draft is treated as none and does not hide the daily. The bridge was stored
    // through BridgeLine::encode, and only the line itself comes out.
    EXPECT_EQ(pending[1], (PendingDaily{QStringLiteral("d1"), QStringLiteral("see_01"), std::nullopt,
                                        QStringLiteral("โจทย์ที่เก็บไว้"), QStringLiteral("คำตอบแรก"),
                                        QStringLiteral("บริดจ์ json")}));
    EXPECT_EQ(pending[1].label(), QStringLiteral("ยังไม่ได้ตัดสินใจ: โจทย์ที่เก็บไว้"));
}

// Takes the JSON as it is, so it also serves for a kill or an unknown decision. The id follows the
// session, which leaves room for one decision record per session.
Insight parkRecord(const char* sessionId, const QString& json, qm::Instant at)
{
    return insight(QStringLiteral("daily_decision_") + QString::fromLatin1(sessionId), QString::fromLatin1(sessionId),
                   QStringLiteral("__daily_decision__"), json, at);
}

TEST(DueDailyReopens, dueFromTheReopenDateUntilAnswered)
{
    // ReservedRecords takes shared ownership; the reference below is the same store, so it sees
    // what the test puts in.
    const auto shared = std::make_shared<test::MemoryStore>();
    test::MemoryStore& store = *shared;
    const ReservedRecords records(shared);
    DerivedMemos memos;
    qm::FakeClock clock(kNow);
    const qm::Instant today = qm::Instant::local(2025, 3, 10);
    // Of the five records two can be due today: p1 on the day itself and p2 since 1 March. p3 has
    // an unknown decision, k1 is a kill, and p4 is due a day later.
    store.put(parkRecord("p1", QStringLiteral(R"({"card_id":"see_01","decision":"park","why":"","reopen_reason":"r1",)"
                                              R"("park_counter":"c1","reopen_date":"2025-03-10T00:00:00.000"})"),
                         kNow - 240h));
    store.put(parkRecord("p2", QStringLiteral(R"({"card_id":"see_02","decision":"park","reopen_date":"2025-03-01T00:00:00.000"})"),
                         kNow - 300h));
    store.put(parkRecord("p3", QStringLiteral(R"({"card_id":"c","decision":"maybe","reopen_date":"2025-03-01T00:00:00.000"})"),
                         kNow - 300h));
    store.put(parkRecord("k1", QStringLiteral(R"({"card_id":"c","decision":"kill","reopen_date":"2025-03-01T00:00:00.000"})"),
                         kNow - 300h));
    store.put(parkRecord("p4", QStringLiteral(R"({"card_id":"c","decision":"park","reopen_date":"2025-03-11T00:00:00.000"})"),
                         kNow - 300h));
    store.put(insight(QStringLiteral("i_p1"), QStringLiteral("p1"), QStringLiteral("see_01"), QStringLiteral("คำตอบเดิม"), kNow - 241h));

    const QList<QList<Insight>> stored = qm::test::await(store.insightsBySession());
    // The reopen date is the first moment that counts: one microsecond before it p1 is not yet
    // due.
    EXPECT_EQ(dueDailyReopens(memos, stored, records, today - 1us).size(), 1);  // only p2, long due
    const QList<DueReopen> due = dueDailyReopens(memos, stored, records, today);
    // The earliest reopen date comes first, so p2 (1 March) is ahead of p1 (10 March). p2 has no
    // note; it is listed all the same, with an empty answer.
    ASSERT_EQ(due.size(), 2);
    EXPECT_EQ(due[0].sessionId, QStringLiteral("p2"));
    EXPECT_EQ(due[0].answer, QString());
    EXPECT_EQ(due[1], (DueReopen{QStringLiteral("p1"), QStringLiteral("see_01"), QStringLiteral("c1"),
                                 QStringLiteral("คำตอบเดิม"), QStringLiteral("r1"), today}));

    // Closed without a new date: never listed again.
    qm::test::await(answerReopen(store, due[1], QStringLiteral("held"), std::nullopt, clock));
    // The old reopen date stays in the record. What takes it off the list is reopened_at, the time
    // on the clock when it was answered.
    EXPECT_EQ(store.insights.value(QStringLiteral("daily_decision_p1")).text(),
              QStringLiteral(R"({"card_id":"see_01","decision":"park","why":"","reopen_reason":"r1","park_counter":"c1",)"
                             R"("park_counter_verdict":"held","reopen_date":"2025-03-10T00:00:00.000","reopened_at":"2025-03-10T15:30:00.000"})"));
    // Snoozed for 30 days: due again then, not before.
    qm::test::await(answerReopen(store, due[0], std::nullopt, kNow + 720h, clock));
    // Snoozing moves reopen_date and writes no reopened_at. The time of day is kept, so the next
    // due moment is 15:30 and not midnight. The empty park counter is left out, while "why" and
    // the reopen reason are written as empty strings.
    EXPECT_EQ(store.insights.value(QStringLiteral("daily_decision_p2")).text(),
              QStringLiteral(R"({"card_id":"see_02","decision":"park","why":"","reopen_reason":"","reopen_date":"2025-04-09T15:30:00.000"})"));

    // The list read earlier does not hold the two answers, so the insights are fetched again. The
    // same memos are passed on and must notice the change.
    const QList<QList<Insight>> after = qm::test::await(store.insightsBySession());
    EXPECT_TRUE(dueDailyReopens(memos, after, records, kNow + 719h).size() == 1);  // p4 only
    // Exactly 720 hours after kNow p2 is due again. p4, dated 11 March, comes before it, and p1
    // stays away.
    const QList<DueReopen> later = dueDailyReopens(memos, after, records, kNow + 720h);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].sessionId, QStringLiteral("p4"));
    EXPECT_EQ(later[1].sessionId, QStringLiteral("p2"));
}

TEST(StoredDailyDecision, tryDecode)
{
    // Wraps the text in an insight. The card id marks a decision record, so the last check gets
    // nothing from a valid text stored under another one.
    const auto read = [](const QString& text, const char* cardId = "__daily_decision__") {
        return StoredDailyDecision::tryDecode(insight(QStringLiteral("x"), QStringLiteral("s"), QString::fromLatin1(cardId), text, kNow));
    };
    // A known decision is required, and its spelling is matched exactly, as "Park" shows below.
    // Other bad values cost only their own field: the number as card id becomes an empty text and
    // "later" gives no date.
    EXPECT_EQ(read(QStringLiteral(R"({"decision":"park","card_id":3,"reopen_date":"later","reopened_at":"2025-03-01"})")),
              (StoredDailyDecision{{}, {}, DailyDecision::park, {}, std::nullopt, qm::Instant::local(2025, 3, 1)}));
    EXPECT_FALSE(read(QStringLiteral(R"({"decision":"Park"})")));
    EXPECT_FALSE(read(QStringLiteral("{")));
    EXPECT_FALSE(read(QStringLiteral(R"({"decision":"park"})"), "__daily_draft__"));
}

// On the real store, whose reads keep the list of every session a save did
// not touch, the figures after each save to one session are what a new
// container derives from the same store. s9 and s10 tie on their reopen
// date and the time of their records, and the box orders equal times by
// stored key, shorter keys first: s9's record before s10's.
class DailyFiguresOnDisk : public testing::Test {
protected:
    // The starting point: s9 is answered and parked, s100 is answered but undecided, and s10 has
    // no answer yet. m1 is a completed session of another mode, and its note must show up in
    // neither figure.
    DailyFiguresOnDisk()
    {
        qm::test::await(m_repo->init());
        const qm::Instant started = kNow - 48h;
        for (const char* id : {"s9", "s10", "s100"})
            save(session(QString::fromLatin1(id), started, SoloMode::dailyThinking, SessionStatus::active,
                         {QStringLiteral("see_01"), QStringLiteral("x")}));
        save(session(QStringLiteral("m1"), started, SoloMode::guidedSprint, SessionStatus::completed,
                     {QStringLiteral("see_01")}));
        note("s9", QStringLiteral("answer of s9"));
        note("s100", QStringLiteral("answer of s100"));
        note("m1", QStringLiteral("a note elsewhere"));
        save(parkRecord("s9", parked(), kRecorded));
    }

    void save(const SoloSession& stored) { qm::test::await(m_repo->save(stored)); }
    void save(const Insight& stored) { qm::test::await(m_repo->saveInsight(stored)); }
    void note(const char* sessionId, const QString& text)
    {
        const QString id = QString::fromLatin1(sessionId);
        // The id comes from the session and the card, so a second note for the same session
        // replaces the answer instead of adding one. The time is fixed as well: a changed answer
        // differs in its text alone.
        save(insight(Insight::noteIdFor(id, QStringLiteral("see_01")), id, QStringLiteral("see_01"), text, kNow - 40h));
    }
    // The date lies before kNow, so a daily parked with this record is due at once.
    static QString parked()
    {
        return QStringLiteral(R"({"card_id":"see_01","decision":"park","why":"","reopen_reason":"r",)"
                              R"("reopen_date":"2025-03-01T00:00:00.000"})");
    }

    // Each figure as "session: answer".
    static QStringList shown(const std::optional<PendingDaily>& pending)
    {
        return pending ? QStringList{pending->sessionId + QStringLiteral(": ") + pending->answer} : QStringList();
    }
    // Keeps the order of the list, so comparing it with a step's lines checks the sorting too.
    static QStringList shown(const QList<DueReopen>& reopens)
    {
        QStringList lines;
        for (const DueReopen& reopen : reopens)
            lines.append(reopen.sessionId + QStringLiteral(": ") + reopen.answer);
        return lines;
    }

    // The figure after the app's refresh, checked against a new container's.
    template <typename P>
    QStringList figure(const P& provider)
    {
        // Marks the session data as stale first, so that the read below has to take the latest
        // save into account.
        invalidateSessionData(m_container);
        const auto kept = qm::test::await(m_container.readFuture(provider));
        qm::FakeScheduler scheduler;
        // Declared after its scheduler and therefore destroyed before it. It uses the same
        // repository object but starts with no derived values of its own.
        qm::ProviderContainer fresh(overrides(), &scheduler);
        // Compares the complete values; shown() then reduces them to session and answer for the
        // step's expectation.
        EXPECT_EQ(kept, qm::test::await(fresh.readFuture(provider)));
        return shown(kept);
    }

    // Hands out shared pointers, so both containers work on one repository and one clock.
    std::vector<qm::Override> overrides() const
    {
        return {sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(m_repo)),
                clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock))};
    }

    const qm::Instant kRecorded = kNow - 24h;
    // The order from here on matters: the repository is made from the folder and the clock, and
    // the container from overrides(), which reads the repository and the clock. On the way out the
    // container goes first, and the folder is removed after the repository.
    QTemporaryDir m_folder;
    std::shared_ptr<qm::FakeClock> m_clock = std::make_shared<qm::FakeClock>(kNow);
    std::shared_ptr<SessionRepositoryImpl> m_repo = std::make_shared<SessionRepositoryImpl>(m_folder.path(), m_clock);
    qm::FakeScheduler m_scheduler;
    qm::ProviderContainer m_container{overrides(), &m_scheduler};
};

TEST_F(DailyFiguresOnDisk, afterEachSaveToOneSession_areWhatAFreshDerivationGives)
{
    // Each step builds on the state left by the ones before it, so they cannot be reordered or run
    // alone. pending and reopens are the figures expected after save.
    struct Step {
        const char* name;
        std::function<void()> save;
        QStringList pending;
        QStringList reopens;
    };
    // The pending figure holds one daily at most. s100 is shown until s10 has an answer; then s10
    // takes its place, and once parked it moves to the reopens and s100 returns. A reopen shows
    // the current answer: changing the note from "second" to "third" changes its line although the
    // decision record was not touched.
    const std::vector<Step> steps = {
        {"before any save", [] {}, {"s100: answer of s100"}, {"s9: answer of s9"}},
        // s10 and s100 started together: the sessions' order puts s10 first.
        {"s10 answered", [&] { note("s10", QStringLiteral("first")); }, {"s10: first"}, {"s9: answer of s9"}},
        {"s10's answer changed", [&] { note("s10", QStringLiteral("second")); }, {"s10: second"}, {"s9: answer of s9"}},
        {"s10 parked", [&] { save(parkRecord("s10", parked(), kRecorded)); }, {"s100: answer of s100"},
         {"s9: answer of s9", "s10: second"}},
        {"s10's answer changed once parked", [&] { note("s10", QStringLiteral("third")); }, {"s100: answer of s100"},
         {"s9: answer of s9", "s10: third"}},
        {"s10's reopen closed",
         [&] {
             // The last entry is s10, as the tie puts s9 first. The container was refreshed by the
             // figure() calls of the step before, so the list is up to date.
             const QList<DueReopen> due = qm::test::await(m_container.readFuture(dueDailyReopensProvider));
             qm::test::await(answerReopen(*m_repo, due.last(), QStringLiteral("held"), std::nullopt, *m_clock));
         },
         {"s100: answer of s100"}, {"s9: answer of s9"}},
        // A save of a session: the open dailies are read again.
        {"s100 finished",
         [&] {
             // The same id, so the stored session is replaced by a completed one. With s9 and s10
             // decided already, no daily is left pending.
             save(session(QStringLiteral("s100"), kNow - 48h, SoloMode::dailyThinking, SessionStatus::completed,
                          {QStringLiteral("see_01"), QStringLiteral("x")}));
         },
         {}, {"s9: answer of s9"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.save();
        EXPECT_EQ(figure(pendingDailyProvider), step.pending);
        EXPECT_EQ(figure(dueDailyReopensProvider), step.reopens);
    }
}

} // namespace

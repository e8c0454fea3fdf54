// The recall step: write from memory, reveal both sides, judge, note, save
// one review; the gap it announces; a bridge line against an answer.

#include "recall_world.h"

#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/view_finder.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"
#include "features/closeout/bridge_line.h"

#include <QVBoxLayout>

namespace qm::test {
namespace recall_step_test {

// The answer seeded in most of these tests. It already holds a number (3), and a review is
// expected to store it unchanged as its original text.
const QString kAnswer = QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน");

// The step alone in a window, over the due item, counting its done calls.
class StepHost {
public:
    // The world must outlive the host, because the step works on the world's container. The done
    // callback captures this host's address, so the host must also stay where it was built.
    StepHost(RecallWorld& world, QSize size = QSize(420, 900))
    {
        // A missing item is reported with EXPECT and an early return, since a fatal ASSERT can't
        // be used in a constructor. The window and the step then stay null, and a test that goes
        // on to use them would crash after that first failure.
        std::optional<DueRecall> due = world.due();
        EXPECT_TRUE(due.has_value());
        if (!due)
            return;
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_step = new RecallStep(world.container(), *due, [this] { ++done; }, QStringLiteral("ต่อ"));
        // Adding the step to the layout makes it a child of the window. The window therefore
        // deletes it, and m_step is only a plain pointer to it.
        layout->addWidget(m_step);
        m_window->show();
        RecallWorld::settle();
    }

    RecallStep* step() const { return m_step; }
    QWidget* find(const QString& key) const { return ViewFinder::find(m_window.get(), key); }
    // Gives null both when no view has the key and when the view is of another type. Callers that
    // dereference the result at once rely on the view being there.
    template <typename T>
    T* find(const QString& key) const
    {
        return qobject_cast<T*>(find(key));
    }
    // False covers two cases: no view with the key, or a view that is hidden. Visibility is asked
    // relative to the window, so the window's own state doesn't matter. Tests that need the view
    // not to exist at all compare find() with null instead.
    bool shows(const QString& key) const
    {
        QWidget* view = find(key);
        return view && view->isVisibleTo(m_window.get());
    }
    // The ASSERT leaves only this helper. The test itself runs on after a missing key, with the
    // failure recorded.
    void click(const QString& key)
    {
        QWidget* view = find(key);
        ASSERT_NE(view, nullptr) << key.toStdString();
        RecallWorld::click(view);
        RecallWorld::settle();
    }
    void type(const QString& key, const QString& text) { typeInto(find(key), text); }
    // A missing text gives an empty string, so comparing with a non-empty expected text also
    // proves that the view exists.
    QString textOf(const QString& key) const
    {
        auto* text = find<KitText>(key);
        return text ? text->text() : QString();
    }
    // Destroys the window and the step with it, so step() and the lookups must not be used
    // afterwards. The done count belongs to the host and can still be read.
    void close() { m_window.reset(); }

    int done = 0;

private:
    std::unique_ptr<QWidget> m_window;
    RecallStep* m_step = nullptr;
};

// The item is four days old, past the first three-day wait, so it is due and its caption says 4.
// The expected title and question are read from the card repository, so edits to the card's
// wording don't break the test.
TEST(RecallStep, anAnswer_showsItsDeckLineAndThaiQuestion_andNoBridgeLines)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    StepHost host(world);
    const ThinkingCard card = *world.container().read(cardRepositoryProvider)->byId(QStringLiteral("see_01"));
    EXPECT_EQ(host.step()->caption(), QStringLiteral("จำได้ไหม? · 4 วันก่อน"));
    EXPECT_EQ(host.textOf(QStringLiteral("recall_headline")), QStringLiteral("เขียนอีกครั้งจากความจำ"));
    EXPECT_EQ(host.textOf(QStringLiteral("recall_deck_line")), QStringLiteral("SEE · ") + card.title().toUpper());
    EXPECT_EQ(host.textOf(QStringLiteral("recall_prompt")), card.questionTh());
    EXPECT_EQ(host.find<GrowingTextField>(QStringLiteral("recall_input"))->placeholderText(),
              QStringLiteral("คำตอบเดิมของคุณคืออะไร?"));
    // The principle view must not be built at all for an answer; a hidden one would fail here. The
    // bridge question is checked the same way after the reveal, when it would otherwise appear.
    EXPECT_EQ(host.find(QStringLiteral("recall_principle")), nullptr);
    host.type(QStringLiteral("recall_input"), QStringLiteral("ลีดรอ"));
    host.click(QStringLiteral("recall_reveal"));
    EXPECT_EQ(host.find(QStringLiteral("recall_bridge_question")), nullptr);
    EXPECT_EQ(host.textOf(QStringLiteral("recall_headline")), QStringLiteral("เทียบกับที่เคยเขียน"));
}

// The principle shown is the one encoded in the stored record, which seedBridge sets to its own
// text, and not one looked up from the deck. After the reveal the question quotes the stored line
// between double quotes, and not the text typed today.
TEST(RecallStep, aBridgeLine_showsItsPrinciple_theBridgePrompt_andTheBridgeRevealLine)
{
    RecallWorld world;
    world.seedBridge(QStringLiteral("daily"), DeckId::see, QStringLiteral("see_01"),
                     QStringLiteral("ประชุมทีมถามตัวเลขก่อน"), days(3));
    StepHost host(world);
    EXPECT_EQ(host.step()->caption(), QStringLiteral("ทบทวนหลักคิด · 3 วันก่อน"));
    EXPECT_EQ(host.textOf(QStringLiteral("recall_principle")), QStringLiteral("หลักของบรรทัดนี้เอง"));
    EXPECT_EQ(host.textOf(QStringLiteral("recall_prompt")),
              QStringLiteral("คุณเคยบอกว่าหลักนี้ใช้กับเรื่องอื่นได้ — เรื่องอะไร?"));
    EXPECT_EQ(host.find<GrowingTextField>(QStringLiteral("recall_input"))->placeholderText(),
              QStringLiteral("หลักนี้ใช้กับเรื่องไหน แล้วได้ลองจริงหรือยัง?"));
    host.type(QStringLiteral("recall_input"), QStringLiteral("ตอนคุยกับลูกค้า"));
    host.click(QStringLiteral("recall_reveal"));
    EXPECT_EQ(host.textOf(QStringLiteral("recall_bridge_question")),
              QStringLiteral("คุณเคยบอกว่าหลักนี้ใช้กับ \"ประชุมทีมถามตัวเลขก่อน\" ได้ ลองใช้จริงหรือยัง?"));
}

// Three spaces count as nothing written, so the reveal is refused and both sides stay closed.
TEST(RecallStep, revealingOnlySpaces_showsTheError_andOneTypedCharacterClearsIt)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    StepHost host(world);
    host.type(QStringLiteral("recall_input"), QStringLiteral("   "));
    host.click(QStringLiteral("recall_reveal"));
    EXPECT_FALSE(host.step()->isRevealed());
    auto* error = host.find<ValidationLine>(QStringLiteral("recall_error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), QStringLiteral("เขียนจากความจำก่อนหนึ่งบรรทัด — ไม่ต้องเป๊ะ"));
    // The character is committed after the spaces, so the field isn't trimmed or emptied first.
    // One visible character is enough to drop the message at once, without a second press on
    // reveal. The same error widget is read before and after.
    host.type(QStringLiteral("recall_input"), QStringLiteral("ล"));
    EXPECT_EQ(error->message(), std::nullopt);
    EXPECT_FALSE(host.shows(QStringLiteral("recall_error")));
}

// A long original stands beside a two-letter answer, so panels sized by their content would differ
// in width or height. Both window sizes run over one world: nothing is saved, so the item is still
// due for the second host.
TEST(RecallStep, theTwoSidesShareTheRowEqually_whateverTheirTexts)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"),
                     QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน เพราะต้องรอผู้จัดการอนุมัติราคาทุกครั้ง และบางครั้งเอกสารไม่ครบ"),
                     days(4));
    for (const QSize size : {QSize(420, 900), QSize(1280, 900)}) {
        StepHost host(world, size);
        host.type(QStringLiteral("recall_input"), QStringLiteral("รอ"));
        host.click(QStringLiteral("recall_reveal"));
        QWidget* today = host.find(QStringLiteral("recall_today"));
        QWidget* original = host.find(QStringLiteral("recall_original"));
        ASSERT_NE(today, nullptr);
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(today->width(), original->width()) << size.width();
        EXPECT_EQ(today->height(), original->height()) << size.width();
        // Two collapsed panels would also be equal, so a minimum width is checked too. The 640
        // limit matters in the 1280 window, where the row must stop growing with the space it is
        // given.
        EXPECT_GT(today->width(), 100) << size.width();
        EXPECT_LE(host.find(QStringLiteral("recall_sides"))->width(), 640) << size.width();
    }
}

// Pressing continue twice must end in one stored review and one done call. The button guards the
// first way in and record() the second, and both are tried while the write is still open.
TEST(RecallStep, continueWaitsForAVerdict_andTwoPressesWriteOneReview)
{
    RecallWorld world;
    const QString itemId = world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    StepHost host(world);
    host.type(QStringLiteral("recall_input"), QStringLiteral("ลีดรอ 3 วัน"));
    host.click(QStringLiteral("recall_reveal"));
    auto* continueButton = host.find<KitButton>(QStringLiteral("recall_continue"));
    ASSERT_NE(continueButton, nullptr);
    EXPECT_FALSE(continueButton->isEnabled());
    EXPECT_FALSE(host.shows(QStringLiteral("recall_feedback")));
    host.click(QStringLiteral("recall_sharper"));
    EXPECT_TRUE(continueButton->isEnabled());

    // Holding the writes keeps the first save pending. Without it the save could finish before the
    // second attempt, and nothing would be tested about overlapping saves.
    world.sessions().holdWrites();
    host.click(QStringLiteral("recall_continue"));
    EXPECT_FALSE(continueButton->isEnabled());
    // The disabled button would swallow a second click, so record() is called directly to reach
    // the step's own guard.
    host.step()->record(RecallVerdict::sharper);
    world.sessions().releaseWrites();
    ASSERT_TRUE(qm::test::runUntil([&] { return host.done > 0; }));
    // Lets a late second done call arrive before the count is compared; the wait above stops at
    // the first one.
    RecallWorld::settle();
    EXPECT_EQ(host.done, 1);
    const QList<Insight> reviews = world.reviews(QStringLiteral("old"));
    ASSERT_EQ(reviews.size(), 1);
    // The id joins the item's id, the stage and the day of the review, here stage 0 on 2025-03-07
    // by the world's clock.
    EXPECT_EQ(reviews[0].id(), QStringLiteral("recall_") + itemId + QStringLiteral("_0_2025-03-07"));
    const qm::Json json = jsonOf(reviews[0]);
    EXPECT_EQ(json["verdict"].get<std::string>(), "sharper");
    EXPECT_EQ(json["stage"].get<int>(), 0);
    EXPECT_EQ(json["recalled"].get<std::string>(), "ลีดรอ 3 วัน");
    EXPECT_EQ(json["original"].get<std::string>(), kAnswer.toStdString());
}

// Switching the verdict hides the note field but keeps what was typed in it. The note is saved
// with the final verdict, even though held doesn't show the field, and the spaces around it are
// trimmed.
TEST(RecallStep, aNoteTypedUnderChanged_isSavedAfterSwitchingToHeld)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    StepHost host(world);
    host.type(QStringLiteral("recall_input"), QStringLiteral("ลีดรอ"));
    host.click(QStringLiteral("recall_reveal"));
    EXPECT_FALSE(host.shows(QStringLiteral("recall_note")));
    host.click(QStringLiteral("recall_changed"));
    ASSERT_TRUE(host.shows(QStringLiteral("recall_note")));
    host.type(QStringLiteral("recall_note"), QStringLiteral("  ตอนนี้รู้ว่ารอเอกสาร  "));
    host.click(QStringLiteral("recall_held"));
    EXPECT_FALSE(host.shows(QStringLiteral("recall_note")));
    // The two chips exclude each other: choosing held must also clear changed.
    EXPECT_TRUE(host.find<ChoiceChip>(QStringLiteral("recall_held"))->isSelected());
    EXPECT_FALSE(host.find<ChoiceChip>(QStringLiteral("recall_changed"))->isSelected());
    // Tapping the chosen chip keeps it.
    host.click(QStringLiteral("recall_held"));
    EXPECT_EQ(host.step()->verdict(), RecallVerdict::held);
    host.click(QStringLiteral("recall_continue"));
    ASSERT_TRUE(qm::test::runUntil([&] { return host.done == 1; }));
    const QList<Insight> reviews = world.reviews(QStringLiteral("old"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(jsonOf(reviews[0])["verdict"].get<std::string>(), "held");
    EXPECT_EQ(jsonOf(reviews[0])["note"].get<std::string>(), "ตอนนี้รู้ว่ารอเอกสาร");
}

// Skipping needs neither a reveal nor a verdict chip. The half-written text is still stored as
// recalled, the note is empty, and the feedback view is never built.
TEST(RecallStep, skip_savesASkippedReviewAtOnce_withoutReveal)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    StepHost host(world);
    host.type(QStringLiteral("recall_input"), QStringLiteral("ครึ่ง"));
    host.click(QStringLiteral("recall_skip"));
    ASSERT_TRUE(qm::test::runUntil([&] { return host.done == 1; }));
    EXPECT_FALSE(host.step()->isRevealed());
    EXPECT_EQ(host.find(QStringLiteral("recall_feedback")), nullptr);
    const QList<Insight> reviews = world.reviews(QStringLiteral("old"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(jsonOf(reviews[0])["verdict"].get<std::string>(), "skipped");
    EXPECT_EQ(jsonOf(reviews[0])["recalled"].get<std::string>(), "ครึ่ง");
    EXPECT_EQ(jsonOf(reviews[0])["note"].get<std::string>(), "");
    // The skip moved the item on: nothing is due now.
    EXPECT_FALSE(world.due().has_value());
}

// The write is held before the skip and released after the window is gone, so the save is sure to
// finish with no step left. The review must still be stored, while the done callback must not run
// for a closed step.
TEST(RecallStep, aStepClosedWhileItsReviewIsWritten_completesTheWriteButIsNotDone)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    StepHost host(world);
    world.sessions().holdWrites();
    host.click(QStringLiteral("recall_skip"));
    host.close();
    world.sessions().releaseWrites();
    // The store is polled because done can't signal the end of this write. The settle that follows
    // gives a wrong done call time to show up before the count is checked.
    ASSERT_TRUE(qm::test::runUntil([&] { return world.reviews(QStringLiteral("old")).size() == 1; }));
    RecallWorld::settle();
    EXPECT_EQ(host.done, 0);
}

// Age is counted in whole days and cut down, not rounded: 20 hours is 0 days, not 1.
TEST(RecallStep, anItemWrittenUnderADayAgo_isZeroDaysOld)
{
    RecallWorld world;
    const QString id = world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, std::chrono::hours(20));
    // Not due yet: the step is shown over it directly.
    const RecallItem item{.id = id,
                          .kind = RecallKind::answer,
                          .sessionId = QStringLiteral("old"),
                          .text = kAnswer,
                          .createdAt = world.clock().now() - std::chrono::hours(20),
                          .card = world.container().read(cardRepositoryProvider)->byId(QStringLiteral("see_01")),
                          .principle = std::nullopt};
    // StepHost can't be used, as it takes its item from due() and this one isn't due yet. The
    // schedule is made by hand with stage 0 and the present moment.
    RecallStep step(world.container(), DueRecall{item, RecallSchedule{0, world.clock().now()}}, [] {},
                    QStringLiteral("ต่อ"));
    EXPECT_EQ(step.caption(), QStringLiteral("จำได้ไหม? · 0 วันก่อน"));
}

// One row of the gap table: the stage the item has reached, the verdict tapped, and the full line
// expected under the feedback.
struct GapCase {
    const char* name;
    int stage;
    RecallVerdict verdict;
    QString line;
};

class RecallGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(RecallGap, theLineUnderTheFeedback_followsTheStageAndVerdict)
{
    const GapCase& c = GetParam();
    RecallWorld world;
    // Three days is the exact edge of the first wait, so this also checks that an item is due at
    // the limit and not only past it.
    if (c.stage == 0) {
        // Reviewed exactly three days after it was written.
        world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(3));
    } else {
        world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(30));
        // The item is read through due() before any review exists, because saving a review needs
        // the whole item. The two held reviews then fall on day 4 and day 8 of its 30 days, after
        // the 3 and 7 day marks, which brings it to stage 2.
        const RecallItem item = world.due()->item;
        world.seedHeldReview(item, 0, days(26));
        world.seedHeldReview(item, 1, days(22));
    }
    StepHost host(world);
    // Stops here if the seeding didn't reach the stage, since a wrong gap line would then say
    // nothing about the verdict.
    ASSERT_EQ(host.step()->due().schedule.stage, c.stage) << c.name;
    host.type(QStringLiteral("recall_input"), QStringLiteral("ลีดรอ"));
    host.click(QStringLiteral("recall_reveal"));
    // The chip's key is built from the verdict's value name, for example recall_held. Renaming a
    // verdict or a key breaks this lookup.
    host.click(QStringLiteral("recall_") + valueName(c.verdict));
    EXPECT_EQ(host.textOf(QStringLiteral("recall_gap")), c.line) << c.name;
}

const QString kFinished = QStringLiteral("ผ่านครบ 3 รอบแล้ว (3 · 7 · 21 วัน) — ข้อนี้จบรอบทบทวน");

// Held and sharper both pass the round. At stage 0, day 3 moves on to day 7, so the gap is 7 - 3 =
// 4 days; at stage 2 no round is left. Changed gives 3 days from either stage. The names become
// part of the test names, where gtest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecallGap,
    ::testing::Values(GapCase{"stage0Held", 0, RecallVerdict::held, QStringLiteral("จะกลับมาถามอีกใน 4 วัน")},
                      GapCase{"stage0Sharper", 0, RecallVerdict::sharper, QStringLiteral("จะกลับมาถามอีกใน 4 วัน")},
                      GapCase{"stage0Changed", 0, RecallVerdict::changed, QStringLiteral("จะกลับมาถามอีกใน 3 วัน")},
                      GapCase{"stage2Held", 2, RecallVerdict::held, kFinished},
                      GapCase{"stage2Sharper", 2, RecallVerdict::sharper, kFinished},
                      GapCase{"stage2Changed", 2, RecallVerdict::changed, QStringLiteral("จะกลับมาถามอีกใน 3 วัน")}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// One row of the hint table: the text stored earlier, the text typed today, and whether the hint
// shows.
struct HintCase {
    const char* name;
    QString original;
    QString recalled;
    bool shown;
};

class RecallNumberHint : public ::testing::TestWithParam<HintCase> {};

// The hint depends on whether each text holds a number, and not on the numbers being equal. It is
// checked after the reveal, when both sides can be compared.
TEST_P(RecallNumberHint, showsOnlyForANumberNewToday)
{
    const HintCase& c = GetParam();
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), c.original, days(4));
    StepHost host(world);
    host.type(QStringLiteral("recall_input"), c.recalled);
    host.click(QStringLiteral("recall_reveal"));
    EXPECT_EQ(host.shows(QStringLiteral("recall_number_hint")), c.shown) << c.name;
}

// A plain count and a date such as 12/03 both count as numbers. Going from 2 to 3 days shows
// nothing, because the original already had a number; neither does a number that was only in the
// original.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecallNumberHint,
    ::testing::Values(HintCase{"countNewToday", QStringLiteral("ลูกค้ารอนาน"), QStringLiteral("ลูกค้ารอ 3 วัน"), true},
                      HintCase{"dateNewToday", QStringLiteral("ลูกค้ารอนาน"), QStringLiteral("รอถึง 12/03"), true},
                      HintCase{"both", QStringLiteral("ลูกค้ารอ 2 วัน"), QStringLiteral("ลูกค้ารอ 3 วัน"), false},
                      HintCase{"neither", QStringLiteral("ลูกค้ารอนาน"), QStringLiteral("ลูกค้ารอ"), false},
                      HintCase{"onlyBefore", QStringLiteral("ลูกค้ารอ 2 วัน"), QStringLiteral("ลูกค้ารอ"), false}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

} // namespace recall_step_test
} // namespace qm::test

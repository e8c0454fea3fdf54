// The daily card from the card to the decision: keep, park and kill, and
// what each stores.

#include "daily_world.h"

#include "support/worked_example_fakes.h"

#include "core/widgets/hero_illustration.h"
#include "features/solo/screens/stamped_card.h"
#include "features/summary/summary_providers.h"

#include "core/widgets/keyboard_support.h"
#include "support/keyboard_reach.h"

#include <QAccessible>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace qm::test {
namespace {

// Drives the daily screen from the outside: a test presses widgets by object name, then reads the
// shown text, the screen's state and what the fake stores hold. The stages come in a fixed order,
// card, bridge line, decision, and toDecision walks the fixture's world through them so that a
// test can start at keep, park or kill. Those tests share no data, since each gets a world of its
// own whose first saved session is kFirstSession. Tests that need another card, a failing worked
// example or another window size build their own DailyWorld. The layout tests at the end measure
// widget geometry instead of stored records.
class DailyFlow : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so stores, clock and router start over each time.
    // The override fixes today's card to see_01, the card id that the ids and records below are
    // checked against.
    DailyWorld world{{todaysCard(QStringLiteral("see_01"))}};

    // Each call leaves the screen where the next one needs it: the saved answer opens the bridge
    // step, and the saved bridge line opens the decision. The default answer matters to the keep
    // tests, which expect it back as the prefilled metric.
    void toDecision(const QString& answer = kRichAnswer)
    {
        world.openDaily();
        world.answerCard(answer);
        world.saveBridgeLine();
    }
};

// Follows one card save into three places, the session, the answer and the insight, and ends on
// the bridge step, which shows that the save also moved the screen on.
TEST_F(DailyFlow, theSaveCreatesOneDailySessionWithTheShownCard_andStoresTheAnswerAndInsight)
{
    world.openDaily();
    // The answer goes in with two spaces before it and one after. The checks below compare with
    // the bare kRichAnswer, so the trimming has to happen before the title, the answer and the
    // insight are made from it.
    world.answerCard(QStringLiteral("  ") + kRichAnswer + QStringLiteral(" "));
    const QList<SoloSession> dailies = world.dailySessions();
    // Fatal on purpose: the lines below index element 0. The exact count also shows that the save
    // made a single session.
    ASSERT_EQ(dailies.size(), 1);
    EXPECT_EQ(dailies[0].id(), kFirstSession);
    EXPECT_EQ(dailies[0].cardIds(), QStringList{QStringLiteral("see_01")});
    EXPECT_EQ(dailies[0].status(), SessionStatus::active);
    const ThinkingCard card = *world.container().read(cardRepositoryProvider)->byId(QStringLiteral("see_01"));
    // The expected title comes from the same function the app offers, so this checks its inputs,
    // the card's title and the trimmed answer, and not the wording of the result.
    EXPECT_EQ(dailies[0].problem(), dailySessionTitle(card.title(), kRichAnswer));
    const QList<Answer> answers = qm::test::await(world.sessions().answersFor(kFirstSession));
    ASSERT_EQ(answers.size(), 1);
    // Ids are built from a prefix, the session id and the card id: "a_" for the answer here and
    // "i_" for the insight below, with the same tail. Changing either pattern breaks the lookup of
    // stored records.
    EXPECT_EQ(answers[0].id(), QStringLiteral("a_") + kFirstSession + QStringLiteral("_see_01"));
    EXPECT_EQ(answers[0].content(), kRichAnswer);
    EXPECT_EQ(answers[0].basis(), QString());
    const std::optional<Insight> note = world.insight(kFirstSession, QStringLiteral("i_") + kFirstSession + QStringLiteral("_see_01"));
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->text(), kRichAnswer);
    EXPECT_FALSE(note->pinned());
    EXPECT_EQ(world.screen()->state().step, DailyCardScreen::Step::bridge);
}

// Runs the save and the departure against each other: the write is held open, the screen is
// destroyed, and only then is the write let go.
TEST_F(DailyFlow, aScreenLeftDuringItsSave_endsItsFlow_andTheNextScreenStartsAfresh)
{
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    world.press(QStringLiteral("daily_flip"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_insight_input")));
    world.type(QStringLiteral("daily_insight_input"), kRichAnswer);
    // Has to come before the press. With writes held, the save cannot finish, so the busy state
    // checked next stays put long enough to leave the screen in the middle of it.
    world.sessions().holdWrites();
    world.press(QStringLiteral("daily_save"));
    ASSERT_TRUE(world.screen()->state().busy);

    // Left while the answer is being stored: the flow goes with the screen,
    // and the save that lands afterwards changes nothing on the next one.
    QPointer<DailyCardScreen> left(world.screen());
    // Read while the screen still lives: the key is the only way to ask the container about this
    // flow once the screen has been deleted.
    const int key = left->flowKey();
    world.router().go(QStringLiteral("/"));
    // The router lets go of the page with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QPointer turns null when its object is destroyed, so this proves the screen is really gone
    // and not just hidden behind the next page.
    ASSERT_TRUE(left.isNull());
    world.settle();
    // Asked both before and after the writes are released. The first check shows that the flow
    // ended with its screen, the second that the late result did not bring it back to life.
    EXPECT_FALSE(world.container().exists(dailyFlowProvider(key)));
    world.sessions().releaseWrites();
    world.settle();
    EXPECT_FALSE(world.container().exists(dailyFlowProvider(key)));
    // The session went in before the screen was left; its answer never did.
    EXPECT_TRUE(qm::test::await(world.sessions().answersFor(kFirstSession)).isEmpty());

    // Same container and stores as before, so a clean state here comes from the new screen's own
    // flow and not from a new world.
    world.router().go(QStringLiteral("/daily"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    const DailyState fresh = world.screen()->state();
    EXPECT_EQ(fresh.step, DailyCardScreen::Step::card);
    EXPECT_FALSE(fresh.flipped);
    EXPECT_FALSE(fresh.busy);
    EXPECT_EQ(fresh.answer, QString());
    EXPECT_EQ(fresh.sessionId, std::nullopt);
}

// The bridge line's SAVE, pressed by key or by mouse, opens the decision
// stage on its first choice, inside the group that says what it asks; never
// on Close, which one more Return would take.
TEST_F(DailyFlow, theBridgeLinesSave_opensTheDecisionOnItsFirstChoice_byKeyOrMouse)
{
    KeyboardSupport::install();
    // Each pass builds its own world, because the first one ends on the decision stage and the
    // second has to start from the card again. The fixture's world stays unopened here.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "keyboard" : "mouse");
        DailyWorld fresh{{todaysCard(QStringLiteral("see_01"))}};
        fresh.openDaily();
        fresh.window()->activateWindow();
        // QApplication::focusWidget() returns null while the application has no active window, so
        // the focus checks below depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(fresh.window()));
        fresh.answerCard(kRichAnswer);
        fresh.type(QStringLiteral("daily_bridge_input"), kBridge);
        QWidget* save = fresh.find(QStringLiteral("daily_bridge_save"));
        ASSERT_NE(save, nullptr);
        if (byKey) {
            // The Tab reason makes the focus arrive as it would from the keyboard, and Return is
            // then sent to the button that holds it.
            save->setFocus(Qt::TabFocusReason);
            QTest::keyClick(save, Qt::Key_Return);
        } else {
            fresh.click(save);
        }
        ASSERT_TRUE(fresh.waitFor(QStringLiteral("daily_decision_step")));
        QWidget* first = fresh.find(QStringLiteral("daily_decision_keep"));
        ASSERT_NE(first, nullptr);
        // Polled, since the step can be on show before the focus has reached its first choice. On
        // a timeout the message names the widget that held the focus instead.
        ASSERT_TRUE(qm::test::runUntil([&] { return QApplication::focusWidget() == first; }))
            << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                           : std::string("nothing"));
        // The group is looked up as the direct parent of the keep button, so a wrapper put between
        // the two would fail this check even with the focus in the right place.
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(first->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("จะทำอะไรกับมัน?"));
    }
}

// From the keyboard, the card's save (past its evidence nudge) opens the
// bridge step in its field, so the line typed next is the bridge line.
TEST(DailyKeys, theCardsSaveFromTheKeyboard_opensTheBridgeStepInItsField)
{
    KeyboardSupport::install();
    DailyWorld world{{todaysCard(QStringLiteral("prove_14"))}};
    world.openDaily(QSize(1280, 820));
    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    world.press(QStringLiteral("daily_flip"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_insight_input")));
    world.type(QStringLiteral("daily_insight_input"), QStringLiteral("Read every email, group them within 5 minutes"));
    world.press(QStringLiteral("basis_fact"));
    // Focuses a button and presses Return on it, as a keyboard user would. A missing button ends
    // this lambda only, because a fatal gtest assertion returns from the function it stands in.
    const auto keyPress = [&](const QString& key) {
        QWidget* button = world.find(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        world.settle();
    };
    keyPress(QStringLiteral("daily_save"));
    // Handles both outcomes of the save: with the nudge shown, one more Return is needed to get
    // past it; without it, the bridge step is already on its way.
    if (world.shows(QStringLiteral("evidence_nudge"))) {
        // The Return below goes to whichever widget has the focus, so the test first waits until
        // that is a direct child of the nudge. Sent earlier, the key could land on the card's save
        // button again.
        ASSERT_TRUE(qm::test::runUntil([] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->parentWidget() && focus->parentWidget()->objectName() == QStringLiteral("evidence_nudge");
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        world.settle();
    }
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_bridge_step")));
    QWidget* field = world.find(QStringLiteral("daily_bridge_input"));
    ASSERT_TRUE(qm::test::runUntil([&] { return QApplication::focusWidget() == field; }))
        << "focus on " << qm::test::describeView(QApplication::focusWidget()).toStdString();
    // Read by the question it answers, not by the line under the question.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
              QStringLiteral("ใช้กับเรื่องอื่นได้ยังไง?"));
}

TEST_F(DailyFlow, keep_prefillsFromTheAnswer_runsTwoPagesAndTheReview_andStoresTheNextAction)
{
    toDecision();
    world.press(QStringLiteral("daily_decision_keep"));
    // The list holds only the fields asked one at a time. The review is counted on top of it, so
    // two pages read "1/3", "2/3" and then "3/3" on the review.
    EXPECT_EQ(world.screen()->state().pages, (QList<DailyField>{DailyField::counter, DailyField::nextStep}));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));
    EXPECT_TRUE(world.shows(QStringLiteral("daily_field_counter")));
    // The first page has nothing to go back to; the back button appears from the second page on,
    // as checked further down.
    EXPECT_FALSE(world.shows(QStringLiteral("daily_back")));
    EXPECT_EQ(world.nextLabel(), QStringLiteral("ถัดไป"));

    // A counter too short is refused on its page.
    world.type(QStringLiteral("daily_field_counter"), QStringLiteral("ไม่รู้"));
    world.press(QStringLiteral("daily_next"));
    EXPECT_EQ(world.errorLine(), QStringLiteral("หนึ่งบรรทัด: ถ้าความคิดนี้ผิด มันจะผิดเพราะอะไร"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));
    // The spaces around this text are dropped on the way to the record: the stored counter and the
    // pre-mortem below are compared without them.
    world.replace(QStringLiteral("daily_field_counter"), QStringLiteral(" ลูกค้าอาจรอเพราะเอกสารไม่ครบ "));
    // The error goes away as soon as the text changes, before the next button is pressed again.
    EXPECT_EQ(world.errorLine(), std::nullopt);
    world.press(QStringLiteral("daily_next"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("2/3"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_owner")), QStringLiteral("ใครทำ: คุณ"));
    EXPECT_TRUE(world.shows(QStringLiteral("daily_back")));
    world.type(QStringLiteral("daily_field_nextStep"), QStringLiteral("ถามทีมขาย 3 คน"));
    world.press(QStringLiteral("daily_next"));

    ASSERT_TRUE(world.shows(QStringLiteral("daily_review")));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("3/3"));
    EXPECT_EQ(world.nextLabel(), QStringLiteral("บันทึก"));
    // A tag tells where an untouched value came from: the metric and the AI role from the answer,
    // the due date from the default of seven days. The counter and the next step were typed by
    // hand, so they carry no tag.
    EXPECT_EQ(world.textOf(QStringLiteral("daily_review_filled_metric")), QStringLiteral("เติมจากคำตอบของคุณ"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_review_filled_aiRole")), QStringLiteral("เติมจากคำตอบของคุณ"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_review_filled_dueDate")), QStringLiteral("ค่าเริ่มต้น · +7 วัน"));
    EXPECT_FALSE(world.shows(QStringLiteral("daily_review_filled_counter")));
    EXPECT_FALSE(world.shows(QStringLiteral("daily_review_filled_nextStep")));

    // The confidence reads "—" with the thumb at rest until it is moved.
    EXPECT_EQ(world.textOf(QStringLiteral("daily_confidence_value")), QStringLiteral("—"));
    auto* slider = world.find<PercentSlider>(QStringLiteral("daily_confidence_slider"));
    ASSERT_NE(slider, nullptr);
    // The resting thumb at 50 is a position and not an answer. The save below is refused until the
    // user moves it, so 50 is never stored by default.
    EXPECT_EQ(slider->position(), 50);
    world.press(QStringLiteral("daily_next"));
    EXPECT_EQ(world.errorLine(), QStringLiteral("เลื่อนบอกว่ามั่นใจกี่ %"));
    EXPECT_TRUE(world.shows(QStringLiteral("daily_review")));
    slider->setFocus();
    // One press of the right arrow moves the thumb a step of ten, from 50 to 60, which is the
    // "60%" shown next and the 60 found in the record.
    QTest::keyClick(slider, Qt::Key_Right);
    world.settle();
    EXPECT_EQ(world.textOf(QStringLiteral("daily_confidence_value")), QStringLiteral("60%"));
    EXPECT_EQ(world.errorLine(), std::nullopt);

    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_done")));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_done_line")), QStringLiteral("เก็บไว้ — ถึงวันที่ตั้งไว้ จะถามกลับว่าได้ผลไหม"));
    // The date is the default due date: the world's clock stands on 7 March, and seven days later
    // is 14 March. The quoted text is the metric, which still holds the prefilled answer.
    EXPECT_EQ(world.textOf(QStringLiteral("daily_recurrence")),
              QStringLiteral("14 Mar จะถามกลับว่า \"") + kRichAnswer + QStringLiteral("\" เกิดขึ้นไหม"));
    // Only the last haptic is checked; earlier steps may have played others.
    EXPECT_EQ(world.haptics().played.back(), HapticFeedback::heavyImpact);

    const qm::Json record = world.decisionRecord(kFirstSession);
    EXPECT_EQ(record["card_id"].get<std::string>(), "see_01");
    EXPECT_EQ(record["decision"].get<std::string>(), "keep");
    EXPECT_EQ(record["counter"].get<std::string>(), "ลูกค้าอาจรอเพราะเอกสารไม่ครบ");
    EXPECT_EQ(record["next_step"].get<std::string>(), "ถามทีมขาย 3 คน");
    EXPECT_EQ(record["owner"].get<std::string>(), "คุณ");
    EXPECT_EQ(record["confidence"].get<int>(), 60);
    EXPECT_EQ(record["metric"].get<std::string>(), kRichAnswer.toStdString());
    // Makes the provider load again, so that the action read below comes from what was just stored
    // and not from a value cached before the save.
    world.container().invalidate(nextActionProvider(kFirstSession));
    const NextAction action = qm::test::await(world.container().readFuture(nextActionProvider(kFirstSession)));
    // The next action uses its own names for the same input: the experiment is the next step and
    // the pre-mortem is the counter.
    EXPECT_EQ(action.experiment(), QStringLiteral("ถามทีมขาย 3 คน"));
    EXPECT_EQ(action.preMortem(), QStringLiteral("ลูกค้าอาจรอเพราะเอกสารไม่ครบ"));
    EXPECT_EQ(action.dueDate(), qm::Instant::local(2025, 3, 14));
    const std::optional<SoloSession> finished = qm::test::await(world.sessions().byId(kFirstSession));
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->status(), SessionStatus::completed);
    // Exact equality works because the world's clock gives the same time at the save and at this
    // check.
    EXPECT_EQ(finished->finishedAt(), world.clock().now());

    world.press(QStringLiteral("daily_done_button"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/")));
}

// The edit is a detour from the review and not another page: the counter stays at "3/3", the
// button's label changes, and the same button returns to the review once the text is accepted.
TEST_F(DailyFlow, keep_aReviewRowOpensItsFieldForAnEdit_andDoneReturnsToTheReview)
{
    toDecision();
    world.press(QStringLiteral("daily_decision_keep"));
    world.type(QStringLiteral("daily_field_counter"), QStringLiteral("ลูกค้าอาจรอเพราะเอกสารไม่ครบ"));
    world.press(QStringLiteral("daily_next"));
    world.type(QStringLiteral("daily_field_nextStep"), QStringLiteral("ถามทีมขาย 3 คน"));
    world.press(QStringLiteral("daily_next"));
    world.press(QStringLiteral("daily_review_metric"));
    ASSERT_TRUE(world.shows(QStringLiteral("daily_field_metric")));
    EXPECT_EQ(world.nextLabel(), QStringLiteral("เสร็จ"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("3/3"));
    auto* metric = world.find<GrowingTextField>(QStringLiteral("daily_field_metric"));
    // Replaces the whole prefilled text, where typing would only add to it. The short word is then
    // refused, which shows that an edit made from the review passes through a check of its own.
    metric->setPlainText(QStringLiteral("เร็ว"));
    world.settle();
    world.press(QStringLiteral("daily_next"));
    EXPECT_TRUE(world.errorLine().has_value());
    EXPECT_TRUE(world.shows(QStringLiteral("daily_field_metric")));
    // Uses the pointer taken before the refused press, so a refusal has to leave the field widget
    // in place and not rebuild it.
    metric->setPlainText(QStringLiteral("ตอบลูกค้าภายใน 1 วัน"));
    world.settle();
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.shows(QStringLiteral("daily_review")));
    EXPECT_EQ(world.screen()->state().text(DailyField::metric), QStringLiteral("ตอบลูกค้าภายใน 1 วัน"));
}

// Park counts its date page as the third of three and has no review, so that page already carries
// the save label.
TEST_F(DailyFlow, park_runsThreePages_savesWithบันทึก_andTheDoneViewNamesTheReopenDate)
{
    toDecision();
    world.press(QStringLiteral("daily_decision_park"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));
    world.type(QStringLiteral("daily_field_reopenReason"), QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล"));
    world.press(QStringLiteral("daily_next"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("2/3"));
    world.type(QStringLiteral("daily_field_parkCounter"), QStringLiteral("ทีมไม่เคยขาดข้อมูลนี้จริง แค่รู้สึก"));
    world.press(QStringLiteral("daily_next"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("3/3"));
    EXPECT_EQ(world.nextLabel(), QStringLiteral("บันทึก"));
    // The default reopen date (two weeks, the day only) selects no chip.
    EXPECT_EQ(world.textOf(QStringLiteral("daily_reopen_label")), QStringLiteral("เปิดใหม่: 21 Mar"));
    // The default lies fourteen days ahead, which matches none of the three chips, so none of them
    // may look chosen.
    for (const char* chip : {"daily_reopen_7", "daily_reopen_30", "daily_reopen_90"})
        EXPECT_FALSE(world.find<ChoiceChip>(QString::fromLatin1(chip))->isSelected()) << chip;
    world.press(QStringLiteral("daily_reopen_30"));
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("daily_reopen_30"))->isSelected());
    // Counted from 7 March, thirty days make 37 March, and March has 31 days, so the label reads 6
    // April.
    EXPECT_EQ(world.textOf(QStringLiteral("daily_reopen_label")), QStringLiteral("เปิดใหม่: 6 Apr"));
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_done")));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_recurrence")), QStringLiteral("จดวันเปิดใหม่ไว้: 6 Apr"));
    const qm::Json record = world.decisionRecord(kFirstSession);
    EXPECT_EQ(record["decision"].get<std::string>(), "park");
    EXPECT_EQ(record["reopen_reason"].get<std::string>(), "เมื่อทีมมีคนดูแลข้อมูล");
    // A chip's date keeps the clock's time of day, exactly thirty times 24 hours after now, while
    // the default date holds the day alone.
    EXPECT_EQ(record["reopen_date"].get<std::string>(), (world.clock().now() + 30 * 24h).toIso8601().toStdString());
    // No next action for a park.
    EXPECT_FALSE(world.insight(kFirstSession, QStringLiteral("next_action_") + kFirstSession).has_value());
}

// With a single page and no review, the first press of the button is already the save, so the
// check on the reason is all that stands before the decision is stored.
TEST_F(DailyFlow, kill_isOnePageWhoseButtonSaysทิ้ง_andAShortReasonIsRefused)
{
    toDecision();
    world.press(QStringLiteral("daily_decision_kill"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/1"));
    EXPECT_EQ(world.nextLabel(), QStringLiteral("ทิ้ง"));
    // Five letters and marks are not enough.
    world.type(QStringLiteral("daily_field_killWhy"), QStringLiteral("ไม่ดี"));
    world.press(QStringLiteral("daily_next"));
    EXPECT_EQ(world.errorLine(), QStringLiteral("ทิ้งได้ — แต่เขียนหนึ่งบรรทัดว่าทำไม"));
    EXPECT_FALSE(world.shows(QStringLiteral("daily_done")));
    world.replace(QStringLiteral("daily_field_killWhy"), QStringLiteral(" ทีมทำอยู่แล้ว "));
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_done")));
    // A killed idea has no date to come back on, so the done view leaves out the line that keep
    // and park show.
    EXPECT_FALSE(world.shows(QStringLiteral("daily_recurrence")));
    const qm::Json record = world.decisionRecord(kFirstSession);
    EXPECT_EQ(record["decision"].get<std::string>(), "kill");
    EXPECT_EQ(record["why"].get<std::string>(), "ทีมทำอยู่แล้ว");
}

// Switching resets the page but not the fields: each decision opens at its first page, while texts
// and the chosen date stay in the flow's state.
TEST_F(DailyFlow, switchingDecisionsKeepsWhatWasTyped_andTheSelectedChipStartsOver)
{
    toDecision();
    world.press(QStringLiteral("daily_decision_park"));
    world.type(QStringLiteral("daily_field_reopenReason"), QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล"));
    world.press(QStringLiteral("daily_next"));
    world.type(QStringLiteral("daily_field_parkCounter"), QStringLiteral("ทีมไม่เคยขาดข้อมูลนี้จริง แค่รู้สึก"));
    world.press(QStringLiteral("daily_next"));
    world.press(QStringLiteral("daily_reopen_7"));
    world.press(QStringLiteral("daily_decision_keep"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));
    world.press(QStringLiteral("daily_decision_park"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));
    EXPECT_EQ(world.find<GrowingTextField>(QStringLiteral("daily_field_reopenReason"))->toPlainText(),
              QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล"));
    // Two presses with no typing get to the date page, because both kept texts still pass the
    // checks of their pages.
    world.press(QStringLiteral("daily_next"));
    world.press(QStringLiteral("daily_next"));
    // The chip's date survived the switch; keep's prefilled tags stay known.
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("daily_reopen_7"))->isSelected());
    EXPECT_TRUE(world.screen()->state().prefilled.contains(DailyField::metric));
    // Park is already selected and stands on page three. Pressing it again is not ignored but goes
    // back to page one.
    world.press(QStringLiteral("daily_decision_park"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));
}

TEST_F(DailyFlow, aFailedDecisionSave_staysWithTheMessage_andTheNextPressSaves)
{
    toDecision();
    world.press(QStringLiteral("daily_decision_kill"));
    world.type(QStringLiteral("daily_field_killWhy"), QStringLiteral("ทีมทำอยู่แล้ว"));
    // Fails a single write. Nothing switches the failure off, yet the second press below succeeds,
    // so the first one must have used it up.
    world.sessions().failWrite();
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(qm::test::runUntil([&] { return world.errorLine() == QStringLiteral("Could not save. Try again."); }));
    EXPECT_FALSE(world.shows(QStringLiteral("daily_done")));
    // The button has to come back after the failure, or the user could not try again. The typed
    // reason is also kept, since the second press saves without retyping it.
    EXPECT_TRUE(world.find<KitButton>(QStringLiteral("daily_next"))->isEnabled());
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_done")));
}

// The answer and its insight are stored even when the worked example that
// follows cannot be had: the bridge step shows without "Could not save".
TEST(DailyCardSave, aWorkedExampleThatFails_leavesTheStoredAnswerOnTheBridgeStepWithoutAnError)
{
    DailyWorld world{{todaysCard(QStringLiteral("see_01")), failingWorkedExamples()}};
    world.openDaily();
    world.answerCard(kRichAnswer);
    DailyWorld::settle();
    EXPECT_EQ(world.screen()->state().step, DailyCardScreen::Step::bridge);
    EXPECT_EQ(world.errorLine(), std::nullopt);
    EXPECT_FALSE(world.screen()->state().workedExample.has_value());
    // Counts the stored answers, so the missing error line cannot hide an answer that was lost
    // together with the worked example.
    EXPECT_EQ(qm::test::await(world.sessions().answersFor(kFirstSession)).size(), 1);
}

} // namespace
} // namespace qm::test

// --- Layout ---------------------------------------------------------------------

namespace qm::test {
namespace {

TEST(DailyLayout, compactStacksTheCard_fromSevenHundredTheCardAndAnswerSplitFiveToSix)
{
    struct Row {
        int width;
        bool split;
    };
    // 699 and 700 are the two sides of the breakpoint, so an off-by-one in the comparison shows up
    // here; 1280 checks a width well inside the split layout.
    for (const Row& row : {Row{699, false}, Row{700, true}, Row{1280, true}}) {
        DailyWorld world{{todaysCard(QStringLiteral("see_01"))}};
        world.openDaily(QSize(row.width, 860));
        ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip"))) << row.width;
        EXPECT_EQ(world.shows(QStringLiteral("daily_wide_split")), row.split) << row.width;
        QWidget* card = world.find(QStringLiteral("daily_card"));
        ASSERT_NE(card, nullptr);
        if (row.split) {
            // No wider than 0.72 of its height.
            EXPECT_LE(card->width(), int(0.72 * card->height()) + 1) << row.width;
            // The cap only bites at 1280, where the split would otherwise be free to take more
            // than 1200; at 700 the window itself is narrower.
            EXPECT_LE(world.find(QStringLiteral("daily_wide_split"))->width(), 1200) << row.width;
        }
        // Guards against a card squeezed flat, which the width limit alone would accept, and
        // covers the stacked layout too.
        EXPECT_GT(card->height(), 300) << row.width;
    }
}

TEST(DailyLayout, theCompactCardFillsWhatTheAnswerPanelLeaves_throughTheFlipTheTypingAndARefusedSave)
{
    DailyWorld world{{todaysCard(QStringLiteral("see_01"))}};
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    // These pointers are taken once and used in each state below, so the step has to keep the same
    // widgets through the flip, the refused save and the typing.
    QWidget* card = world.find(QStringLiteral("daily_card"));
    QWidget* step = world.find(QStringLiteral("daily_card_step"));
    QWidget* panel = world.find(QStringLiteral("daily_answer_panel"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(panel, nullptr);
    QWidget* cardBox = card->parentWidget();
    QWidget* panelBox = panel->parentWidget();
    // The panel (with its padding) ends the step at its own height; the
    // card's box runs from the header down to it.
    const auto expectFilled = [&](const char* when) {
        SCOPED_TRACE(when);
        // A height equal to the size hint means that the panel does not stretch, so spare room
        // goes to the card.
        EXPECT_EQ(panelBox->height(), panelBox->sizeHint().height());
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height. In a
        // step 860 high, a panel box at y 600 with height 260 has its bottom at 859.
        EXPECT_EQ(panelBox->geometry().bottom(), step->height() - 1);
        EXPECT_EQ(cardBox->geometry().bottom() + 1, panelBox->y());
        EXPECT_EQ(cardBox->y(), world.find(QStringLiteral("daily_header"))->geometry().bottom() + 1);
        // The card takes 0.82 of its box after 32 pixels of padding: a box 532 high leaves 500, so
        // the card should be 410, give or take two pixels of rounding.
        EXPECT_NEAR(card->height(), 0.82 * (cardBox->height() - 32), 2.0);
    };
    expectFilled("face down");
    const int faceDown = card->height();
    world.press(QStringLiteral("daily_flip"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_insight_input")));
    // The flip leaves the focus in the answer field, and the header gives
    // way while it has it: measured with the focus moved on to the save
    // button, as below (a focus merely cleared is given back to the field).
    const auto leaveTheField = [&] {
        world.find(QStringLiteral("daily_save"))->setFocus(Qt::TabFocusReason);
        world.settle();
        // Checked before measuring, because expectFilled takes the top of the card's box from the
        // header's geometry.
        ASSERT_TRUE(world.shows(QStringLiteral("daily_header")));
    };
    leaveTheField();
    expectFilled("flipped");
    EXPECT_LT(card->height(), faceDown) << "the answer field takes more room than the flip button";
    // Nothing written: the save is refused with its error line.
    world.press(QStringLiteral("daily_save"));
    ASSERT_EQ(world.errorLine(), QStringLiteral("Write one line first."));
    world.settle();
    expectFilled("refused save");
    // A long answer grows its field to the last line it may take.
    world.type(QStringLiteral("daily_insight_input"), kRichAnswer + QStringLiteral("\n") + kRichAnswer +
                                                          QStringLiteral("\n") + kRichAnswer);
    leaveTheField();
    expectFilled("long answer");
    // The question is read whole, without a scroll bar of its own.
    for (QScrollArea* area : card->findChildren<QScrollArea*>())
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

TEST(DailyLayout, theHeaderGivesWayWhileTheAnswerIsTyped)
{
    DailyWorld world{{todaysCard(QStringLiteral("see_01"))}};
    world.openDaily();
    EXPECT_TRUE(world.shows(QStringLiteral("daily_header")));
    world.press(QStringLiteral("daily_flip"));
    QWidget* field = world.find(QStringLiteral("daily_insight_input"));
    ASSERT_NE(field, nullptr);
    // A widget reports hasFocus() only while its window is active, so the window is activated
    // before the field is given the focus.
    world.window()->activateWindow();
    field->setFocus();
    world.settle();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(world.shows(QStringLiteral("daily_header")));
    field->clearFocus();
    world.settle();
    EXPECT_TRUE(world.shows(QStringLiteral("daily_header")));
}

TEST(DailyLayout, theDoneViewShowsTheStampedDeckWhileTheAnimationCannotPlay)
{
    DailyWorld world{{todaysCard(QStringLiteral("see_01"))}};
    world.openDaily();
    world.answerCard(kRichAnswer);
    world.saveBridgeLine();
    world.press(QStringLiteral("daily_decision_kill"));
    world.type(QStringLiteral("daily_field_killWhy"), QStringLiteral("ทีมทำอยู่แล้ว"));
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_done")));
    auto* hero = dynamic_cast<HeroIllustration*>(world.find(QStringLiteral("daily_hero")));
    ASSERT_NE(hero, nullptr);
    // Waits until the illustration has settled whether it can play; while it is pending, the
    // fallback checks below could catch it halfway.
    ASSERT_TRUE(qm::test::runUntil([&] { return hero->status() != HeroIllustration::Status::pending; }));
    // The fallback is the card's deck with its stamp, shown whenever the
    // animation is not playing.
    auto* stamped = qobject_cast<StampedCard*>(hero->fallback());
    ASSERT_NE(stamped, nullptr);
    EXPECT_EQ(stamped->deck(), DeckId::see);
    // Compares the two instead of demanding true, so the test holds whether or not the animation
    // can play here. isVisibleTo asks about visibility within the hero, whatever its own parents
    // do.
    EXPECT_EQ(stamped->isVisibleTo(hero), hero->showsFallback());
    EXPECT_EQ(hero->asset(), HeroIllustration::kSuccess);
}

} // namespace
} // namespace qm::test

// The daily's ways in and out: the recall before the card, the resume of an
// unfinished daily, the retry after a failed save, midnight, the exit
// dialogs, the back guard and the card step's own checks.

#include "daily_world.h"

#include "core/widgets/date_picker.h"
#include "core/widgets/flick_listener.h"
#include "core/widgets/state_views.h"
#include "features/solo/screens/mode_select_screen.h"
#include "features/closeout/bridge_line_rules.h"

namespace qm::test {
namespace {

// The date line of the card step's header ("FRIDAY · 7 MAR"), "" without one.
QString headerDate(const DailyWorld& world)
{
    QWidget* header = world.find(QStringLiteral("daily_header"));
    // The date is taken as the first KitText found under the header. Another KitText placed ahead
    // of it would make the date checks read that text instead.
    const QList<KitText*> texts = header ? header->findChildren<KitText*>() : QList<KitText*>();
    return texts.isEmpty() ? QString() : texts.first()->text();
}

TEST(DailyCard, aDueRecallComesFirst_andTheCardCannotBeFlippedUntilItIsDone)
{
    // Today's card is see_01, the same card the seeded old session answered, so the recall and the
    // daily are told apart by their step keys and not by the card.
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    world.seedDueRecall();
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("recall_step")));
    EXPECT_FALSE(world.shows(QStringLiteral("daily_flip")));
    // The missing flip button alone does not prove the card is locked, because a flick is a second
    // way to act on it. Both must be off while the recall is open.
    EXPECT_FALSE(world.screen()->flickListener()->flicksEnabled());
    EXPECT_EQ(world.find<KitButton>(QStringLiteral("recall_skip"))->label(), QStringLiteral("ข้ามไปก่อน"));
    world.press(QStringLiteral("recall_skip"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    // Skipping counts as done: recallDone turns true without an answer to the recall, and the
    // route stays on the daily.
    EXPECT_TRUE(world.screen()->state().recallDone);
    EXPECT_EQ(world.location(), QStringLiteral("/daily"));
}

TEST(DailyCard, theResumeWinsOverTheRecall_showingThatDailysCardBannerAndStep)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    // Both ways in are seeded at once, so the test decides their order: a due recall would open
    // the recall step if the unfinished daily did not come first.
    world.seedDueRecall();
    // The pending daily sits on think_02 while today's card is see_01, so the card id checked
    // below shows which one was loaded. No bridge line is seeded, which is why the resume lands on
    // the bridge step and not on the decision.
    world.seedPending(QStringLiteral("pending"), QStringLiteral("think_02"), kRichAnswer);
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_bridge_step")));
    EXPECT_FALSE(world.shows(QStringLiteral("recall_step")));
    // The recall was not shown, yet it is marked done, so it cannot come up later in the resumed
    // daily.
    EXPECT_TRUE(world.screen()->state().recallDone);
    EXPECT_EQ(world.screen()->card()->id(), QStringLiteral("think_02"));
    EXPECT_EQ(world.screen()->state().sessionId, QStringLiteral("pending"));
    EXPECT_EQ(world.textOf(QStringLiteral("daily_pending_banner")),
              QStringLiteral("ยังไม่ได้ตัดสินใจ: ") + dailySessionTitle(QStringLiteral("Card"), kRichAnswer));
    // Its bridge and decision are saved against that daily.
    world.saveBridgeLine();
    // The insight id is built from the session and the card, "bridge_" + pending + "_" + think_02.
    // A bridge saved against today's card or a fresh session would have another id and not be
    // found here.
    EXPECT_TRUE(world.insight(QStringLiteral("pending"), QStringLiteral("bridge_pending_think_02")).has_value());
    EXPECT_TRUE(world.dailySessions().size() == 1);
}

TEST(DailyCard, aPendingDailyOnAnUnknownCard_isNotResumed)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    // No bridge is passed with this id on purpose: seedPending looks the card up only to save a
    // bridge, and it dereferences the result without a check.
    world.seedPending(QStringLiteral("pending"), QStringLiteral("gone_99"), kRichAnswer);
    world.openDaily();
    // The banner must stay away, and there is no event to wait for when nothing happens. The short
    // advance gives the screen time to show a banner if it were going to.
    world.advance(100ms);
    EXPECT_TRUE(world.shows(QStringLiteral("daily_flip")));
    EXPECT_FALSE(world.shows(QStringLiteral("daily_pending_banner")));
    EXPECT_EQ(world.screen()->state().sessionId, std::nullopt);
}

// One draft and the page it should open on. expectedProgress reads "page/pages", and expectedField
// is nullopt when the page shown has no single field of its own, as on the keep decision's review.
struct ResumeCase {
    const char* name;
    DailyDecision decision;
    DailyClosure::Fields form;
    QString expectedProgress;
    std::optional<DailyField> expectedField;
};

class DailyResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(DailyResume, aDraftOpensItsDecisionOnTheFirstBlockedPage_keepOnItsFirst)
{
    const ResumeCase& c = GetParam();
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    // The bridge line is what carries the resume past the bridge step. With the draft on top, the
    // decision and its form are known too, so the screen has a page to choose.
    world.seedPending(QStringLiteral("pending"), QStringLiteral("see_02"), kRichAnswer, kBridge,
                      DailyDraft{.decision = c.decision, .closure = DailyClosure(c.form), .bridge = {}});
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_decision_step"))) << c.name;
    // The chip's key ends in the decision's stored name, so park is looked up as
    // "daily_decision_park".
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("daily_decision_") + valueName(c.decision))->isSelected());
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), c.expectedProgress) << c.name;
    EXPECT_EQ(world.screen()->state().shownField(), c.expectedField) << c.name;
    // The form's text must come back as well as its page. Rows without a reopen reason compare an
    // empty text with an empty text.
    EXPECT_EQ(world.screen()->state().text(DailyField::reopenReason), c.form.reopenReason) << c.name;
}

// Park has three pages here: reason, counter, date. With only the reason filled the first blocked
// page is the counter, "2/3"; with all three filled nothing is blocked and the last page opens,
// "3/3". Keep behaves differently: it opens on its first page, and once the counter and the next
// step are both filled only the review is left, "1/1" with no field.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyResume,
    ::testing::Values(
        ResumeCase{"parkWithItsReason_opensTheCounter", DailyDecision::park,
                   {.reopenReason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล")}, QStringLiteral("2/3"),
                   DailyField::parkCounter},
        ResumeCase{"parkComplete_opensTheLastPage", DailyDecision::park,
                   {.reopenReason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล"),
                    .reopenDate = qm::Instant::local(2025, 4, 1),
                    .parkCounter = QStringLiteral("ทีมไม่เคยขาดข้อมูลนี้จริง แค่รู้สึก")},
                   QStringLiteral("3/3"), DailyField::reopenDate},
        ResumeCase{"killEmpty_opensItsPage", DailyDecision::kill, {}, QStringLiteral("1/1"), DailyField::killWhy},
        ResumeCase{"keep_opensItsFirstPage", DailyDecision::keep, {.nextStep = QStringLiteral("ถามทีมขาย 3 คน")},
                   QStringLiteral("1/2"), DailyField::counter},
        ResumeCase{"keepCompleteButConfidence_opensTheReviewAlone", DailyDecision::keep,
                   {.counter = QStringLiteral("ลูกค้าอาจรอเพราะเอกสารไม่ครบ"),
                    .nextStep = QStringLiteral("ถามทีมขาย 3 คน")},
                   QStringLiteral("1/1"), std::nullopt}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

TEST(DailyCard, aRetryAfterAFailedAnswerWrite_reusesTheSession_andRedoesOnlyWhatFailed)
{
    struct Row {
        const char* name;
        int failAfter;  // writes that still go through: the session, then the answer
        // Writes the second press should make, counted from after the failure, so it shows what
        // was redone.
        int retryWrites;
    };
    // A full save is three writes in order: session, answer, insight. With one let through, the
    // answer fails and the retry owes the answer and the insight, 2 writes. With two let through,
    // only the insight is missing, 1 write. A retry that began again from the session would count
    // more in both rows.
    for (const Row& row : {Row{"answerFails", 1, 2}, Row{"insightFails", 2, 1}}) {
        DailyWorld world({todaysCard(QStringLiteral("see_01"))});
        world.openDaily();
        world.press(QStringLiteral("daily_flip"));
        world.type(QStringLiteral("daily_insight_input"), kRichAnswer);
        // Armed after the typing and right before the press, so the count of allowed writes starts
        // with the save itself.
        world.sessions().failWrite(row.failAfter);
        world.press(QStringLiteral("daily_save"));
        // The failure comes back asynchronously, so the message is polled for and not read
        // straight after the press.
        ASSERT_TRUE(qm::test::runUntil([&] { return world.errorLine() == QStringLiteral("Could not save. Try again."); }))
            << row.name;
        // The screen has to stay on the card step and drop its busy state, otherwise the second
        // press would have nothing to act on.
        EXPECT_EQ(world.screen()->state().step, DailyCardScreen::Step::card) << row.name;
        EXPECT_FALSE(world.screen()->state().busy) << row.name;
        const int before = world.sessions().writes();
        world.press(QStringLiteral("daily_save"));
        ASSERT_TRUE(world.waitFor(QStringLiteral("daily_bridge_step"))) << row.name;
        EXPECT_EQ(world.sessions().writes() - before, row.retryWrites) << row.name;
        // One session and one answer after two presses: the retry goes on under the id the first
        // press took, and does not leave a half-saved daily beside a complete one.
        EXPECT_EQ(world.dailySessions().size(), 1) << row.name;
        EXPECT_EQ(qm::test::await(world.sessions().answersFor(kFirstSession)).size(), 1) << row.name;
        EXPECT_TRUE(world.insight(kFirstSession, Insight::noteIdFor(kFirstSession, QStringLiteral("see_01"))))
            << row.name;
    }
}

TEST(DailyCard, leftOpenOverMidnightBeforeTheFlip_takesTheNewDaysCardAndDate)
{
    // No card override here: the daily card has to come from the shipped decks by date, since a
    // fixed card could not change at midnight.
    DailyWorld world;
    const std::shared_ptr<CardRepository> cards = world.container().read(cardRepositoryProvider);
    const QString friday = qm::test::await(cards->dailyCard(qm::Instant::local(2025, 3, 7, 12))).id();
    const QString saturday = qm::test::await(cards->dailyCard(qm::Instant::local(2025, 3, 8, 12))).id();
    // If both days drew the same card, the card check after midnight would pass even when nothing
    // was reloaded.
    ASSERT_NE(friday, saturday) << "pick two days with different daily cards";
    struct Moment {
        const char* name;
        qm::Instant at;
        QString date;
        QString card;
    };
    const QList<Moment> moments = {
        {"23:59", qm::Instant::local(2025, 3, 7, 23, 59), QStringLiteral("FRIDAY · 7 MAR"), friday},
        {"00:01", qm::Instant::local(2025, 3, 8, 0, 1), QStringLiteral("SATURDAY · 8 MAR"), saturday},
    };
    // The clock is set before the screen opens, so the first load already belongs to Friday and
    // the Saturday row is a real change.
    world.clock().set(moments[0].at);
    world.openDaily();
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        // Date and timers are moved separately: set changes what the clock says, and the advance
        // lets timers come due. Both are needed, because a new date alone does not wake the
        // screen.
        world.clock().set(moment.at);
        // The app's own timer, due at midnight.
        world.advance(std::chrono::minutes(1));
        // The new day's card is loaded asynchronously, so the header is polled until it shows the
        // expected date. On a timeout the message prints the date that was there.
        ASSERT_TRUE(qm::test::runUntil([&] { return headerDate(world) == moment.date; })) << headerDate(world).toStdString();
        ASSERT_TRUE(world.screen()->card());
        EXPECT_EQ(world.screen()->card()->id(), moment.card);
        EXPECT_TRUE(world.shows(QStringLiteral("daily_flip")));
    }
    // The card turned is the new day's.
    world.press(QStringLiteral("daily_flip"));
    // The insight field appears only once the card is turned, so waiting for it makes sure the
    // card id is read after the flip.
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_insight_input")));
    EXPECT_EQ(world.screen()->card()->id(), saturday);
}

TEST(DailyCard, aDailyAnsweredAcrossMidnight_keepsTheCardItShowed)
{
    DailyWorld world;
    world.clock().set(qm::Instant::local(2025, 3, 7, 23, 50));
    const std::shared_ptr<CardRepository> cards = world.container().read(cardRepositoryProvider);
    const QString before = qm::test::await(cards->dailyCard(qm::Instant::local(2025, 3, 7, 23, 50))).id();
    const QString after = qm::test::await(cards->dailyCard(qm::Instant::local(2025, 3, 8, 0, 10))).id();
    // As with the unflipped card, two equal cards would hide a swap at midnight.
    ASSERT_NE(before, after) << "pick two days with different daily cards";
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    world.press(QStringLiteral("daily_flip"));
    // The clock passes midnight only after the flip. That order is the point of the test: an
    // unflipped card would be replaced by Saturday's, a flipped one is already being answered.
    world.clock().set(qm::Instant::local(2025, 3, 8, 0, 10));
    // The app's own timer sees the day end: the card being answered stays,
    // and so does its date.
    world.advance(std::chrono::minutes(20));
    EXPECT_EQ(world.screen()->card()->id(), before);
    // The header gives way while the answer field has the focus the flip
    // gave it: it is read with the focus moved on.
    world.find(QStringLiteral("daily_save"))->setFocus(Qt::TabFocusReason);
    world.settle();
    EXPECT_EQ(headerDate(world), QStringLiteral("FRIDAY · 7 MAR"));
    world.type(QStringLiteral("daily_insight_input"), kRichAnswer);
    // A copy is kept because the checks after the save still need the card the answer was written
    // on.
    const ThinkingCard shown = *world.screen()->card();
    // The card comes from the date and its deck is not fixed, so the test adapts: a build or prove
    // card asks for a basis before it saves, and a nudge may take one more press.
    if (shown.deck() == DeckId::build || shown.deck() == DeckId::prove)
        world.press(QStringLiteral("basis_fact"));
    world.press(QStringLiteral("daily_save"));
    if (world.shows(QStringLiteral("evidence_nudge")))
        world.press(QStringLiteral("daily_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_bridge_step")));
    EXPECT_EQ(shown.id(), before);
    ASSERT_EQ(world.dailySessions().size(), 1);
    // The stored session must name Friday's card although it is saved on Saturday. The decision
    // record at the end is checked for the same card, so all of the daily stays with the day it
    // began.
    EXPECT_EQ(world.dailySessions()[0].cardIds(), QStringList{before});
    world.saveBridgeLine();
    // Kill is the shortest way to the end: its only page is the reason, so a single press on next
    // finishes the daily.
    world.press(QStringLiteral("daily_decision_kill"));
    world.type(QStringLiteral("daily_field_killWhy"), QStringLiteral("ทีมทำอยู่แล้ว"));
    world.press(QStringLiteral("daily_next"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_done")));
    EXPECT_EQ(world.decisionRecord(kFirstSession)["card_id"].get<std::string>(), before.toStdString());
}

// The checks on the card step run in a fixed order, one for each press: an empty answer, then a
// missing basis, then the evidence nudge, then the save. Each press below gets past one more of
// them.
TEST(DailyCard, aBuildCardWithoutBasis_asksForItFirst_thenNudgesOnce_thenSaves)
{
    DailyWorld world({todaysCard(QStringLiteral("build_01"))});
    world.openDaily();
    world.press(QStringLiteral("daily_flip"));
    world.press(QStringLiteral("daily_save"));
    EXPECT_EQ(world.errorLine(), QStringLiteral("Write one line first."));
    world.type(QStringLiteral("daily_insight_input"), QStringLiteral("ให้ทีมใช้บ่อยขึ้น"));
    // Typing clears the message at once and does not wait for the next save; choosing a basis does
    // the same further down.
    EXPECT_EQ(world.errorLine(), std::nullopt);
    world.press(QStringLiteral("daily_save"));
    EXPECT_EQ(world.errorLine(), QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?"));
    // While the basis is missing the nudge must hold back, so that the user gets one request at a
    // time.
    EXPECT_FALSE(world.shows(QStringLiteral("evidence_nudge")));
    world.press(QStringLiteral("basis_assumption"));
    EXPECT_EQ(world.errorLine(), std::nullopt);
    world.press(QStringLiteral("daily_save"));
    ASSERT_TRUE(world.shows(QStringLiteral("evidence_nudge")));
    // The nudge stops the press before anything is stored. The next press goes through with the
    // same answer, so it warns but does not block.
    EXPECT_TRUE(world.dailySessions().isEmpty());
    world.press(QStringLiteral("daily_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_bridge_step")));
    const QList<Answer> answers = qm::test::await(world.sessions().answersFor(kFirstSession));
    ASSERT_EQ(answers.size(), 1);
    // The basis is stored by its plain name, the same ending the chip's key has in
    // "basis_assumption".
    EXPECT_EQ(answers[0].basis(), QStringLiteral("assumption"));
    // After a nudged answer the worked example of the deck comes with the bridge.
    ASSERT_TRUE(world.waitFor(QStringLiteral("deck_worked_example")));
    // The bridge step quotes the user's own answer, so the expected text includes the double
    // quotes around it.
    EXPECT_EQ(world.textOf(QStringLiteral("daily_own_answer")), QStringLiteral("\"ให้ทีมใช้บ่อยขึ้น\""));
}

TEST(DailyCard, aShortBridgeLineIsRefused_andTheLaterButtonKeepsADraftAndGoesHome)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    world.openDaily();
    world.answerCard(kRichAnswer);
    // Two words naming an occasion, with nothing the user will do then. The bridge rule refuses
    // that, while kBridge passes.
    world.type(QStringLiteral("daily_bridge_input"), QStringLiteral("ประชุมทีม"));
    world.press(QStringLiteral("daily_bridge_save"));
    EXPECT_EQ(world.errorLine(), bridgeBlocker(QStringLiteral("ประชุมทีม")));
    // The comparison above would also hold if the rule found nothing wrong and no message was
    // shown. This makes sure that there was a refusal.
    EXPECT_TRUE(world.errorLine().has_value());
    world.press(QStringLiteral("daily_later"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/")));
    // Read through the provider the resume depends on, so the test sees the daily as the next
    // visit would find it.
    const std::optional<PendingDaily> pending = qm::test::await(world.container().readFuture(pendingDailyProvider));
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->sessionId, kFirstSession);
    ASSERT_TRUE(pending->draft.has_value());
    // A line refused as a bridge is still kept as a draft, so leaving does not lose what was
    // typed. No decision was chosen yet, and the draft says so.
    EXPECT_EQ(pending->draft->bridge, QStringLiteral("ประชุมทีม"));
    EXPECT_EQ(pending->draft->decision, std::nullopt);
}

TEST(DailyCard, theExitDialogsDecisionChipLeavesTheBridgeStep_andSaveOpensThatDecision)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    world.openDaily();
    world.answerCard(kRichAnswer);
    world.press(QStringLiteral("daily_close"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_exit_dialog")));
    world.press(QStringLiteral("daily_exit_park"));
    // Gives the dialog time to close before its absence is checked.
    world.advance(500ms);
    EXPECT_FALSE(world.shows(QStringLiteral("daily_exit_dialog")));
    EXPECT_TRUE(world.shows(QStringLiteral("daily_bridge_step")));
    // The choice is only remembered. The bridge line is still missing, so the screen stays on the
    // bridge step and opens park once that line is saved, at "1/3" because none of its fields is
    // filled.
    EXPECT_EQ(world.screen()->state().decision, DailyDecision::park);
    world.saveBridgeLine();
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("daily_decision_park"))->isSelected());
    EXPECT_EQ(world.textOf(QStringLiteral("daily_progress")), QStringLiteral("1/3"));

    // "ทำต่อ" stays; "ทำทีหลัง" keeps the decision in the draft and goes home.
    world.press(QStringLiteral("daily_close"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_exit_dialog")));
    // Opened again, the dialog starts from the decision already taken and does not ask afresh.
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("daily_exit_park"))->isSelected());
    world.press(QStringLiteral("daily_exit_stay"));
    world.advance(500ms);
    EXPECT_EQ(world.location(), QStringLiteral("/daily"));
    world.press(QStringLiteral("daily_close"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_exit_later")));
    world.press(QStringLiteral("daily_exit_later"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/")));
    const std::optional<PendingDaily> pending = qm::test::await(world.container().readFuture(pendingDailyProvider));
    ASSERT_TRUE(pending && pending->draft);
    EXPECT_EQ(pending->draft->decision, DailyDecision::park);
    // The bridge was really saved before leaving, so it comes back as the daily's own bridge line
    // and not as draft text.
    EXPECT_EQ(pending->bridge, kBridge);
}

TEST(DailyCard, backOnTheCardStep_popsWithABlankAnswer_andAsksBeforeDiscardingOne)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    // Opened at home and then pushed, so that there is a page under the daily for back to return
    // to.
    world.openDaily(QSize(420, 900), QStringLiteral("/"));
    world.router().push(QStringLiteral("/daily"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    // Nothing has been written, so back leaves at once with no question asked.
    qm::test::await(world.router().back());
    EXPECT_TRUE(world.wentTo(QStringLiteral("/")));

    world.router().push(QStringLiteral("/daily"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    world.press(QStringLiteral("daily_flip"));
    world.type(QStringLiteral("daily_insight_input"), QStringLiteral("บางอย่าง"));
    // The awaited result is false because the guard held the page back. The dialog it opens
    // instead is checked next.
    EXPECT_FALSE(qm::test::await(world.router().back()));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_discard_dialog")));
    world.press(QStringLiteral("daily_discard_cancel"));
    world.advance(500ms);
    EXPECT_EQ(world.location(), QStringLiteral("/daily"));
    // Cancelling must keep the typed text as well as the route.
    EXPECT_EQ(world.find<GrowingTextField>(QStringLiteral("daily_insight_input"))->toPlainText(),
              QStringLiteral("บางอย่าง"));
    // The close button leads to the same question as back. Confirming it leaves for home, and no
    // daily session is stored, since only a save creates one.
    world.press(QStringLiteral("daily_close"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_discard_confirm")));
    world.press(QStringLiteral("daily_discard_confirm"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/")));
    EXPECT_TRUE(world.dailySessions().isEmpty());
}

// The world's clock stands on 7 March 2025, so the range runs from 6 March 2025 to 7 March 2026.
// The draft's due date, 20 February, lies before that range, and the picker opens on the nearest
// day it allows, 6 March. The other date is not in the draft and opens a week ahead, on 14 March.
TEST(DailyCard, theDatePickersDays_runFromYesterdayToAYearAhead_andAnOldDateOpensInside)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    world.seedPending(QStringLiteral("pending"), QStringLiteral("see_02"), kRichAnswer, kBridge,
                      DailyDraft{.decision = DailyDecision::keep,
                                 .closure = DailyClosure({.dueDate = qm::Instant::local(2025, 2, 20)}),
                                 .bridge = {}});
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_decision_step")));
    const qm::DailyFlow::DateRange due = world.screen()->flow().dateRange(false);
    EXPECT_EQ(due.first, QDate(2025, 3, 6));
    EXPECT_EQ(due.last, QDate(2026, 3, 7));
    EXPECT_EQ(due.initial, QDate(2025, 3, 6));
    EXPECT_EQ(world.screen()->flow().dateRange(true).initial, QDate(2025, 3, 14));
}

// What is done on the date page, and the chip that should be selected afterwards; nullopt means
// none of them.
struct ChipCase {
    const char* name;
    std::function<void(DailyWorld&)> act;
    std::optional<int> selected;
};

class ReopenChips : public ::testing::TestWithParam<ChipCase> {};

TEST_P(ReopenChips, aChipShowsSelectedForItsNumberOfDaysAhead)
{
    const ChipCase& c = GetParam();
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    // Reason and counter are filled and the date is left out, so the resume opens park on its date
    // page, where the chips are.
    world.seedPending(QStringLiteral("pending"), QStringLiteral("see_02"), kRichAnswer, kBridge,
                      DailyDraft{.decision = DailyDecision::park,
                                 .closure = DailyClosure({.reopenReason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล"),
                                                          .parkCounter = QStringLiteral("ทีมไม่เคยขาดข้อมูลนี้จริง แค่รู้สึก")}),
                                 .bridge = {}});
    world.openDaily();
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_reopen_7"))) << c.name;
    c.act(world);
    for (int days : {7, 30, 90}) {
        auto* chip = world.find<ChoiceChip>(QStringLiteral("daily_reopen_") + QString::number(days));
        ASSERT_NE(chip, nullptr);
        // An empty optional equals no number, so a row expecting nullopt requires all three chips
        // to be unselected.
        EXPECT_EQ(chip->isSelected(), c.selected == days) << c.name << " chip " << days;
    }
}

// Picks a day through the real dialog. The ASSERTs end only this helper and not the calling test,
// so a missing picker also shows up in the chip checks that follow.
void pickDay(DailyWorld& world, QDate day)
{
    world.press(QStringLiteral("daily_reopen_pick"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("date_picker")));
    auto* calendar = world.find<CalendarView>(QStringLiteral("date_picker_calendar"));
    ASSERT_NE(calendar, nullptr);
    // The day is found by its ISO date, for instance "date_picker_day_2025-03-15". Its month is
    // shown first, as a day in a month not on view could not be pressed.
    calendar->showMonth(day);
    world.settle();
    world.press(QStringLiteral("date_picker_day_") + day.toString(Qt::ISODate));
    world.press(QStringLiteral("date_picker_ok"));
    world.advance(500ms);
}

// Selection follows the distance in days and not the way the date was set. From 7 March, picking
// 14 March is 7 days and lights the week chip, while 15 March is 8 days and matches none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReopenChips,
    ::testing::Values(
        ChipCase{"theDefaultTwoWeeks_selectsNone", [](DailyWorld&) {}, std::nullopt},
        ChipCase{"aTappedMonth", [](DailyWorld& w) { w.press(QStringLiteral("daily_reopen_30")); }, 30},
        ChipCase{"aTappedQuarter_afterAWeek",
                 [](DailyWorld& w) {
                     // Two taps in a row check that the later one replaces the earlier: the week
                     // chip must be off again when the quarter is on.
                     w.press(QStringLiteral("daily_reopen_7"));
                     w.press(QStringLiteral("daily_reopen_90"));
                 },
                 90},
        ChipCase{"aDayPickedAWeekAhead", [](DailyWorld& w) { pickDay(w, QDate(2025, 3, 14)); }, 7},
        ChipCase{"aDayPickedEightDaysAhead", [](DailyWorld& w) { pickDay(w, QDate(2025, 3, 15)); }, std::nullopt}),
    [](const ::testing::TestParamInfo<ChipCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

TEST(DailyCard, thePlayHubsDailyTile_opensTodaysCard)
{
    DailyWorld world({todaysCard(QStringLiteral("see_01"))});
    // This test needs two real screens in the route table, the hub and the daily, so it fills
    // AppScreens itself where openDaily would supply only the daily.
    AppScreens screens;
    screens.modeSelect = [&world] { return new ModeSelectScreen(world.container()); };
    screens.dailyCard = [&world] { return new DailyCardScreen(world.container()); };
    world.open(QStringLiteral("/modes"), std::move(screens));
    auto* tile = world.find<ModeTile>(QStringLiteral("mode_tile_daily_thinking"));
    ASSERT_NE(tile, nullptr);
    // The click goes to the tile's accessible node, so the way in is tested on the element that
    // assistive tools address.
    DailyWorld::click(tile->accessibleNode());
    ASSERT_TRUE(world.wentTo(QStringLiteral("/daily")));
    ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
    EXPECT_EQ(world.screen()->card()->id(), QStringLiteral("see_01"));
    // Opening the daily stores nothing. A session appears only when an answer is saved, so looking
    // in from the hub leaves no unfinished daily behind.
    EXPECT_TRUE(world.storedSessions().isEmpty());
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// The parameter says whether an unfinished daily is seeded as well.
class NoCardForToday : public ::testing::TestWithParam<bool> {};

TEST_P(NoCardForToday, theErrorViewShowsEvenWithAnUnfinishedDaily_andTryAgainLoadsItAnew)
{
    const bool withPending = GetParam();
    // Shared between the test and the provider's function, which reads it on each run. Changing it
    // later alters what the next load does without replacing the override.
    auto failing = std::make_shared<bool>(true);
    DailyWorld world({dailyCardProvider.overrideWith([failing](qm::Ref& ref) -> QCoro::Task<ThinkingCard> {
        if (*failing)
            throw qm::ContentError(QStringLiteral("no active card"));
        co_return *ref.read(cardRepositoryProvider)->byId(QStringLiteral("see_01"));
    })});
    if (withPending)
        world.seedPending(QStringLiteral("pending"), QStringLiteral("think_02"), kRichAnswer);
    world.openDaily();
    // The provider's retries run out on the scheduler's time.
    ASSERT_TRUE(qm::test::runUntil([&] {
        // Each poll moves the scheduler on by seven seconds, until the retries are used up and the
        // error view shows. Without this the provider would stay between two attempts.
        world.advance(std::chrono::seconds(7));
        return world.shows(QStringLiteral("daily_card_error"));
    }));
    auto* error = world.find<ErrorStateView>(QStringLiteral("daily_card_error"));
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("No card for today"));
    EXPECT_EQ(error->retryButton()->label(), QStringLiteral("TRY AGAIN"));
    // The unfinished daily waits behind the error view.
    EXPECT_FALSE(world.shows(QStringLiteral("daily_pending_banner")));
    *failing = false;
    // The flag is cleared before the click, so the load that the button starts can find a card.
    DailyWorld::click(error->retryButton());
    if (withPending) {
        // After the retry the usual order holds again: an unfinished daily wins with its own card,
        // think_02, and without one today's card, see_01, waits to be flipped.
        ASSERT_TRUE(world.waitFor(QStringLiteral("daily_pending_banner")));
        EXPECT_EQ(world.screen()->card()->id(), QStringLiteral("think_02"));
    } else {
        ASSERT_TRUE(world.waitFor(QStringLiteral("daily_flip")));
        EXPECT_EQ(world.screen()->card()->id(), QStringLiteral("see_01"));
    }
}

// Bool() runs the test for false and true, and the generator gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(DailyCard, NoCardForToday, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "withAnUnfinishedDaily" : "alone"; });

} // namespace
} // namespace qm::test

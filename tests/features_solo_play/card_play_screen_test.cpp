// The card play screen driven by its keys on a real store: the phases and
// their buttons, the two layouts, gestures, one move at a time, the answer
// and insight stages, and the ways out.

#include "play_world.h"

#include "support/keyboard_reach.h"
#include "support/manual_animations.h"
#include "support/worked_example_fakes.h"

#include "core/motion/motion.h"

#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/state_views.h"
#include "support/remote_fixture.h"
#include "support/service_clients.h"
#include "features/canvas/canvas_controller.h"
#include "features/home/data/home_providers.h"
#include "features/solo/widgets/problem_spine.h"
#include "features/solo/facilitator/facilitator_client.h"
#include "features/solo/play/canvas_button.h"
#include "features/cards/advisory_timer.h"
#include "features/solo/play/playing_card.h"
#include "features/solo/play/wide_intro_panel.h"
#include "features/solo/widgets/answer_guidance.h"
#include "features/cards/basis_tag.h"
#include "features/cards/flip_card.h"

#include "core/widgets/view_finder.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

namespace qm {
namespace {

using namespace std::chrono_literals;
using qm::test::PlayWorld;

const QStringList kQuick{QStringLiteral("see_01"), QStringLiteral("think_01"), QStringLiteral("build_01")};

// The keys of the screen's controls that Tab reaches, in the order it reaches them.
QStringList tabStops(QWidget* screen)
{
    QStringList keys;
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            keys << w->objectName();
    }
    return keys;
}

QCoro::Task<> doneAtOnce()
{
    co_return;
}

class CardPlayScreenTest : public ::testing::Test {
protected:
    PlayWorld world;
};

// At the largest text scale on a small window every phase of a card keeps
// each control reachable by Tab and shown when focused, and no part of the
// card (its English line) sits in a scroll area the keyboard cannot scroll.
TEST_F(CardPlayScreenTest, atTheLargestTextScaleEveryPhaseIsReachedFromTheKeyboard)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay(QSize(800, 600));
    qm::test::LargeText large(world.window());
    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    struct Phase {
        SoloPhase phase;
        const char* press; // what moves on to the next phase
    };
    for (const Phase& p : {Phase{SoloPhase::cardIntro, "play_flip"}, Phase{SoloPhase::thinking, "play_write"},
                           Phase{SoloPhase::answering, nullptr}}) {
        SCOPED_TRACE(int(p.phase));
        ASSERT_TRUE(qm::test::runUntil([&] { return world.phase() == p.phase; }));
        // The turn drawn in pictures has ended: the live side is shown.
        ASSERT_TRUE(qm::test::runUntil([&] {
            const QList<FlipCard*> cards = world.window()->findChildren<FlipCard*>();
            return !cards.isEmpty() && std::none_of(cards.begin(), cards.end(), [](const FlipCard* card) {
                return card->isVisible() && (card->isTurning() || card->isFading());
            });
        }));
        world.settle();
        const qm::test::TabWalk walk = qm::test::walkTabs(world.window());
        EXPECT_FALSE(walk.stops.isEmpty());
        EXPECT_TRUE(walk.outOfView.isEmpty()) << walk.outOfView.join(u',').toStdString();
        EXPECT_TRUE(walk.unreachable.isEmpty()) << walk.unreachable.join(u',').toStdString();
        if (p.press)
            world.press(QString::fromLatin1(p.press));
    }
}

// By mouse as by keyboard: the press that opens the answer leaves the focus
// in its field, so a sentence typed next is the answer, and its spaces press
// no button (Exit session stands next in the Tab order).
TEST_F(CardPlayScreenTest, aClickOnWrite_focusesTheAnswer_andASentenceTypedStaysOnTheCard)
{
    KeyboardSupport::install();
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay();
    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    world.press("play_flip");
    world.press("play_write");
    ASSERT_EQ(world.phase(), SoloPhase::answering);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("answer_field"));
    QTest::keyClicks(focus, QStringLiteral("It is"));
    world.settle();
    EXPECT_EQ(world.location(), QStringLiteral("/play/") + PlayWorld::kSession);
    EXPECT_EQ(world.phase(), SoloPhase::answering);
    EXPECT_EQ(world.state().currentAnswer(), QStringLiteral("It is"));
}

// Where a widget stands in its window.
QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// At the largest text scale on a small window, the insight field that a
// choice card's DONE opens is in view, clear of the buttons under the stage,
// and the line being typed stays in view as the field grows.
TEST_F(CardPlayScreenTest, atTheLargestTextScaleTheInsightFieldAndItsTypedLineStayInView)
{
    KeyboardSupport::install();
    world.seedSession(SoloMode::guidedSprint, {"see_10", "think_01"});
    world.openPlay(QSize(800, 600));
    qm::test::LargeText large(world.window());
    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    world.press("play_flip");
    world.press("play_write");
    world.press("answer_option_0");
    world.press("answer_done");
    ASSERT_EQ(world.phase(), SoloPhase::insight);
    auto* field = world.find<QPlainTextEdit>("insight_field");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(qm::test::runUntil([&] { return field->hasFocus(); }));
    world.settle();
    auto* stage = world.find<QScrollArea>("insight_stage");
    ASSERT_NE(stage, nullptr);
    QWidget* actions = world.find("play_actions");
    const auto clearPart = [&] {
        QRect clear = inWindow(stage->viewport());
        if (actions && actions->isVisible() && inWindow(actions).top() <= clear.bottom())
            clear.setBottom(inWindow(actions).top() - 1);
        return clear;
    };
    const QRect at = inWindow(field);
    EXPECT_TRUE(clearPart().contains(QRect(at.topLeft(), QSize(at.width(), std::min(at.height(), clearPart().height())))))
        << "field at y " << at.top() << ".." << at.bottom() << ", clear " << clearPart().top() << ".."
        << clearPart().bottom();

    for (int line = 0; line < 12; ++line) {
        QTest::keyClicks(field, QStringLiteral("line %1").arg(line));
        QTest::keyClick(field, Qt::Key_Return);
        world.settle();
    }
    const QRect cursor(field->viewport()->mapTo(field->window(), field->cursorRect().topLeft()),
                       field->cursorRect().size());
    EXPECT_TRUE(clearPart().contains(cursor)) << "typed line at y " << cursor.top() << ".." << cursor.bottom()
                                              << ", clear " << clearPart().top() << ".." << clearPart().bottom();
}

// Every phase shows its own buttons, and only those.
TEST_F(CardPlayScreenTest, eachPhaseShowsItsButtons)
{
    struct Expect {
        SoloPhase phase;
        QStringList shown;
    };
    const QStringList all{"play_flip", "play_skip", "play_write", "answer_back", "answer_done", "play_next"};
    const auto check = [&](const Expect& e) {
        ASSERT_EQ(world.phase(), e.phase);
        for (const QString& key : all)
            EXPECT_EQ(world.shows(key), e.shown.contains(key)) << key.toStdString() << " in phase "
                                                               << int(e.phase);
    };
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay();
    check({SoloPhase::cardIntro, {"play_flip"}});
    EXPECT_EQ(world.buttonLabel("play_flip"), "FLIP THE CARD");
    world.press("play_flip");
    check({SoloPhase::thinking, {"play_skip", "play_write"}});
    EXPECT_EQ(world.buttonLabel("play_write"), "WRITE");
    world.press("play_write");
    check({SoloPhase::answering, {"answer_back", "answer_done"}});
    world.press("answer_back");
    check({SoloPhase::thinking, {"play_skip", "play_write"}});
    world.press("play_write");
    world.typeAnswer("ลูกค้ารอ 3 วันทุกครั้ง");
    world.press("answer_done");
    check({SoloPhase::insight, {"play_next"}});
    EXPECT_EQ(world.buttonLabel("play_next"), "NEXT CARD");
    world.press("play_next");
    check({SoloPhase::cardIntro, {"play_flip"}});
    EXPECT_EQ(world.stored()->currentIndex(), 1);
}

// The answer is stored whether or not its worked example can be had; a
// failure to get it is said in the log, not lost.
TEST(CardPlayWorkedExample, aWorkedExampleThatFails_isLogged_andTheAnswerGoesOnToItsInsight)
{
    std::vector<qm::Override> overrides = qm::test::facilitatorOff();
    overrides.push_back(qm::test::failingWorkedExamples());
    PlayWorld world(std::move(overrides));
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay();
    const qm::test::LogCapture log;
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("ทีมขาย 4 คนตอบลีดใหม่ช้า 3 วันทุกครั้ง");
    world.press("answer_done");
    if (world.shows("evidence_nudge") && world.shows("answer_done"))
        world.press("answer_done");
    ASSERT_TRUE(world.waitFor("insight_field"));
    ASSERT_TRUE(qm::test::runUntil([&] {
        return log.lines().join(u'\n').contains(QStringLiteral("show worked example failed:"));
    })) << log.lines().join(u'\n').toStdString();
    EXPECT_FALSE(world.shows("deck_worked_example"));
}

TEST_F(CardPlayScreenTest, wildCardsReadBreakTheRulesAfterTheirDecksFirstAndBuzzOnce)
{
    world.seedSession(SoloMode::quickFlip, {"imagine_01", "imagine_02", "prove_01"});
    world.openPlay();
    EXPECT_EQ(world.buttonLabel("play_flip"), "FLIP THE CARD");
    world.press("play_flip");
    EXPECT_EQ(world.buttonLabel("play_write"), "RE-DESIGN IT");
    EXPECT_EQ(world.haptics().played, std::vector<HapticFeedback>{HapticFeedback::mediumImpact});
    world.press("play_skip");
    ASSERT_EQ(world.state().currentCard()->id(), "imagine_02");
    EXPECT_EQ(world.buttonLabel("play_flip"), "BREAK THE RULES");
    world.haptics().played.clear();
    world.press("play_flip");
    EXPECT_EQ(world.haptics().played, std::vector<HapticFeedback>{HapticFeedback::mediumImpact});
}

// The deck's hand-off reveals itself through effects of its own, and Qt
// cannot paint an effect inside another: the entrance's fade puts its own
// effect on only while it runs.
TEST_F(CardPlayScreenTest, theDeckEntranceFadesOutWithAnEffectOnlyWhileItFades)
{
    Motion::reducedOverride = false;
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay();
    QWidget* entrance = world.find("play_entrance");
    ASSERT_NE(entrance, nullptr);
    EXPECT_TRUE(entrance->isVisible());
    EXPECT_EQ(entrance->graphicsEffect(), nullptr);
    qm::test::ManualAnimations time;  // the fade is looked at while it runs, however slow the machine
    world.press("play_flip");
    EXPECT_NE(entrance->graphicsEffect(), nullptr);
    time.advance(1s);
    EXPECT_TRUE(qm::test::runUntil([&] { return entrance->graphicsEffect() == nullptr; }));
    EXPECT_FALSE(entrance->isVisible());
    // Faded out, it still takes its place.
    EXPECT_TRUE(entrance->sizePolicy().retainSizeWhenHidden());
}

TEST_F(CardPlayScreenTest, theLayoutTurnsWideAtSevenHundredPixels)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay(QSize(699, 800));
    EXPECT_FALSE(world.screen()->isWide());
    EXPECT_FALSE(world.shows("wide_play_split"));
    EXPECT_TRUE(world.shows("play_entrance") || !world.state().isFirstCardOfDeck());
    world.resize(QSize(700, 800));
    EXPECT_TRUE(world.screen()->isWide());
    ASSERT_TRUE(world.shows("wide_play_split"));
    EXPECT_TRUE(world.shows("wide_play_card"));
    EXPECT_TRUE(world.shows("wide_play_stage"));
    // The card stays on the left while the right column takes the stage.
    world.press("play_flip");
    world.press("play_write");
    EXPECT_TRUE(world.shows("wide_play_card"));
    EXPECT_TRUE(world.shows("answer_stage"));
    world.resize(QSize(699, 800));
    EXPECT_FALSE(world.shows("wide_play_split"));
    EXPECT_TRUE(world.shows("answer_stage"));
    EXPECT_FALSE(world.shows("wide_play_card"));
}

// The compact card takes the stage's width less 24 px at each side, also in
// a short window; the wide card keeps a card's shape (at most 0.72 of its
// height) beside the stage.
TEST_F(CardPlayScreenTest, theCardIsSizedByItsLayout)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    const auto shownCard = [&]() -> PlayingCard* {
        for (auto* card : world.page()->findChildren<PlayingCard*>())
            if (card->isVisible())
                return card;
        return nullptr;
    };
    world.openPlay(QSize(690, 500));
    auto* card = shownCard();
    ASSERT_NE(card, nullptr);
    qm::test::ScreenWorld::settle();
    EXPECT_FALSE(card->isWide());
    EXPECT_EQ(card->box()->width(), card->width() - 48);
    EXPECT_GE(card->box()->width(), 630);
    EXPECT_LE(card->box()->height(), 500 * 0.75);

    world.resize(QSize(1000, 800));
    card = shownCard();
    ASSERT_NE(card, nullptr);
    qm::test::ScreenWorld::settle();
    ASSERT_TRUE(card->isWide());
    EXPECT_LE(card->box()->width(), std::ceil(card->box()->height() * 0.72));
    EXPECT_LE(card->box()->height(), 800 * 0.75);
}

// In the wide layout the panel beside the card builds the answer guidance,
// hidden, once the screen has been painted in card intro; the flip shows
// that guidance in the same panel, and the next card's panel readies the
// guidance of its own deck.
TEST_F(CardPlayScreenTest, theWidePanelReadiesEachCardsGuidanceBeforeItsFlip)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay(QSize(1000, 800));
    for (const DeckId deck : {DeckId::see, DeckId::think}) {
        ASSERT_EQ(world.phase(), SoloPhase::cardIntro);
        ASSERT_EQ(world.state().currentCard()->deck(), deck);
        QPointer<WideIntroPanel> panel = world.find<WideIntroPanel>("wide_intro_panel");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->entrance(), nullptr);
        EXPECT_TRUE(panel->entrance()->isVisible());
        world.window()->repaint();
        ASSERT_TRUE(qm::test::runUntil([&] { return panel && panel->guidance(); }));
        QPointer<AnswerGuidance> readied = panel->guidance();
        EXPECT_FALSE(readied->isVisible());
        EXPECT_EQ(readied->deck(), deck);

        world.press("play_flip");
        ASSERT_EQ(world.phase(), SoloPhase::thinking);
        ASSERT_TRUE(panel);
        EXPECT_EQ(world.find<WideIntroPanel>("wide_intro_panel"), panel.data());
        EXPECT_EQ(panel->findChildren<AnswerGuidance*>().size(), 1);
        EXPECT_EQ(panel->guidance(), readied.data());
        EXPECT_TRUE(readied->isVisible());
        EXPECT_EQ(readied->tip(), deckTip(deck));
        EXPECT_FALSE(panel->entrance()->isVisible());
        world.press("play_skip");
    }
}

// Hidden in card intro, the readied guidance takes no Tab stop; once FLIP,
// pressed from the keyboard, shows it, Tab reaches its button before SKIP
// and WRITE, and the focus is on a control that is shown.
TEST_F(CardPlayScreenTest, theReadiedGuidanceTakesATabStopOnlyOnceShown)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay(QSize(1000, 800));
    auto* panel = world.find<WideIntroPanel>("wide_intro_panel");
    ASSERT_NE(panel, nullptr);
    world.window()->repaint();
    ASSERT_TRUE(qm::test::runUntil([&] { return panel->guidance() != nullptr; }));
    QStringList stops = tabStops(world.screen());
    EXPECT_FALSE(stops.contains("answer_guidance_how_to")) << stops.join(' ').toStdString();
    EXPECT_TRUE(stops.contains("play_flip")) << stops.join(' ').toStdString();

    world.window()->activateWindow();
    auto* flip = world.find<KitButton>("play_flip");
    ASSERT_NE(flip, nullptr);
    flip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flip, Qt::Key_Space);
    world.settle();
    ASSERT_EQ(world.phase(), SoloPhase::thinking);
    stops = tabStops(world.screen());
    const qsizetype howTo = stops.indexOf("answer_guidance_how_to");
    const qsizetype skip = stops.indexOf("play_skip");
    const qsizetype write = stops.indexOf("play_write");
    ASSERT_GE(howTo, 0) << stops.join(' ').toStdString();
    EXPECT_LT(howTo, skip) << stops.join(' ').toStdString();
    EXPECT_LT(skip, write) << stops.join(' ').toStdString();
    EXPECT_FALSE(stops.contains("play_flip"));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible() && stops.contains(focus->objectName())) << focus->objectName().toStdString();
}

TEST_F(CardPlayScreenTest, compactSwipesMoveOnlyWhereThePhaseAllows)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.seedAnswer("see_01", "ลูกค้ารอ 3 วัน");
    world.openPlay();
    // Card intro: a left swipe does nothing, nor does a right one on the first card.
    world.swipeCard(-200, 100ms);
    EXPECT_EQ(world.phase(), SoloPhase::cardIntro);
    EXPECT_EQ(world.stored()->currentIndex(), 0);
    world.swipeCard(200, 100ms);
    EXPECT_EQ(world.phase(), SoloPhase::cardIntro);
    EXPECT_EQ(world.state().currentCard()->id(), "see_01");
    // A slow drag (below 250 px/s) is no swipe.
    world.tapCard();
    ASSERT_EQ(world.phase(), SoloPhase::thinking);
    world.swipeCard(-20, 100ms);
    EXPECT_EQ(world.phase(), SoloPhase::thinking);
    world.swipeCard(-200, 100ms);
    EXPECT_EQ(world.phase(), SoloPhase::cardIntro);
    EXPECT_EQ(world.state().currentCard()->id(), "think_01");
    EXPECT_EQ(world.stored()->currentIndex(), 1);
    // Back to the answered card: face up, its answer in the field.
    world.swipeCard(200, 100ms);
    ASSERT_EQ(world.phase(), SoloPhase::thinking);
    EXPECT_EQ(world.state().currentCard()->id(), "see_01");
    EXPECT_TRUE(world.screen()->playingCard()->flipCard()->isFlipped());
    world.press("play_write");
    EXPECT_EQ(world.find<GrowingTextField>("answer_field")->text(), "ลูกค้ารอ 3 วัน");
}

TEST_F(CardPlayScreenTest, wideCardTakesNoTapsOrSwipesWhileAnsweringButLongPressStillSaves)
{
    world.seedSession(SoloMode::quickFlip, kQuick, 1);
    world.openPlay(QSize(1000, 800));
    world.tapCard();
    ASSERT_EQ(world.phase(), SoloPhase::thinking);
    world.press("play_write");
    ASSERT_EQ(world.phase(), SoloPhase::answering);
    world.swipeCard(300, 100ms);
    world.swipeCard(-300, 100ms);
    world.tapCard();
    EXPECT_EQ(world.phase(), SoloPhase::answering);
    EXPECT_EQ(world.state().currentCard()->id(), "think_01");

    world.longPressCard();
    EXPECT_TRUE(world.state().isCurrentCardSaved());
    EXPECT_EQ(world.snackText(), "Card saved");
    world.longPressCard();
    EXPECT_FALSE(world.state().isCurrentCardSaved());
    EXPECT_EQ(world.snackText(), "Card removed from saved");
    EXPECT_EQ(world.phase(), SoloPhase::answering);
}

// A second press while the first move is being stored is ignored: SKIP
// twice skips one card, FINISH twice finishes once and navigates once.
TEST_F(CardPlayScreenTest, aDoublePressMovesOnce)
{
    world.seedSession(SoloMode::quickFlip, kQuick, 1);
    world.openPlay();
    world.press("play_flip");
    world.sessions().holdWrites();
    auto* skip = world.find<KitButton>("play_skip");
    ASSERT_NE(skip, nullptr);
    QTest::mouseClick(skip, Qt::LeftButton);
    QTest::mouseClick(skip, Qt::LeftButton);
    world.swipeCard(-300, 100ms);
    world.sessions().releaseWrites();
    world.settle();
    EXPECT_EQ(world.stored()->currentIndex(), 2);
    EXPECT_EQ(world.state().currentCard()->id(), "build_01");

    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("the team lead reviews 5 replies a day");
    world.press("basis_fact");
    world.press("answer_done");
    ASSERT_EQ(world.buttonLabel("play_next"), "FINISH");
    world.haptics().played.clear();
    world.sessions().holdWrites();
    auto* finish = world.find<KitButton>("play_next");
    QTest::mouseClick(finish, Qt::LeftButton);
    QTest::mouseClick(finish, Qt::LeftButton);
    world.sessions().releaseWrites();
    ASSERT_TRUE(world.wentTo("/summary/" + PlayWorld::kSession));
    const auto finals = std::count(world.haptics().played.begin(), world.haptics().played.end(),
                                   HapticFeedback::heavyImpact);
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(world.router().canPop(), false);
}

TEST_F(CardPlayScreenTest, finishOnTheLastCardCompletesTheSessionAndRevealsBeforeTheSummary)
{
    world.seedSession(SoloMode::quickFlip, kQuick, 2);
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("the team lead reviews 5 replies a day");
    world.press("basis_assumption");
    world.press("answer_done");
    world.typeInsight("ต้องมีคนตรวจก่อนส่ง");
    world.haptics().played.clear();
    world.press("play_next");
    ASSERT_TRUE(world.wentTo("/summary/" + PlayWorld::kSession));
    EXPECT_TRUE(world.shows("summary_page"));
    const std::optional<SoloSession> session = world.stored();
    EXPECT_EQ(session->status(), SessionStatus::completed);
    EXPECT_TRUE(session->finishedAt().has_value());
    // The typed insight was kept first; the flip, then the final reveal.
    const QList<Insight> insights = world.storedInsights();
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights.first().text(), "ต้องมีคนตรวจก่อนส่ง");
    EXPECT_EQ(world.haptics().played,
              (std::vector<HapticFeedback>{HapticFeedback::lightImpact, HapticFeedback::heavyImpact}));
    const QList<Answer> answers = world.storedAnswers();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().basis(), "assumption");
}

TEST_F(CardPlayScreenTest, exitLeavesTheSessionActiveAtItsCardAndGoesHome)
{
    world.seedSession(SoloMode::deepSession, kQuick, 1, SessionStatus::idle);
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("draft kept in memory");
    world.press("play_exit");
    ASSERT_TRUE(world.wentTo("/"));
    EXPECT_EQ(world.stored()->status(), SessionStatus::active);
    EXPECT_EQ(world.stored()->currentIndex(), 1);
    // Opened again in the same run: as it was left, draft included.
    world.router().go("/play/" + PlayWorld::kSession);
    world.settle();
    ASSERT_NE(world.screen(), nullptr);
    EXPECT_EQ(world.phase(), SoloPhase::answering);
    EXPECT_EQ(world.find<GrowingTextField>("answer_field")->text(), "draft kept in memory");
}

// The lists read the write even when the screen closed while it was stored.
TEST_F(CardPlayScreenTest, theSessionDataIsRefreshedAfterAnExitThatOutlivedTheScreen)
{
    world.seedSession(SoloMode::deepSession, kQuick, 1, SessionStatus::idle);
    world.openPlay();
    EXPECT_FALSE(qm::test::await(world.container().readFuture(continueSessionProvider)).has_value());
    world.sessions().holdWrites();
    world.click("play_exit");
    ASSERT_TRUE(world.leavePlay());
    world.sessions().releaseWrites();
    world.settle();
    EXPECT_EQ(world.location(), "/daily") << "no navigation once the screen is gone";
    const std::optional<SoloSession> resumable =
        qm::test::await(world.container().readFuture(continueSessionProvider));
    ASSERT_TRUE(resumable.has_value());
    EXPECT_EQ(resumable->id(), PlayWorld::kSession);
}

TEST_F(CardPlayScreenTest, theProblemSpineRewritesTheProblem)
{
    world.seedSession(SoloMode::deepSession, kQuick, 0, SessionStatus::active, "ตอบลีดช้า");
    world.openPlay();
    world.press("problem_spine");
    // The editor's field carries no key of its own: the one text field of the sheet.
    const auto fields = ViewFinder::topLayer(world.window())->findChildren<GrowingTextField*>();
    ASSERT_EQ(fields.size(), 1);
    GrowingTextField* field = fields.first();
    field->setText("  ลีดรอเพราะไม่มีใครเห็นคิว  ");
    world.press("problem_spine_save");
    world.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(world.stored()->problem(), "ลีดรอเพราะไม่มีใครเห็นคิว");
    EXPECT_EQ(world.find<ProblemSpine>("problem_spine")->problem(), "ลีดรอเพราะไม่มีใครเห็นคิว");
}

TEST_F(CardPlayScreenTest, anUnknownSessionCannotBePlayed)
{
    world.openPlay(QSize(420, 900), "missing");
    ASSERT_TRUE(world.waitFor("play_error"));
    auto* view = world.find<ErrorStateView>("play_error");
    EXPECT_EQ(view->titleLabel()->text(), "This session cannot be played");
    EXPECT_EQ(view->errorLine()->text(), "Session not found. It may have been deleted.");
    EXPECT_EQ(view->retryButton()->label(), "GO HOME");
    EXPECT_FALSE(world.shows("play_top_bar"));
    world.click(view->retryButton());
    EXPECT_TRUE(world.wentTo("/"));
}

TEST(CardPlayFinished, aCompletedSessionShowsItsCountsAndLeadsOn)
{
    struct Case {
        const char* button;
        QString location;
    };
    for (const Case& c : {Case{"finished_summary", "/summary/"}, Case{"finished_canvas", "/canvas/"}}) {
        PlayWorld local;
        local.seedSession(SoloMode::quickFlip, kQuick, 2, SessionStatus::completed);
        local.seedAnswer("see_01", "ลูกค้ารอ 3 วัน");
        local.seedAnswer("think_01", "อ่านอีเมล → จัดอันดับ → แจ้ง");
        local.openPlay();
        ASSERT_TRUE(local.waitFor("play_finished"));
        EXPECT_EQ(local.find<KitText>("finished_counts")->text(), "2 of 3 cards answered · 0 insights kept");
        local.press(c.button);
        EXPECT_TRUE(local.wentTo(c.location + PlayWorld::kSession)) << c.button;
        EXPECT_FALSE(local.router().canPop());
    }
}

TEST_F(CardPlayScreenTest, anEmptyAnswerOffersSkipAndAnUntaggedBuildAnswerAsksForItsBasis)
{
    world.seedSession(SoloMode::quickFlip, {"see_01", "build_01", "prove_01"});
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    EXPECT_EQ(world.find<KitText>("done_blocker")->text(), "ยังว่างอยู่ — เขียนสักประโยคก่อน หรือกด SKIP");
    EXPECT_FALSE(world.find<KitButton>("answer_done")->isEnabled());
    world.press("answer_skip");
    EXPECT_EQ(world.stored()->currentIndex(), 1);
    EXPECT_TRUE(world.storedAnswers().isEmpty());

    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("the team lead reviews 5 replies a day");
    EXPECT_EQ(world.find<KitText>("done_blocker")->text(), "แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?");
    EXPECT_FALSE(world.shows("answer_skip"));
    EXPECT_FALSE(world.find<KitButton>("answer_done")->isEnabled());
    world.press("basis_fact");
    EXPECT_FALSE(world.shows("done_blocker"));
    ASSERT_TRUE(world.find<KitButton>("answer_done")->isEnabled());
    world.press("answer_done");
    const QList<Answer> answers = world.storedAnswers();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().cardId(), "build_01");
    EXPECT_EQ(answers.first().basis(), "fact");
    EXPECT_TRUE(world.shows("basis_summary"));
}

// The first DONE of an answer that lacks evidence raises the nudge and
// stores nothing; the second sends the text as it stands, and the nudged
// answer restarts the deck's worked-example streak.
TEST_F(CardPlayScreenTest, aNudgedAnswerIsSentUnchangedOnTheSecondPress)
{
    world.seedSession(SoloMode::quickFlip, kQuick, 1);
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("ใช้ ChatGPT ช่วย");
    world.press("answer_done");
    EXPECT_EQ(world.phase(), SoloPhase::answering);
    EXPECT_TRUE(world.shows("evidence_nudge"));
    EXPECT_TRUE(world.storedAnswers().isEmpty());
    EXPECT_EQ(world.find<GrowingTextField>("answer_field")->text(), "ใช้ ChatGPT ช่วย");
    world.press("answer_done");
    ASSERT_EQ(world.phase(), SoloPhase::insight);
    const QList<Answer> answers = world.storedAnswers();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().content(), "ใช้ ChatGPT ช่วย");
    EXPECT_EQ(qm::test::await(world.container().read(workedExampleFadeProvider)->streak(DeckId::think)), 0);
    EXPECT_TRUE(world.shows("deck_worked_example"));
}

TEST_F(CardPlayScreenTest, workedExamplesFadeAfterTwoCleanAnswersInARow)
{
    world.seedSession(SoloMode::quickFlip, {"see_01", "see_02", "see_03", "think_01"});
    world.openPlay();
    const QStringList answers{"ลูกค้ารอ 3 วัน", "ฝ่ายขาย 4 คน", "สัปดาห์ละ 6 ชั่วโมง"};
    std::vector<bool> shown;
    for (const QString& answer : answers) {
        world.press("play_flip");
        world.press("play_write");
        world.typeAnswer(answer);
        world.press("answer_done");
        ASSERT_EQ(world.phase(), SoloPhase::insight);
        shown.push_back(world.shows("deck_worked_example"));
        world.press("play_next");
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

TEST_F(CardPlayScreenTest, focusingTheAnswerHidesTheQuietPartsAndTheTimerKeepsCounting)
{
    world.seedSession(SoloMode::quickFlip, kQuick, 1);
    world.seedAnswer("see_01", "ลูกค้ารอ 3 วัน");
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    auto* timer = world.find<AdvisoryTimer>("answer_timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(world.shows("answer_guidance"));
    world.advance(3s);
    const int before = timer->remaining();
    world.window()->activateWindow();
    world.find<GrowingTextField>("answer_field")->setFocus();
    world.settle();
    EXPECT_TRUE(world.screen()->answerFocused());
    EXPECT_FALSE(world.shows("answer_guidance"));
    EXPECT_FALSE(timer->isVisible());
    world.advance(5s);
    EXPECT_EQ(timer->remaining(), before - 5);
    world.find<KitButton>("answer_back")->setFocus();
    world.settle();
    EXPECT_FALSE(world.screen()->answerFocused());
    EXPECT_TRUE(world.shows("answer_guidance"));
}

TEST_F(CardPlayScreenTest, aChoiceCardSendsTheChosenOption)
{
    world.seedSession(SoloMode::quickFlip, {"see_10", "think_01"});
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    EXPECT_EQ(world.find("answer_field"), nullptr);
    auto* option = world.find<QWidget>("answer_option_0");
    ASSERT_NE(option, nullptr);
    world.press("answer_option_0");
    world.press("answer_done");
    const QList<Answer> answers = world.storedAnswers();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().content(), world.state().currentAnswer());
    EXPECT_FALSE(answers.first().content().isEmpty());
}

TEST_F(CardPlayScreenTest, savingAnInsightNeedsTextAndNextCardKeepsTheTypedOne)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("ลูกค้ารอ 3 วัน");
    world.press("answer_done");
    // The sent answer is quoted above the field, in italics.
    auto* quoted = world.find<KitText>("insight_answer_text");
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->text(), "ลูกค้ารอ 3 วัน");
    EXPECT_TRUE(quoted->style().italic);
    // The field is read by the stage's question, not by its placeholder.
    QWidget* field = world.find("insight_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), "What did you notice?");
    world.press("insight_save");
    EXPECT_EQ(world.snackText(), "Write something first.");
    EXPECT_TRUE(world.storedInsights().isEmpty());
    world.typeInsight("รอนานเพราะไม่มีใครเห็นคิว");
    world.press("insight_pin");
    ASSERT_TRUE(world.wentTo("/canvas/" + PlayWorld::kSession));
    EXPECT_TRUE(world.shows("canvas_page"));
    ASSERT_TRUE(world.router().canPop());
    world.router().pop();
    world.settle();
    ASSERT_NE(world.screen(), nullptr);
    EXPECT_EQ(world.buttonLabel("insight_pin"), "PINNED");
    ASSERT_EQ(world.storedInsights().size(), 1);
    EXPECT_TRUE(world.storedInsights().first().pinned());

    // Edited, then NEXT CARD: saved again, still pinned.
    world.typeInsight("คิวมองไม่เห็น");
    world.press("play_next");
    const QList<Insight> insights = world.storedInsights();
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights.first().text(), "คิวมองไม่เห็น");
    EXPECT_TRUE(insights.first().pinned());
    EXPECT_EQ(world.stored()->currentIndex(), 1);
}

// A failed write says so and leaves the user where they were.
TEST(CardPlayFailures, aFailedWriteShowsTheSnackBarAndStays)
{
    struct Case {
        const char* key;
        bool flipFirst;
        SoloPhase phase; // where the user stays
    };
    const std::vector<Case> cases{
        {"play_flip", false, SoloPhase::cardIntro}, // the idle session is stored active first
        {"play_skip", true, SoloPhase::cardIntro}, // the stored card, reloaded
        {"play_exit", true, SoloPhase::thinking},
    };
    for (const Case& c : cases) {
        PlayWorld world;
        world.seedSession(SoloMode::quickFlip, kQuick, 1, SessionStatus::idle);
        world.openPlay();
        if (c.flipFirst)
            world.press("play_flip");
        world.sessions().failWrite();
        world.press(c.key);
        EXPECT_EQ(world.snackText(), QStringLiteral("Could not save. Try again.")) << c.key;
        EXPECT_EQ(world.location(), "/play/" + PlayWorld::kSession) << c.key;
        EXPECT_EQ(world.phase(), c.phase) << c.key;
        EXPECT_EQ(world.state().currentCard()->id(), "think_01") << c.key;
        // The screen takes moves again afterwards.
        EXPECT_FALSE(world.screen()->isMoving()) << c.key;
    }
}

// A snack bar floats above the screen's action bar at every window size:
// "Insight saved" clear of NEXT CARD, a failed send's message clear of DONE.
TEST(CardPlaySnackBars, floatAboveTheActionBarNeverOverItsButtons)
{
    const auto inWindow = [](const QWidget* view) {
        return QRect(view->mapTo(view->window(), QPoint(0, 0)), view->size());
    };
    for (const QSize size : {QSize(400, 820), QSize(900, 820), QSize(1280, 820)}) {
        SCOPED_TRACE(size.width());
        PlayWorld world;
        world.seedSession(SoloMode::quickFlip, kQuick, 1);
        world.openPlay(size);
        world.press("play_flip");
        world.press("play_write");
        world.typeAnswer("ลูกค้ารอ 3 วัน");
        world.sessions().failWrite();
        world.press("answer_done");
        ASSERT_EQ(world.snackText(), QStringLiteral("Could not save. Try again."));
        SnackBar* failed = SnackBarHost::of(world.window())->current();
        QWidget* done = world.find<QWidget>("answer_done");
        ASSERT_NE(done, nullptr);
        EXPECT_FALSE(failed->geometry().intersects(inWindow(done)));
        EXPECT_FALSE(failed->geometry().intersects(inWindow(world.find<QWidget>("answer_back"))));

        world.press("answer_done");
        ASSERT_EQ(world.phase(), SoloPhase::insight);
        world.typeInsight("รอนานเพราะไม่มีใครเห็นคิว");
        world.press("insight_save");
        ASSERT_EQ(world.snackText(), QStringLiteral("Insight saved"));
        SnackBar* saved = SnackBarHost::of(world.window())->current();
        QWidget* next = world.find<QWidget>("play_next");
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(saved->geometry().intersects(inWindow(next)));
        EXPECT_LE(saved->geometry().bottom(), inWindow(world.find<QWidget>("play_actions")).top());
    }
}

// A control's press runs the screen's action while the screen exists; kept
// after the screen is gone, it runs nothing.
TEST_F(CardPlayScreenTest, aControlsPressRunsNothingOnceTheScreenIsGone)
{
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.openPlay();
    int runs = 0;
    const std::function<void()> press = world.screen()->action("count", [&runs](CardPlayScreen&) {
        ++runs;
        return doneAtOnce();
    });
    press();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(world.leavePlay());
    press();
    EXPECT_EQ(runs, 1);
}

TEST_F(CardPlayScreenTest, theCanvasButtonCountsTheFilledFields)
{
    world.seedSession(SoloMode::guidedSprint, kQuick);
    Opportunity::Fields o;
    o.id = "opp-1";
    o.sessionId = PlayWorld::kSession;
    o.createdAt = world.clock().now();
    o.updatedAt = world.clock().now();
    world.seed(o);
    world.openPlay();
    auto* button = world.find<CanvasButton>("canvas_button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->countText(), "0/12");
    EXPECT_TRUE(button->countMuted());
    EXPECT_EQ(button->accessibleName(), "Open the canvas. 0 of 12 fields filled in.");
    CanvasController& canvas = world.container().notifier(canvasControllerProvider(PlayWorld::kSession));
    for (const char* key : {"problem", "user", "risk"})
        qm::test::await(canvas.setField(key, "filled"));
    world.settle();
    EXPECT_EQ(button->countText(), "3/12");
    EXPECT_FALSE(button->countMuted());
    world.press("canvas_button");
    ASSERT_TRUE(world.wentTo("/canvas/" + PlayWorld::kSession));
    EXPECT_TRUE(world.router().canPop());
}

// The facilitator's follow-up shows for the card in play and its reply fills
// an empty insight field; an exchange about the same card id from another
// session never shows.
TEST(CardPlayFacilitator, followUpFillsTheEmptyInsightAndBelongsToItsSession)
{
    qm::test::LiveServer server;
    qm::QtScheduler real;
    auto client = std::make_shared<FacilitatorClient>(server.baseUrl(), real, qm::test::hangOnlyFacilitatorLimits());
    std::vector<qm::Override> overrides;
    overrides.push_back(facilitatorClientProvider.overrideWithValue(client));
    PlayWorld world(std::move(overrides));
    world.seedSession(SoloMode::quickFlip, kQuick);
    world.seedSession(SoloMode::quickFlip, kQuick, 0, SessionStatus::active, QString(), "s-other");
    world.openPlay();
    world.press("play_flip");
    world.press("play_write");
    world.typeAnswer("ลูกค้ารอนาน");
    world.press("answer_done");
    world.press("answer_done"); // past the nudge
    ASSERT_EQ(world.phase(), SoloPhase::insight);
    ASSERT_TRUE(qm::test::runUntil([&] { return world.shows("facilitator_option_1"); }));
    world.press("facilitator_option_1");
    EXPECT_EQ(world.find<GrowingTextField>("insight_field")->text(), "ยังไม่มีตัวเลข — จะไปนับก่อน");
    EXPECT_EQ(world.state().currentInsight(), "ยังไม่มีตัวเลข — จะไปนับก่อน");

    // The other session, on the same first card, in its insight phase.
    SoloGameController& other = world.container().notifier(soloGameControllerProvider("s-other"));
    qm::test::await(world.container().readFuture(soloGameControllerProvider("s-other")));
    qm::test::await(other.flipCard());
    qm::test::await(other.submitAnswer("ลูกค้ารอ 3 วัน", ""));
    world.router().go("/play/s-other");
    world.settle();
    ASSERT_EQ(world.screen()->sessionId(), "s-other");
    ASSERT_EQ(world.phase(), SoloPhase::insight);
    EXPECT_FALSE(world.shows("facilitator_panel"));
    EXPECT_TRUE(world.find<GrowingTextField>("insight_field")->text().isEmpty());
}

} // namespace
} // namespace qm

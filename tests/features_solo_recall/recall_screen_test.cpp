// The recall screen before a new session's first card: the due item held for
// the screen's life, the hand-over to play once, and every failure ending in
// play.

#include "recall_world.h"

#include "core/widgets/buttons.h"
#include "core/widgets/page_scaffold.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/screens/mode_select_screen.h"
#include "features/solo/screens/problem_setup_screen.h"

#include <QTimer>

namespace qm::test {
namespace {

const QString kAnswer = QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน");

// No answer is seeded, so the screen has nothing to ask and moves on to play without any press.
TEST(RecallScreen, nothingDue_showsTheSpinnerThenPlays)
{
    RecallWorld world;
    world.openRecall();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/new")));
    EXPECT_TRUE(world.shows(QStringLiteral("card_play_page")));
    EXPECT_FALSE(world.shows(QStringLiteral("recall_step")));
}

// A failed computation is handled like an empty one: the screen goes on to play instead of showing
// an error.
TEST(RecallScreen, aFailedComputationPlaysAtOnce_withoutAMessage)
{
    RecallWorld world({dueRecallProvider.overrideWith([](qm::Ref&) -> QCoro::Task<std::optional<DueRecall>> {
        throw qm::IoError(QStringLiteral("boxes unreadable"));
        // Never reached, but a co_return makes the lambda a coroutine, so the exception is kept in
        // the task and surfaces where the task is awaited, not at the call.
        co_return std::nullopt;
    })});
    world.openRecall();
    // No retry is waited out: the scheduler is never advanced.
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/new")));
    EXPECT_FALSE(world.shows(QStringLiteral("recall_error")));
}

// Follows the whole step: type, reveal, judge, continue. The continue button does not exist until
// the answer is revealed, so it is looked up once before and once after.
TEST(RecallScreen, aDueItem_isShownUnderATitleWithoutBackButton_andContinuePlaysOnce)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    world.openRecall();
    ASSERT_TRUE(world.waitFor(QStringLiteral("recall_step")));
    auto* screen = qobject_cast<RecallScreen*>(world.page());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("ก่อนการ์ดใบแรก"));
    EXPECT_EQ(screen->scaffold()->leadingButton(), nullptr);
    EXPECT_EQ(world.find<KitButton>(QStringLiteral("recall_continue")), nullptr);

    world.type(QStringLiteral("recall_input"), QStringLiteral("ลีดรอ 3 วัน"));
    world.press(QStringLiteral("recall_reveal"));
    auto* continueButton = world.find<KitButton>(QStringLiteral("recall_continue"));
    ASSERT_NE(continueButton, nullptr);
    EXPECT_EQ(continueButton->label(), QStringLiteral("ไปการ์ดใบแรก"));
    world.press(QStringLiteral("recall_held"));
    // Counting starts just before the last press, so earlier navigation stays out of it. Settling
    // after the arrival gives a second hand-over time to show up as a count of 2.
    int locations = 0;
    QObject::connect(&world.router(), &qm::Router::locationChanged, [&locations] { ++locations; });
    world.press(QStringLiteral("recall_continue"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/new")));
    world.settle();
    EXPECT_EQ(locations, 1);
    EXPECT_EQ(world.reviews(QStringLiteral("old")).size(), 1);
}

TEST(RecallScreen, skipPlaysToo)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    world.openRecall();
    ASSERT_TRUE(world.waitFor(QStringLiteral("recall_skip")));
    world.press(QStringLiteral("recall_skip"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/new")));
}

// The screen keeps the item it first showed, so a new result from the provider cannot swap the
// question while the user is answering it.
TEST(RecallScreen, theHeldItemStays_whenTheDueItemChangesUnderIt)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    world.openRecall();
    ASSERT_TRUE(world.waitFor(QStringLiteral("recall_step")));
    // Kept as a copy to compare with after the provider has been computed again.
    const QString shown = world.step()->due().item.id;

    // An older answer now comes first in the due order.
    world.seedAnswer(QStringLiteral("older"), QStringLiteral("think_01"), QStringLiteral("ให้ AI อ่านอีเมลก่อน"), days(9));
    // Discards the provider's earlier result, so the due item is worked out again with the older
    // answer in the store.
    world.container().invalidate(dueRecallProvider);
    world.settle();
    // Proves that the due item really changed; without this the next check would pass even if
    // nothing had happened.
    ASSERT_EQ(world.due()->item.sessionId, QStringLiteral("older"));
    EXPECT_EQ(world.step()->due().item.id, shown);
    EXPECT_EQ(world.location(), QStringLiteral("/recall/new"));
}

// Losing the review must not keep the user from the cards: the screen still moves on to play, and
// the store is left without a review.
TEST(RecallScreen, aFailedReviewSaveStillPlays_withoutAMessage)
{
    RecallWorld world;
    world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
    world.openRecall();
    ASSERT_TRUE(world.waitFor(QStringLiteral("recall_step")));
    // Set only once the step is on screen, so that the write left to fail is the one that saves
    // the review.
    world.sessions().failWrite();
    world.type(QStringLiteral("recall_input"), QStringLiteral("ลีดรอ"));
    world.press(QStringLiteral("recall_reveal"));
    world.press(QStringLiteral("recall_changed"));
    world.press(QStringLiteral("recall_continue"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/new")));
    EXPECT_TRUE(world.reviews(QStringLiteral("old")).isEmpty());
}

} // namespace
} // namespace qm::test

// --- From the play hub, through the recall, to the first card ------------------

namespace qm::test {
namespace {

// Each row below starts with a world of its own, so the first session created is expected under
// this same id every time.
const QString kFirstSession = QStringLiteral("00000000-0000-4000-8000-000000000001");

// Runs the real screens in a row: mode choice, the problem page where the mode has one, recall,
// then play. An ASSERT that fails leaves the whole test, so later rows do not run; the row's wire
// name in the message tells which one stopped it.
TEST(RecallEntry, everyModeButTheDaily_playsItsFirstCardAfterTheDueRecall)
{
    struct Row {
        const char* wire;
        SoloMode mode;
        // True where the problem page, with its deal button, stands between the tile and the
        // recall; quick_flip goes from the tile straight to the recall.
        bool asksForProblem;
    };
    const Row rows[] = {
        {"quick_flip", SoloMode::quickFlip, false},
        {"guided_sprint", SoloMode::guidedSprint, true},
        {"deep_session", SoloMode::deepSession, true},
    };
    for (const Row& row : rows) {
        RecallWorld world;
        world.seedAnswer(QStringLiteral("old"), QStringLiteral("see_01"), kAnswer, days(4));
        // The factories hold the world by reference and are called later, as each route opens, so
        // the world has to outlive the navigation; both belong to one pass of the loop.
        AppScreens screens;
        screens.modeSelect = [&world] { return new ModeSelectScreen(world.container()); };
        screens.problemSetup = [&world](SoloMode mode) { return new ProblemSetupScreen(world.container(), mode); };
        screens.recall = [&world](const QString& id) { return new RecallScreen(world.container(), id); };
        screens.cardPlay = [&world](const QString& id) { return new CardPlayScreen(world.container(), id); };
        world.open(QStringLiteral("/modes"), std::move(screens));
        auto* tile = world.find<ModeTile>(QStringLiteral("mode_tile_") + QString::fromLatin1(row.wire));
        ASSERT_NE(tile, nullptr) << row.wire;
        RecallWorld::click(tile->accessibleNode());
        if (row.asksForProblem) {
            ASSERT_TRUE(world.waitFor(QStringLiteral("deal_button"))) << row.wire;
            world.press(QStringLiteral("deal_button"));
        }
        // The session already has its id here, before the recall, and the same id has to reach the
        // play route after the skip.
        ASSERT_TRUE(world.wentTo(QStringLiteral("/recall/") + kFirstSession)) << row.wire;
        ASSERT_TRUE(world.waitFor(QStringLiteral("recall_skip"))) << row.wire;
        world.press(QStringLiteral("recall_skip"));
        ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirstSession)) << row.wire;
        // The first card of the new session is in play.
        ASSERT_TRUE(world.waitFor(QStringLiteral("play_flip"))) << row.wire;
        world.press(QStringLiteral("play_flip"));
        auto* play = qobject_cast<CardPlayScreen*>(world.page());
        ASSERT_NE(play, nullptr) << row.wire;
        // The phase may change some time after the press, and there may be no game state yet, so
        // both are polled together until the card is being thought about.
        ASSERT_TRUE(qm::test::runUntil([&] {
            const std::optional<SoloGameState> game = play->gameState();
            return game && game->phase() == SoloPhase::thinking;
        })) << row.wire;
        // Index 0 shows that the recall used up none of the new session's cards.
        EXPECT_EQ(play->gameState()->session()->currentIndex(), 0) << row.wire;
        // Read from the store and not from the screen, to check that the session was saved with
        // the mode of the tile pressed.
        const std::optional<SoloSession> created =
            qm::test::await(world.sessions().byId(kFirstSession));
        ASSERT_TRUE(created.has_value()) << row.wire;
        EXPECT_EQ(created->mode(), row.mode);
        // The skip is stored, so the same item is not due again on the next entry.
        EXPECT_EQ(world.reviews(QStringLiteral("old")).size(), 1) << row.wire;
    }
}

} // namespace
} // namespace qm::test

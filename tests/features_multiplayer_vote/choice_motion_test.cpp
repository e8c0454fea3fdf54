// The fills of a vote's options and of the reaction chips move over 200 ms
// when the choice changes, and at once under reduced motion; on the vote
// screens the option chosen is the one already on screen, so its change is
// seen rather than redrawn.

#include "support/manual_animations.h"
#include "vote_team.h"

#include "core/motion/motion.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "features/multiplayer/screens/ballot_option.h"
#include "features/multiplayer/widgets/reaction_bar.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Ease-out cubic, the curve of every choice change.
double eased(double t)
{
    return 1 - std::pow(1 - t, 3);
}

struct Moments {
    Moments() { Motion::reducedOverride = false; }
    ~Moments() { Motion::reducedOverride = false; }
    ManualAnimations time;
};

const FrameLook kRest{[](const AppPalette& p) { return p.surface; }, [](const AppPalette& p) { return p.border; }, 1};
const FrameLook kChosen{[](const AppPalette& p) { return p.surfaceAlt; }, [](const AppPalette& p) { return p.ink; }, 2};

TEST(ChoiceMotion, optionsAndChipsMoveToTheirNewFillOver200ms)
{
    Moments moments;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* option = new BallotOption(kRest, kChosen, QStringLiteral("An option"), [] {});
    auto* chip = new ReactionChip(RevealReaction::fire, 0, false, [] {});
    column->addWidget(option);
    column->addWidget(chip);
    window.show();
    const AppPalette& palette = PaletteContext::palette(option);
    EXPECT_EQ(option->fillColor(), palette.surface);
    EXPECT_EQ(chip->fillColor(), palette.surface);

    option->setState(true, true);
    chip->setState(1, true);
    EXPECT_TRUE(option->isChosen());
    EXPECT_TRUE(chip->isMine());
    struct Moment {
        std::chrono::milliseconds at;
        double shown;
    };
    const Moment onTheWay[] = {{0ms, 0.0}, {50ms, eased(0.25)}, {100ms, eased(0.5)}, {200ms, 1.0}, {300ms, 1.0}};
    std::chrono::milliseconds now{0};
    for (const Moment& m : onTheWay) {
        moments.time.advance(m.at - now);
        now = m.at;
        EXPECT_NEAR(option->highlight(), m.shown, 1e-6) << m.at.count() << " ms";
        EXPECT_NEAR(chip->fill(), m.shown, 1e-6) << m.at.count() << " ms";
        EXPECT_EQ(option->fillColor(), lerpColor(palette.surface, palette.surfaceAlt, m.shown)) << m.at.count() << " ms";
        EXPECT_EQ(option->borderColor(), lerpColor(palette.border, palette.ink, m.shown)) << m.at.count() << " ms";
        EXPECT_NEAR(option->borderWidth(), 1 + m.shown, 1e-6) << m.at.count() << " ms";
        EXPECT_EQ(chip->fillColor(), lerpColor(palette.surface, palette.ink, m.shown)) << m.at.count() << " ms";
    }
    // The count changes at once; only the fill moves.
    EXPECT_EQ(chip->count(), 1);
    EXPECT_EQ(chip->label(), QStringLiteral("Strong. 1. You reacted"));

    // Unchosen halfway through a change back, then chosen again: it turns
    // round from where it is.
    option->setState(false, true);
    moments.time.advance(100ms);
    EXPECT_NEAR(option->highlight(), 1 - eased(0.5), 1e-6);
    option->setState(true, true);
    moments.time.advance(0ms);
    EXPECT_NEAR(option->highlight(), 1 - eased(0.5), 1e-6);
    moments.time.advance(200ms);
    EXPECT_NEAR(option->highlight(), 1.0, 1e-6);

    // A count that changes alone starts no fill change.
    chip->setState(2, true);
    EXPECT_NEAR(chip->fill(), 1.0, 1e-6);
    EXPECT_EQ(chip->label(), QStringLiteral("Strong. 2. You reacted"));
}

TEST(ChoiceMotion, reducedMotionShowsTheNewFillAtOnce)
{
    Moments moments;
    Motion::reducedOverride = true;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* option = new BallotOption(kRest, kChosen, QStringLiteral("An option"), [] {});
    auto* chip = new ReactionChip(RevealReaction::idea, 3, false, [] {});
    column->addWidget(option);
    column->addWidget(chip);
    window.show();
    option->setState(true, true);
    chip->setState(3, true);
    EXPECT_DOUBLE_EQ(option->highlight(), 1.0);
    EXPECT_DOUBLE_EQ(chip->fill(), 1.0);
    chip->setState(3, false);
    EXPECT_DOUBLE_EQ(chip->fill(), 0.0);
}

TEST(ChoiceMotion, aStateOfAnOptionThatCannotBeChosenTakesNoTap)
{
    int taps = 0;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* option = new BallotOption(kRest, kChosen, QStringLiteral("An option"), [&] { ++taps; });
    option->setMinimumHeight(48);
    column->addWidget(option);
    window.resize(320, 120);
    window.show();
    ScreenWorld::settle();
    option->setState(false, true);
    ScreenWorld::click(option);
    EXPECT_EQ(taps, 1);
    option->setState(true, false);  // a vote is out
    EXPECT_FALSE(option->isEnabled());
    ScreenWorld::click(option);
    EXPECT_EQ(taps, 1);
}

// On the reveal: the user's reaction comes back from the server onto the chip
// that was tapped, which then fills.
TEST(ChoiceMotion, aReactionFillsTheChipThatWasTapped)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.reveal();
    pim.world().open(AppRoutes::pathTeamReveal(team.cardId), voteScreens(pim.container()), QSize(900, 1000));
    QWidget* card = nullptr;
    ASSERT_TRUE(team.world.waitUntil([&] {
        card = pim.world().find(QStringLiteral("reveal_answer_") + team.answerOf(hana).id());
        return card && card->findChild<ReactionChip*>(QStringLiteral("reaction_fire"));
    }));
    ReactionChip* fire = card->findChild<ReactionChip*>(QStringLiteral("reaction_fire"));

    Moments moments;
    ScreenWorld::click(fire);
    ASSERT_TRUE(team.world.waitUntil([&] {
        auto* now = card->findChild<ReactionChip*>(QStringLiteral("reaction_fire"));
        return now && now->isMine();
    }));
    EXPECT_EQ(card->findChild<ReactionChip*>(QStringLiteral("reaction_fire")), fire);
    EXPECT_EQ(fire->count(), 1);
    EXPECT_NEAR(fire->fill(), 0.0, 1e-6);  // animation time has not moved yet
    // The server's replies handled during a step can restart Qt's animation
    // driver, which then lets some wall time in; the curve itself is held
    // exactly by the first test. Here: the chip fills over time, not at once.
    moments.time.advance(100ms);
    EXPECT_GT(fire->fill(), 0.0);
    EXPECT_LT(fire->fill(), 1.0);
    moments.time.advance(200ms);
    EXPECT_NEAR(fire->fill(), 1.0, 1e-6);
}

// On the screens: choosing another option moves the old one out and the new
// one in, on the same views.
TEST(ChoiceMotion, theVoteScreensMoveTheChoiceOnTheOptionsAlreadyShown)
{
    VoteTeam team({QStringLiteral("Pim")});
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.member(1);
    team.answer(hana, QStringLiteral("Pair every hire with a buddy"));
    team.answer(pim, QStringLiteral("Shorter first week"));
    team.reveal();
    await(team.actions(hana)->forceOpenVoting());
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::voting));
    pim.world().open(AppRoutes::pathTeamVote(team.cardId), voteScreens(pim.container()), QSize(900, 1000));
    const QString mine = QStringLiteral("vote_option_") + team.answerOf(pim).id();
    const QString hanas = QStringLiteral("vote_option_") + team.answerOf(hana).id();
    ASSERT_TRUE(team.shows(pim, mine));

    Moments moments;
    auto* first = pim.world().find<BallotOption>(mine);
    auto* second = pim.world().find<BallotOption>(hanas);
    ASSERT_TRUE(first && second);
    team.click(pim, mine);
    moments.time.advance(100ms);
    EXPECT_EQ(pim.world().find<BallotOption>(mine), first);
    EXPECT_NEAR(first->highlight(), eased(0.5), 1e-6);
    moments.time.advance(100ms);
    team.click(pim, hanas);
    moments.time.advance(100ms);
    EXPECT_NEAR(first->highlight(), 1 - eased(0.5), 1e-6);
    EXPECT_NEAR(second->highlight(), eased(0.5), 1e-6);
    EXPECT_EQ(pim.world().find<VoteScreen>(QStringLiteral("vote_screen"))->chosenAnswerId(), team.answerOf(hana).id());

    // The final vote's decision cards alike.
    await(team.actions(hana)->advancePhase(SessionPhase::finalVote));
    ASSERT_TRUE(team.world.waitForPhase(team.session, SessionPhase::finalVote));
    pim.world().open(AppRoutes::pathTeamFinal(team.session), voteScreens(pim.container()), QSize(900, 1000));
    ASSERT_TRUE(team.shows(pim, QStringLiteral("final_decision_test")));
    auto* test = pim.world().find<BallotOption>(QStringLiteral("final_decision_test"));
    team.click(pim, QStringLiteral("final_decision_test"));
    moments.time.advance(50ms);
    EXPECT_EQ(pim.world().find<BallotOption>(QStringLiteral("final_decision_test")), test);
    EXPECT_NEAR(test->highlight(), eased(0.25), 1e-6);
    moments.time.advance(150ms);
    EXPECT_NEAR(test->highlight(), 1.0, 1e-6);
}

} // namespace
} // namespace qm::test

// The plan reveal: its frames as a table over time, the decks and texts it is
// given, and the overlay's run (half flip, tap to skip, a window too small).

#include "closeout_world.h"

#include "core/theme/app_palette.h"
#include "core/theme/deck_style.h"
#include "features/solo/closeout/plan_reveal.h"
#include "features/solo/closeout/plan_reveal_frame.h"
#include "support/manual_animations.h"

#include "qm/date_utils.h"

#include <QAccessible>
#include <QTest>

#include <cmath>
#include <numbers>

namespace qm::test {
namespace {

constexpr qreal kPi = std::numbers::pi;

// The standard cubic curves, written out here as the check against the
// easing the view uses.
qreal outCubic(qreal x) { return 1 - std::pow(1 - x, 3); }
// Symmetric about the middle: 1/3 gives 4/27 ≈ 0.148, 2/3 gives ≈ 0.852, and 0.5 stays exactly
// 0.5, so the flip's half way in value is also its half way in time.
qreal inOutCubic(qreal x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }
// Starts slowly: half of the time gives only 0.125.
qreal inCubic(qreal x) { return x * x * x; }

// --- The timeline ---------------------------------------------------------------------

struct TimelineRow {
    int ms;
    // Expected values after easing. Rows write the curve applied to the elapsed share of the
    // interval, so a wrong interval and a wrong curve both show up.
    qreal gather, appear, flip, fade;
    // atRest is narrower than front: it holds only once the flip is complete and the fade has not
    // begun.
    bool ideaDrawn, front, atRest;
    int minisShown; // of three decks
};

class PlanRevealTimelineTest : public ::testing::TestWithParam<TimelineRow> {};

// Checks each row twice: the interval functions on their own, then the frame that is built from
// them.
TEST_P(PlanRevealTimelineTest, eachElementFollowsItsIntervalOfTheRun)
{
    const TimelineRow& row = GetParam();
    // The run's share, not milliseconds: 1625 ms is 0.65. The divisor is a floating-point number
    // because an integer division would give 0 for every moment before the end.
    const qreal t = row.ms / 2500.0;
    EXPECT_NEAR(PlanRevealTimeline::gather(t), row.gather, 1e-3);
    EXPECT_NEAR(PlanRevealTimeline::appear(t), row.appear, 1e-3);
    EXPECT_NEAR(PlanRevealTimeline::flip(t), row.flip, 1e-3);
    EXPECT_NEAR(PlanRevealTimeline::fade(t), row.fade, 1e-3);

    const PlanRevealFrame frame = planRevealFrame(t, QSizeF(400, 820), 3);
    EXPECT_NEAR(frame.veil, 1 - row.fade, 1e-3);
    EXPECT_EQ(frame.idea.drawn, row.ideaDrawn);
    EXPECT_EQ(frame.idea.front, row.front);
    EXPECT_EQ(frame.idea.atRest(), row.atRest);
    EXPECT_EQ(int(frame.minis.size()), row.minisShown);
    // Opacity, scale and turn are compared only once the card is drawn; before that the rows
    // demand nothing of them.
    if (row.ideaDrawn) {
        // Appearing and fading multiply: at 2350 ms the fade is 0.125, so the opacity is 0.875 and
        // the scale 1.075.
        EXPECT_NEAR(frame.idea.opacity, row.appear * (1 - row.fade), 1e-3);
        EXPECT_NEAR(frame.idea.scale, 1 + 0.6 * row.fade, 1e-3);
        // The back turns from 0 to π/2, then the front takes over at −π/2 and comes to 0, so the
        // front ends upright instead of turned by π. At 1625 ms: 0.5π − π = −π/2.
        EXPECT_NEAR(frame.idea.turn, row.flip * kPi - (row.front ? kPi : 0), 1e-3);
    }
}

// The rows pin down these intervals: gather 1000 to 1375 ms, appear 1125 to 1375, flip 1375 to
// 1875, fade 2200 to 2500. Thus 1125 ms is 125/375 = 1/3 of the gather, and 1500 ms is 125/500 =
// 1/4 of the flip. Moving an interval means recomputing the fractions here and the moments held in
// the overlay tests below.
INSTANTIATE_TEST_SUITE_P(
    Moments, PlanRevealTimelineTest,
    ::testing::Values(
        // Mini cards fly in; nothing else has started.
        TimelineRow{0, 0, 0, 0, 0, false, false, false, 3},
        TimelineRow{500, 0, 0, 0, 0, false, false, false, 3},
        TimelineRow{1000, 0, 0, 0, 0, false, false, false, 3},
        // The gather begins; the idea card starts to appear half way through it.
        TimelineRow{1125, inOutCubic(1 / 3.0), 0, 0, 0, false, false, false, 3},
        TimelineRow{1250, inOutCubic(2 / 3.0), 0.5, 0, 0, true, false, false, 3},
        // Gathered: no mini card is left, the idea card shows its back.
        TimelineRow{1375, 1, 1, 0, 0, true, false, false, 0},
        TimelineRow{1500, 1, 1, inOutCubic(0.25), 0, true, false, false, 0},
        // Half flip: from here the front shows.
        TimelineRow{1624, 1, 1, inOutCubic(0.249 / 0.5), 0, true, false, false, 0},
        TimelineRow{1625, 1, 1, 0.5, 0, true, true, false, 0},
        TimelineRow{1875, 1, 1, 1, 0, true, true, true, 0},
        TimelineRow{2200, 1, 1, 1, 0, true, true, true, 0},
        // The fade: the overlay clears as the card grows and goes.
        TimelineRow{2350, 1, 1, 1, inCubic(0.5), true, true, false, 0},
        TimelineRow{2500, 1, 1, 1, 1, true, true, false, 0}));

// Follows three cards through the start, the flight, the finished pile and the gather. Positions
// are offsets from the overlay's centre, with y growing downwards.
TEST(PlanRevealFrameTest, miniCardsStartOnTheRingAndLandOnThePileInTurn)
{
    const QSizeF size(400, 820); // narrower than 700: the ring's radius is 0.75 × the longer side
    const qreal radius = 0.75 * 820;
    const int n = 3;
    const PlanRevealFrame start = planRevealFrame(0, size, n);
    ASSERT_EQ(start.minis.size(), 3u);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // The first card starts 0.4 rad clockwise of the top: with a radius of 615 that is about
        // (239.5, −566.4). The others follow at equal steps.
        const qreal angle = 2 * kPi / 3 * i - kPi / 2 + 0.4;
        EXPECT_NEAR(start.minis[i].position.x(), radius * std::cos(angle), 1e-6);
        EXPECT_NEAR(start.minis[i].position.y(), radius * std::sin(angle), 1e-6);
        EXPECT_EQ(start.minis[i].opacity, 0);
        // Neighbours tilt in opposite directions; the sign stays the same on landing, when the
        // tilt has shrunk to 0.05.
        EXPECT_NEAR(start.minis[i].rotation, (i % 2 == 0 ? 1 : -1) * 0.65, 1e-9);
        EXPECT_EQ(start.minis[i].scale, 1);
    }
    // Card i starts at 500·i/n ms and lasts 500 ms: at 500 ms the first has
    // landed, the second is a third of the way, the third two thirds.
    const PlanRevealFrame mid = planRevealFrame(0.2, size, n);
    // With n = 3 the cards start at 0, 167 and 333 ms. At 500 ms they have used all, 2/3 and 1/3
    // of their own 500 ms, which eases to 1, 0.963 and 0.704.
    EXPECT_NEAR(mid.minis[0].opacity, 1, 1e-9);
    EXPECT_NEAR(mid.minis[0].position.x(), -2, 1e-6); // the pile: ((i − (n − 1)/2) × 2, −2·i)
    EXPECT_NEAR(mid.minis[0].position.y(), 0, 1e-6);
    EXPECT_NEAR(mid.minis[0].rotation, 0.05, 1e-9);
    EXPECT_NEAR(mid.minis[1].opacity, outCubic(1 - 1 / 3.0), 1e-6);
    EXPECT_NEAR(mid.minis[2].opacity, outCubic(1 - 2 / 3.0), 1e-6);
    // 0.4 is 1000 ms: the last card landed at 833 ms and the gather is only starting, so the pile
    // is seen complete and unmoved.
    const PlanRevealFrame landed = planRevealFrame(0.4, size, n);
    EXPECT_NEAR(landed.minis[2].position.x(), 2, 1e-6);
    EXPECT_NEAR(landed.minis[2].position.y(), -4, 1e-6);
    EXPECT_NEAR(landed.minis[1].rotation, -0.05, 1e-9);
    // While gathering they close on the centre and grow towards the idea card.
    const qreal g = inOutCubic(2 / 3.0);
    const PlanRevealFrame gathering = planRevealFrame(0.5, size, n);
    EXPECT_NEAR(gathering.minis[2].position.x(), 2 * (1 - g), 1e-6);
    EXPECT_NEAR(gathering.minis[2].opacity, 1 - g, 1e-6);
    EXPECT_NEAR(gathering.minis[2].scale, 1 + g * (260 / 72.0 - 1), 1e-6);
}

// The step between cards is the circle divided by the deck count, but by no less than three.
TEST(PlanRevealFrameTest, theRingDividesAtLeastInThirdsAndItsRadiusFollowsTheWindow)
{
    // One or two decks still sit a third of the circle apart.
    const PlanRevealFrame two = planRevealFrame(0, QSizeF(700, 1000), 2);
    const qreal radius = 0.75 * 700; // 700 wide or more: the shorter side
    const qreal second = 2 * kPi / 3 - kPi / 2 + 0.4;
    EXPECT_NEAR(two.minis[1].position.x(), radius * std::cos(second), 1e-6);
    EXPECT_NEAR(two.minis[1].position.y(), radius * std::sin(second), 1e-6);
    // One pixel below the limit the longer side counts: 0.75 × 1000 = 750, against 525 for the 700
    // wide window above.
    const PlanRevealFrame narrow = planRevealFrame(0, QSizeF(699, 1000), 1);
    EXPECT_NEAR(narrow.minis[0].position.x(), 750 * std::cos(-kPi / 2 + 0.4), 1e-6);
    // Five decks divide it in fifths.
    const PlanRevealFrame five = planRevealFrame(0, QSizeF(1280, 820), 5);
    // The fifth card has index 4, hence four steps of a fifth. The window is wide, so its shorter
    // side, 820, gives the radius.
    const qreal fifth = 2 * kPi / 5 * 4 - kPi / 2 + 0.4;
    EXPECT_NEAR(five.minis[4].position.y(), 0.75 * 820 * std::sin(fifth), 1e-6);
    // No deck: nothing flies.
    EXPECT_TRUE(planRevealFrame(0.1, QSizeF(400, 820), 0).minis.empty());
}

struct CardSizeRow {
    QSizeF overlay;
    qreal width;
};

class PlanRevealCardSizeTest : public ::testing::TestWithParam<CardSizeRow> {};

// The smallest of the three limits wins and never goes below zero. 400 × 820 allows 336 by width
// and about 507 by height, so the cap of 260 holds; 60 − 64 = −4 becomes 0.
TEST_P(PlanRevealCardSizeTest, theIdeaCardFitsTheOverlay)
{
    const PlanRevealFrame frame = planRevealFrame(0.7, GetParam().overlay, 2);
    EXPECT_NEAR(frame.card.width(), GetParam().width, 1e-6);
    EXPECT_NEAR(frame.card.height(), 1.3 * GetParam().width, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlanRevealCardSizeTest,
                         ::testing::Values(CardSizeRow{QSizeF(400, 820), 260},   // at most 260
                                           CardSizeRow{QSizeF(300, 820), 236},   // width − 64
                                           CardSizeRow{QSizeF(1280, 420), 200},  // (height − 160) / 1.3
                                           CardSizeRow{QSizeF(60, 820), 0},      // too narrow
                                           CardSizeRow{QSizeF(400, 150), 0}));   // too low

// --- What the reveal is given -------------------------------------------------------------

Answer answerAt(const QString& cardId, const QString& content, int minute)
{
    Answer::Fields a;
    a.id = Answer::idFor(QStringLiteral("s"), cardId);
    a.sessionId = QStringLiteral("s");
    a.cardId = cardId;
    a.content = content;
    // Only the minute differs between answers, so it alone decides which came first.
    a.createdAt = qm::Instant::local(2025, 3, 7, 9, minute);
    return Answer(a);
}

TEST(PlanRevealContentTest, answeredDecksKeepAnswerOrderAndRepeatsAndDropWhatNoDeckOwns)
{
    const QList<Answer> answers = {
        answerAt(QStringLiteral("prove_02"), QStringLiteral("last"), 9),
        answerAt(QStringLiteral("see_01"), QStringLiteral("first"), 1),
        answerAt(QStringLiteral("think_03"), QStringLiteral("   "), 2),       // blank
        answerAt(QStringLiteral("__prompt__"), QStringLiteral("a prompt"), 3), // no deck's card
        answerAt(QStringLiteral("seeing_01"), QStringLiteral("no deck"), 4),   // "see" without "_"
        answerAt(QStringLiteral("build_01"), QStringLiteral("second"), 5),
        answerAt(QStringLiteral("see_04"), QStringLiteral("third"), 6),
    };
    // Ordered by creation time, not by place in the list: minutes 1, 5, 6 and 9 remain. The second
    // see answer is kept, since each answer is a card of its own.
    EXPECT_EQ(answeredDecks(answers), (QList<DeckId>{DeckId::see, DeckId::build, DeckId::see, DeckId::prove}));
    EXPECT_TRUE(answeredDecks({}).isEmpty());
}

TEST(PlanRevealContentTest, onlyTheNewestTenDecksFlyAndTheBackTakesTheirColoursInDeckOrder)
{
    QList<DeckId> fifteen;
    for (int i = 0; i < 5; ++i)
        fifteen << DeckId::see;
    // Prove comes before think here, the reverse of deck order, so the colour check below can tell
    // deck order from flying order.
    for (int i = 0; i < 10; ++i)
        fifteen << (i % 2 == 0 ? DeckId::prove : DeckId::think);
    const QList<DeckId> flying = flyingDecks(fifteen);
    EXPECT_EQ(flying, fifteen.mid(5));
    // The see cards were among the five oldest: no yellow on the back.
    EXPECT_EQ(ideaBackColors(flying),
              (QList<QColor>{DeckStyle::of(DeckId::think).color, DeckStyle::of(DeckId::prove).color}));
    // Repeats of a deck give one colour, and an empty list gives a fallback colour, so the back
    // has something to paint.
    EXPECT_EQ(ideaBackColors({DeckId::imagine, DeckId::imagine}), QList<QColor>{QColor(0xFF7C3AED)});
    EXPECT_EQ(ideaBackColors({}), QList<QColor>{QColor(0xFF16A34A)});
    // Exactly ten is still within the limit and passes unchanged.
    EXPECT_EQ(flyingDecks(fifteen.mid(0, 10)), fifteen.mid(0, 10));
}

TEST(PlanRevealContentTest, theFrontNamesTheIdeaItsDueDateAndOwnerAsPresent)
{
    const qm::Instant now = qm::Instant::local(2025, 3, 7, 9, 0);
    const qm::Instant due = qm::Instant::local(2025, 3, 14);
    const auto action = [&](QString experiment, std::optional<qm::Instant> date, QString owner) {
        NextAction::Fields f;
        f.experiment = std::move(experiment);
        f.dueDate = date;
        f.owner = std::move(owner);
        return NextAction(f);
    };
    // The expected date goes through formatDate with the same now, so this checks how the line is
    // joined, not how a date is written.
    EXPECT_EQ(dueAndOwnerLine(action({}, due, QStringLiteral("  Nok ")), now),
              formatDate(due, now) + QStringLiteral(" · Nok"));
    // An owner of spaces only counts as absent, and the separator goes with it.
    EXPECT_EQ(dueAndOwnerLine(action({}, due, QStringLiteral("  ")), now), formatDate(due, now));
    EXPECT_EQ(dueAndOwnerLine(action({}, std::nullopt, QStringLiteral("Nok")), now), QStringLiteral("Nok"));
    EXPECT_EQ(dueAndOwnerLine(action({}, std::nullopt, QString()), now), QString());
    EXPECT_EQ(ideaTitle(action(QStringLiteral("  Score leads  "), {}, {}), QStringLiteral("problem")),
              QStringLiteral("Score leads"));
    // A blank experiment falls back to the problem, which is trimmed in the same way.
    EXPECT_EQ(ideaTitle(action(QStringLiteral("   "), {}, {}), QStringLiteral("  ลีดรอ 3 วัน ")),
              QStringLiteral("ลีดรอ 3 วัน"));
}

// --- The overlay ------------------------------------------------------------------------------

class PlanRevealViewTest : public ::testing::Test {
protected:
    // Builds a shown reveal filling a host of the given size. A second call replaces the host and
    // so deletes the earlier reveal, its child: finish with the first pointer before calling
    // again. The counters are not reset between calls.
    PlanReveal* make(QList<DeckId> decks, std::chrono::milliseconds duration = PlanRevealTimeline::kDuration,
                     QSize size = QSize(400, 820), QString metric = QStringLiteral("Reply in 1 day"),
                     QString due = QStringLiteral("14 Mar · Nok"))
    {
        host = std::make_unique<QWidget>();
        host->resize(size);
        PlanReveal::Content content{std::move(decks), QStringLiteral("Score 200 leads by hand"), std::move(metric),
                                    std::move(due)};
        auto* reveal = new PlanReveal(
            std::move(content), [this] { ++done; }, [this] { ++halfFlips; }, duration, host.get());
        reveal->setGeometry(QRect(QPoint(), size));
        host->show();
        CloseOutWorld::settle();
        return reveal;
    }

    // Grabs the host with its children, so the overlay is included. The point is in image pixels,
    // which match widget coordinates at a device pixel ratio of 1.
    QColor pixelAt(QPoint at) { return host->grab().toImage().pixelColor(at); }

    // A point on the idea card below its bulb.
    QPoint onCard(PlanReveal* reveal)
    {
        // 24 above the card's lower edge: in a 400 × 820 overlay the card is 338 high, so the
        // point is (200, 555).
        const QPointF centre = QRectF(reveal->rect()).center();
        return (centre + QPointF(0, reveal->frame().card.height() / 2 - 24)).toPoint();
    }

    // Declared before host so that it is destroyed after it: the widgets go while the world they
    // were shown in still exists.
    CloseOutWorld w; // the application's fonts and a shown window's platform
    std::unique_ptr<QWidget> host;
    int done = 0;
    int halfFlips = 0;
};

TEST_F(PlanRevealViewTest, theHalfFlipFiresOnceWhenTheFlipPassesHalfWayAndDoneWaitsForTheEnd)
{
    PlanReveal* reveal = make({DeckId::see, DeckId::build});
    qreal firedAt = -1;
    // Steps of 25 ms land exactly on 1625, the middle of the flip, so the moment of firing can be
    // compared exactly.
    for (int ms = 0; ms <= 2500; ms += 25) {
        reveal->holdAt(ms / 2500.0);
        if (halfFlips == 1 && firedAt < 0)
            firedAt = ms;
    }
    EXPECT_EQ(halfFlips, 1);
    EXPECT_EQ(firedAt, 1625);
    EXPECT_EQ(done, 0); // held, not ended
    reveal->holdAt(0.7);
    EXPECT_EQ(halfFlips, 1); // going back and forth fires nothing more
    // The first skip ends the reveal; the second must find it already ended.
    reveal->skip();
    reveal->skip();
    EXPECT_EQ(done, 1);
}

TEST_F(PlanRevealViewTest, aFullRunEndsOnceWithOneHalfFlip)
{
    // No manual animations here: the short run plays in real time, so the callbacks come from the
    // run itself and not from holdAt.
    PlanReveal* reveal = make({DeckId::think}, std::chrono::milliseconds(300));
    ASSERT_TRUE(qm::test::runUntil([&] { return done > 0; }));
    CloseOutWorld::settle();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(halfFlips, 1);
    EXPECT_DOUBLE_EQ(reveal->progress(), 1.0);
    EXPECT_FALSE(reveal->isRunning());
}

TEST_F(PlanRevealViewTest, aTapBeforeTheHalfFlipEndsTheRevealThereAndTheHapticNeverComes)
{
    // Must exist before the reveal is made. In real time the 400 ms run could pass its half flip,
    // at 260 ms, before the click arrives.
    qm::test::ManualAnimations animations;
    PlanReveal* reveal = make({DeckId::think}, std::chrono::milliseconds(400));
    // The card starts at x = 70 here, so this tap falls beside it: the whole overlay takes taps.
    QTest::mouseClick(reveal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(reveal->isRunning());
    const qreal stoppedAt = reveal->progress();
    EXPECT_LT(stoppedAt, 0.65);
    animations.advance(std::chrono::milliseconds(600)); // longer than the whole run
    EXPECT_EQ(halfFlips, 0);
    EXPECT_EQ(done, 1);
    // Skipping freezes the progress where it was; it does not jump to the end, which would pass
    // the half flip.
    EXPECT_EQ(reveal->progress(), stoppedAt);
    // A second tap on what is left calls nothing.
    QTest::mouseClick(reveal, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(done, 1);
}

TEST_F(PlanRevealViewTest, spaceSkipsLikeATap)
{
    PlanReveal* reveal = make({DeckId::think});
    reveal->setFocus();
    QTest::keyClick(reveal, Qt::Key_Space);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(reveal->isRunning());
}

TEST_F(PlanRevealViewTest, aWindowTooSmallForTheCardStillRunsAndEnds)
{
    // Both limits are negative, 60 − 64 and 150 − 160, so the card has no size. The callbacks must
    // still come, because whoever opened the reveal waits for done.
    PlanReveal* reveal = make({DeckId::see, DeckId::prove}, std::chrono::milliseconds(200), QSize(60, 150));
    EXPECT_EQ(reveal->frame().card.width(), 0);
    ASSERT_TRUE(qm::test::runUntil([&] { return done > 0; }));
    EXPECT_EQ(halfFlips, 1);
    EXPECT_FALSE(reveal->front()->isVisible());
}

TEST_F(PlanRevealViewTest, theBackIsPlainBuildGreenWithoutDecksAndOneDecksColourWithOne)
{
    PlanReveal* none = make({});
    // 0.56 is 1400 ms: the card is fully opaque and the flip has eased to only 0.0005, so the back
    // lies practically flat and its pixel shows the unblended colour.
    none->holdAt(0.56);
    EXPECT_TRUE(none->frame().minis.empty());
    EXPECT_EQ(pixelAt(onCard(none)), QColor(0xFF16A34A));
    PlanReveal* one = make({DeckId::think, DeckId::think});
    one->holdAt(0.56);
    EXPECT_EQ(pixelAt(onCard(one)), QColor(0xFF2563EB));
    // Before the card appears the backdrop hides what lies below.
    EXPECT_EQ(pixelAt(QPoint(2, 2)), AppPalette::light().background);
}

TEST_F(PlanRevealViewTest, fifteenDecksFlyAsTheirNewestTen)
{
    QList<DeckId> decks(5, DeckId::see);
    decks << QList<DeckId>(10, DeckId::prove);
    PlanReveal* reveal = make(decks);
    reveal->holdAt(0.1);
    EXPECT_EQ(reveal->decks(), QList<DeckId>(10, DeckId::prove));
    // At 250 ms some cards have not started yet; they are in the frame all the same, still
    // transparent.
    EXPECT_EQ(reveal->frame().minis.size(), 10u);
}

TEST_F(PlanRevealViewTest, theLiveFrontShowsOnlyWhileTheCardRestsFaceUp)
{
    PlanReveal* reveal = make({DeckId::build});
    // In milliseconds 1250, 1750, 1875, 2125 and 2250: gathering, turning with the front already
    // drawn, flip just complete, resting, and 50 ms into the fade.
    const struct {
        qreal t;
        bool live;
    } moments[] = {{0.5, false}, {0.7, false}, {0.75, true}, {0.85, true}, {0.9, false}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.t);
        reveal->holdAt(m.t);
        EXPECT_EQ(reveal->front()->isVisible(), m.live);
    }
    reveal->holdAt(0.8);
    // 260 × 1.3 = 338. All sizes are even, so the integer centres compared next round alike.
    EXPECT_EQ(reveal->front()->geometry().size(), QSize(260, 338));
    EXPECT_EQ(reveal->front()->geometry().center(), reveal->rect().center());
    EXPECT_EQ(reveal->front()->shownLines(),
              (QStringList{QStringLiteral("ไอเดีย"), QStringLiteral("Score 200 leads by hand"),
                           QStringLiteral("ตัวชี้วัด"), QStringLiteral("Reply in 1 day"),
                           QStringLiteral("ครบกำหนด · คนรับผิดชอบ"), QStringLiteral("14 Mar · Nok")}));
    // Mid-flip the front is drawn from its picture, in the surface colour.
    reveal->holdAt(0.7);
    // At 1750 ms the flip is at 0.9375, so the card is still slightly turned. The point is moved
    // up by 60, to 85 below the centre.
    EXPECT_EQ(pixelAt(onCard(reveal) - QPoint(0, 60)), AppPalette::light().surface);
}

TEST_F(PlanRevealViewTest, withoutMetricOrDueAndOwnerTheFrontLeavesTheirLinesOut)
{
    PlanReveal* reveal = make({DeckId::build}, PlanRevealTimeline::kDuration, QSize(400, 820), QStringLiteral("  "),
                              QString());
    // A metric of spaces only counts as missing, and its heading goes with it.
    EXPECT_EQ(reveal->front()->shownLines(), (QStringList{QStringLiteral("ไอเดีย"), QStringLiteral("Score 200 leads by hand")}));
    PlanReveal* dueOnly = make({DeckId::build}, PlanRevealTimeline::kDuration, QSize(400, 820), QString(),
                               QStringLiteral("14 Mar"));
    // With no metric the due date's heading follows directly after the two idea lines.
    EXPECT_EQ(dueOnly->front()->shownLines().mid(2),
              (QStringList{QStringLiteral("ครบกำหนด · คนรับผิดชอบ"), QStringLiteral("14 Mar")}));
}

// The overlay presents itself as a single button whose name also says that a tap skips it.
TEST_F(PlanRevealViewTest, assistiveTechnologyReadsOneButton)
{
    PlanReveal* reveal = make({DeckId::build});
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(reveal);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("การ์ดกลายเป็นแผน. แตะเพื่อข้าม"));
}

} // namespace
} // namespace qm::test

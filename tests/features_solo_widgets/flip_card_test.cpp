#include "support/solo_widgets_fixture.h"

#include "core/motion/motion.h"
#include "core/theme/deck_style.h"
#include "core/widgets/idle_work.h"
#include "core/widgets/kit_text.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"
#include "features/cards/flip_card.h"
#include "features/cards/wild_entrance.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QPainter>

#include <cmath>

namespace qm {
namespace {

using test::makeCard;

class FlipCardTest : public test::KitFixture {
protected:
    FlipCard* card(bool flipped, CardType type = CardType::question)
    {
        auto* flip = new FlipCard(flipped, new CardBack(DeckId::build), new CardFace(makeCard(DeckId::build, 3, type), false));
        flip->setFixedSize(300, 400);
        return flip;
    }
};

TEST_F(FlipCardTest, sideIsNeverDrawnMirroredAtAnyMomentOfTheTurn)
{
    auto* flip = show(card(false));
    // Just before and just past the half-way point, and across the turn.
    for (qreal t : {0.0, 0.1, 0.3, 0.49, 0.4999, 0.5001, 0.51, 0.7, 0.9, 1.0}) {
        SCOPED_TRACE(t);
        const QTransform m = flip->sideTransform(t);
        const QPointF left = m.map(QPointF(0, 0));
        const QPointF right = m.map(QPointF(300, 0));
        EXPECT_LT(left.x(), right.x()); // reads left to right
        EXPECT_EQ(FlipCard::curve(t) >= 0.5, t >= 0.5);
    }
    // Just past the half-turn the face stands almost edge-on, the right way round.
    const QTransform past = flip->sideTransform(0.5001);
    const qreal width = past.map(QPointF(300, 0)).x() - past.map(QPointF(0, 0)).x();
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 5);
}

TEST_F(FlipCardTest, turningSideStaysWithinTheReachItPaintsBeyondTheCard)
{
    auto* flip = show(card(false));
    const QRectF reach = QRectF(flip->rect()) + flip->outsideReach();
    for (int step = 0; step <= 40; ++step) {
        const qreal t = step / 40.0;
        const QTransform m = flip->sideTransform(t);
        for (QPointF corner : {QPointF(0, 0), QPointF(300, 0), QPointF(300, 400), QPointF(0, 400)})
            EXPECT_TRUE(reach.contains(m.map(corner))) << t;
    }
    // The near edge does grow past the card's own box.
    EXPECT_LT(flip->sideTransform(0.3).map(QPointF(300, 0)).y(), 0);
    // Alone the card paints beyond itself; inside an entrance the entrance does.
    ASSERT_NE(flip->graphicsEffect(), nullptr);
    EXPECT_TRUE(flip->graphicsEffect()->boundingRectFor(QRectF(flip->rect())).contains(reach));
    auto* wrapped = card(true);
    auto* entrance = show(new WildEntrance(wrapped, false));
    EXPECT_EQ(wrapped->graphicsEffect(), nullptr);
    ASSERT_NE(entrance->graphicsEffect(), nullptr);
    EXPECT_TRUE(entrance->graphicsEffect()->boundingRectFor(QRectF(entrance->rect()))
                    .contains(QRectF(entrance->rect()) + wrapped->outsideReach()));
}

TEST_F(FlipCardTest, createdFlippedShowsTheFaceAtOnceWithoutTurning)
{
    auto* flip = show(card(true));
    EXPECT_FALSE(flip->isTurning());
    EXPECT_DOUBLE_EQ(flip->turn(), 1.0);
    EXPECT_TRUE(flip->face()->isVisible());
    EXPECT_FALSE(flip->back()->isVisible());
    EXPECT_TRUE(flip->drawsFace());
    auto* down = show(card(false));
    EXPECT_TRUE(down->back()->isVisible());
    EXPECT_FALSE(down->face()->isVisible());
    down->setFlipped(false); // the same value changes nothing
    EXPECT_FALSE(down->isTurning());
}

TEST_F(FlipCardTest, turnDrawsSnapshotsThenLeavesTheLiveFace)
{
    auto* flip = show(card(false));
    flip->setFlipped(true);
    EXPECT_TRUE(flip->isTurning());
    EXPECT_FALSE(flip->drawsFace());
    // The press's own frame still shows the live back: the turn has not moved.
    EXPECT_TRUE(flip->drawsLiveSide());
    EXPECT_TRUE(flip->back()->isVisible());
    EXPECT_FALSE(flip->face()->isVisible());
    // From its first step neither live side shows while the snapshots turn.
    ASSERT_TRUE(qm::test::runUntil([&] { return flip->turn() > 0; }));
    EXPECT_FALSE(flip->drawsLiveSide());
    EXPECT_FALSE(flip->face()->isVisible());
    EXPECT_FALSE(flip->back()->isVisible());
    ASSERT_TRUE(qm::test::runUntil([&] { return !flip->isTurning(); }));
    EXPECT_DOUBLE_EQ(flip->turn(), 1.0);
    EXPECT_TRUE(flip->face()->isVisible());
    EXPECT_FALSE(flip->back()->isVisible());
}

TEST_F(FlipCardTest, turnPaintsTheBackBeforeHalfWayAndTheFaceAfterIt)
{
    auto* flip = show(card(false));
    const QPoint centre = flip->mapTo(window(), QPoint(150, 200));
    flip->setFlipped(true);
    flip->holdTurnAt(0.3);
    EXPECT_EQ(window()->grab().toImage().pixelColor(centre), DeckStyle::of(DeckId::build).color);
    flip->holdTurnAt(0.8);
    EXPECT_EQ(window()->grab().toImage().pixelColor(centre), flip->face()->fillColor());
    // Near the edge the narrowed card leaves the page showing.
    const QPoint edge = flip->mapTo(window(), QPoint(2, 200));
    flip->holdTurnAt(0.45);
    EXPECT_NE(window()->grab().toImage().pixelColor(edge), DeckStyle::of(DeckId::build).color);
}

// The shadows a turn draws are kept for later turns of any card: a card of
// another size turns with a shadow of its own size.
TEST_F(FlipCardTest, aTurnEndsOnTheCardsOwnShadowAfterACardOfAnotherSizeTurned)
{
    for (const QSize size : {QSize(300, 400), QSize(200, 300), QSize(300, 400)}) {
        SCOPED_TRACE(size.width());
        auto* flip = card(false);
        flip->setFixedSize(size);
        show(flip);
        const QPoint card = flip->mapTo(window(), QPoint(0, 0));
        flip->setFlipped(true);
        flip->holdTurnAt(1.0);
        const QImage turning = window()->grab().toImage();
        flip->finish();
        const QImage settled = window()->grab().toImage();
        // Below the card, where its shadow falls, and beside its lower corner.
        for (const QPoint at : {QPoint(size.width() / 2, size.height() + 6), QPoint(size.width() + 4, size.height() - 20)}) {
            SCOPED_TRACE(at.x());
            const QColor a = turning.pixelColor(card + at);
            const QColor b = settled.pixelColor(card + at);
            EXPECT_NEAR(a.red(), b.red(), 2);
            EXPECT_NEAR(a.green(), b.green(), 2);
            EXPECT_NEAR(a.blue(), b.blue(), 2);
        }
        delete flip;
    }
}

// At rest a card readies its turn by drawing the hidden face once; an edit
// made after that is what the turn shows.
TEST_F(FlipCardTest, aFaceReadiedAtRestTurnsInWithTheTextItHasAfterAnEdit)
{
    auto* edited = show(card(false));
    auto* plain = show(card(false));
    for (FlipCard* flip : {edited, plain})
        flip->setFixedSize(240, 340);
    window()->repaint();
    ASSERT_TRUE(qm::test::runUntil([&] { return edited->hasReadiedTurn() && plain->hasReadiedTurn(); }));
    edited->face()->questionText()->setText(QStringLiteral("ใครรอคำตอบนานที่สุด และรอเพราะอะไร?"));

    const auto picture = [this](FlipCard* flip) {
        // Inside the card's edge, where its face is drawn.
        const QRect inner = QRect(flip->mapTo(window(), QPoint(0, 0)), flip->size()).adjusted(4, 4, -4, -4);
        return window()->grab(inner).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto differing = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48)
                    ++count;
            }
        }
        return count;
    };
    for (FlipCard* flip : {edited, plain}) {
        flip->setFlipped(true);
        flip->holdTurnAt(1.0); // the face drawn flat, as the turn ends
    }
    const QImage editedTurning = picture(edited);
    const QImage plainTurning = picture(plain);
    edited->finish();
    const QImage editedSettled = picture(edited);
    ASSERT_EQ(editedTurning.size(), editedSettled.size());
    ASSERT_EQ(editedTurning.size(), plainTurning.size());
    // The turn ends on the live face as it reads now, not as it was readied.
    EXPECT_LT(differing(editedTurning, editedSettled), 20);
    EXPECT_GT(differing(editedTurning, plainTurning), 200);
}

// Readying the turn at rest draws one side a turn of the event loop, never
// both in one: the back in the turn after the first paint, the face in the
// next.
TEST_F(FlipCardTest, readyingTheTurnDrawsOneSideATurnOfTheEventLoop)
{
    while (idleWorkWaiting()) // what earlier views left
        QApplication::processEvents();
    auto* flip = show(card(false));
    window()->repaint();
    // Until its first paint at rest has queued the two sides.
    ASSERT_TRUE(test::runUntil([] { return idleWorkWaiting(); }));
    ASSERT_FALSE(flip->hasReadiedTurn());
    QApplication::processEvents();
    EXPECT_FALSE(flip->hasReadiedTurn());
    QApplication::processEvents();
    EXPECT_TRUE(flip->hasReadiedTurn());
    EXPECT_FALSE(idleWorkWaiting());
}

TEST_F(FlipCardTest, turningBackBeforeTheEndReversesFromWhereTheTurnStands)
{
    auto* flip = show(card(false));
    flip->setFlipped(true);
    flip->holdTurnAt(0.4);
    flip->setFlipped(false);
    EXPECT_TRUE(flip->isTurning());
    EXPECT_DOUBLE_EQ(flip->turn(), 0.4);
    qreal highest = flip->turn();
    bool settledOnBack = qm::test::runUntil(
        [&] {
            highest = std::max(highest, flip->turn());
            return !flip->isTurning();
        });
    ASSERT_TRUE(settledOnBack);
    EXPECT_DOUBLE_EQ(highest, 0.4); // it never went on towards the face
    EXPECT_DOUBLE_EQ(flip->turn(), 0.0);
    EXPECT_TRUE(flip->back()->isVisible());
    EXPECT_FALSE(flip->face()->isVisible());
}

TEST_F(FlipCardTest, reducedMotionCrossFadesWithoutRotationAndKeepsTheSideWhenMotionReturns)
{
    Motion::reducedOverride = true;
    auto* flip = show(card(false));
    flip->setFlipped(true);
    EXPECT_TRUE(flip->isFading());
    EXPECT_FALSE(flip->isTurning());
    EXPECT_DOUBLE_EQ(flip->turn(), 1.0); // the rotation state matches the side at once
    ASSERT_TRUE(qm::test::runUntil([&] { return !flip->isFading(); }));
    EXPECT_TRUE(flip->face()->isVisible());
    Motion::reducedOverride = false;
    flip->update();
    QApplication::processEvents();
    EXPECT_FALSE(flip->isTurning());
    EXPECT_TRUE(flip->face()->isVisible());
    EXPECT_TRUE(flip->drawsFace());
    EXPECT_EQ(Motion::fade(flip), std::chrono::milliseconds(400));
    Motion::reducedOverride = true;
    EXPECT_EQ(Motion::fade(flip), std::chrono::milliseconds(80));
}

TEST_F(FlipCardTest, cardAtRestDrawsAQuestionShrunkToFit)
{
    // A question too long for the card is drawn shrunk, by an effect of its
    // own inside the card's (or its entrance's): the window's own paint must
    // draw it.
    QString question;
    for (int i = 0; i < 6; ++i)
        question += QStringLiteral("งานนี้ต้องการความสามารถอะไรบ้างในวันนี้ ");
    for (const bool inEntrance : {true, false}) {
        SCOPED_TRACE(inEntrance ? "in its entrance" : "on its own");
        auto* face = new CardFace(makeCard(DeckId::build, 3, CardType::question, QStringLiteral("Long"), question), false);
        auto* flip = new FlipCard(true, new CardBack(DeckId::build), face);
        flip->setFixedSize(300, 460);
        if (inEntrance)
            show(new WildEntrance(flip, false));
        else
            show(flip);
        ASSERT_NE(face->questionBox()->child()->graphicsEffect(), nullptr) << "the question is not shrunk";

        const QRect box(face->questionBox()->mapTo(window(), QPoint()), face->questionBox()->size());
        const QImage shot = window()->grab(box).toImage();
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                ink += shot.pixelColor(x, y) != face->fillColor();
        }
        EXPECT_GT(ink, shot.width() * shot.height() / 50);
    }
}

TEST(WildEntranceScaleTest, scaleRisesPastFullSizeThenSettles)
{
    struct Case {
        qreal t;
        qreal scale;
    };
    const Case cases[] = {
        {0.0, 0.9},
        {0.325, 0.9 + 0.15 * 0.875}, // half of the rise on ease-out cubic
        {0.65, 1.05},
        {0.825, 1.025},              // half of the settle on ease-in-out cubic
        {1.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WildEntrance::scaleAt(c.t), c.scale, 1e-9) << c.t;
}

TEST_F(FlipCardTest, wildEntrancePlaysOnceWhenAnimatedAndShowsAtOnceOtherwise)
{
    auto* plays = show(new WildEntrance(card(true, CardType::wild), true));
    EXPECT_TRUE(plays->started());
    EXPECT_NEAR(plays->currentOpacity(), plays->progress(), 1e-9);
    EXPECT_LT(plays->currentOpacity(), 1.0);
    EXPECT_LT(plays->currentScale(), 1.0);
    ASSERT_TRUE(qm::test::runUntil([&] { return plays->progress() >= 1.0; }));
    EXPECT_DOUBLE_EQ(plays->currentScale(), 1.0);
    EXPECT_DOUBLE_EQ(plays->currentOpacity(), 1.0);

    auto* still = show(new WildEntrance(card(true), false));
    EXPECT_DOUBLE_EQ(still->progress(), 1.0);
    EXPECT_DOUBLE_EQ(still->currentScale(), 1.0);
    EXPECT_DOUBLE_EQ(still->currentOpacity(), 1.0);

    Motion::reducedOverride = true;
    auto* reduced = show(new WildEntrance(card(true, CardType::wild), true));
    EXPECT_DOUBLE_EQ(reduced->progress(), 1.0);
    EXPECT_DOUBLE_EQ(reduced->currentScale(), 1.0);
    EXPECT_DOUBLE_EQ(reduced->currentOpacity(), 1.0);
}

} // namespace
} // namespace qm

#include "core/motion/perspective_turn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

void expectPoint(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
}

TEST(PerspectiveTurnTest, cornersOfAQuarterTurnAreProjectedAtTheCardsOwnDepth)
{
    // A 300 × 400 card about its centre (150, 200), turned by π/4: a point x
    // from the centre lands at x cos a / w, y / w with w = 1 − 0.0012 x sin a.
    const QTransform t = perspectiveTurn(QPointF(150, 200), M_PI / 4);
    expectPoint(t.map(QPointF(0, 0)), QPointF(150 - 94.0903, 200 - 177.4183));
    expectPoint(t.map(QPointF(300, 0)), QPointF(150 + 121.5349, 200 - 229.1684));
    expectPoint(t.map(QPointF(300, 400)), QPointF(150 + 121.5349, 200 + 229.1684));
    expectPoint(t.map(QPointF(0, 400)), QPointF(150 - 94.0903, 200 + 177.4183));
    expectPoint(t.map(QPointF(150, 200)), QPointF(150, 200));
    // Qt's own turn about y projects from 1024 px and lands elsewhere.
    QTransform qt;
    qt.translate(150, 200).rotate(45, Qt::YAxis).translate(-150, -200);
    EXPECT_GT(std::abs(qt.map(QPointF(300, 0)).y() - t.map(QPointF(300, 0)).y()), 5);
    // No turn, no change.
    EXPECT_TRUE(perspectiveTurn(QPointF(150, 200), 0).isIdentity());
}

TEST(PerspectiveTurnTest, pastAQuarterTurnThePictureIsMirroredUnlessTurnedAFurtherHalf)
{
    const QPointF centre(150, 200);
    const qreal angle = M_PI / 2 + 0.2;
    const QTransform mirrored = perspectiveTurn(centre, angle);
    EXPECT_GT(mirrored.map(QPointF(0, 0)).x(), mirrored.map(QPointF(300, 0)).x());
    const QTransform readable = perspectiveTurn(centre, angle + M_PI);
    EXPECT_LT(readable.map(QPointF(0, 0)).x(), readable.map(QPointF(300, 0)).x());
}

} // namespace
} // namespace qm

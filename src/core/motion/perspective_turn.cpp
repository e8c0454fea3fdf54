#include "core/motion/perspective_turn.h"

#include <cmath>

namespace qm {

QTransform perspectiveTurn(const QPointF& centre, qreal angle, qreal perspective)
{
    // Column form: the perspective row (0, 0, p, 1) times the rotation about
    // y, [[c, 0, s], [0, 1, 0], [-s, 0, c]], on the point (x, y, 0, 1) gives
    // x' = c x, y' = y, w = 1 - p s x. In QTransform's row form the
    // projective terms sit in m13 (for x) and m23 (for y).
    const qreal c = std::cos(angle);
    const qreal s = std::sin(angle);
    const QTransform turn(c, 0, -perspective * s, 0, 1, 0, 0, 0, 1);
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * turn
           * QTransform::fromTranslate(centre.x(), centre.y());
}

} // namespace qm

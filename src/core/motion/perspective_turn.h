#pragma once

#include <QPointF>
#include <QTransform>

namespace qm {

// The depth cue of a turn: 1 / 0.0012, about 833 px from the eye. Qt's own
// QTransform::rotate(angle, Qt::YAxis) projects from 1024 px, which reads
// flatter, so the kit builds the matrix itself.
inline constexpr qreal kTurnPerspective = 0.0012;

// A turn by `angle` radians about the vertical line through `centre`, seen in
// perspective: the point is turned first (its depth becomes -x sin angle),
// then divided by 1 + perspective × depth. At angle 0 it is the identity; at
// angles beyond a quarter turn the picture shows mirrored, so a side meant to
// read the right way round is drawn at angle + π.
QTransform perspectiveTurn(const QPointF& centre, qreal angle, qreal perspective = kTurnPerspective);

} // namespace qm

#pragma once

#include <QRectF>

class QPainter;

namespace qm {

struct AppPalette;

// The look the answer forms of this folder share (the choice options, the
// write-check chips, the sort form's pool items): a rounded pill or box drawn
// in the surface look, or inverted in ink.
void paintAnswerFrame(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette, bool inverted,
                      qreal borderWidth = 1);

} // namespace qm

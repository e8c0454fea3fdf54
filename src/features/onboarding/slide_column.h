#pragma once

#include <QtGlobal>

class QVBoxLayout;
class QWidget;

namespace qm {

// A first-run slide's content in a vertical scroll area, with the slides'
// side margins: what cannot shrink to the window's height scrolls instead of
// overlapping.
QVBoxLayout* slideColumn(QWidget* slide);

// How far a slide's cards travel up as they enter (their RevealIn offset).
inline constexpr qreal kSlideCardOffset = 24;

} // namespace qm

#pragma once

#include <QMargins>

class QScrollArea;
class QVBoxLayout;

namespace qm {

// Makes the area scroll a column, vertically only, on the background of the
// page below it (no frame, no fill of its own): the column of a stage of the
// card play screen, with its insets and the spacing between its items.
QVBoxLayout* stageColumn(QScrollArea* area, QMargins insets, int spacing = 0);

} // namespace qm

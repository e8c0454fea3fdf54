#pragma once

#include <QString>

class QWidget;

namespace qm {

// Waiting for the others: the pick's icon, the headline, the line and how
// many have voted out of how many are expected, at most maxWidth wide; the
// host's way to end the round, when given, under the count. The headline is
// a Tab stop, so that a member who has nothing to press is on it; the host
// starts on their control.
QWidget* ballotWaitingView(const QString& key, QWidget* icon, QWidget* headline, const QString& line, int counted,
                           int expected, qreal maxWidth, QWidget* hostControl = nullptr);

} // namespace qm

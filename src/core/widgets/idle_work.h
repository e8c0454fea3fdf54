#pragma once

#include <functional>

class QObject;

namespace qm {

// Runs the work once the event loop is back, each piece in a turn of the loop
// of its own, in the order given by every caller: between two pieces the loop
// paints what is due and handles input, so work readied while the screen is
// idle holds the thread no longer than its longest piece. A piece whose
// context is gone by its turn is dropped without taking one.
void runWhenIdle(QObject* context, std::function<void()> work);

// Whether pieces wait for their turn (benchmarks run the loop until none do).
bool idleWorkWaiting();

} // namespace qm

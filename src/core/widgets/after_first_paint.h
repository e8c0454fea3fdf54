#pragma once

#include <functional>

class QObject;
class QWidget;

namespace qm {

// Runs the work once the widget's first paint is done: queued from that
// paint (runWhenIdle), so it runs when the event loop is back, after the
// frame is on screen, in a turn of its own. It runs once, and not at all
// when the context or the widget is gone by then. Work that would slow the
// frame a view shows first (the parts below the fold, what a later step will
// show) waits for it this way.
void afterFirstPaint(QWidget* widget, QObject* context, std::function<void()> work);

} // namespace qm

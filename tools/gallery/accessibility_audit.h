#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace gallery {

// Reads the window as assistive technology does and lists what a screen
// reader or keyboard user would stumble on:
// - a control (a button, a field, a tab, a slider...) without a name;
// - a Tab stop whose node is not a control (a container, a text, a frame);
// - a Tab stop hidden inside another node, so that the focus lands where
//   nothing is read.
// Only what is shown counts. Each problem is one line naming the view's key.
QStringList auditAccessibility(QWidget* window);

} // namespace gallery

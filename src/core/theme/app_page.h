#pragma once

class QScrollArea;
class QWidget;

namespace qm {

// A page of the app fills itself with the theme's background, in the colours
// of the moment (so it follows a change of theme), and the kit's card shadows
// take it for a surface. Done in code rather than by a
// style sheet rule: a rule that names QWidget is matched against every
// widget the window ever polishes.
void markAppPage(QWidget* page);
bool isAppPage(const QWidget* widget);

// Puts the content in the scroll area, showing what lies under the area:
// QScrollArea::setWidget alone makes the content fill its background.
void setScrollContent(QScrollArea* area, QWidget* content);

} // namespace qm

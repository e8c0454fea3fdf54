#pragma once

#include <functional>

class QWidget;

namespace qm {

// Makes, ahead of the first screen, the font engines its texts and icons
// are set in: the text faces (Thai and Latin) of every style of the window's
// theme and of its bold at the current text scale, the fonts the window's
// style sheet gives its stock buttons and fields, and the icon face at the
// kit's icon sizes. Qt makes an engine the first time a text in that face,
// size and weight is shaped, a millisecond or more apiece, and registering
// the app's faces at start-up drops every engine made before: without this
// the first screen would make twenty of them inside its first frame.
// One font per turn of the event loop, so that what runs meanwhile (the
// splash's animation, the opening of the store) keeps its frames; `done`
// runs after the last. Nothing more runs once `window` is gone.
void warmUpFonts(QWidget* window, std::function<void()> done = {});

} // namespace qm

#pragma once
// The views of a guided sprint's thread on the card play screen hold no
// state of their own: they show what they are given and report the user's
// choices through callbacks; when each shows and what its callbacks do is
// the screen's.

#include "domain/models/deck_id.h"
#include "features/solo/controller/session_thread.h"

#include <QWidget>

namespace qm {

class KitText;

// How this deck looks at the problem: the label in the deck's colour, then
// the line, at most two lines.
//
// Key: lens_line.
class LensLine : public QWidget {
    Q_OBJECT
public:
    LensLine(const Lens& lens, DeckId deck, QWidget* parent = nullptr);
    KitText* text() const { return m_text; }

private:
    KitText* m_text;
};

} // namespace qm

#pragma once

#include "core/theme/app_icons.h"
#include "domain/models/deck_id.h"
#include "features/solo/widgets/carried_answer.h"

#include <QWidget>

#include <vector>

namespace qm {

class KitText;

// On the first card of a new deck: the deck just left → the deck entered,
// and the lines carried over from the deck just left (a push-pin before an
// insight, a quotation mark before an answer), each cut after three lines.
// Nothing, and no space, without carried lines. One node for assistive
// technology: "Carried over from SEE: first. second".
//
// Key: deck_handoff.
class DeckHandoff : public QWidget {
    Q_OBJECT
public:
    DeckHandoff(DeckId from, DeckId to, std::vector<CarriedAnswer> carried, QWidget* parent = nullptr);

    DeckId from() const { return m_from; }
    DeckId to() const { return m_to; }
    const std::vector<CarriedAnswer>& carried() const { return m_carried; }
    QString spokenLabel() const;
    // The carried lines as drawn, in order (tests).
    std::vector<KitText*> lines() const { return m_lines; }
    // The glyph before line i.
    AppIcon lineIcon(int index) const;

private:
    DeckId m_from;
    DeckId m_to;
    std::vector<CarriedAnswer> m_carried;
    std::vector<KitText*> m_lines;
};

} // namespace qm

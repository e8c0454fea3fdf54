#pragma once

#include "core/widgets/app_card.h"
#include "domain/models/deck_id.h"

namespace qm {

class KitButton;
class PrincipleNote;

// The deck's answering tip on a quiet card, with the deck's principle below
// and a "วิธีตอบ" button that opens the how-to-answer sheet
// (AnswerGuidanceSheet) for the same deck. Assistive technology reads the
// card as one node labelled with the tip; the button stays its own node,
// "How to answer so it yields an insight".
class AnswerGuidance : public AppCard {
    Q_OBJECT
public:
    explicit AnswerGuidance(DeckId deck, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }
    QString tip() const;
    KitButton* howToButton() const { return m_howTo; }
    PrincipleNote* principleNote() const { return m_principle; }

    // Opens the sheet over the window (what the button does).
    void openSheet();

private:
    static QWidget* content(DeckId deck);

    DeckId m_deck;
    KitButton* m_howTo;
    PrincipleNote* m_principle;
};

// The line of the deck's tip card.
QString deckTip(DeckId deck);

} // namespace qm

#pragma once

#include "domain/models/deck_id.h"

#include <QWidget>

#include <optional>

namespace qm {

class RevealIn;

// The banner on entering the imagine or the prove deck: the deck's icon,
// label and rule line with its principle sentence, on a tint of the deck's
// colour, entering through RevealIn (320 ms, rising 16 px). A deck without a
// rule line shows nothing and takes no space. Assistive technology hears it
// as a notification, "Entering IMAGINE. BREAK THE RULES.".
class DeckInterstitial : public QWidget {
    Q_OBJECT
public:
    explicit DeckInterstitial(DeckId deck, QWidget* parent = nullptr);
    // The team card screen's form: `entering` is whether the card opens the
    // deck; false shows nothing.
    DeckInterstitial(DeckId deck, bool entering, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }
    bool isShown() const { return m_banner != nullptr; }
    // Null when nothing is shown.
    QWidget* banner() const { return m_banner; }
    RevealIn* entrance() const { return m_entrance; }

private:
    DeckId m_deck;
    QWidget* m_banner = nullptr;
    RevealIn* m_entrance = nullptr;
};

// "BREAK THE RULES." for imagine, "DON'T FALL IN LOVE WITH YOUR IDEA." for
// prove; none for the other decks.
std::optional<QString> deckRuleLine(DeckId deck);

} // namespace qm

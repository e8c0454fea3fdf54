#pragma once

#include "core/theme/app_icons.h"
#include "domain/models/deck_id.h"

#include <QColor>
#include <QString>

#include <array>

namespace qm {

// The fixed look of one deck. Deck colours, icons and labels on screen always
// come from here, never from the deck assets.
struct DeckStyle {
    DeckId deck;
    QColor color;
    AppIcon icon;
    QString label;
    QString tagline;

    static const DeckStyle& of(DeckId deck);
    // The five styles in deck order.
    static const std::array<DeckStyle, 5>& all();

    bool operator==(const DeckStyle&) const = default;
};

} // namespace qm

#pragma once
// Paths of the assets the module reads, relative to the folder that holds
// the "assets" folder.

#include "domain/models/deck_id.h"

#include <QString>

namespace qm {

struct AppConstants {
    // "assets/cards/<deck>.json", e.g. "assets/cards/see.json".
    static QString deckAsset(DeckId deck);
};

} // namespace qm

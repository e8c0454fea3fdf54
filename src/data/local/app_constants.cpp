/*
 * Builds the relative path of a deck's JSON card file from its value name.
 */
#include "data/local/app_constants.h"

namespace qm {

QString AppConstants::deckAsset(DeckId deck)
{
    return QStringLiteral("assets/cards/") + valueName(deck) + QStringLiteral(".json");
}

} // namespace qm

/*
 * Builds the path of a deck's JSON asset from its value name.
 */
#include "core/constants/app_constants.h"

namespace quill {

QString AppConstants::deckAsset(DeckId deck)
{
    return QStringLiteral("assets/cards/") + valueName(deck) + QStringLiteral(".json");
}

} // namespace quill

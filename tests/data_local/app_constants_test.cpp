/*
 * Pins the asset path of five decks against paths written out in full, so a change to the folder,
 * name or extension that deckAsset gives fails here.
 */
#include "data/local/app_constants.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(AppConstants, deckAsset_isTheDeckFileUnderAssetsCards)
{
    const std::vector<std::pair<DeckId, QString>> cases = {
        {DeckId::see, "assets/cards/see.json"},         {DeckId::think, "assets/cards/think.json"},
        {DeckId::imagine, "assets/cards/imagine.json"}, {DeckId::build, "assets/cards/build.json"},
        {DeckId::prove, "assets/cards/prove.json"},
    };
    for (const auto& [deck, path] : cases)
        EXPECT_EQ(AppConstants::deckAsset(deck), path);
}

} // namespace
} // namespace qm

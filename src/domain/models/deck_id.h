#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The five decks. This order is the order of the deck files, of every per-deck
// recipe and of the dealt cards.
enum class DeckId { see, think, imagine, build, prove };

template <>
struct EnumNames<DeckId> {
    static constexpr std::string_view typeName = "DeckId";
    static constexpr std::array<EnumEntry<DeckId>, 5> entries{{
        {DeckId::see, "see"},
        {DeckId::think, "think"},
        {DeckId::imagine, "imagine"},
        {DeckId::build, "build"},
        {DeckId::prove, "prove"},
    }};
};

} // namespace qm

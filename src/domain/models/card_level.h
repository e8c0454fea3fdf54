/*
 * Ties each card level to its text through the shared name table, whose entries must follow the
 * enum's order because look-ups by value index into it.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The level of a card.
enum class CardLevel { discover, explore, design, validate };

template <>
struct EnumNames<CardLevel> {
    static constexpr std::string_view typeName = "CardLevel";
    static constexpr std::array<EnumEntry<CardLevel>, 4> entries{{
        {CardLevel::discover, "discover"},
        {CardLevel::explore, "explore"},
        {CardLevel::design, "design"},
        {CardLevel::validate, "validate"},
    }};
};

} // namespace qm

/*
 * Ties each card type to its text through the shared name table, so names and parsing both come
 * from one list.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The kind of a card.
enum class CardType { question, wild, action, vote, challenge, reflection, draw, pitch };

template <>
struct EnumNames<CardType> {
    static constexpr std::string_view typeName = "CardType";
    // Each entry gives one text, which serves as both own name and wire name.
    static constexpr std::array<EnumEntry<CardType>, 8> entries{{
        {CardType::question, "question"},
        {CardType::wild, "wild"},
        {CardType::action, "action"},
        {CardType::vote, "vote"},
        {CardType::challenge, "challenge"},
        {CardType::reflection, "reflection"},
        {CardType::draw, "draw"},
        {CardType::pitch, "pitch"},
    }};
};

} // namespace qm

#pragma once
// The fixed vocabulary of reactions members put on each other's revealed
// answers. The wire key is what the server stores in a reaction record.

#include "domain/models/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

enum class RevealReaction { fire, idea, mindBlown, disagree };

template <>
struct EnumNames<RevealReaction> {
    static constexpr std::string_view typeName = "RevealReaction";
    static constexpr std::array<EnumEntry<RevealReaction>, 4> entries{{
        {RevealReaction::fire, "fire"},
        {RevealReaction::idea, "idea"},
        {RevealReaction::mindBlown, "mindBlown", "mind_blown"},
        {RevealReaction::disagree, "disagree"},
    }};
};

struct RevealReactionX {
    // "fire", "idea", "mind_blown", "disagree"
    static QString wireKey(RevealReaction reaction) { return wireName(reaction); }
    // The chip's emoji: 🔥 💡 🤯 ❌
    static QString emoji(RevealReaction reaction);
    // Tooltip and accessible name: "Strong", "Insight", "Surprising", "Disagree".
    static QString label(RevealReaction reaction);
    // In declared order, the first reaction whose wire key equals the text,
    // else whose emoji does (each reaction's key before its emoji).
    static std::optional<RevealReaction> tryParse(const QString& text);
};

} // namespace qm

/*
 * Maps each reaction to its emoji and its label, and reads a reaction back from text.
 */
#include "features/multiplayer/model/reveal_reaction.h"

namespace qm {

QString RevealReactionX::emoji(RevealReaction reaction)
{
    switch (reaction) {
    case RevealReaction::fire:
        return QStringLiteral("\U0001F525");
    case RevealReaction::idea:
        return QStringLiteral("\U0001F4A1");
    case RevealReaction::mindBlown:
        return QStringLiteral("\U0001F92F");
    case RevealReaction::disagree:
        return QStringLiteral("\u274C");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new reaction lacks a case.
    return {};
}

QString RevealReactionX::label(RevealReaction reaction)
{
    switch (reaction) {
    case RevealReaction::fire:
        return QStringLiteral("Strong");
    case RevealReaction::idea:
        return QStringLiteral("Insight");
    case RevealReaction::mindBlown:
        return QStringLiteral("Surprising");
    case RevealReaction::disagree:
        return QStringLiteral("Disagree");
    }
    return {};
}

std::optional<RevealReaction> RevealReactionX::tryParse(const QString& text)
{
    // The comparison is exact: "mind_blown" gives mindBlown, while "Fire", a label such as
    // "Insight" or an empty text gives none.
    for (RevealReaction reaction : allValues<RevealReaction>()) {
        if (text == wireKey(reaction) || text == emoji(reaction))
            return reaction;
    }
    return std::nullopt;
}

} // namespace qm

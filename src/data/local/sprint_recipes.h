#pragma once
// How many cards of each deck a solo mode deals, and the rule that gives every
// sprint with think cards one capability card.

#include "domain/models/solo_mode.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/card_repository.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

struct SprintRecipes {
    // Capability cards in order of preference: their questions ask what the
    // system must be able to do, so the answer comes out as a chain of verbs.
    static const QStringList& capabilityCardIds();

    static Recipe forMode(SoloMode mode);
    static int size(const Recipe& recipe);

    using CardLookup = std::function<std::optional<ThinkingCard>(const QString& id)>;

    // When the recipe asks for think cards and none of the dealt cards is a
    // capability card, the highest-numbered dealt think card gives way to the
    // first capability card the lookup finds (active or not), which takes its
    // place by number among the think cards. Otherwise the dealt list comes back as it is.
    static CardList withCapabilityCard(const Recipe& recipe, const CardList& dealt, const CardLookup& lookup);
};

} // namespace qm

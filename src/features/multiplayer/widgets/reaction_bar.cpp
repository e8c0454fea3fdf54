/*
 * Lays out one chip per reaction in a wrapping flow and keeps them for later updates. A tap goes
 * from the chip to the caller's callback and changes nothing here; new counts come back through
 * setReactions.
 */
#include "features/multiplayer/widgets/reaction_bar.h"

#include "core/widgets/layouts.h"

namespace qm {

ReactionBar::ReactionBar(std::map<QString, int> counts, std::function<void(RevealReaction)> onReact,
                         std::optional<RevealReaction> mine, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reaction_bar"));
    auto* flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (RevealReaction reaction : allValues<RevealReaction>()) {
        // An empty mine equals no reaction, so no chip starts filled. Each lambda keeps its own
        // copy of onReact, which may be empty.
        auto* chip = new ReactionChip(reaction, countOf(counts, reaction), mine == reaction,
                                      [onReact, reaction] {
                                          if (onReact)
                                              onReact(reaction);
                                      },
                                      this);
        flow->addWidget(chip);
        m_chips.append(chip);
    }
}

void ReactionBar::setReactions(const std::map<QString, int>& counts, std::optional<RevealReaction> mine)
{
    // Updating the existing chips keeps keyboard focus and lets the fill animate from its present
    // state.
    for (ReactionChip* chip : m_chips)
        chip->setState(countOf(counts, chip->reaction()), mine == chip->reaction());
}

ReactionChip* ReactionBar::chip(RevealReaction reaction) const
{
    for (ReactionChip* chip : m_chips) {
        if (chip->reaction() == reaction)
            return chip;
    }
    return nullptr;
}

int ReactionBar::countOf(const std::map<QString, int>& counts, RevealReaction reaction)
{
    // A lookup by find leaves the map untouched and lets a missing key count as 0.
    const auto found = counts.find(RevealReactionX::wireKey(reaction));
    return found == counts.end() ? 0 : found->second;
}

} // namespace qm

#include "features/multiplayer/engine/team_canvas.h"

#include "qm/hashing.h"

namespace qm {

TeamCanvas TeamCanvas::copyWith(Attribution attribution, std::optional<Opportunity> opportunity) const
{
    return TeamCanvas(opportunity ? std::move(*opportunity) : m_opportunity, std::move(attribution));
}

std::size_t TeamCanvas::hash() const
{
    // A sum of the entries' hashes: the same whatever order they come in.
    std::size_t entries = 0;
    for (const auto& [field, editor] : m_attribution)
        entries += hashCombine(hashOf(field), hashOf(editor));
    return hashCombine(m_opportunity.hash(), entries);
}

} // namespace qm

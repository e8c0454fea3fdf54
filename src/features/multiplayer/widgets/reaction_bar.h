#pragma once
// The reactions under a revealed answer: one chip per reaction with its
// count, the user's own drawn filled. Tapping a chip always sends that
// reaction, also the one already the user's: the server decides what a
// second one means and the chips show what it sends back.

#include "features/multiplayer/model/reveal_reaction.h"
#include "features/multiplayer/widgets/reaction_chip.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace qm {

class ReactionBar : public QWidget {
    Q_OBJECT
public:
    // Counts by reaction text; texts that are no wire key show on no chip.
    ReactionBar(std::map<QString, int> counts, std::function<void(RevealReaction)> onReact,
                std::optional<RevealReaction> mine, QWidget* parent = nullptr);

    // New counts and the user's reaction, on the chips already there.
    void setReactions(const std::map<QString, int>& counts, std::optional<RevealReaction> mine);
    // The chip of a reaction (each reaction has one).
    ReactionChip* chip(RevealReaction reaction) const;

    // A chip's count: the entry of its wire key, 0 without one.
    static int countOf(const std::map<QString, int>& counts, RevealReaction reaction);

private:
    QList<ReactionChip*> m_chips;
};

} // namespace qm

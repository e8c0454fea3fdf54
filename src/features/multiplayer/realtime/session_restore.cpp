/*
 * Reshapes a loaded session state into the restore value, picks the card on show from it, and
 * reads the shared canvas together with who edited it last.
 */
#include "features/multiplayer/realtime/session_restore.h"

namespace qm {

SessionRestore SessionRestore::fromState(TeamSessionState state)
{
    // The state is taken by value, so its lists can be moved out instead of copied. Designated
    // initializers must keep the order in which the struct declares its fields.
    return SessionRestore{
        .session = std::move(state.session),
        .sessionCards = std::move(state.sessionCards),
        .members = std::move(state.members),
        .answers = std::move(state.answers),
        .votes = std::move(state.votes),
        .submittedCount = state.submittedCount,
        .expectedCount = state.expectedCount,
        .timer = std::move(state.timer),
        .reactionsMuted = state.reactionsMuted,
    };
}

std::optional<SessionCard> SessionRestore::currentCard() const
{
    const std::optional<QString>& currentId = session.currentSessionCardId();
    if (!currentId)
        return std::nullopt;
    for (const SessionCard& card : sessionCards) {
        // Returns a copy, so the result stays valid after the restore is gone.
        if (card.id() == *currentId)
            return card;
    }
    return std::nullopt;
}

CanvasSnapshot CanvasSnapshot::fromJson(const qm::Json& reply)
{
    // The edit fields sit at the same level as the opportunity's own, so both are read from the
    // whole reply.
    return CanvasSnapshot{
        .opportunity = Opportunity::fromJson(reply),
        .lastEditedBy = qm::json::nullableText(reply, "last_edited_by"),
        .lastEditedField = qm::json::nullableText(reply, "last_edited_field"),
    };
}

std::map<QString, QString> CanvasSnapshot::attribution() const
{
    if (!lastEditedBy || !lastEditedField || lastEditedBy->isEmpty() || lastEditedField->isEmpty())
        return {};
    // At most one entry, for the last edit only: field "title" and editor "u1" give {"title":
    // "u1"}.
    return {{*lastEditedField, *lastEditedBy}};
}

} // namespace qm

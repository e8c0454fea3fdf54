/*
 * Decodes a session state reply into its records and finds the current card among them. The
 * session is checked before anything is decoded, and the clock passed in goes only to the timer.
 * The current card is not stored but looked up on each call.
 */
#include "domain/models/team_session_state.h"

namespace qm {

namespace {

// Record needs a static fromJson that takes a JSON object. Elements keep the order of the array.
template <typename Record>
QList<Record> recordList(const qm::Json& json, std::string_view key)
{
    QList<Record> records;
    const qm::Json* list = qm::json::presentValue(json, key);
    if (!list || !list->is_array())
        return records;
    for (const qm::Json& element : *list)
        records.append(Record::fromJson(qm::json::requireObject(element)));
    return records;
}

} // namespace

TeamSessionState TeamSessionState::fromJson(const qm::Json& json, const qm::Clock& clock)
{
    qm::json::requireObject(json);
    const qm::Json* session = qm::json::presentValue(json, "session");
    // missing has to leave by an exception, because the next check dereferences session.
    if (!session)
        qm::json::missing("session");
    if (!session->is_object())
        qm::json::wrongType("session", "a JSON object", *session);

    TeamSessionState state;
    state.session = GameSession::fromJson(*session);
    state.sessionCards = recordList<SessionCard>(json, "session_cards");
    state.members = recordList<RoomMember>(json, "members");
    state.answers = recordList<TeamAnswer>(json, "answers");
    state.votes = recordList<Vote>(json, "votes");
    state.submittedCount = qm::json::optionalInt(json, "submitted_count", 0);
    state.expectedCount = qm::json::optionalInt(json, "expected_count", 0);
    const qm::Json* timer = qm::json::presentValue(json, "timer");
    state.timer = timer && timer->is_object() ? SharedClock::fromJson(*timer, clock) : SharedClock::idle();
    const qm::Json* muted = qm::json::presentValue(json, "reactions_muted");
    // Only a JSON true mutes: an absent key, a 1 or the text "true" reads as false and does not
    // fail the state.
    state.reactionsMuted = muted && muted->is_boolean() && muted->get<bool>();
    return state;
}

std::optional<SessionCard> TeamSessionState::currentCard() const
{
    const std::optional<QString>& currentId = session.currentSessionCardId();
    if (!currentId)
        return std::nullopt;
    for (const SessionCard& card : sessionCards) {
        if (card.id() == *currentId)
            return card;
    }
    return std::nullopt;
}

} // namespace qm

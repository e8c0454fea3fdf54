#pragma once
// What the server would publish on its realtime channels: one entry per
// change, on the channel "room:<id>" or "session:<id>", with a payload whose
// "table" names what changed. The realtime endpoint delivers them to the
// subscribers of each channel; tests read the log.
//
// Payloads carry ids, never content (an unrevealed answer must not leak to
// the channel): {"table", "action" ("insert", "update" or "delete"), "id"
// (null when a change covers every answer of a card),
// then "room_id" or "session_id"}, plus "session_card_id" for session cards,
// answers and reactions, and "user_id" for members (never for answers or
// votes: who answered what stays unknown until the reveal).
//
//   room:     rooms (also its roles), room_members
//   session:  sessions (phase, cards, problem, timer, reactions switch),
//             session_cards, answers, reactions, votes, team_notes (pins,
//             dissent, minority and objection notes, roles, the final vote's
//             runoff and the team close, named by "part"), opportunities (the
//             team canvas, with the edited "field" and its editor's
//             "user_id", the decision and the finish), experiments, and
//             presence (who follows the channel: "present_user_ids")

#include "devserver/http_message.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace devserver {

struct ServerEvent {
    qint64 sequence = 0;   // 1, 2, 3, ... in publishing order
    QString channel;       // "room:<id>" or "session:<id>"
    Json payload;          // {"table": ..., "action": ..., ...}

    QString table() const;
};

// Keeps the latest `capacity` events (their sequence numbers go on counting),
// so that a server running for days holds a bounded window of them.
class EventLog {
public:
    using Subscriber = std::function<void(const ServerEvent&)>;

    static constexpr std::size_t kDefaultCapacity = 10000;
    explicit EventLog(std::size_t capacity = kDefaultCapacity);

    // Subscribers are told of each event after the request that caused it has
    // been handled in full, in publishing order.
    int subscribe(Subscriber subscriber);
    void unsubscribe(int id);

    void publish(const QString& channel, Json payload);

    // The window, oldest first.
    const std::deque<ServerEvent>& events() const { return m_events; }
    // Events of the window after the given sequence number.
    std::vector<ServerEvent> since(qint64 sequence) const;
    qint64 lastSequence() const { return m_lastSequence; }

private:
    std::size_t m_capacity;
    qint64 m_lastSequence = 0;
    std::deque<ServerEvent> m_events;
    std::map<int, Subscriber> m_subscribers;
    int m_nextSubscriber = 1;
};

} // namespace devserver

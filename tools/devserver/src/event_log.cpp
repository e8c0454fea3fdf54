/*
 * Keeps the most recent events in a bounded queue and hands each new one to the subscribers at
 * once. publish() numbers and stores an event before telling anyone, so a subscriber that calls
 * since() from its callback already finds it there.
 */
#include "devserver/event_log.h"

namespace devserver {

QString ServerEvent::table() const
{
    const auto found = payload.find("table");
    if (found == payload.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

EventLog::EventLog(std::size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

int EventLog::subscribe(Subscriber subscriber)
{
    const int id = m_nextSubscriber++;
    m_subscribers.emplace(id, std::move(subscriber));
    return id;
}

void EventLog::unsubscribe(int id)
{
    m_subscribers.erase(id);
}

void EventLog::publish(const QString& channel, Json payload)
{
    ServerEvent event;
    event.sequence = ++m_lastSequence;
    event.channel = channel;
    event.payload = std::move(payload);
    m_events.push_back(event);
    while (m_events.size() > m_capacity)
        m_events.pop_front();
    // A subscriber may unsubscribe itself while being told.
    const auto subscribers = m_subscribers;
    // The loop runs over the copy, so callbacks may change the live map; the lookup skips a
    // subscriber that an earlier one removed in the same round.
    for (const auto& [id, subscriber] : subscribers) {
        if (m_subscribers.count(id))
            subscriber(event);
    }
}

std::vector<ServerEvent> EventLog::since(qint64 sequence) const
{
    std::vector<ServerEvent> result;
    for (const auto& event : m_events) {
        if (event.sequence > sequence)
            result.push_back(event);
    }
    return result;
}

} // namespace devserver

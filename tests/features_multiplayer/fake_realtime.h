#pragma once
// A realtime repository whose watches the test feeds by hand: each watch is
// a broadcast stream per subject, counted as it is asked for and listened to.

#include "domain/repositories/realtime_repository.h"

#include "qm/streams.h"

#include <QString>

#include <exception>
#include <map>
#include <memory>

namespace qm::test {

// Runs every event already posted, and those they post in turn.
void drain();

template <typename T>
class FakeWatches {
public:
    qm::Stream<T> watch(const QString& key)
    {
        ++m_asked[key];
        return controller(key).stream();
    }
    void send(const QString& key, T value = T{}) { controller(key).add(std::move(value)); }
    void fail(const QString& key, std::exception_ptr error) { controller(key).addError(std::move(error)); }
    int asked(const QString& key) const { return m_asked.contains(key) ? m_asked.at(key) : 0; }
    bool listened(const QString& key) const { return m_controllers.contains(key) && m_controllers.at(key)->hasListener(); }

private:
    qm::StreamController<T>& controller(const QString& key)
    {
        auto& slot = m_controllers[key];
        if (!slot)
            slot = std::make_unique<qm::StreamController<T>>(qm::StreamMode::Broadcast);
        return *slot;
    }
    std::map<QString, std::unique_ptr<qm::StreamController<T>>> m_controllers;
    std::map<QString, int> m_asked;
};

class FakeRealtime final : public RealtimeRepository {
public:
    QCoro::Task<> connect() override { co_return; }
    qm::Stream<ConnState> connectionState() override { return connection.watch(QStringLiteral("")); }
    QCoro::Task<> resubscribe() override;
    void registerCard(QString sessionCardId, QString sessionId) override { registered[sessionCardId] = sessionId; }
    // The registered session; else the one the card's scripted answers name, with them.
    QCoro::Task<CardSession> sessionOfCard(QString sessionCardId) override
    {
        if (const auto found = registered.find(sessionCardId); found != registered.end())
            co_return CardSession{.sessionId = found->second};
        const auto scripted = cardAnswers.find(sessionCardId);
        if (scripted == cardAnswers.end() || scripted->second.isEmpty())
            co_return CardSession{};
        co_return CardSession{.sessionId = scripted->second.first().sessionId(), .answers = scripted->second};
    }
    qm::Stream<Room> watchRoom(QString roomId) override { return rooms.watch(roomId); }
    qm::Stream<QList<RoomMember>> watchMembers(QString roomId) override { return members.watch(roomId); }
    qm::Stream<GameSession> watchSession(QString sessionId) override { return sessions.watch(sessionId); }
    qm::Stream<QList<Vote>> watchVotes(QString sessionId) override { return votes.watch(sessionId); }
    qm::Stream<QList<TeamAnswer>> watchRevealedAnswers(QString sessionCardId) override { return cards.watch(sessionCardId); }
    qm::Stream<QList<Reaction>> watchReactions(QString sessionCardId) override { return reactions.watch(sessionCardId); }
    qm::Stream<qm::Json> sessionTableEvents(QString sessionId, QString table) override
    {
        return tables.watch(sessionId + u'/' + table);
    }
    qm::Stream<qm::Json> roomTableEvents(QString roomId, QString table) override
    {
        return tables.watch(QStringLiteral("room:") + roomId + u'/' + table);
    }
    QCoro::Task<> disconnect() override { co_return; }
    QCoro::Task<> dispose() override { co_return; }

    // The connection state as the socket reports it.
    void setConnection(ConnState state) { connection.send(QStringLiteral(""), state); }

    FakeWatches<ConnState> connection;
    FakeWatches<Room> rooms;
    FakeWatches<QList<RoomMember>> members;
    FakeWatches<GameSession> sessions;
    FakeWatches<QList<Vote>> votes;
    FakeWatches<QList<TeamAnswer>> cards;
    FakeWatches<QList<Reaction>> reactions;
    FakeWatches<qm::Json> tables;
    std::map<QString, QString> registered;
    // The answers a card lookup reads when no engine registered the card.
    std::map<QString, QList<TeamAnswer>> cardAnswers;
    int resubscribes = 0;
    bool failResubscribe = false;
    // While set, resubscribe waits for finishResubscribe().
    bool holdResubscribe = false;
    void finishResubscribe() { m_resubscribed.add(true); }

private:
    qm::StreamController<bool> m_resubscribed{qm::StreamMode::Broadcast};
};

} // namespace qm::test

#pragma once
// The live side of the team server: one socket that tells about every change,
// and watches that fetch a record again whenever a change of its kind arrives.

#include "domain/models/enum_names.h"
#include "domain/models/game_session.h"
#include "domain/models/reaction.h"
#include "domain/models/room.h"
#include "domain/models/room_member.h"
#include "domain/models/team_answer.h"
#include "domain/models/vote.h"

#include "qm/json.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace qm {

enum class ConnState {
    // The socket is open and the authentication frame has gone out.
    connected,
    // The first attempt of a series is opening the socket.
    connecting,
    // No socket: at creation, after a sign-out, and between a drop and the next attempt.
    disconnected,
    // A later attempt is due or under way.
    reconnecting,
};

template <>
struct EnumNames<ConnState> {
    static constexpr std::string_view typeName = "ConnState";
    static constexpr std::array<EnumEntry<ConnState>, 4> entries{{
        {ConnState::connected, "connected"},
        {ConnState::connecting, "connecting"},
        {ConnState::disconnected, "disconnected"},
        {ConnState::reconnecting, "reconnecting"},
    }};
};

// Which session a session card belongs to, as the card registry or the
// card's answers told.
struct CardSession {
    std::optional<QString> sessionId;
    // The card's answers the user may read (their own and the revealed
    // ones), in the server's order, when finding the session took reading
    // them; none when the registry knew it.
    std::optional<QList<TeamAnswer>> answers;

    bool operator==(const CardSession&) const = default;
};

class RealtimeRepository {
public:
    virtual ~RealtimeRepository() = default;

    // Opens and authenticates the socket unless one is open or being opened,
    // no token is stored, or the repository is disposed. Completes when the
    // attempt has ended; a failed attempt schedules the next one.
    virtual QCoro::Task<> connect() = 0;
    // A new stream per call: the state at the moment of listening, then every change.
    virtual qm::Stream<ConnState> connectionState() = 0;
    // Asks again for every channel that has listeners, when a socket is open.
    virtual QCoro::Task<> resubscribe() = 0;
    // Which session a session card belongs to, so that its watches need no lookup.
    virtual void registerCard(QString sessionCardId, QString sessionId) = 0;
    // The session of a session card: the registered one, else the one its
    // answers name (with those answers); none when neither tells.
    virtual QCoro::Task<CardSession> sessionOfCard(QString sessionCardId) = 0;

    // Each watch fetches once when listened to and again on every matching
    // event; one listener each. A 403 or 404 reply arrives as an error and
    // the watch goes on; other failures are dropped.
    virtual qm::Stream<Room> watchRoom(QString roomId) = 0;
    virtual qm::Stream<QList<RoomMember>> watchMembers(QString roomId) = 0;
    virtual qm::Stream<GameSession> watchSession(QString sessionId) = 0;
    virtual qm::Stream<QList<Vote>> watchVotes(QString sessionId) = 0;
    // The card's answers that are revealed, in the server's order.
    virtual qm::Stream<QList<TeamAnswer>> watchRevealedAnswers(QString sessionCardId) = 0;
    virtual qm::Stream<QList<Reaction>> watchReactions(QString sessionCardId) = 0;
    // The payloads of the session's events of one table; any number of listeners.
    virtual qm::Stream<qm::Json> sessionTableEvents(QString sessionId, QString table) = 0;
    // The same for the room's events, also those that leave the room's own
    // record as it was (a change of its roles).
    virtual qm::Stream<qm::Json> roomTableEvents(QString roomId, QString table) = 0;

    // Ends the connection (sign-out); the channels stay for the next connect.
    virtual QCoro::Task<> disconnect() = 0;
    // Ends everything for good.
    virtual QCoro::Task<> dispose() = 0;
};

} // namespace qm

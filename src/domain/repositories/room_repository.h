#pragma once
// The team server's rooms: creating, joining, reading, leaving, readiness,
// locking, removing players, the running session and the problem statement.

#include "domain/models/room.h"
#include "domain/models/room_member.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

class RoomRepository {
public:
    virtual ~RoomRepository() = default;

    // The session type's wire name goes out when not empty; without one the
    // server makes the room a standard one.
    virtual QCoro::Task<Room> createRoom(int maxPlayers, QString problem, QString sessionName,
                                         QString sessionType = {}) = 0;
    // The code goes out trimmed and in upper case; the display name as given.
    virtual QCoro::Task<Room> joinRoom(QString code, QString displayName) = 0;
    // None when the room is gone (404) or not the caller's to see (403).
    virtual QCoro::Task<std::optional<Room>> byId(QString roomId) = 0;
    virtual QCoro::Task<QList<RoomMember>> members(QString roomId) = 0;
    virtual QCoro::Task<> leaveRoom(QString roomId) = 0;
    virtual QCoro::Task<> setReady(QString roomId, bool ready) = 0;
    virtual QCoro::Task<> lockRoom(QString roomId, bool locked) = 0;
    virtual QCoro::Task<> kickPlayer(QString roomId, QString userId) = 0;
    // The running session's id; none when there is none, and for 403 and 404.
    virtual QCoro::Task<std::optional<QString>> activeSessionId(QString roomId) = 0;
    virtual QCoro::Task<> updateProblem(QString roomId, QString problem) = 0;
};

} // namespace qm

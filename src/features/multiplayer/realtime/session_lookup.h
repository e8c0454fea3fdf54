#pragma once
// Which team session is running in a room.

#include "domain/models/game_session.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

class SessionLookup {
public:
    virtual ~SessionLookup() = default;
    // None when the room runs no session, or when the room or its session is
    // gone or hidden (404, 403); other failures pass up.
    virtual QCoro::Task<std::optional<GameSession>> forRoom(QString roomId) = 0;
};

class HttpSessionLookup final : public SessionLookup {
public:
    HttpSessionLookup(std::shared_ptr<RoomRepository> rooms, std::shared_ptr<TeamSessionRepository> sessions);

    QCoro::Task<std::optional<GameSession>> forRoom(QString roomId) override;

private:
    std::shared_ptr<RoomRepository> m_rooms;
    std::shared_ptr<TeamSessionRepository> m_sessions;
};

extern const qm::Provider<std::shared_ptr<SessionLookup>> sessionLookupProvider;

} // namespace qm

/*
 * Declares the room operations as coroutines behind the RoomRepository interface; a caller awaits
 * the task to get the decoded result or the exception that ended the request.
 */
#pragma once
// RoomRepository over the transport; one request per operation, no state.

#include "data/remote/api_transport.h"
#include "domain/repositories/room_repository.h"

#include <memory>

namespace qm {

class RoomRepositoryImpl final : public RoomRepository {
public:
    explicit RoomRepositoryImpl(std::shared_ptr<ApiTransport> transport);

    // Default arguments follow the static type of the call, so this default applies to calls made
    // on RoomRepositoryImpl itself; through the interface, the interface's own declaration
    // decides.
    QCoro::Task<Room> createRoom(int maxPlayers, QString problem, QString sessionName,
                                 QString sessionType = {}) override;
    QCoro::Task<Room> joinRoom(QString code, QString displayName) override;
    QCoro::Task<std::optional<Room>> byId(QString roomId) override;
    QCoro::Task<QList<RoomMember>> members(QString roomId) override;
    QCoro::Task<> leaveRoom(QString roomId) override;
    QCoro::Task<> setReady(QString roomId, bool ready) override;
    QCoro::Task<> lockRoom(QString roomId, bool locked) override;
    QCoro::Task<> kickPlayer(QString roomId, QString userId) override;
    QCoro::Task<std::optional<QString>> activeSessionId(QString roomId) override;
    QCoro::Task<> updateProblem(QString roomId, QString problem) override;

private:
    std::shared_ptr<ApiTransport> m_transport;
};

} // namespace qm

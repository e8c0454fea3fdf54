/*
 * Finds a room's running session in two steps, first asking the room repository for the active
 * session's id and then the session repository for the session itself.
 */
#include "features/multiplayer/realtime/session_lookup.h"

#include "data/providers/remote_data_providers.h"

namespace qm {

HttpSessionLookup::HttpSessionLookup(std::shared_ptr<RoomRepository> rooms, std::shared_ptr<TeamSessionRepository> sessions)
    : m_rooms(std::move(rooms)), m_sessions(std::move(sessions))
{
}

QCoro::Task<std::optional<GameSession>> HttpSessionLookup::forRoom(QString roomId)
{
    const std::optional<QString> sessionId = co_await m_rooms->activeSessionId(roomId);
    // An empty id counts as no session, which also spares a request for a session without an id.
    if (!sessionId || sessionId->isEmpty())
        co_return std::nullopt;
    // The session may have ended between the two requests, so even a room that named an id can
    // yield none.
    co_return co_await m_sessions->byId(*sessionId);
}

const qm::Provider<std::shared_ptr<SessionLookup>> sessionLookupProvider(
    [](qm::Ref& ref) -> std::shared_ptr<SessionLookup> {
        return std::make_shared<HttpSessionLookup>(ref.watch(roomRepositoryProvider),
                                                   ref.watch(teamSessionRepositoryProvider));
    },
    {.name = "sessionLookupProvider"});

} // namespace qm

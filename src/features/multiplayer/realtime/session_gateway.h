#pragma once
// The team session's server operations beyond the team-session repository:
// the restorable state, the shared canvas, roles, team notes, dissent and
// minority notes, the forced opening of the vote, the timer, the reactions
// switch and the raw events of one table.

#include "data/remote/api_transport.h"
#include "domain/models/reaction.h"
#include "domain/models/shared_clock.h"
#include "domain/repositories/realtime_repository.h"
#include "domain/repositories/team_session_repository.h"
#include "features/multiplayer/engine/team_notes.h"
#include "features/multiplayer/engine/team_role_map.h"
#include "features/multiplayer/realtime/session_restore.h"

#include "qm/json.h"
#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

class SessionGateway {
public:
    virtual ~SessionGateway() = default;

    // None when the session is gone or hidden (404, 403).
    virtual QCoro::Task<std::optional<SessionRestore>> sessionState(QString sessionId) = 0;
    // None when there is no canvas to see (404, 403).
    virtual QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString sessionId) = 0;
    virtual QCoro::Task<QList<Reaction>> reactions(QString sessionCardId) = 0;
    // The explicit roles; empty when the room has none (404). A 403 fails.
    virtual QCoro::Task<TeamRoleMap> roomRoles(QString roomId) = 0;
    // Sends only the given roles (none takes a role away); the roles as the
    // server now holds them.
    virtual QCoro::Task<TeamRoleMap> setRoomRoles(QString roomId, TeamRoleAssignments roles) = 0;
    // Tells the realtime side which session a card belongs to.
    virtual void registerCard(QString sessionCardId, QString sessionId) = 0;

    virtual QCoro::Task<SharedClock> startTimer(QString sessionId, int seconds) = 0;
    virtual QCoro::Task<SharedClock> addTime(QString sessionId, int seconds) = 0;
    virtual QCoro::Task<SharedClock> pauseTimer(QString sessionId) = 0;
    virtual QCoro::Task<SharedClock> resumeTimer(QString sessionId) = 0;
    // The flag as the server now holds it.
    virtual QCoro::Task<bool> setReactionsMuted(QString sessionId, bool muted) = 0;

    // Empty notes when the session has none (404).
    virtual QCoro::Task<TeamNotes> teamNotes(QString sessionId) = 0;
    virtual QCoro::Task<> postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId) = 0;
    virtual QCoro::Task<> postMinorityReason(QString sessionId, QString body) = 0;
    // Opens the vote whatever the server's own rule for the phase says.
    virtual QCoro::Task<> forceOpenVoting(QString sessionId) = 0;

    // The session's events of the table; a stream that is already done when
    // there is no realtime side.
    virtual qm::Stream<qm::Json> sessionTableEvents(QString sessionId, QString table) = 0;
};

class HttpSessionGateway final : public SessionGateway {
public:
    // The transport must be the one the repository sends through; the
    // realtime repository may be null.
    HttpSessionGateway(std::shared_ptr<TeamSessionRepository> sessions, std::shared_ptr<ApiTransport> transport,
                       std::shared_ptr<RealtimeRepository> realtime);

    QCoro::Task<std::optional<SessionRestore>> sessionState(QString sessionId) override;
    QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString sessionId) override;
    QCoro::Task<QList<Reaction>> reactions(QString sessionCardId) override;
    QCoro::Task<TeamRoleMap> roomRoles(QString roomId) override;
    QCoro::Task<TeamRoleMap> setRoomRoles(QString roomId, TeamRoleAssignments roles) override;
    void registerCard(QString sessionCardId, QString sessionId) override;
    QCoro::Task<SharedClock> startTimer(QString sessionId, int seconds) override;
    QCoro::Task<SharedClock> addTime(QString sessionId, int seconds) override;
    QCoro::Task<SharedClock> pauseTimer(QString sessionId) override;
    QCoro::Task<SharedClock> resumeTimer(QString sessionId) override;
    QCoro::Task<bool> setReactionsMuted(QString sessionId, bool muted) override;
    QCoro::Task<TeamNotes> teamNotes(QString sessionId) override;
    QCoro::Task<> postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId) override;
    QCoro::Task<> postMinorityReason(QString sessionId, QString body) override;
    QCoro::Task<> forceOpenVoting(QString sessionId) override;
    qm::Stream<qm::Json> sessionTableEvents(QString sessionId, QString table) override;

private:
    std::shared_ptr<TeamSessionRepository> m_sessions;
    std::shared_ptr<ApiTransport> m_transport;
    std::shared_ptr<RealtimeRepository> m_realtime;
};

// Remade when the team-session repository or the realtime repository is.
extern const qm::Provider<std::shared_ptr<SessionGateway>> sessionGatewayProvider;

} // namespace qm

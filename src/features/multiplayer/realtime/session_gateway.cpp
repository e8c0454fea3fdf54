/*
 * Carries out a team session's server operations along three routes. The restorable state,
 * reactions, timer and mute switch go to the session repository; the canvas, roles, notes,
 * dissent, minority reasons and forced vote are requests sent straight through the transport; card
 * registration and table events go to the realtime repository, which may be null. Where a refusal
 * just means there is nothing to show, the read turns that status into an empty result, and other
 * failures reach whoever awaits the task.
 */
#include "features/multiplayer/realtime/session_gateway.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "data/remote/remote_path.h"

namespace qm {

namespace {

// Only the id passes through pathSegment. The tail is appended as it stands, so it must bring its
// own leading slash: "/phase" ends the path as "/phase", while "phase" would run into the id.
QString sessionPath(const QString& sessionId, const char* tail)
{
    return QStringLiteral("/sessions/") + pathSegment(sessionId) + QLatin1String(tail);
}

QString roomRolesPath(const QString& roomId)
{
    return QStringLiteral("/rooms/") + pathSegment(roomId) + QStringLiteral("/roles");
}

// A reply without a present "roles" value counts as a room with no explicit roles, not as an
// error.
TeamRoleMap rolesOf(const qm::Json& reply)
{
    const qm::Json* roles = qm::json::presentValue(reply, "roles");
    return roles ? rolesFromJson(*roles) : TeamRoleMap();
}

} // namespace

HttpSessionGateway::HttpSessionGateway(std::shared_ptr<TeamSessionRepository> sessions,
                                       std::shared_ptr<ApiTransport> transport,
                                       std::shared_ptr<RealtimeRepository> realtime)
    : m_sessions(std::move(sessions)), m_transport(std::move(transport)), m_realtime(std::move(realtime))
{
}

// The id is taken by value, as in the other tasks here: a coroutine keeps its own copy while
// suspended, where a reference could outlive the caller's string.
QCoro::Task<std::optional<SessionRestore>> HttpSessionGateway::sessionState(QString sessionId)
{
    std::optional<TeamSessionState> state = co_await m_sessions->sessionState(sessionId);
    if (!state)
        co_return std::nullopt;
    co_return SessionRestore::fromState(std::move(*state));
}

QCoro::Task<std::optional<CanvasSnapshot>> HttpSessionGateway::opportunity(QString sessionId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(sessionPath(sessionId, "/opportunity"));
    } catch (const ApiError& error) {
        // Hidden and gone both mean there is no canvas for this member. Unlike the role and note
        // reads below, this one accepts a 403 as well as a 404.
        if (error.isHiddenOrGone())
            co_return std::nullopt;
        throw;
    }
    co_return CanvasSnapshot::fromJson(reply);
}

QCoro::Task<QList<Reaction>> HttpSessionGateway::reactions(QString sessionCardId)
{
    co_return co_await m_sessions->reactions(sessionCardId);
}

QCoro::Task<TeamRoleMap> HttpSessionGateway::roomRoles(QString roomId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(roomRolesPath(roomId));
    } catch (const ApiError& error) {
        // Only a 404 reads as no roles. A 403 is thrown on, so that a refused member isn't
        // mistaken for one in a room without roles.
        if (error.statusCode() == 404)
            co_return TeamRoleMap();
        throw;
    }
    co_return rolesOf(reply);
}

QCoro::Task<TeamRoleMap> HttpSessionGateway::setRoomRoles(QString roomId, TeamRoleAssignments roles)
{
    qm::Json body = oneFieldBody("roles", rolesToJson(roles));
    const qm::Json reply = co_await m_transport->post(roomRolesPath(roomId), std::move(body));
    // The result is read from the reply and not from the roles sent, since a partial assignment
    // doesn't tell what the whole room now holds.
    co_return rolesOf(reply);
}

void HttpSessionGateway::registerCard(QString sessionCardId, QString sessionId)
{
    // Without a realtime side there is nobody to tell, and the call does nothing.
    if (m_realtime)
        m_realtime->registerCard(std::move(sessionCardId), std::move(sessionId));
}

QCoro::Task<SharedClock> HttpSessionGateway::startTimer(QString sessionId, int seconds)
{
    co_return co_await m_sessions->startTimer(sessionId, seconds);
}

QCoro::Task<SharedClock> HttpSessionGateway::addTime(QString sessionId, int seconds)
{
    co_return co_await m_sessions->addTime(sessionId, seconds);
}

QCoro::Task<SharedClock> HttpSessionGateway::pauseTimer(QString sessionId)
{
    co_return co_await m_sessions->pauseTimer(sessionId);
}

QCoro::Task<SharedClock> HttpSessionGateway::resumeTimer(QString sessionId)
{
    co_return co_await m_sessions->resumeTimer(sessionId);
}

QCoro::Task<bool> HttpSessionGateway::setReactionsMuted(QString sessionId, bool muted)
{
    co_return co_await m_sessions->setReactionsMuted(sessionId, muted);
}

QCoro::Task<TeamNotes> HttpSessionGateway::teamNotes(QString sessionId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(sessionPath(sessionId, "/team-notes"));
    } catch (const ApiError& error) {
        // A session without notes yields empty ones; a 403 still fails, as it does for the roles.
        if (error.statusCode() == 404)
            co_return TeamNotes();
        throw;
    }
    co_return TeamNotes::fromJson(reply);
}

QCoro::Task<> HttpSessionGateway::postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId)
{
    qm::Json request = oneFieldBody("body", qm::json::toJson(body));
    // Without a target the key is left out of the request altogether, rather than sent as null.
    if (targetAnswerId)
        request["target_id"] = qm::json::toJson(*targetAnswerId);
    // The reply is dropped; success shows only in the task finishing without an exception.
    co_await m_transport->post(QStringLiteral("/session-cards/") + pathSegment(sessionCardId) + QStringLiteral("/dissent"),
                               std::move(request));
}

QCoro::Task<> HttpSessionGateway::postMinorityReason(QString sessionId, QString body)
{
    qm::Json request = oneFieldBody("body", qm::json::toJson(body));
    co_await m_transport->post(sessionPath(sessionId, "/minority"), std::move(request));
}

QCoro::Task<> HttpSessionGateway::forceOpenVoting(QString sessionId)
{
    qm::Json request = qm::Json::object();
    request["phase"] = "voting";
    // The flag travels beside the phase in one patch, so the change of phase and its forcing reach
    // the server together.
    request["force"] = true;
    co_await m_transport->patch(sessionPath(sessionId, "/phase"), std::move(request));
}

qm::Stream<qm::Json> HttpSessionGateway::sessionTableEvents(QString sessionId, QString table)
{
    // Checked before the call because the pointer may be null; listeners then get a default stream
    // instead of a crash.
    if (!m_realtime)
        return qm::Stream<qm::Json>();
    return m_realtime->sessionTableEvents(std::move(sessionId), std::move(table));
}

// Watching the three dependencies ties the gateway to them: when one is replaced, a new gateway is
// built around it. Code that still holds the old shared pointer goes on using the old
// repositories, so take the gateway from the provider again rather than keeping it.
const qm::Provider<std::shared_ptr<SessionGateway>> sessionGatewayProvider(
    [](qm::Ref& ref) -> std::shared_ptr<SessionGateway> {
        return std::make_shared<HttpSessionGateway>(ref.watch(teamSessionRepositoryProvider),
                                                    ref.watch(apiTransportProvider),
                                                    ref.watch(realtimeRepositoryProvider));
    },
    {.name = "sessionGatewayProvider"});

} // namespace qm

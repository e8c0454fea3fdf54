/*
 * Turns each room operation into one HTTP request and decodes the reply into domain records. Paths
 * come from a shared helper, bodies are built as JSON objects, and both go out through the
 * injected transport. byId and activeSessionId turn an ApiError that isHiddenOrGone() accepts into
 * an empty optional; other errors pass unchanged to whoever awaits the task.
 */
#include "data/remote/room_repository_impl.h"

#include "data/remote/api_error.h"
#include "data/remote/remote_path.h"

namespace qm {

namespace {

// The tail is appended as it stands, so it must bring its own leading slash; only the id goes
// through pathSegment.
QString roomPath(const QString& roomId, const char* tail = "")
{
    return QStringLiteral("/rooms/") + pathSegment(roomId) + QLatin1String(tail);
}

} // namespace

RoomRepositoryImpl::RoomRepositoryImpl(std::shared_ptr<ApiTransport> transport) : m_transport(std::move(transport)) {}

QCoro::Task<Room> RoomRepositoryImpl::createRoom(int maxPlayers, QString problem, QString sessionName,
                                                 QString sessionType)
{
    qm::Json body = qm::Json::object();
    body["problem"] = qm::json::toJson(problem);
    body["session_name"] = qm::json::toJson(sessionName);
    body["max_players"] = maxPlayers;
    // An empty type leaves the key out altogether instead of sending an empty string, so the body
    // then has three fields.
    if (!sessionType.isEmpty())
        body["session_type"] = qm::json::toJson(sessionType);
    co_return Room::fromJson(co_await m_transport->post(QStringLiteral("/rooms"), std::move(body)));
}

QCoro::Task<Room> RoomRepositoryImpl::joinRoom(QString code, QString displayName)
{
    qm::Json body = qm::Json::object();
    // Typed codes are normalised before sending: " ab12 " goes out as "AB12".
    body["code"] = qm::json::toJson(code.trimmed().toUpper());
    body["display_name"] = qm::json::toJson(displayName);
    co_return Room::fromJson(co_await m_transport->post(QStringLiteral("/rooms/join"), std::move(body)));
}

QCoro::Task<std::optional<Room>> RoomRepositoryImpl::byId(QString roomId)
{
    // Declared outside the try so that only the request is guarded and decoding happens after it.
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(roomPath(roomId));
    } catch (const ApiError& error) {
        if (error.isHiddenOrGone())
            co_return std::nullopt;
        throw;
    }
    co_return Room::fromJson(reply);
}

QCoro::Task<QList<RoomMember>> RoomRepositoryImpl::members(QString roomId)
{
    const qm::Json list = co_await m_transport->getJsonList(roomPath(roomId, "/members"));
    QList<RoomMember> members;
    // An exception on one element abandons the whole list; no partial list is returned.
    for (const qm::Json& element : list)
        members.append(RoomMember::fromJson(qm::json::requireObject(element)));
    co_return members;
}

QCoro::Task<> RoomRepositoryImpl::leaveRoom(QString roomId)
{
    co_await m_transport->post(roomPath(roomId, "/leave"), qm::Json::object());
}

QCoro::Task<> RoomRepositoryImpl::setReady(QString roomId, bool ready)
{
    co_await m_transport->post(roomPath(roomId, "/ready"), oneFieldBody("ready", ready));
}

QCoro::Task<> RoomRepositoryImpl::lockRoom(QString roomId, bool locked)
{
    co_await m_transport->post(roomPath(roomId, "/lock"), oneFieldBody("locked", locked));
}

QCoro::Task<> RoomRepositoryImpl::kickPlayer(QString roomId, QString userId)
{
    co_await m_transport->post(roomPath(roomId, "/kick"), oneFieldBody("user_id", qm::json::toJson(userId)));
}

QCoro::Task<std::optional<QString>> RoomRepositoryImpl::activeSessionId(QString roomId)
{
    qm::Json reply;
    try {
        reply = co_await m_transport->getJson(roomPath(roomId, "/session"));
    } catch (const ApiError& error) {
        if (error.isHiddenOrGone())
            co_return std::nullopt;
        throw;
    }
    // An empty result here looks the same as one from the catch above, so callers cannot tell the
    // two apart.
    co_return qm::json::nullableText(reply, "session_id");
}

QCoro::Task<> RoomRepositoryImpl::updateProblem(QString roomId, QString problem)
{
    co_await m_transport->patch(roomPath(roomId, "/problem"), oneFieldBody("problem", qm::json::toJson(problem)));
}

} // namespace qm

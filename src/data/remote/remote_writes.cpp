/*
 * Maps request paths to the kinds of server data they touch, and uses that mapping in a transport
 * wrapped around another one. A read runs the optional check for its kinds before it is passed on.
 * A write is passed on first, and once it succeeds each of its kinds goes to RemoteWrites::heard,
 * which raises a counter and calls the follower.
 */
#include "data/remote/remote_writes.h"

#include <QStringList>

namespace qm {

QString valueName(RemoteWriteKind kind)
{
    switch (kind) {
    case RemoteWriteKind::roles: return QStringLiteral("roles");
    case RemoteWriteKind::experiments: return QStringLiteral("experiments");
    case RemoteWriteKind::checkIns: return QStringLiteral("checkIns");
    case RemoteWriteKind::room: return QStringLiteral("room");
    }
    return {};
}

QList<RemoteWriteKind> remoteKindsOf(const QString& path)
{
    // "/rooms/<id>/roles" → {"", "rooms", "<id>", "roles"}; a query is no part.
    const QStringList parts = path.section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
    // value() gives an empty string past the end, so short paths need no length check: "/rooms"
    // has no tail and counts as room.
    const QString top = parts.value(1);
    const QString tail = parts.value(3);
    // "/rooms/7/roles?x=1" gives roles alone; "/rooms/7/members" gives room.
    if (top == QLatin1String("rooms"))
        return {tail == QLatin1String("roles") ? RemoteWriteKind::roles : RemoteWriteKind::room};
    if (top == QLatin1String("opportunities") && tail == QLatin1String("experiments"))
        return {RemoteWriteKind::experiments};
    // An outcome or a reopen is a check-in, and changes the experiment listed.
    if (top == QLatin1String("experiments") && tail == QLatin1String("outcome"))
        return {RemoteWriteKind::checkIns, RemoteWriteKind::experiments};
    if (top == QLatin1String("me") && parts.value(2) == QLatin1String("team-check-ins"))
        return {RemoteWriteKind::checkIns};
    return {};
}

void RemoteWrites::heard(RemoteWriteKind kind)
{
    // Counted before the callback, so a follower that reads revision() sees the new number. The
    // kind's value is the index, so a fifth kind needs a larger array.
    ++m_revisions[static_cast<std::size_t>(kind)];
    if (onMoved)
        onMoved(kind);
}

AnnouncingApiTransport::AnnouncingApiTransport(std::shared_ptr<ApiTransport> inner, std::shared_ptr<RemoteWrites> writes,
                                               RemoteReadCheck check)
    : m_inner(std::move(inner)), m_writes(std::move(writes)), m_check(std::move(check))
{
}

void AnnouncingApiTransport::checkRead(const QString& path) const
{
    if (!m_check)
        return;
    // A check that throws stops the read: getJson and getJsonList are not coroutines, so the
    // exception reaches their caller directly and no request is made.
    for (const RemoteWriteKind kind : remoteKindsOf(path))
        m_check(kind);
}

void AnnouncingApiTransport::wrote(const QString& path) const
{
    for (const RemoteWriteKind kind : remoteKindsOf(path))
        m_writes->heard(kind);
}

QCoro::Task<qm::Json> AnnouncingApiTransport::getJson(QString path)
{
    checkRead(path);
    return m_inner->getJson(std::move(path));
}

QCoro::Task<qm::Json> AnnouncingApiTransport::getJsonList(QString path)
{
    checkRead(path);
    return m_inner->getJsonList(std::move(path));
}

QCoro::Task<qm::Json> AnnouncingApiTransport::post(QString path, std::optional<qm::Json> body, Unauthorized unauthorized)
{
    // Copied because path is moved into the inner call but is needed again afterwards.
    const QString written = path;
    qm::Json reply = co_await m_inner->post(std::move(path), std::move(body), unauthorized);
    // Skipped when the await throws. For "/experiments/7/outcome" it moves two revisions, checkIns
    // and then experiments.
    wrote(written);
    co_return reply;
}

QCoro::Task<qm::Json> AnnouncingApiTransport::patch(QString path, qm::Json body)
{
    const QString written = path;
    qm::Json reply = co_await m_inner->patch(std::move(path), std::move(body));
    // Uses m_writes after the await, so the transport must outlive the request.
    wrote(written);
    co_return reply;
}

} // namespace qm

/*
 * Sends service requests over its own QNetworkAccessManager and waits for whole replies under a
 * time limit. get and postJson check the address, then that the client is open, and hand the
 * started reply to finish, which owns it, sleeps on a ReplyWatch and returns status and body or
 * throws. openStream bypasses finish and gives its caller the running reply.
 */
#include "data/remote/service_transport.h"

#include "qm/errors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace qm {

namespace {

QNetworkRequest jsonRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    return request;
}

} // namespace

ServiceTransport::ServiceTransport(QString baseUrl, qm::Scheduler& scheduler)
    : m_baseUrl(std::move(baseUrl)), m_scheduler(scheduler), m_http(std::make_unique<QNetworkAccessManager>())
{
}

ServiceTransport::~ServiceTransport() = default;

void ServiceTransport::close()
{
    // Destroying the manager also deletes the replies it parents; a waiting finish is woken by
    // their destroyed signal and finds its holder empty.
    m_http.reset();
}

QUrl ServiceTransport::url(const QString& path) const
{
    const QUrl url(m_baseUrl + path, QUrl::StrictMode);
    // A QUrl can be valid and still lack a scheme or host: with an empty base, "/x" parses but is
    // refused as relative.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};
    return url;
}

QCoro::Task<ServiceReply> ServiceTransport::get(QString path, std::chrono::milliseconds limit)
{
    const QUrl address = url(path);
    if (address.isEmpty())
        throw qm::ArgumentError(QStringLiteral("not a valid service address"));
    if (!m_http)
        throw qm::IoError(QStringLiteral("the HTTP client was closed"));
    co_return co_await finish(m_http->get(QNetworkRequest(address)), limit);
}

QCoro::Task<ServiceReply> ServiceTransport::postJson(QString path, QByteArray body, std::chrono::milliseconds limit)
{
    const QUrl address = url(path);
    if (address.isEmpty())
        throw qm::ArgumentError(QStringLiteral("not a valid service address"));
    if (!m_http)
        throw qm::IoError(QStringLiteral("the HTTP client was closed"));
    co_return co_await finish(m_http->post(jsonRequest(address), body), limit);
}

QNetworkReply* ServiceTransport::openStream(const QString& path, const QByteArray& body)
{
    if (!m_http)
        return nullptr;
    QNetworkRequest request = jsonRequest(url(path));
    request.setRawHeader("Accept", "text/event-stream");
    return m_http->post(request, body);
}

QCoro::Task<ServiceReply> ServiceTransport::finish(QNetworkReply* started, std::chrono::milliseconds limit)
{
    // Only the scheduler is used once the request is out: the transport may
    // be closed or gone while the reply is awaited.
    ReplyHolder reply(started);
    // Declared after the holder so that it is destroyed first, which cancels the timer before the
    // holder aborts the reply.
    ReplyWatch watch(reply.get(), m_scheduler);
    watch.arm(limit);
    // A wake may mean no more than a head or some data, so the state is checked again each time.
    // The limit is armed once, and arriving data does not extend it.
    while (reply && !reply->isFinished() && !watch.expired())
        co_await watch.next();
    if (!reply)
        throw qm::IoError(QStringLiteral("the HTTP client was closed"));
    if (!reply->isFinished())
        throw qm::IoError(QStringLiteral("no reply within %1 ms").arg(limit.count()));
    // A 404 or 500 is returned as an ordinary ServiceReply; only a reply that never got an HTTP
    // status throws.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw qm::IoError(reply->errorString());
    co_return ServiceReply{status.toInt(), reply->readAll()};
}

QString decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() converts lazily, on assignment to the QString, so hasError() must be asked
    // afterwards. Stateless makes a sequence cut off at the end count as an error.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw qm::DecodeError(QStringLiteral("the reply is not valid UTF-8"));
    return text;
}

} // namespace qm

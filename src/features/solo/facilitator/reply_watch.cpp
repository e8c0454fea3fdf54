/*
 * Runs one HTTP POST as a coroutine with a time limit. postJson sends the request, then sleeps on
 * a ReplyWatch, which turns the reply's signals and the scheduler's timer into wake-ups; after
 * each one the loop looks at the reply itself. ReplyHolder ends the reply, aborting it if it is
 * still running. serviceUrl and decodeUtf8 check the address going in and the text coming out.
 */
#include "features/solo/facilitator/reply_watch.h"

#include "qm/errors.h"

#include <QNetworkRequest>
#include <QStringDecoder>

namespace qm {

ReplyWatch::ReplyWatch(QNetworkReply* reply, qm::Scheduler& scheduler) : m_reply(reply), m_scheduler(scheduler)
{
    if (!reply) {
        m_pending = true;
        return;
    }
    const auto onNews = [this] { wake(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, onNews);
    QObject::connect(reply, &QIODevice::readyRead, &m_context, onNews);
    QObject::connect(reply, &QNetworkReply::finished, &m_context, onNews);
    // A reply deleted from outside must wake the coroutine too, so that it finds the reply gone
    // instead of waiting out the limit.
    QObject::connect(reply, &QObject::destroyed, &m_context, onNews);
}

ReplyWatch::~ReplyWatch()
{
    m_limit.cancel();
    m_waiter = {};
}

void ReplyWatch::arm(std::chrono::milliseconds limit)
{
    m_expired = false;
    m_limit = m_scheduler.after(limit, [this] {
        m_expired = true;
        wake();
    });
}

void ReplyWatch::wake()
{
    m_pending = true;
    // The handle is taken out, so several signals before the queued call runs resume the coroutine
    // once. News with nobody waiting stays in m_pending.
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    if (!waiter)
        return;
    // Queued on our own context object: if the watch is gone by then, so is the call.
    QMetaObject::invokeMethod(&m_context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void ReplyHolder::release()
{
    QNetworkReply* reply = m_reply.data();
    // Cleared before abort, which emits finished at once: handlers then find the holder already
    // empty.
    m_reply.clear();
    if (!reply)
        return;
    // A reply that already carries an error (a 503 head) is ending anyway;
    // aborting it again trips Qt's internal check.
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
}

QCoro::Task<ServiceReply> postJson(QNetworkAccessManager* http, QUrl url, QByteArray body, qm::Scheduler& scheduler,
                                   std::chrono::milliseconds limit)
{
    if (url.isEmpty())
        throw qm::ArgumentError(QStringLiteral("not a valid service address"));
    if (!http)
        throw qm::IoError(QStringLiteral("the HTTP client was closed"));
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    ReplyHolder reply(http->post(request, body));
    ReplyWatch watch(reply.get(), scheduler);
    watch.arm(limit);
    while (reply && !reply->isFinished() && !watch.expired())
        co_await watch.next();
    if (!reply)
        throw qm::IoError(QStringLiteral("the HTTP client was closed"));
    if (!reply->isFinished())
        throw qm::IoError(QStringLiteral("no reply within %1 ms").arg(limit.count()));
    // A missing status means that no HTTP response came. A 503 has one and is returned with its
    // body, not thrown.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw qm::IoError(reply->errorString());
    co_return ServiceReply{status.toInt(), reply->readAll()};
}

QUrl serviceUrl(const QString& baseUrl, const QString& path)
{
    const QUrl url(baseUrl + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return {};
    return url;
}

QString decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The QString type matters: decode is lazy and runs on this conversion, before hasError is
    // asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw qm::DecodeError(QStringLiteral("the reply is not valid UTF-8"));
    return text;
}

} // namespace qm

#include "data/remote/reply_watch.h"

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
    const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
    if (!waiter)
        return;
    // Queued on our own context object: if the watch is gone by then, so is the call.
    QMetaObject::invokeMethod(&m_context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void ReplyHolder::release()
{
    QNetworkReply* reply = m_reply.data();
    m_reply.clear();
    if (!reply)
        return;
    // A reply that already carries an error (a 503 head) is ending anyway;
    // aborting it again trips Qt's internal check.
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
}

} // namespace qm

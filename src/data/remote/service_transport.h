#pragma once
// The streaming variant beside ApiTransport, for the optional services at the
// API base address (the facilitator, growth and recap clients): JSON
// requests without the bearer token, each waited on with a time limit on an
// injectable scheduler, and a reply that can be read as it arrives. A closed
// transport answers every request as an unreachable service would.

#include "data/remote/reply_watch.h"
#include "qm/scheduler.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace qm {

// A whole reply of a service call.
struct ServiceReply {
    int status = 0;
    QByteArray body;
};

class ServiceTransport {
public:
    // The scheduler runs the time limits and must outlive the transport.
    ServiceTransport(QString baseUrl, qm::Scheduler& scheduler);
    ~ServiceTransport();
    ServiceTransport(const ServiceTransport&) = delete;
    ServiceTransport& operator=(const ServiceTransport&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }
    qm::Scheduler& scheduler() const { return m_scheduler; }

    // The address of a service path; an invalid address gives an empty QUrl.
    QUrl url(const QString& path) const;

    // GET, waiting at most limit for the whole reply. No reply (a network
    // failure, a closed transport, the time limit) throws qm::IoError; an
    // invalid address throws qm::ArgumentError.
    QCoro::Task<ServiceReply> get(QString path, std::chrono::milliseconds limit);
    // POSTs the JSON text with the JSON content type; as get otherwise.
    QCoro::Task<ServiceReply> postJson(QString path, QByteArray body, std::chrono::milliseconds limit);

    // Starts a POST of the JSON text whose reply is read as it arrives
    // ("text/event-stream"); the caller owns the reply (ReplyHolder) and
    // waits on it with a ReplyWatch. Null once the transport is closed; the
    // path must give a valid address (see url).
    QNetworkReply* openStream(const QString& path, const QByteArray& body);

    // Drops the HTTP client: running replies end, later requests fail.
    void close();
    bool isClosed() const { return !m_http; }

private:
    QCoro::Task<ServiceReply> finish(QNetworkReply* started, std::chrono::milliseconds limit);

    QString m_baseUrl;
    qm::Scheduler& m_scheduler;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

// Strict UTF-8: malformed bytes throw qm::DecodeError.
QString decodeUtf8(const QByteArray& bytes);

} // namespace qm

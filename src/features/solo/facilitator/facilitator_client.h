#pragma once
// The client of the optional facilitator service at the API base address:
// its health check and the streamed follow-up exchange ("data:" lines of
// server-sent events). Requests carry no bearer token. Neither call fails
// towards its caller: a failure is one debug line and a silent reply.

#include "features/solo/facilitator/facilitator_reply.h"
#include "qm/scheduler.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>


namespace qm {

class ServiceTransport;

struct FacilitatorTimeouts {
    // The whole health check.
    std::chrono::milliseconds health{3000};
    // From sending the follow-up request to its status and headers.
    std::chrono::milliseconds head{12000};
    // Before the first line of the body, and between two lines.
    std::chrono::milliseconds lineGap{12000};
};

// What one follow-up request sends.
struct FacilitatorRequest {
    QString answer;
    QString cardQuestion;  // the card's Thai question
    QString deck;          // the deck's name, such as "think"
    QStringList priorAnswers;
    QString problem;
    QString sessionId;
};

class FacilitatorClient {
public:
    // The scheduler runs the time limits and must outlive the client.
    FacilitatorClient(QString baseUrl, qm::Scheduler& scheduler, FacilitatorTimeouts timeouts = {});
    ~FacilitatorClient();
    FacilitatorClient(const FacilitatorClient&) = delete;
    FacilitatorClient& operator=(const FacilitatorClient&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }

    // True only for status 200 with a JSON object whose "facilitator" is true;
    // everything else, a time-out included, is false, and nothing is logged.
    QCoro::Task<bool> isAvailable();

    // Zero or more partial frames, then exactly one final frame, unless the
    // listener cancels first (then reading stops and the reply is released).
    // Fails only when no request can be built from the base address.
    qm::Stream<FacilitatorFrame> stream(FacilitatorRequest request);

    // Closes the HTTP client; a running exchange ends in silence, later calls
    // fail quietly like an unreachable service.
    void close();

private:
    QString m_baseUrl;
    FacilitatorTimeouts m_timeouts;
    std::unique_ptr<ServiceTransport> m_transport;
};

} // namespace qm

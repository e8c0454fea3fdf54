#pragma once
// The one failure of remote calls: an HTTP status and a message.
//   0    no reply came from the server
//   502  a reply did not decode
//   500  a sign-in reply carried no token
//   else the status of a reply outside 200-299

#include "qm/errors.h"

#include <QString>

#include <exception>

namespace qm {

class ApiError : public qm::Failure {
public:
    ApiError(int statusCode, QString message) : qm::Failure(std::move(message)), m_statusCode(statusCode) {}

    // Status 0: "cannot reach the server (<cause>)".
    static ApiError offline(const QString& cause);

    int statusCode() const { return m_statusCode; }
    // The resource is not the caller's to see (403) or no longer exists (404).
    bool isHiddenOrGone() const { return m_statusCode == 403 || m_statusCode == 404; }
    QString kind() const override { return QStringLiteral("ApiError"); }
    // "ApiError(<status>): <message>"
    QString toString() const;

private:
    int m_statusCode;
};

// Whether the failure is an ApiError whose resource is hidden or gone.
bool isHiddenOrGone(const std::exception_ptr& failure);

} // namespace qm

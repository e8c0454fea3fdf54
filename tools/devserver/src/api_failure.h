#pragma once
// A request that cannot be served: the status and the "error" text of the reply.

#include <QString>

#include <stdexcept>

namespace devserver {

class ApiFailure : public std::runtime_error {
public:
    ApiFailure(int status, const QString& message)
        : std::runtime_error(message.toStdString()), m_status(status), m_message(message)
    {
    }
    int status() const { return m_status; }
    const QString& message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};

} // namespace devserver

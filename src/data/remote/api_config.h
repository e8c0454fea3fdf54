#pragma once
// Where the team server is: its HTTP base address and the address of its
// realtime WebSocket. Compiled in; there is no configuration file or option.

#include "qm/errors.h"

#include <QString>

namespace qm {

// An argument that is not a usable address; names the argument and keeps the value.
class InvalidUrlArgument : public qm::ArgumentError {
public:
    InvalidUrlArgument(QString name, QString invalidValue, QString message)
        : qm::ArgumentError(std::move(message)), m_name(std::move(name)), m_invalidValue(std::move(invalidValue))
    {
    }
    const QString& name() const { return m_name; }
    const QString& invalidValue() const { return m_invalidValue; }

private:
    QString m_name;
    QString m_invalidValue;
};

class ApiConfig {
public:
    // The local development server (quillmere-devserver) used when the build
    // leaves the base address blank.
    static constexpr const char* kDevelopmentBaseUrl = "http://127.0.0.1:8080";

    // The configuration of this build (the QM_API_BASE_URL and QM_WS_URL build
    // settings). Throws InvalidUrlArgument when the WebSocket address is blank
    // and the base address is neither http nor https.
    static ApiConfig resolve();
    // The same rules for given settings.
    static ApiConfig resolveFrom(const QString& baseSetting, const QString& wsSetting);

    // "https://h/api" gives "wss://h/api/ws"; host, port and path as written.
    static QString deriveWsUrl(const QString& baseUrl);

    // Never ends in "/".
    const QString& baseUrl() const { return m_baseUrl; }
    const QString& wsUrl() const { return m_wsUrl; }

    // The server is on this machine (a loopback host, "localhost"): the
    // device's network says nothing about reaching it.
    bool isOnThisMachine() const;

    friend bool operator==(const ApiConfig&, const ApiConfig&) = default;

private:
    ApiConfig(QString baseUrl, QString wsUrl) : m_baseUrl(std::move(baseUrl)), m_wsUrl(std::move(wsUrl)) {}

    QString m_baseUrl;
    QString m_wsUrl;
};

} // namespace qm

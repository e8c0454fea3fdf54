#pragma once
// ApiTransport over one QNetworkAccessManager.

#include "data/remote/api_config.h"
#include "data/remote/api_transport.h"
#include "data/remote/token_store.h"

#include <QByteArray>

#include <memory>

class QNetworkAccessManager;

namespace qm {

class HttpApiTransport final : public ApiTransport {
public:
    // The HTTP client is shared by every request and must outlive the transport.
    HttpApiTransport(ApiConfig config, std::shared_ptr<TokenStore> tokens, QNetworkAccessManager& http);

    QCoro::Task<qm::Json> getJson(QString path) override;
    QCoro::Task<qm::Json> getJsonList(QString path) override;
    QCoro::Task<qm::Json> post(QString path, std::optional<qm::Json> body = std::nullopt,
                               Unauthorized unauthorized = Unauthorized::ClearsToken) override;
    QCoro::Task<qm::Json> patch(QString path, qm::Json body) override;

    const ApiConfig& config() const { return m_config; }

private:
    // One request; the reply's JSON value, or none for an empty reply.
    QCoro::Task<std::optional<qm::Json>> send(QByteArray method, QString path, std::optional<QByteArray> body,
                                              Unauthorized unauthorized);

    ApiConfig m_config;
    std::shared_ptr<TokenStore> m_tokens;
    QNetworkAccessManager& m_http;
};

} // namespace qm

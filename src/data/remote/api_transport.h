#pragma once
// The one JSON-over-HTTP client of the team server. Paths begin with "/" and
// are appended to the base address as they are; callers percent-encode what
// they put into them (remote_path.h).

#include "qm/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

// What a 401 reply means for the stored token.
enum class Unauthorized {
    // The session has expired: the token the request carried is cleared.
    ClearsToken,
    // The request itself offered credentials (sign-in) and they were wrong:
    // the stored token is left alone.
    MeansBadCredentials,
};

class ApiTransport {
public:
    virtual ~ApiTransport() = default;

    // A JSON object: the reply when it is one, else the empty object.
    virtual QCoro::Task<qm::Json> getJson(QString path) = 0;
    // A JSON list: the reply when it is one, the empty list for an empty reply;
    // any other reply fails with qm::TypeError.
    virtual QCoro::Task<qm::Json> getJsonList(QString path) = 0;
    // POST sends "{}" without a body.
    virtual QCoro::Task<qm::Json> post(QString path, std::optional<qm::Json> body = std::nullopt,
                                       Unauthorized unauthorized = Unauthorized::ClearsToken) = 0;
    virtual QCoro::Task<qm::Json> patch(QString path, qm::Json body) = 0;
};

} // namespace qm

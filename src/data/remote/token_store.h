#pragma once
// The bearer token of the signed-in user. It lives only in protected storage
// (and in memory); never in the preferences, a log or any plain file.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString token) = 0;
    virtual QCoro::Task<> clear() = 0;
};

} // namespace qm

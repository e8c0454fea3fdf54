#pragma once
// A token store that keeps the token in memory only, for the run: for a
// program that must not reach the machine's protected storage, such as the
// gallery's and the benches' team members, each signed in as its own person.

#include "data/remote/token_store.h"

#include <optional>

namespace qm {

class MemoryTokenStore : public TokenStore {
public:
    explicit MemoryTokenStore(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> clear() override;

    const std::optional<QString>& token() const { return m_token; }
    // Replaces the token at once, as another program signing in would.
    void set(std::optional<QString> token) { m_token = std::move(token); }

private:
    std::optional<QString> m_token;
};

} // namespace qm

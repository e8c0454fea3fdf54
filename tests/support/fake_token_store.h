#pragma once
// The protected token storage of a test: the token in memory, every write
// and clear counted, reads failing while told to.

#include "data/remote/token_store.h"

#include <optional>

namespace qm::test {

class FakeTokenStore final : public TokenStore {
public:
    explicit FakeTokenStore(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> clear() override;

    const std::optional<QString>& token() const { return m_token; }
    void set(std::optional<QString> token) { m_token = std::move(token); }
    // Every read fails with an IoError while set.
    bool failReads = false;
    int writes = 0;
    int clears = 0;

private:
    std::optional<QString> m_token;
};

} // namespace qm::test

#pragma once
// The protected token storage of a test: the token in memory, every write
// and clear counted, reads failing while told to.

#include "data/remote/memory_token_store.h"

namespace qm::test {

class FakeTokenStore final : public MemoryTokenStore {
public:
    using MemoryTokenStore::MemoryTokenStore;

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> clear() override;

    // Every read fails with an IoError while set.
    bool failReads = false;
    int writes = 0;
    int clears = 0;
};

} // namespace qm::test

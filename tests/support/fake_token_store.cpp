/*
 * Counts writes and clears before handing them to the in-memory store, so a call counts even if
 * the store then fails; reads can fail on demand.
 */
#include "support/fake_token_store.h"

#include "qm/errors.h"

namespace qm::test {

QCoro::Task<std::optional<QString>> FakeTokenStore::read()
{
    if (failReads)
        throw qm::IoError(QStringLiteral("keychain locked"));
    co_return co_await MemoryTokenStore::read();
}

QCoro::Task<> FakeTokenStore::write(QString token)
{
    ++writes;
    co_await MemoryTokenStore::write(std::move(token));
}

QCoro::Task<> FakeTokenStore::clear()
{
    ++clears;
    co_await MemoryTokenStore::clear();
}

} // namespace qm::test

#include "support/fake_token_store.h"

#include "qm/errors.h"

namespace qm::test {

QCoro::Task<std::optional<QString>> FakeTokenStore::read()
{
    if (failReads)
        throw qm::IoError(QStringLiteral("keychain locked"));
    co_return std::optional<QString>(m_token); // a copy: co_return moves from lvalues
}

QCoro::Task<> FakeTokenStore::write(QString token)
{
    ++writes;
    m_token = std::move(token);
    co_return;
}

QCoro::Task<> FakeTokenStore::clear()
{
    ++clears;
    m_token.reset();
    co_return;
}

} // namespace qm::test

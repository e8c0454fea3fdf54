#include "data/remote/memory_token_store.h"

namespace qm {

QCoro::Task<std::optional<QString>> MemoryTokenStore::read()
{
    co_return std::optional<QString>(m_token); // a copy: co_return moves from lvalues
}

QCoro::Task<> MemoryTokenStore::write(QString token)
{
    m_token = std::move(token);
    co_return;
}

QCoro::Task<> MemoryTokenStore::clear()
{
    m_token.reset();
    co_return;
}

} // namespace qm

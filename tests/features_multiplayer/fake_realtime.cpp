/*
 * Lets tests run pending Qt events in a bounded loop, and makes the fake's resubscribe count each
 * call before it optionally waits or throws.
 */
#include "fake_realtime.h"

#include "qm/errors.h"

#include <QCoreApplication>

namespace qm::test {

void drain()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

QCoro::Task<> FakeRealtime::resubscribe()
{
    ++resubscribes;
    if (holdResubscribe) {
        qm::Stream<bool> done = m_resubscribed.stream();
        co_await qm::firstOf(std::move(done));
    }
    if (failResubscribe)
        throw qm::IoError(QStringLiteral("socket closed while subscribing"));
    co_return;
}

} // namespace qm::test

#pragma once
// The device's connectivity as the test sets it: Wi-Fi until changed; every
// check fails while a failure is set.

#include "data/providers/remote_data_providers.h"

#include "qm/streams.h"

#include <exception>

namespace qm::test {

class FakeConnectivity final : public ConnectivitySource {
public:
    QCoro::Task<QList<ConnectionKind>> check() override
    {
        if (failure)
            std::rethrow_exception(failure);
        co_return QList<ConnectionKind>(now);
    }
    qm::Stream<QList<ConnectionKind>> changes() override { return m_changes.stream(); }
    // The connection becomes the kinds, reported as a change.
    void change(QList<ConnectionKind> kinds)
    {
        now = kinds;
        m_changes.add(std::move(kinds));
    }

    QList<ConnectionKind> now{ConnectionKind::wifi};
    std::exception_ptr failure;

private:
    qm::StreamController<QList<ConnectionKind>> m_changes{qm::StreamMode::Broadcast};
};

} // namespace qm::test

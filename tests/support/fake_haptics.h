#pragma once
// The haptic platform of a test: records every feedback request, in order,
// and fails each one with the given error while it is set.

#include "core/services/haptic_service.h"

#include <exception>
#include <vector>

namespace qm::test {

class FakeHaptics final : public HapticPlatform {
public:
    QCoro::Task<> perform(HapticFeedback kind) override
    {
        played.push_back(kind);
        if (failWith)
            std::rethrow_exception(failWith);
        co_return;
    }

    std::vector<HapticFeedback> played;
    std::exception_ptr failWith;
};

} // namespace qm::test

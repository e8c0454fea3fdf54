#pragma once
// The share sheet of a test: records every request and answers as told, or
// fails (no answer).

#include "core/widgets/share.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace qm::test {

class FakeShare final : public ShareService {
public:
    std::optional<ShareOutcome> answer = ShareOutcome::shared;
    std::vector<ShareRequest> requests;

    QCoro::Task<ShareOutcome> share(ShareRequest request) override
    {
        requests.push_back(std::move(request));
        if (!answer)
            throw std::runtime_error("share sheet crashed");
        co_return *answer;
    }
};

} // namespace qm::test

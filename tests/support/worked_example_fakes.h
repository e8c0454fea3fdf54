#pragma once
// A worked-example fade whose store cannot be read or written, for the
// screens and flows that show an example after an answer is stored.

#include "features/cards/worked_examples.h"
#include "qm/errors.h"

namespace qm::test {

class FailingWorkedExampleFade final : public WorkedExampleFade {
public:
    QCoro::Task<int> streak(DeckId) override
    {
        throw qm::IoError(QStringLiteral("the streak store is gone"));
        co_return 0;
    }
    QCoro::Task<int> record(DeckId, bool) override
    {
        throw qm::IoError(QStringLiteral("the streak store is gone"));
        co_return 0;
    }
};

inline qm::Override failingWorkedExamples()
{
    return workedExampleFadeProvider.overrideWithValue(
        std::shared_ptr<WorkedExampleFade>(std::make_shared<FailingWorkedExampleFade>()));
}

} // namespace qm::test

#pragma once
// The worked-example fade of a test: every record counted (the streak is the
// count), or a store that cannot be read or written, for the screens and
// flows that show an example after an answer is stored.

#include "features/coach/worked_examples.h"
#include "qm/errors.h"

namespace qm::test {

class FakeWorkedExampleFade final : public WorkedExampleFade {
public:
    QCoro::Task<int> streak(DeckId) override
    {
        if (fails)
            throw qm::IoError(QStringLiteral("the streak store is gone"));
        co_return recorded;
    }
    QCoro::Task<int> record(DeckId, bool) override
    {
        if (fails)
            throw qm::IoError(QStringLiteral("the streak store is gone"));
        co_return ++recorded;
    }

    // Every read and record fails with an IoError while set.
    bool fails = false;
    int recorded = 0;
};

inline std::shared_ptr<FakeWorkedExampleFade> failingWorkedExampleFade()
{
    auto fade = std::make_shared<FakeWorkedExampleFade>();
    fade->fails = true;
    return fade;
}

inline qm::Override failingWorkedExamples()
{
    return workedExampleFadeProvider.overrideWithValue(std::shared_ptr<WorkedExampleFade>(failingWorkedExampleFade()));
}

} // namespace qm::test

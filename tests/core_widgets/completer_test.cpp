#include "core/widgets/completer.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

QCoro::Task<int> doubled(Completer<int> completer)
{
    const int value = co_await completer.wait();
    co_return value * 2;
}

TEST(CompleterTest, waitersResumeOnALaterTurnWithTheFirstValue)
{
    Completer<int> completer;
    bool resumed = false;
    // The closure outlives the coroutine: a coroutine lambda reads its
    // captures through the closure object.
    auto body = [&]() -> QCoro::Task<int> {
        const int value = co_await doubled(completer);
        resumed = true;
        co_return value;
    };
    auto task = body();
    completer.complete(21);
    completer.complete(99); // the first completion wins
    EXPECT_FALSE(resumed); // not inside complete()
    EXPECT_EQ(qm::test::await(std::move(task)), 42);
    EXPECT_TRUE(resumed);
}

TEST(CompleterTest, aWaitAfterCompletionAnswersAtOnce)
{
    Completer<int> completer;
    completer.complete(7);
    EXPECT_TRUE(completer.isCompleted());
    EXPECT_EQ(qm::test::await(completer.wait()), 7);
}

} // namespace
} // namespace qm::test

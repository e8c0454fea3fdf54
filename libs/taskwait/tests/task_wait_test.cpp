/*
 * Runs small coroutine tasks through await() to check that a result, an exception and a timeout
 * each reach a plain caller, and tries runUntil() alone with simple predicates.
 */
#include "qm/task_wait.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

QCoro::Task<int> later(int value)
{
    co_await QCoro::sleepFor(1ms);
    co_return value;
}

QCoro::Task<> failingLater()
{
    co_await QCoro::sleepFor(1ms);
    throw std::logic_error("no such card");
}

QCoro::Task<> never()
{
    // Far beyond the 20 ms bound used below, so the bound always passes first.
    co_await QCoro::sleepFor(1h);
}

TEST(TaskWait, await_givesTheResultOfATaskThatEndsOnALaterTurn)
{
    EXPECT_EQ(qm::await(later(7)), 7);
}

TEST(TaskWait, await_rethrowsTheTasksFailure)
{
    EXPECT_THROW(qm::await(failingLater()), std::logic_error);
}

TEST(TaskWait, await_givesUpAtTheBound_sayingSo)
{
    try {
        qm::await(never(), 20ms);
        FAIL() << "a task that never ends was waited for";
    } catch (const qm::TaskTimeout& timeout) {
        EXPECT_STREQ(timeout.what(), "task did not finish within 20 ms");
    }
}

TEST(TaskWait, runUntil_saysWhetherThePredicateHeldInTime)
{
    int turns = 0;
    // The predicate is asked before each wait, so the third call ends the loop after two turns.
    EXPECT_TRUE(qm::runUntil([&] { return ++turns == 3; }));
    EXPECT_FALSE(qm::runUntil([] { return false; }, 10ms));
}

} // namespace

/*
 * Checks AsyncValue<int> by building every state through loading(), data() and error(), then
 * deriving the mixed ones with asLoading() and asLoadingWithError(). Loading, data and failure are
 * treated as three separate flags, so a value can be loading while it still carries earlier data,
 * an earlier failure or both. Further tests cover what value() throws without data, how map()
 * treats each part, and what equality compares.
 */
#include "qm/async_value.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Each call creates a new exception object, so two calls with the same text give pointers that
// compare unequal. Tests that compare errors must therefore keep one pointer and reuse it.
std::exception_ptr failure(const char* message) { return std::make_exception_ptr(qm::IoError(message)); }

TEST(AsyncValue, statesAndWhatTheyCarry)
{
    const auto error = failure("offline");
    struct Case {
        const char* label;
        qm::AsyncValue<int> value;
        bool loading;
        bool data;
        bool hasError;
    };
    const std::vector<Case> cases = {
        {"first load", qm::AsyncValue<int>::loading(), true, false, false},
        {"data", qm::AsyncValue<int>::data(3), false, true, false},
        {"failed", qm::AsyncValue<int>::error(error), false, false, true},
        {"refreshing after data", qm::AsyncValue<int>::data(3).asLoading(), true, true, false},
        {"retry pending after data", qm::AsyncValue<int>::data(3).asLoadingWithError(error), true, true, true},
        {"retry pending, first load", qm::AsyncValue<int>::loading().asLoadingWithError(error), true, false, true},
        {"refreshing after a failure", qm::AsyncValue<int>::error(error).asLoading(), true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.isLoading(), c.loading) << c.label;
        EXPECT_EQ(c.value.hasData(), c.data) << c.label;
        EXPECT_EQ(c.value.hasError(), c.hasError) << c.label;
        EXPECT_EQ(c.value.valueOrNull() != nullptr, c.data) << c.label;
        // value() throws when there is no data, so it is called only for the rows that carry some.
        if (c.data) {
            EXPECT_EQ(c.value.value(), 3) << c.label;
        }
        if (c.hasError) {
            EXPECT_EQ(c.value.error(), error) << c.label;
        }
    }
}

TEST(AsyncValue, valueWithoutDataThrowsTheFailureOrStateError)
{
    EXPECT_THROW((void)qm::AsyncValue<int>::error(failure("offline")).value(), qm::IoError);
    EXPECT_THROW((void)qm::AsyncValue<int>::loading().value(), qm::StateError);
}

TEST(AsyncValue, mapTransformsDataAndPassesLoadingAndErrorThrough)
{
    const auto error = failure("offline");
    const auto twice = [](const int& n) { return QString::number(n * 2); };

    const auto data = qm::AsyncValue<int>::data(21).map(twice);
    EXPECT_FALSE(data.isLoading());
    EXPECT_EQ(data.value(), "42");

    const auto loading = qm::AsyncValue<int>::loading().map(twice);
    EXPECT_TRUE(loading.isLoading());
    EXPECT_FALSE(loading.hasData());

    // The mixed state goes through map() whole: 1 becomes "2", while the loading flag and the same
    // error pointer stay.
    const auto refreshing = qm::AsyncValue<int>::data(1).asLoadingWithError(error).map(twice);
    EXPECT_TRUE(refreshing.isLoading());
    EXPECT_EQ(refreshing.value(), "2");
    EXPECT_EQ(refreshing.error(), error);

    const auto failed = qm::AsyncValue<int>::error(error).map(twice);
    EXPECT_FALSE(failed.isLoading());
    EXPECT_FALSE(failed.hasData());
    EXPECT_EQ(failed.error(), error);
}

TEST(AsyncValue, equalityComparesStateDataAndTheFailureObject)
{
    const auto error = failure("offline");
    EXPECT_EQ(qm::AsyncValue<int>::data(1), qm::AsyncValue<int>::data(1));
    EXPECT_NE(qm::AsyncValue<int>::data(1), qm::AsyncValue<int>::data(2));
    EXPECT_NE(qm::AsyncValue<int>::data(1), qm::AsyncValue<int>::data(1).asLoading());
    EXPECT_EQ(qm::AsyncValue<int>::loading(), qm::AsyncValue<int>());
    EXPECT_EQ(qm::AsyncValue<int>::error(error), qm::AsyncValue<int>::error(error));
    // The text is the same but the exception object is another one, so the two values differ.
    EXPECT_NE(qm::AsyncValue<int>::error(error), qm::AsyncValue<int>::error(failure("offline")));
}

} // namespace

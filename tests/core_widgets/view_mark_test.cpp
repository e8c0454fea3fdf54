#include "core/widgets/view_mark.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

namespace qm {
namespace {

// A mark holds its value per view until cleared or replaced, and goes with
// its view: an address freed and handed to a new view carries no old value.
TEST(ViewMarkTest, aValueIsKeptPerViewUntilClearedAndGoesWithItsView)
{
    ViewMark<int> mark;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    EXPECT_FALSE(mark.has(first.get()));
    EXPECT_EQ(mark.value(first.get()), std::nullopt);

    mark.set(first.get(), 1);
    mark.set(second.get(), 2);
    EXPECT_EQ(mark.value(first.get()), 1);
    EXPECT_EQ(mark.value(second.get()), 2);
    mark.set(first.get(), 3);
    EXPECT_EQ(mark.value(first.get()), 3);

    mark.clear(first.get());
    EXPECT_FALSE(mark.has(first.get()));
    EXPECT_EQ(mark.value(second.get()), 2);
    mark.set(first.get(), 4);
    EXPECT_EQ(mark.value(first.get()), 4);

    const QObject* gone = second.get();
    second.reset();
    EXPECT_FALSE(mark.has(gone));
    EXPECT_EQ(mark.value(first.get()), 4);
}

} // namespace
} // namespace qm

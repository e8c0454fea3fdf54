// The estimate of the server's clock against this device's: the largest of
// the last few readings, so that slow replies (readings that fall short) do
// not move it, while a faster reply, a drift and a clock set on the device
// are followed.

#include "features/multiplayer/engine/server_skew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::test {
namespace server_skew_test {

using namespace std::chrono_literals;

struct Case {
    std::string name;
    std::vector<std::chrono::milliseconds> readings;
    std::chrono::milliseconds expected;
};

TEST(ServerSkew, theLargestOfTheLastReadings)
{
    const std::vector<Case> cases{
        {"one reading", {10s}, 10s},
        {"a slow reply falls short and is passed over", {10s, 10s, 8s}, 10s},
        {"slow replies in a row are passed over", {10s, 9s, 7s, 8500ms}, 10s},
        {"a faster reply comes closer and is taken", {10s, 10200ms, 9s}, 10200ms},
        {"a device clock behind", {-4s, -4100ms, -3s}, -3s},
        // The 10 s reading is older than the five kept: the server's clock
        // (or this one) has drifted since.
        {"the oldest reading ages out", {10s, 9s, 9s, 9s, 9s, 9s}, 9s},
        {"a clock set back on the device is followed at once", {10s, 3610s}, 3610s},
        {"a clock set forward on the device starts the readings over", {10s, 10s, -3590s, -3591s}, -3590s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSkew skew;
        std::chrono::microseconds last{};
        for (const std::chrono::milliseconds reading : c.readings)
            last = skew.add(reading);
        EXPECT_EQ(last, c.expected);
        EXPECT_EQ(skew.estimate(), std::chrono::microseconds(c.expected));
    }
}

TEST(ServerSkew, noneBeforeTheFirstReading_andNoneAfterAClear)
{
    ServerSkew skew;
    EXPECT_EQ(skew.estimate(), std::nullopt);
    skew.add(5s);
    skew.clear();
    EXPECT_EQ(skew.estimate(), std::nullopt);
    EXPECT_EQ(skew.add(2s), std::chrono::microseconds(2s));
}

} // namespace server_skew_test
} // namespace qm::test

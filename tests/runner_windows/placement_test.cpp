/*
 * Checks window geometry as plain arithmetic, with no window needed: a physical work area and a
 * dpi go in, and a placement in logical pixels comes out. Scaling back to physical pixels and the
 * minimum tracking size are checked on their own. Throughout, 96 dpi is scale 1 and a dpi of 0
 * counts as 96.
 */
#include "logic/placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vesk {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Placement; otherwise a failed comparison prints raw bytes.
void PrintTo(const Placement& placement, std::ostream* out)
{
    *out << "(" << placement.origin.x << ", " << placement.origin.y << ") " << placement.size.width << "x"
         << placement.size.height;
}

} // namespace vesk

namespace {

using vesk::Placement;
using vesk::PhysicalRect;

// The work area is left, top, right, bottom in physical pixels, while the expected placement is in
// logical ones.
struct PlacementCase {
    const char* name;
    PhysicalRect workArea;
    unsigned dpi;
    Placement expected;
};

TEST(Placement, placeInWorkArea_centresAndShrinksToFit)
{
    // First row: (1920 - 1280) / 2 = 320 and (1040 - 820) / 2 = 110. The second adds its corner:
    // 100 + 320 = 420 and 40 + 110 = 150.
    const std::vector<PlacementCase> cases{
        {"1920x1040 at 96 dpi", {0, 0, 1920, 1040}, 96, {{320, 110}, {1280, 820}}},
        {"offset by the work area's corner", {100, 40, 2020, 1080}, 96, {{420, 150}, {1280, 820}}},
        // W = 1280, H = 693: the height fills the work area.
        {"1920x1040 at 144 dpi", {0, 0, 1920, 1040}, 144, {{0, 0}, {1280, 693}}},
        {"at 144 dpi, origin in logical pixels", {0, 60, 1920, 1100}, 144, {{0, 40}, {1280, 693}}},
        {"narrower than 1280", {0, 0, 1000, 1040}, 96, {{0, 110}, {1000, 820}}},
        {"narrower, offset", {300, 0, 1300, 1040}, 96, {{300, 110}, {1000, 820}}},
        {"both smaller", {0, 0, 800, 600}, 96, {{0, 0}, {800, 600}}},
        {"exactly 1280x820", {0, 0, 1280, 820}, 96, {{0, 0}, {1280, 820}}},
        {"large at 144 dpi", {0, 0, 2880, 1800}, 144, {{320, 190}, {1280, 820}}},
        {"odd remainder halves toward zero", {0, 0, 1285, 825}, 96, {{2, 2}, {1280, 820}}},
        {"scale 1.25 cuts toward zero", {0, 0, 1366, 728}, 120, {{0, 0}, {1092, 582}}},
        {"empty work area keeps the default size", {0, 0, 0, 0}, 96, {{0, 0}, {1280, 820}}},
        // Left of the primary monitor's origin: a negative x becomes 0.
        {"negative corner is clamped", {-1920, -200, 0, 840}, 96, {{0, 0}, {1280, 820}}},
        {"no dpi answer counts as 96", {0, 0, 1920, 1040}, 0, {{320, 110}, {1280, 820}}},
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(vesk::placeInWorkArea(c.workArea, c.dpi), c.expected) << c.name;
}

TEST(Placement, defaultPlacement_isTheFallbackWithoutMonitorInformation)
{
    EXPECT_EQ(vesk::kDefaultPlacement, (Placement{{10, 10}, {1280, 820}}));
}

TEST(Placement, toPhysical_scalesAndCutsTowardZero)
{
    EXPECT_EQ(vesk::toPhysical(1280, vesk::scaleForDpi(144)), 1920);
    EXPECT_EQ(vesk::toPhysical(820, vesk::scaleForDpi(144)), 1230);
    // 693 * 1.5 is 1039.5, so rounding to nearest would give 1040 and fail here.
    EXPECT_EQ(vesk::toPhysical(693, vesk::scaleForDpi(144)), 1039);
    EXPECT_EQ(vesk::toPhysical(333, vesk::scaleForDpi(120)), 416);
    EXPECT_EQ(vesk::toPhysical(1280, vesk::scaleForDpi(96)), 1280);
}

TEST(Placement, minimumTrackingSize_is420x680LogicalPixels)
{
    struct MinimumCase {
        unsigned dpi;
        vesk::Size expected;
    };
    // The minimum is returned in physical pixels: at 120 dpi, 420 * 1.25 = 525 and 680 * 1.25 =
    // 850.
    const std::vector<MinimumCase> cases{
        {96, {420, 680}}, {120, {525, 850}}, {144, {630, 1020}}, {168, {735, 1190}}, {192, {840, 1360}}, {0, {420, 680}},
    };
    for (const MinimumCase& c : cases) {
        const vesk::Size size = vesk::minimumTrackingSize(c.dpi);
        EXPECT_EQ(size.width, c.expected.width) << c.dpi;
        EXPECT_EQ(size.height, c.expected.height) << c.dpi;
    }
}

} // namespace

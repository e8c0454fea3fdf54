#pragma once
// Where the main window goes and how small it may get. Plain arithmetic, no
// Windows calls, so it is built and tested natively as well.

namespace vesk {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A window's place in logical pixels (96 dots per inch).
struct Placement {
    Point origin;
    Size size;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// A monitor's work area in physical pixels, as the system reports it.
struct PhysicalRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

inline constexpr unsigned kBaseDpi = 96;
inline constexpr Placement kDefaultPlacement{{10, 10}, {1280, 820}};
inline constexpr Size kMinimumLogicalSize{420, 680};

// Physical pixels per logical pixel. A DPI of 0 (no answer) counts as 96.
double scaleForDpi(unsigned dpi);

// Logical to physical pixels, cut toward zero.
int toPhysical(int logical, double scale);

// Centres the default size in the work area, shrunk to fit it; a window that
// fills the work area sits at its top-left corner. Logical pixels.
Placement placeInWorkArea(const PhysicalRect& workArea, unsigned dpi);

// The smallest size the user can drag the window to, in physical pixels.
Size minimumTrackingSize(unsigned dpi);

} // namespace vesk

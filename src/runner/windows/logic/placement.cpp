/*
 * Converts between logical and physical pixels and works out the first window rectangle. The
 * placement comes back in logical pixels, so it still needs toPhysical before it reaches a window
 * call.
 */
#include "placement.h"

namespace vesk {

double scaleForDpi(unsigned dpi)
{
    return (dpi == 0 ? kBaseDpi : dpi) / double(kBaseDpi);
}

int toPhysical(int logical, double scale)
{
    return static_cast<int>(logical * scale);
}

Placement placeInWorkArea(const PhysicalRect& workArea, unsigned dpi)
{
    const double scale = scaleForDpi(dpi);
    const int workWidth = static_cast<int>((workArea.right - workArea.left) / scale);
    const int workHeight = static_cast<int>((workArea.bottom - workArea.top) / scale);

    const Size limit = kDefaultPlacement.size;
    // An empty work area keeps the default size. At 144 dpi, 1920 x 1040 physical is 1280 x 693
    // logical: the width stays 1280, the height drops to 693.
    const int width = workWidth > 0 && workWidth < limit.width ? workWidth : limit.width;
    const int height = workHeight > 0 && workHeight < limit.height ? workHeight : limit.height;

    // Integer division cuts toward zero, as the halving should.
    int x = static_cast<int>(workArea.left / scale) + (workWidth - width) / 2;
    int y = static_cast<int>(workArea.top / scale) + (workHeight - height) / 2;
    // With an empty work area at the origin, x would be -640 here and becomes 0.
    if (x <= 0)
        x = 0;
    if (y <= 0)
        y = 0;
    return {{x, y}, {width, height}};
}

Size minimumTrackingSize(unsigned dpi)
{
    const double scale = scaleForDpi(dpi);
    return {toPhysical(kMinimumLogicalSize.width, scale), toPhysical(kMinimumLogicalSize.height, scale)};
}

} // namespace vesk

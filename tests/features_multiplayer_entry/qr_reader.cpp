/*
 * Decodes a picture in steps that feed one another: the dark bounds and the top-left finder give
 * the size in modules and so the version, and the format bits give the mask that the data bits
 * need. A picture with no dark pixel, or a size outside versions 1 to 5, gives nullopt. Past that
 * point nothing is rejected, so the caller must check level, mode and bytes itself.
 */
#include "qr_reader.h"

#include <QColor>

#include <array>
#include <cmath>
#include <vector>

namespace qm::test {

namespace {

bool darkPixel(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 100;
}

// True where the mask flips the module in column x, row y; the default is mask 7, as the format
// field has three bits.
bool maskBit(int mask, int x, int y)
{
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

} // namespace

std::optional<QrReading> readQr(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // The dark bounds, away from the box's outline.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            if (!darkPixel(image, x, y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;
    const double side = right - left + 1;
    // The top-left finder is 7 modules of dark along its top edge.
    int run = 0;
    while (left + run <= right && darkPixel(image, left + run, top + 1))
        ++run;
    const double moduleSide = run / 7.0;
    // With 4-pixel modules, a side of 116 and a run of 28 give 116 / 4 = 29 modules, which is
    // version 3.
    const int n = static_cast<int>(std::lround(side / moduleSide));
    if ((n - 17) % 4 != 0)
        return std::nullopt;
    const int version = (n - 17) / 4;
    if (version < 1 || version > 5)
        return std::nullopt;
    const double step = side / n;
    const auto module = [&](int x, int y) {
        return darkPixel(image, left + static_cast<int>((x + 0.5) * step), top + static_cast<int>((y + 0.5) * step));
    };

    // Format bits beside the top-left finder.
    int format = 0;
    const auto put = [&](int bit, bool dark) { format |= (dark ? 1 : 0) << bit; };
    // Row 6 and column 6 carry the timing pattern, so the format bits step over them: bit 6 is at
    // row 7 and bit 9 at column 5.
    for (int i = 0; i <= 5; ++i)
        put(i, module(8, i));
    put(6, module(8, 7));
    put(7, module(8, 8));
    put(8, module(7, 8));
    for (int i = 9; i < 15; ++i)
        put(i, module(14 - i, 8));
    format ^= 0x5412;
    QrReading reading;
    reading.version = version;
    reading.ecLevelBits = (format >> 13) & 3;
    reading.mask = (format >> 10) & 7;

    const int align = version == 1 ? -1 : 4 * version + 10; // the one alignment centre, versions 2 to 6
    const auto isFunction = [&](int x, int y) {
        if (x == 6 || y == 6)
            return true;
        if ((x < 9 && y < 9) || (x >= n - 8 && y < 9) || (x < 9 && y >= n - 8))
            return true;
        return align > 0 && std::abs(x - align) <= 2 && std::abs(y - align) <= 2;
    };
    std::vector<bool> bits;
    // Here right is a module column, not the pixel bound above. In version 3 the pairs start at
    // 28, 26 and so on to 8, then 5, 3 and 1, stepping over timing column 6.
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        for (int vert = 0; vert < n; ++vert) {
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                const bool upward = ((right + 1) & 2) == 0;
                const int y = upward ? n - 1 - vert : vert;
                if (!isFunction(x, y))
                    bits.push_back(module(x, y) != maskBit(reading.mask, x, y));
            }
        }
    }
    std::size_t at = 0;
    const auto take = [&](int count) {
        int value = 0;
        // Highest bit first; once the bits run out, the value read so far is returned, 0 if none.
        for (int i = 0; i < count && at < bits.size(); ++i)
            value = value << 1 | (bits[at++] ? 1 : 0);
        return value;
    };
    reading.mode = take(4);
    const int length = take(8);
    for (int i = 0; i < length; ++i)
        reading.bytes.append(static_cast<char>(take(8)));
    return reading;
}

} // namespace qm::test

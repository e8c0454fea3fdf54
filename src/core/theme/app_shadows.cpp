#include "core/theme/app_shadows.h"

#include "core/theme/palette_context.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Every sum of a window of that many pixels, divided by its size: a division
// per pixel and direction cost more than the sums. Made once for a blur's
// passes, which share one window.
std::vector<uchar> divisionTable(int window)
{
    std::vector<uchar> divided(size_t(255 * window + 1));
    for (size_t sum = 0; sum < divided.size(); ++sum)
        divided[sum] = uchar(sum / size_t(window));
    return divided;
}

// One pass of a box blur over the alpha channel, horizontally then vertically.
// Both directions walk the pixels line by line through one pointer and the
// line's stride: a scanLine call per pixel, down one column at a time, cost
// most of the blur. A window's sum is divided through `divided`
// (divisionTable of the window). Only `extent` holds anything but zeros:
// outside it every window sums to nothing, so each direction works on the
// extent grown by the window alone, and grows it.
void boxBlur(QImage& image, int radius, const std::vector<uchar>& divided, QRect& extent)
{
    extent &= image.rect();
    if (radius <= 0 || extent.isEmpty())
        return;
    const int w = image.width();
    const int h = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Along each row from a copy of it with its end pixels repeated `radius`
    // times past each edge (and once more at the right, where the window
    // leaves): the window then slides with no bounds to check.
    const int left = std::max(0, extent.left() - radius);
    const int right = std::min(w - 1, extent.right() + radius);
    std::vector<uchar> padded(size_t(w + 2 * radius + 1));
    for (int y = extent.top(); y <= extent.bottom(); ++y) {
        uchar* row = bits + y * stride;
        std::fill(padded.begin(), padded.begin() + radius, row[0]);
        std::copy(row, row + w, padded.begin() + radius);
        std::fill(padded.begin() + radius + w, padded.end(), row[w - 1]);
        // Pixel x's window is padded[x, x + 2 radius].
        int sum = 0;
        for (int i = left; i <= left + 2 * radius; ++i)
            sum += padded[size_t(i)];
        const uchar* leaving = padded.data();
        const uchar* entering = padded.data() + 2 * radius + 1;
        for (int x = left; x <= right; ++x) {
            row[x] = divided[sum];
            sum += entering[x] - leaving[x];
        }
    }
    extent.setLeft(left);
    extent.setRight(right);
    // Down every column of the extent at once: one running sum a column,
    // read from a copy of the rows so that each line can be written as soon
    // as it is summed.
    const int top = std::max(0, extent.top() - radius);
    const int bottom = std::min(h - 1, extent.bottom() + radius);
    const std::vector<uchar> source(bits, bits + h * stride);
    const auto rowAt = [&source, stride, h](int y) { return source.data() + std::clamp(y, 0, h - 1) * stride; };
    std::vector<int> sums(size_t(w), 0);
    for (int y = top - radius; y <= top + radius; ++y) {
        const uchar* row = rowAt(y);
        for (int x = left; x <= right; ++x)
            sums[x] += row[x];
    }
    for (int y = top; y <= bottom; ++y) {
        uchar* row = bits + y * stride;
        const uchar* entering = rowAt(y + radius + 1);
        const uchar* leaving = rowAt(y - radius);
        for (int x = left; x <= right; ++x) {
            row[x] = divided[sums[x]];
            sums[x] += entering[x] - leaving[x];
        }
    }
    extent.setTop(top);
    extent.setBottom(bottom);
}

int shadowMargin(qreal sigma)
{
    return int(std::ceil(sigma * 3));
}

// The box of each of the three passes that approximate a gaussian of sigma.
int blurBox(qreal sigma, qreal dpr)
{
    return std::max(0, int(std::lround(sigma * dpr * 0.94)));
}

// What a shadow's picture depends on.
QString shadowKey(QSize size, qreal cornerRadius, qreal sigma, qreal dpr)
{
    return QStringLiteral("%1x%2/%3/%4/%5")
        .arg(size.width())
        .arg(size.height())
        .arg(qRound(cornerRadius * 10))
        .arg(qRound(sigma * 10))
        .arg(qRound(dpr * 100));
}

template <typename Make>
QImage cached(QHash<QString, QImage>& cache, const QString& key, Make make)
{
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QImage made = make();
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, made);
    return made;
}

// The rectangle whose shadow stands in for a longer one's: along a side
// longer than its corners and the blur's reach need, every line of the
// picture across the straight part is the same, so a picture made for a
// shorter side, its middle line repeated, is the longer side's. Only at a
// whole pixel ratio: there the far corner of the shorter rectangle falls on
// the same part of a pixel as the longer one's.
QSize standInSize(QSize size, qreal cornerRadius, qreal sigma, qreal dpr)
{
    const int scale = int(dpr);
    if (scale < 1 || scale != dpr)
        return size;
    const int reach = 3 * blurBox(sigma, dpr); // device pixels, all passes
    const int side = 2 * int(std::ceil(cornerRadius)) + 2 * ((reach + 2 + scale - 1) / scale) + 2;
    return QSize(std::min(size.width(), side), std::min(size.height(), side));
}

// The picture of `standIn` (see standInSize) stretched to the shadow of
// `size`: its middle column and row, in device pixels, repeated.
QImage stretched(const QImage& standIn, QSize size, QSize standInLogical, qreal sigma)
{
    const int scale = int(standIn.devicePixelRatio());
    const int margin = shadowMargin(sigma);
    const int extraX = (size.width() - standInLogical.width()) * scale;
    const int extraY = (size.height() - standInLogical.height()) * scale;
    const int middleX = (margin + standInLogical.width() / 2) * scale;
    const int middleY = (margin + standInLogical.height() / 2) * scale;
    const int width = standIn.width();
    QImage image(width + extraX, standIn.height() + extraY, standIn.format());
    image.setDevicePixelRatio(standIn.devicePixelRatio());
    for (int y = 0; y < image.height(); ++y) {
        const int from = y <= middleY ? y : (y <= middleY + extraY ? middleY : y - extraY);
        const auto* source = reinterpret_cast<const QRgb*>(standIn.constScanLine(from));
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::copy(source, source + middleX + 1, target);
        std::fill(target + middleX + 1, target + middleX + 1 + extraX, source[middleX]);
        std::copy(source + middleX + 1, source + width, target + middleX + 1 + extraX);
    }
    return image;
}

} // namespace

QImage blurredRoundedRect(QSize size, qreal cornerRadius, qreal sigma, qreal dpr)
{
    const int margin = shadowMargin(sigma);
    const QSize pixels = ((QSizeF(size) + QSizeF(2 * margin, 2 * margin)) * dpr).toSize();
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, size.width(), size.height()), cornerRadius, cornerRadius);
        p.fillPath(path, Qt::black);
    }
    // What the card covers, a pixel wider for the antialiased edge.
    QRect extent = QRectF(QPointF(margin, margin) * dpr, QSizeF(size) * dpr).toAlignedRect().adjusted(-1, -1, 1, 1);
    const int box = blurBox(sigma, dpr);
    const std::vector<uchar> divided = divisionTable(2 * box + 1);
    for (int pass = 0; pass < 3; ++pass)
        boxBlur(mask, box, divided, extent);
    mask.setDevicePixelRatio(dpr);
    return mask;
}

// Cached: tinting is two passes over every pixel of the picture, which the
// painter hands to a pool of threads, and a page repaints its cards' shadows
// in the same colour again and again (a theme change moves the colour: those
// tints come and go). A long card's is stretched from its stand-in's, which
// is the shadow of a card of the stand-in's size, blurred and tinted once for
// every length.
QImage shadowPicture(QSize size, qreal cornerRadius, qreal sigma, qreal dpr, QColor color)
{
    static QHash<QString, QImage> cache;
    const QString tint = QLatin1Char('/') + QString::number(color.rgba64(), 16);
    return cached(cache, shadowKey(size, cornerRadius, sigma, dpr) + tint, [&] {
        const QSize standIn = standInSize(size, cornerRadius, sigma, dpr);
        const auto tinted = [&] {
            const QImage mask = blurredRoundedRect(standIn, cornerRadius, sigma, dpr);
            QImage picture(mask.size(), QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(dpr);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.drawImage(QPointF(0, 0), mask);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(0, 0), QSizeF(picture.size()) / dpr), color);
            return picture;
        };
        if (standIn == size)
            return tinted();
        const QImage small = cached(cache, shadowKey(standIn, cornerRadius, sigma, dpr) + tint, tinted);
        return stretched(small, size, standIn, sigma);
    });
}

std::vector<Shadow> AppShadows::card(const QWidget* context)
{
    return {Shadow{withAlpha(PaletteContext::palette(context).ink, 0.06), QPointF(0, 8), 24}};
}

std::vector<Shadow> AppShadows::raised(const QWidget* context)
{
    return {Shadow{withAlpha(PaletteContext::palette(context).ink, 0.10), QPointF(0, 12), 28}};
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow)
{
    if (shadow.color.alpha() == 0 || rect.isEmpty())
        return;
    const qreal sigma = shadow.blurRadius > 0 ? shadow.blurRadius * 0.57735 + 0.5 : 0;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage tinted = shadowPicture(rect.size().toSize(), cornerRadius, sigma, dpr, shadow.color);
    const int margin = shadowMargin(sigma);
    painter.drawImage(rect.topLeft() + shadow.offset - QPointF(margin, margin), tinted);
}

void paintShadows(QPainter& painter, const QRectF& rect, qreal cornerRadius, const std::vector<Shadow>& shadows)
{
    for (const Shadow& shadow : shadows)
        paintShadow(painter, rect, cornerRadius, shadow);
}

} // namespace qm

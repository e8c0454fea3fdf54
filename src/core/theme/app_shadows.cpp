#include "core/theme/app_shadows.h"

#include "core/theme/app_colors.h"
#include "core/theme/palette_context.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace qm {

namespace {

// A window's sum divided by the window's size, as a multiply and a shift:
// exact for every sum of up to 255 a pixel (the shift makes 2^shift larger
// than 255 window^2), and unlike a division or a table lookup it lets the
// compiler work on many columns at once. The product stays within 32 bits
// for windows of up to 256 pixels (kLongestBox).
struct WindowDivision {
    explicit WindowDivision(int window)
    {
        while ((quint64(1) << shift) <= quint64(255) * quint64(window) * quint64(window))
            ++shift;
        multiplier = quint32(((quint64(1) << shift) + quint64(window) - 1) / quint64(window));
    }
    uchar operator()(quint32 sum) const { return uchar((sum * multiplier) >> shift); }
    quint32 multiplier = 0;
    int shift = 0;
};

// One line of the downward pass: each column's running sum divided into
// `out`, then moved one row down. The lines never overlap, which lets the
// loop run over many columns at once.
void sumDown(uchar* __restrict out, const uchar* __restrict entering, const uchar* __restrict leaving,
             quint32* __restrict sums, int columns, WindowDivision divided)
{
    for (int x = 0; x < columns; ++x) {
        out[x] = divided(sums[x]);
        sums[x] += quint32(entering[x]) - quint32(leaving[x]);
    }
}

// One pass of a box blur over the alpha channel, horizontally then vertically.
// Both directions walk the pixels line by line through one pointer and the
// line's stride: a scanLine call per pixel, down one column at a time, cost
// most of the blur. Only `extent` holds anything but zeros: outside it every
// window sums to nothing, so each direction works on the extent grown by the
// window alone, and grows it.
void boxBlur(QImage& image, int radius, WindowDivision divided, QRect& extent)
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
    // leaves): the window then slides with no bounds to check. A row the
    // same as the one above (the straight sides of a card) comes out the
    // same, and is copied.
    const int left = std::max(0, extent.left() - radius);
    const int right = std::min(w - 1, extent.right() + radius);
    std::vector<uchar> padded(size_t(w + 2 * radius + 1));
    for (int y = extent.top(); y <= extent.bottom(); ++y) {
        uchar* row = bits + y * stride;
        if (y > extent.top() && std::equal(row, row + w, padded.begin() + radius)) {
            std::copy(row - stride + left, row - stride + right + 1, row + left);
            continue;
        }
        std::fill(padded.begin(), padded.begin() + radius, row[0]);
        std::copy(row, row + w, padded.begin() + radius);
        std::fill(padded.begin() + radius + w, padded.end(), row[w - 1]);
        // Pixel x's window is padded[x, x + 2 radius].
        quint32 sum = 0;
        for (int i = left; i <= left + 2 * radius; ++i)
            sum += padded[size_t(i)];
        const uchar* leaving = padded.data();
        const uchar* entering = padded.data() + 2 * radius + 1;
        for (int x = left; x <= right; ++x) {
            row[x] = divided(sum);
            sum += quint32(entering[x]) - quint32(leaving[x]);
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
    const auto rowAt = [&source, stride, h, left](int y) {
        return source.data() + std::clamp(y, 0, h - 1) * stride + left;
    };
    const int columns = right - left + 1;
    std::vector<quint32> sums(size_t(columns), 0);
    for (int y = top - radius; y <= top + radius; ++y) {
        const uchar* row = rowAt(y);
        for (int x = 0; x < columns; ++x)
            sums[size_t(x)] += row[x];
    }
    for (int y = top; y <= bottom; ++y)
        sumDown(bits + y * stride + left, rowAt(y + radius + 1), rowAt(y - radius), sums.data(), columns, divided);
    extent.setTop(top);
    extent.setBottom(bottom);
}

int shadowMargin(qreal sigma)
{
    return int(std::ceil(sigma * 3));
}

// The box of each of the three passes that approximate a gaussian of sigma,
// in pixels either side: at most kLongestBox, a window of 255 pixels, far
// beyond any shadow the kit draws.
constexpr int kLongestBox = 127;
int blurBox(qreal sigma, qreal dpr)
{
    return std::clamp(int(std::lround(sigma * dpr * 0.94)), 0, kLongestBox);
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

// The colour at each alpha of the mask: the colour premultiplied, each
// channel times alpha / 255 and rounded, as the painter's source-in fill
// of the mask gives it, one table lookup a pixel instead of the painter's
// passes.
QImage tint(const QImage& mask, QColor color)
{
    const QRgb premultiplied = color.rgba64().premultiplied().toArgb32();
    std::array<QRgb, 256> tints;
    for (uint alpha = 0; alpha < 256; ++alpha) {
        const auto times = [alpha](uint channel) {
            const uint product = channel * alpha;
            return (product + (product >> 8) + 0x80) >> 8;
        };
        tints[alpha] = qRgba(int(times(qRed(premultiplied))), int(times(qGreen(premultiplied))),
                             int(times(qBlue(premultiplied))), int(times(qAlpha(premultiplied))));
    }
    QImage picture(mask.size(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(mask.devicePixelRatio());
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* alphas = mask.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::transform(alphas, alphas + mask.width(), line, [&tints](uchar alpha) { return tints[alpha]; });
    }
    return picture;
}

int blurs = 0;

} // namespace

QImage blurredRoundedRect(QSize size, qreal cornerRadius, qreal sigma, qreal dpr)
{
    ++blurs;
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
    const WindowDivision divided(2 * box + 1);
    for (int pass = 0; pass < 3; ++pass)
        boxBlur(mask, box, divided, extent);
    mask.setDevicePixelRatio(dpr);
    return mask;
}

// Cached: a page repaints its cards' shadows in the same colour again and
// again, and each picture is a blur and a tint of every pixel (a theme
// change moves the colour: those tints come and go). A long card's is
// stretched from its stand-in's, which is the shadow of a card of the
// stand-in's size, blurred and tinted once for every length.
QImage shadowPicture(QSize size, qreal cornerRadius, qreal sigma, qreal dpr, QColor color)
{
    static QHash<QString, QImage> cache;
    const QString colourKey = QLatin1Char('/') + QString::number(color.rgba64(), 16);
    return cached(cache, shadowKey(size, cornerRadius, sigma, dpr) + colourKey, [&] {
        const QSize standIn = standInSize(size, cornerRadius, sigma, dpr);
        const auto tinted = [&] { return tint(blurredRoundedRect(standIn, cornerRadius, sigma, dpr), color); };
        if (standIn == size)
            return tinted();
        const QImage small = cached(cache, shadowKey(standIn, cornerRadius, sigma, dpr) + colourKey, tinted);
        return stretched(small, size, standIn, sigma);
    });
}

int shadowBlurCount()
{
    return blurs;
}

std::vector<Shadow> AppShadows::card(const QWidget* context)
{
    return {Shadow{AppColors::withOpacity(PaletteContext::palette(context).ink, 0.06), QPointF(0, 8), 24}};
}

std::vector<Shadow> AppShadows::raised(const QWidget* context)
{
    return {Shadow{AppColors::withOpacity(PaletteContext::palette(context).ink, 0.10), QPointF(0, 12), 28}};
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

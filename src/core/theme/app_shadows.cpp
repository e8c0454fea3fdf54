#include "core/theme/app_shadows.h"

#include "core/theme/palette_context.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// One pass of a box blur over the alpha channel, horizontally then vertically.
void boxBlur(QImage& image, int radius)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    const int window = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        int sum = 0;
        for (int x = -radius; x <= radius; ++x)
            sum += row[std::clamp(x, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            line[x] = sum / window;
            sum += row[std::clamp(x + radius + 1, 0, w - 1)] - row[std::clamp(x - radius, 0, w - 1)];
        }
        for (int x = 0; x < w; ++x)
            row[x] = uchar(line[x]);
    }
    for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int y = -radius; y <= radius; ++y)
            sum += image.scanLine(std::clamp(y, 0, h - 1))[x];
        for (int y = 0; y < h; ++y) {
            line[y] = sum / window;
            sum += image.scanLine(std::clamp(y + radius + 1, 0, h - 1))[x] - image.scanLine(std::clamp(y - radius, 0, h - 1))[x];
        }
        for (int y = 0; y < h; ++y)
            image.scanLine(y)[x] = uchar(line[y]);
    }
}

// The blurred mask of a rounded rectangle of the given size, cached since
// cards repaint often with the same geometry.
QImage shadowMask(QSize size, qreal cornerRadius, qreal sigma, qreal dpr)
{
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(qRound(cornerRadius * 10))
                            .arg(qRound(sigma * 10))
                            .arg(qRound(dpr * 100));
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const int margin = int(std::ceil(sigma * 3));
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
    // Three box passes approximate a gaussian of the same sigma.
    const int box = std::max(0, int(std::lround(sigma * dpr * 0.94)));
    for (int pass = 0; pass < 3; ++pass)
        boxBlur(mask, box);
    mask.setDevicePixelRatio(dpr);
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, mask);
    return mask;
}

} // namespace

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
    const QImage mask = shadowMask(rect.size().toSize(), cornerRadius, sigma, dpr);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(dpr);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(QPointF(0, 0), mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(tinted.size()) / dpr), shadow.color);
    }
    const int margin = int(std::ceil(sigma * 3));
    painter.drawImage(rect.topLeft() + shadow.offset - QPointF(margin, margin), tinted);
}

void paintShadows(QPainter& painter, const QRectF& rect, qreal cornerRadius, const std::vector<Shadow>& shadows)
{
    for (const Shadow& shadow : shadows)
        paintShadow(painter, rect, cornerRadius, shadow);
}

} // namespace qm

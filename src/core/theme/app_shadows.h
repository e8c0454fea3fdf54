#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;
class QWidget;

namespace qm {

struct Shadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    bool operator==(const Shadow&) const = default;
};

struct AppShadows {
    // The palette's ink at 6 %, offset (0, 8), blur 24.
    static std::vector<Shadow> card(const QWidget* context);
    // The palette's ink at 10 %, offset (0, 12), blur 28.
    static std::vector<Shadow> raised(const QWidget* context);
};

// Paints the shadow of a rounded rectangle (the rectangle itself is not
// filled). The blur radius follows the usual convention: sigma = 0.57735 *
// radius + 0.5.
void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow);
void paintShadows(QPainter& painter, const QRectF& rect, qreal cornerRadius, const std::vector<Shadow>& shadows);

// What paintShadow draws for a rectangle of the given size, in device
// pixels at the pixel ratio: the shadow in its colour with ceil(3 sigma) of
// room on every side.
QImage shadowPicture(QSize size, qreal cornerRadius, qreal sigma, qreal dpr, QColor color);
// The shadow's alpha drawn and blurred whole: a rounded rectangle blurred by
// three box passes, which approximate a gaussian of sigma.
QImage blurredRoundedRect(QSize size, qreal cornerRadius, qreal sigma, qreal dpr);
// How many blurs this process has made so far (each a pass over every pixel
// of the picture): what shows that an animation reuses one blurred shadow
// instead of blurring on every frame.
int shadowBlurCount();

} // namespace qm

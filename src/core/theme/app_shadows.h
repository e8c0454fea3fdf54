#pragma once

#include <QColor>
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

} // namespace qm

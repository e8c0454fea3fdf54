#pragma once

#include "core/motion/transform_effect.h"

#include <QGraphicsEffect>
#include <QMarginsF>

#include <functional>

class QPainter;

namespace qm {

// Lets a view paint beyond its own rectangle by the margins (shadows and
// turned covers that reach past the box the layout gives the view). The
// painter function draws first, in the view's coordinates; the view's own
// painting follows on top.
class OverpaintEffect : public KitEffect {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&)>;
    OverpaintEffect(QMarginsF margins, Paint paint, QObject* parent = nullptr);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QMarginsF m_margins;
    Paint m_paint;
};

} // namespace qm

#pragma once

#include <QGraphicsEffect>

namespace qm {

// Draws a widget faded, moved down and scaled about its centre without
// touching its geometry (the layout keeps the widget in place, as the
// entrance and press feedback need). The drawing may reach maxOffset below
// the widget's own rectangle.
// The kit's effects draw their source through a pixmap of its own: drawing it
// straight onto the painter makes an effect inside another effect open a
// second painter on the same device, which Qt refuses.
class KitEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void drawSourceFromPixmap(QPainter* painter);
};

class TransformEffect : public KitEffect {
    Q_OBJECT
public:
    explicit TransformEffect(qreal maxOffset = 0, QObject* parent = nullptr);

    qreal opacity() const { return m_opacity; }
    qreal offset() const { return m_offset; }
    qreal scale() const { return m_scale; }

    void setOpacity(qreal opacity);
    void setOffset(qreal offset);
    void setScale(qreal scale);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    void changed();

    qreal m_maxOffset;
    qreal m_opacity = 1;
    qreal m_offset = 0;
    qreal m_scale = 1;
};

} // namespace qm

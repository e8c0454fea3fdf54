#pragma once

#include "core/theme/app_shadows.h"

#include "core/motion/transform_effect.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace quill {

// Paints the shadows of a rounded box the size of the widget beneath it,
// reaching outside the widget's rectangle as a shadow does. The shadows are
// asked for at each paint, so a theme change recolours them.
class ShadowEffect : public KitEffect {
    Q_OBJECT
public:
    using Source = std::function<std::vector<Shadow>(const QWidget*)>;

    ShadowEffect(QWidget* owner, qreal cornerRadius, Source shadows);

    void setShadows(Source shadows);
    void setCornerRadius(qreal radius);
    std::vector<Shadow> shadows() const;

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> m_owner;
    qreal m_radius;
    Source m_source;
};

} // namespace quill

#pragma once

#include "core/widgets/kit_text.h"

#include <QWidget>

namespace qm {

// A rounded box in a fill colour with an optional outline, for notes,
// banners and tinted blocks; its content goes in its layout. The colours are
// roles, read at each paint, so a theme change recolours it.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    // Without a border role the box has no outline.
    explicit RoundedBox(ColorRole fill, ColorRole border = {}, qreal radius = 16, qreal borderWidth = 1,
                        QWidget* parent = nullptr);

    QColor fillColor() const;
    // Invalid without an outline.
    QColor borderColor() const;
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole m_fill;
    ColorRole m_border;
    qreal m_radius;
    qreal m_borderWidth;
};

namespace ColorRoles {
// The colour at an opacity (0 to 1) on top of the role's own.
ColorRole withOpacity(ColorRole role, qreal opacity);
} // namespace ColorRoles

} // namespace qm

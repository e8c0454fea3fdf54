#pragma once

#include "core/widgets/kit_text.h"

#include <QMarginsF>
#include <QWidget>

class QVBoxLayout;

namespace qm {

// The bar under a screen's list: its fill with a one-pixel line of the
// border colour along its top, across the window; the content inset and,
// between the insets, at most maxWidth wide and centred (as the list above
// it).
class BottomBar : public QWidget {
    Q_OBJECT
public:
    static QMarginsF defaultInsets() { return QMarginsF(16, 16, 16, 16); }

    explicit BottomBar(qreal maxWidth, QMarginsF insets = defaultInsets(), ColorRole fill = ColorRoles::surface(),
                       QWidget* parent = nullptr);

    // The column the content goes in.
    QVBoxLayout* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_maxWidth;
    QMarginsF m_insets;
    ColorRole m_fill;
    QVBoxLayout* m_column;
};

} // namespace qm

#pragma once

#include "core/widgets/kit_text.h"

#include <QWidget>

namespace qm {

// A 1 px rule across its width, in a colour role (the palette's border colour
// unless given).
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);
    Divider(ColorRole color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole m_color;
};

} // namespace qm

#pragma once

#include "core/theme/app_icons.h"

#include <QWidget>

namespace qm {

class FitText;
class KitText;

// One figure and its caption in a small card: the icon, the value in the
// statistics style (shrunk to fit its width, never enlarged) and the muted
// label. One node for assistive technology, "label: value", not a button.
// Callers give each tile its key.
class StatTile : public QWidget {
    Q_OBJECT
public:
    StatTile(const QString& value, const QString& label, AppIcon icon, QWidget* parent = nullptr);

    FitText* valueText() const { return m_value; }
    KitText* labelText() const { return m_label; }

private:
    FitText* m_value;
    KitText* m_label;
};

} // namespace qm

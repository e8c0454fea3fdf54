#pragma once

#include <QWidget>

namespace qm {

// A label in a column 96 wide (small, muted) and its value in the rest of
// the line, both at the top.
class LabelValueRow : public QWidget {
    Q_OBJECT
public:
    LabelValueRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

} // namespace qm

#pragma once

#include <QWidget>

#include <vector>

namespace qm {

// Lays cards out in one to a few columns: on a compact window, or when the
// width holds only one column, one stretched column; otherwise n columns of
// equal width flowing left to right and wrapping, with the spacing between
// the boxes of a row and no gap between rows.
class ResponsiveColumns : public QWidget {
public:
    ResponsiveColumns(std::vector<QWidget*> children, int maxColumns, qreal minColumnWidth = 320, qreal spacing = 16,
                      QWidget* parent = nullptr);

    // n = floor((w + spacing) / (minColumnWidth + spacing)), clamped to 1..maxColumns.
    static int columnsFor(qreal width, int maxColumns, qreal minColumnWidth, qreal spacing);
    // The width of one box with n columns.
    static qreal boxWidth(qreal width, int columns, qreal spacing);

    int columns() const;
};

} // namespace qm

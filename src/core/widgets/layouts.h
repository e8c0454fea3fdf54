#pragma once

#include "core/layout/window_size.h"

#include <QLayout>
#include <QMarginsF>
#include <QScrollArea>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace qm {

// A column or a row laid on the widget: no margins unless given, and the
// spacing between its items.
QVBoxLayout* columnOf(QWidget* widget, int spacing = 0, QMargins margins = {});
QHBoxLayout* rowOf(QWidget* widget, int spacing = 0, QMargins margins = {});

// A flow (wrap) layout: items left to right at their preferred widths,
// wrapping to a new run when the next one does not fit; runs are spaced
// vertically. Its height follows its width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, qreal horizontalSpacing = 8, qreal verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The number of runs at the width.
    int runCount(int width) const;

    // Each run centred in the width instead of starting at its left edge.
    void setCentredRuns(bool centred) { m_centredRuns = centred; }

private:
    int arrange(const QRect& rect, bool apply, int* runs = nullptr) const;

    std::vector<QLayoutItem*> m_items;
    qreal m_hSpacing;
    qreal m_vSpacing;
    bool m_centredRuns = false;
};

// A grid of equal columns that fills rows left to right; every box of a row
// is as high as the row's highest. The column count follows the width as
// ResponsiveColumns counts it (one column on compact windows).
class EqualHeightGrid : public QWidget {
    Q_OBJECT
public:
    EqualHeightGrid(std::vector<QWidget*> children, int maxColumns, qreal minColumnWidth = 320, qreal spacing = 16,
                    QWidget* parent = nullptr);

    int columnsFor(int width) const;
    const std::vector<QWidget*>& items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int arrange(int width, bool apply) const;

    std::vector<QWidget*> m_items;
    int m_maxColumns;
    qreal m_minColumnWidth;
    qreal m_spacing;
};

// A box holding the child in its middle, at the child's size (its height
// for the width it gets, when its height follows its width).
QWidget* centred(QWidget* child);

// Puts the child in the holder's layout in place of what it held (the old
// views are hidden at once and deleted later; a null child leaves it empty).
// Tab reaches the child's views where the holder stands on the page.
void replaceChild(QWidget* holder, QWidget* child);

// The scrolling column of a step page: content centred at most maxWidth wide
// on windows at least minWindowWidth wide (centeredPadding), with insets of
// 16 at the sides, 8 above and 48 below unless others are given.
class StepColumn : public QScrollArea {
    Q_OBJECT
public:
    static QMarginsF defaultInsets() { return QMarginsF(16, 8, 16, 48); }

    explicit StepColumn(qreal maxWidth = 640, QMarginsF insets = defaultInsets(), qreal minWindowWidth = 1100,
                        QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    QWidget* body() const { return m_body; }
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = {});
    void addSpacing(int size);
    void addStretch(int stretch = 1);
    // The insets in force for the current width.
    QMarginsF currentInsets() const;
    // A page whose widest content follows the window's size class changes it.
    void setMaxWidth(qreal maxWidth);
    qreal maxWidth() const { return m_maxWidth; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();

    qreal m_maxWidth;
    QMarginsF m_insets;
    qreal m_minWindowWidth;
    QWidget* m_body;
    QVBoxLayout* m_column;
};

} // namespace qm

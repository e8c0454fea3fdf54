/*
 * Arranges widgets in rows of equally wide columns, as many as the width and the window's size
 * class allow. The constructor installs a private layout and hands it the children in order. One
 * routine, arrange, serves both the height query and the placement, so the two can't disagree on
 * rows. The column arithmetic sits in static functions of ResponsiveColumns that need no widget.
 */
#include "core/layout/responsive_columns.h"

#include "core/layout/window_size.h"

#include <QLayout>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

class ColumnsLayout : public QLayout {
public:
    ColumnsLayout(QWidget* parent, int maxColumns, qreal minColumnWidth, qreal spacing)
        : QLayout(parent)
        , m_maxColumns(maxColumns)
        , m_minColumnWidth(minColumnWidth)
        , m_spacing(spacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ColumnsLayout() override
    {
        // The layout owns the items but not the widgets they wrap; those belong to the parent
        // widget.
        for (QLayoutItem* item : m_items)
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.push_back(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        return index >= 0 && index < count() ? m_items[index] : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = m_items[index];
        m_items.erase(m_items.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The preferred width is that of the widest single item, not of a full row; the height follows
    // from arranging everything at that width.
    QSize sizeHint() const override
    {
        int width = 0;
        for (QLayoutItem* item : m_items)
            width = std::max(width, item->sizeHint().width());
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSize() const override
    {
        int width = 0;
        for (QLayoutItem* item : m_items)
            width = std::max(width, item->minimumSize().width());
        return QSize(width, 0);
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

    int columnsFor(int width) const
    {
        const QWidget* owner = parentWidget();
        // The window's class is checked before the arithmetic, so a compact window gets one column
        // whatever the given width would hold.
        if (owner && WindowSizeX::of(owner) == WindowSize::compact)
            return 1;
        return ResponsiveColumns::columnsFor(width, m_maxColumns, m_minColumnWidth, m_spacing);
    }

private:
    static int heightOf(QLayoutItem* item, int width)
    {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    // Walks the items row by row and returns the total height. Geometry is set only when place is
    // true, which lets the const height query run the same code without moving anything.
    int arrange(const QRect& rect, bool place) const
    {
        const int n = columnsFor(rect.width());
        const qreal box = ResponsiveColumns::boxWidth(rect.width(), n, m_spacing);
        int y = rect.y();
        // The step n is at least 1 because columnsFor clamps it, so the loop always advances. The
        // last row may be shorter than n.
        for (std::size_t start = 0; start < m_items.size(); start += n) {
            int rowHeight = 0;
            for (std::size_t i = start; i < std::min(m_items.size(), start + n); ++i)
                rowHeight = std::max(rowHeight, heightOf(m_items[i], int(box)));
            if (place) {
                for (std::size_t i = start; i < std::min(m_items.size(), start + n); ++i) {
                    const int column = int(i - start);
                    const qreal left = rect.x() + column * (box + m_spacing);
                    // Both edges are rounded from exact positions rather than adding up a rounded
                    // width, so errors don't build up along the row. Three columns in 1000 with
                    // spacing 16 are 322.67 wide each and land at 0 to 323, 339 to 661 and 677 to
                    // 1000.
                    const int x = int(std::lround(left));
                    const int right = int(std::lround(left + box));
                    // Each item keeps its own height, so a shorter card isn't stretched to its
                    // row's height.
                    m_items[i]->setGeometry(QRect(x, y, right - x, heightOf(m_items[i], int(box))));
                }
            }
            y += rowHeight;
        }
        return y - rect.y();
    }

    std::vector<QLayoutItem*> m_items;
    int m_maxColumns;
    qreal m_minColumnWidth;
    qreal m_spacing;
};

} // namespace

ResponsiveColumns::ResponsiveColumns(std::vector<QWidget*> children, int maxColumns, qreal minColumnWidth,
                                     qreal spacing, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new ColumnsLayout(this, maxColumns, minColumnWidth, spacing);
    for (QWidget* child : children)
        layout->addWidget(child);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ResponsiveColumns::columnsFor(qreal width, int maxColumns, qreal minColumnWidth, qreal spacing)
{
    // n boxes have only n - 1 gaps, so one spacing is added to the width to let each box count
    // with a gap. With a minimum of 320 and spacing 16, width 1000 gives 1016 / 336, so 3 columns;
    // 991 gives just under 3, so 2.
    const int n = int(std::floor((width + spacing) / (minColumnWidth + spacing)));
    // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when its
    // bounds are reversed.
    return std::clamp(n, 1, std::max(1, maxColumns));
}

qreal ResponsiveColumns::boxWidth(qreal width, int columns, qreal spacing)
{
    return (width - (columns - 1) * spacing) / columns;
}

int ResponsiveColumns::columns() const
{
    // The cast holds only while the layout installed by the constructor stays in place.
    return static_cast<const ColumnsLayout*>(layout())->columnsFor(width());
}

} // namespace qm

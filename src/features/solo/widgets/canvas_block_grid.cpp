/*
 * Places a set of tiles by hand, without a QLayout, in a row pattern chosen from the width, the
 * window class and the text scale. One routine, arrange(), both measures and places: size queries
 * run it without touching the tiles, while resizes and layout-related events run it to move them.
 * Measured and real heights agree because both come from the same pass.
 */
#include "features/solo/widgets/canvas_block_grid.h"

#include "core/layout/window_size.h"
#include "core/theme/app_text_styles.h"

#include <QEvent>

#include <algorithm>

namespace qm {

CanvasBlockGrid::Arrangement CanvasBlockGrid::arrangementFor(qreal width, bool expanded, qreal textScale)
{
    // The text test: 16 px of text at this scale is at most 20 px.
    const bool textFits = 16 * textScale <= 20 + 1e-9;
    // A window that isn't expanded falls through to pairs even when the grid is 800 wide.
    if (expanded && width >= 720 && textFits)
        return Arrangement::threeColumns;
    if (width >= 340 && textFits)
        return Arrangement::pairs;
    return Arrangement::single;
}

CanvasBlockGrid::CanvasBlockGrid(const QList<CanvasBlockContent>& blocks,
                                 std::function<void(const CanvasBlockContent&)> onTap, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Each closure holds its own copies of the callback and the block, so the caller's list may go
    // away afterwards.
    for (const CanvasBlockContent& block : blocks)
        m_tiles.push_back(new CanvasBlockTile(block, [onTap, block] { onTap(block); }, this));
}

CanvasBlockGrid::Arrangement CanvasBlockGrid::currentArrangement(int width) const
{
    return arrangementFor(width, WindowSizeX::of(this) == WindowSize::expanded, currentTextScale());
}

// Nine tiles give {0,1,2} {3,4,5} {6,7,8} in three columns, and {0} {1,2} {3,4} {5,6} {7,8} in
// pairs. Eight tiles in three columns end with {6,7,-1}: the -1 holds the empty cell, so the last
// tiles keep their column width.
std::vector<std::vector<int>> CanvasBlockGrid::rows(Arrangement arrangement) const
{
    const int count = int(m_tiles.size());
    std::vector<std::vector<int>> result;
    switch (arrangement) {
    case Arrangement::threeColumns:
        for (int i = 0; i < count; i += 3)
            result.push_back({i, i + 1 < count ? i + 1 : -1, i + 2 < count ? i + 2 : -1});
        break;
    case Arrangement::pairs:
        if (count > 0)
            result.push_back({0});
        for (int i = 1; i < count; i += 2)
            result.push_back({i, i + 1 < count ? i + 1 : -1});
        break;
    case Arrangement::single:
        for (int i = 0; i < count; ++i)
            result.push_back({i});
        break;
    }
    return result;
}

// Returns the total height for the width. Only with apply set does it move tiles or change the
// stored arrangement and object name, so measuring at a trial width leaves the visible state
// alone.
int CanvasBlockGrid::arrange(int width, bool apply)
{
    const Arrangement arrangement = currentArrangement(width);
    if (apply && arrangement != m_arrangement) {
        m_arrangement = arrangement;
        setObjectName(arrangement == Arrangement::threeColumns ? QStringLiteral("canvas_grid_3col") : QString());
    }
    int y = 0;
    bool first = true;
    for (const std::vector<int>& row : rows(arrangement)) {
        if (!first)
            y += kSpacing;
        first = false;
        const int cells = int(row.size());
        // Three cells in 724 px get (724 - 24) / 3 = 233 each, and the odd pixel stays free at the
        // right. The clamp keeps very narrow grids from producing negative widths.
        const int cellWidth = std::max(0, (width - kSpacing * (cells - 1)) / cells);
        int height = 0;
        for (int index : row) {
            // The tallest tile sets the row's height, which each tile in the row then receives.
            if (index >= 0)
                height = std::max(height, m_tiles[index]->heightForWidth(cellWidth));
        }
        if (apply) {
            for (int c = 0; c < cells; ++c) {
                if (row[c] >= 0)
                    m_tiles[row[c]]->setGeometry(c * (cellWidth + kSpacing), y, cellWidth, height);
            }
        }
        y += height;
    }
    return y;
}

int CanvasBlockGrid::heightForWidth(int width) const
{
    // The cast is sound because arrange() writes no member and moves no tile when apply is false.
    return const_cast<CanvasBlockGrid*>(this)->arrange(width, false);
}

QSize CanvasBlockGrid::sizeHint() const
{
    const int width = std::max(this->width(), 320);
    return QSize(width, heightForWidth(width));
}

QSize CanvasBlockGrid::minimumSizeHint() const
{
    // The full content height is the minimum, so a layout that honours it won't cut off the last
    // rows.
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void CanvasBlockGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool CanvasBlockGrid::event(QEvent* event)
{
    // The root's font changes with the text scale, and the window's size
    // class with its width: both can change the arrangement.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutRequest) {
        // The tiles sit in no layout, so the grid itself tells its parent that its height may have
        // changed and then places them again at the present width.
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

} // namespace qm

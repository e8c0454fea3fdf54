#pragma once

#include "features/solo/widgets/canvas_block_tile.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

// The nine blocks laid out for the width they are given: three to a row on an
// expanded window at least 720 wide, else the first alone and the rest in
// pairs from 340 wide, else one to a row; never more than one to a row when
// the text scale is above 1.25. Every row is as high as its tallest tile.
// Key: canvas_grid_3col while three to a row.
class CanvasBlockGrid : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { threeColumns, pairs, single };

    CanvasBlockGrid(const QList<CanvasBlockContent>& blocks, std::function<void(const CanvasBlockContent&)> onTap,
                    QWidget* parent = nullptr);

    static Arrangement arrangementFor(qreal width, bool expanded, qreal textScale);
    Arrangement arrangement() const { return m_arrangement; }
    const std::vector<CanvasBlockTile*>& tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kSpacing = 12;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    Arrangement currentArrangement(int width) const;
    // Rows of tile indexes (-1: an empty cell) for the arrangement.
    std::vector<std::vector<int>> rows(Arrangement arrangement) const;
    int arrange(int width, bool apply);

    std::vector<CanvasBlockTile*> m_tiles;
    Arrangement m_arrangement = Arrangement::single;
};

} // namespace qm

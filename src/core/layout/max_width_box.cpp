/*
 * Holds one child at a capped width inside a wider box and computes matching paddings for content
 * that isn't boxed. The constructor installs a private single-item layout, and Qt then drives it.
 * Its height query and its placement both go through MaxWidthBox::childWidth, so the height
 * reported belongs to the width the child gets. The threshold is compared with the whole window's
 * width, read afresh in each pass, not with the box's.
 */
#include "core/layout/max_width_box.h"

#include "core/layout/window_size.h"

#include <QLayout>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

class MaxWidthLayout : public QLayout {
public:
    MaxWidthLayout(QWidget* box, qreal maxWidth, Qt::Alignment alignment, qreal threshold)
        : QLayout(box)
        , m_maxWidth(maxWidth)
        , m_threshold(threshold)
    {
        setAlignment(alignment);
        setContentsMargins(0, 0, 0, 0);
    }
    ~MaxWidthLayout() override { delete m_item; }

    void addItem(QLayoutItem* item) override
    {
        // The layout owns its single item, so a second one replaces the first. Deleting a widget's
        // item leaves the widget itself alive.
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    // The slot is emptied as the item is handed over, so the caller owns it and the destructor
    // won't delete it again.
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(m_item, nullptr) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

    QSize sizeHint() const override { return m_item ? m_item->sizeHint() : QSize(); }
    QSize minimumSize() const override
    {
        if (!m_item)
            return {};
        // The box itself can be narrower than its child's hint; the child
        // then takes what there is.
        return QSize(m_item->minimumSize().width(), m_item->minimumSize().height());
    }
    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        if (!m_item)
            return 0;
        // The height is asked at the capped width: in a box 1000 wide with a cap of 720, wrapped
        // text is measured at 720.
        const int w = int(MaxWidthBox::childWidth(width, windowWidth(), m_maxWidth, m_threshold));
        return m_item->hasHeightForWidth() ? m_item->heightForWidth(w) : m_item->sizeHint().height();
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        const int w = int(std::floor(MaxWidthBox::childWidth(rect.width(), windowWidth(), m_maxWidth, m_threshold)));
        // The child fills the height: what it holds is usually a scrolling
        // column that takes the space it is given.
        const int h = rect.height();
        const Qt::Alignment align = alignment();
        int x = rect.x();
        // Without a centre or right flag the child stays at the left edge. Centred, a 720 child in
        // a 1000 box starts 140 in.
        if (align & Qt::AlignHCenter)
            x += (rect.width() - w) / 2;
        else if (align & Qt::AlignRight)
            x += rect.width() - w;
        m_item->setGeometry(QRect(x, rect.y(), w, h));
    }

private:
    qreal windowWidth() const
    {
        const QWidget* box = parentWidget();
        // With no parent widget the width counts as 0, which is below any positive threshold and
        // so lifts the cap.
        return box ? WindowSizeX::windowWidth(box) : 0;
    }

    QLayoutItem* m_item = nullptr;
    qreal m_maxWidth;
    qreal m_threshold;
};

} // namespace

MaxWidthBox::MaxWidthBox(QWidget* child, qreal maxWidth, Qt::Alignment alignment, qreal threshold, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_maxWidth(maxWidth)
{
    auto* layout = new MaxWidthLayout(this, maxWidth, alignment, threshold);
    if (child)
        layout->addWidget(child);
}

qreal MaxWidthBox::childWidth(qreal boxWidth, qreal windowWidth, qreal maxWidth, qreal threshold)
{
    if (threshold > 0 && windowWidth < threshold)
        return boxWidth;
    return std::min(boxWidth, maxWidth);
}

QMarginsF centeredPadding(const QMarginsF& insets, qreal width, qreal maxWidth, qreal minWidth)
{
    if (width < minWidth)
        return insets;
    // The existing insets count as part of the space around the content. With width 1000, maxWidth
    // 720 and insets of 16, extra is (1000 - 720 - 32) / 2 = 124, so each side becomes 140 and 720
    // remains. A result of zero or less means the content already fits.
    const qreal extra = (width - maxWidth - insets.left() - insets.right()) / 2;
    if (extra <= 0)
        return insets;
    return QMarginsF(insets.left() + extra, insets.top(), insets.right() + extra, insets.bottom());
}

} // namespace qm

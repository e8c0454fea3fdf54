#pragma once

#include <QEasingCurve>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

namespace qm {

class AnimatedValue;

// A horizontally swiping pager: one page fills the view; a drag moves the
// pages with the pointer and, let go past halfway (or flung), settles on the
// neighbour. The current page is the one that fills most of the view, and
// pageChanged reports every change of it, by a drag or by animateToPage.
class PageView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDragSlop = 18;
    static constexpr std::chrono::milliseconds kSettle{300};

    explicit PageView(std::vector<QWidget*> pages = {}, QWidget* parent = nullptr);

    void addPage(QWidget* page);
    int count() const { return int(m_pages.size()); }
    QWidget* page(int index) const;
    int currentPage() const { return m_current; }
    // The scroll position in pages (1.5 is halfway between the second and
    // the third).
    qreal position() const;
    bool isDragging() const { return m_dragging; }
    bool isSettling() const;

    void animateToPage(int index, std::chrono::milliseconds duration, const QEasingCurve& curve);
    void jumpToPage(int index);

    // A drag of the given horizontal distance from the current page, then a
    // release (tests and the pointer use the same path).
    void beginDrag();
    void dragBy(qreal dx);
    void endDrag(qreal velocity = 0);

signals:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void watch(QWidget* widget);
    void setPosition(qreal position);
    void placePages();

    std::vector<QWidget*> m_pages;
    AnimatedValue* m_position;
    int m_current = 0;
    bool m_dragging = false;
    qreal m_dragOrigin = 0;
    std::optional<QPointF> m_pressAt;
    qreal m_lastX = 0;
    qint64 m_lastTime = 0;
    qreal m_velocity = 0;
};

} // namespace qm

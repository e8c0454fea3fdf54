/*
 * Shows a row of child pages through one window, placed by hand from a single fractional position
 * held in m_position. Drags jump that value, while keys, releases and animateToPage() animate it;
 * each change comes back through setPosition(), which places the pages and then updates the
 * current index. Pointer input is read by an event filter on the pages and all the widgets inside
 * them, so a swipe can start on top of a page's content. The filter never consumes an event. A
 * drag runs as beginDrag(), dragBy() and endDrag(), and the last two do nothing without the first.
 */
#include "core/widgets/page_view.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/widgets/focus_ring.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace qm {

PageView::PageView(std::vector<QWidget*> pages, QWidget* parent) : QWidget(parent), m_position(new AnimatedValue(0, this))
{
    // A frame around pages, not a control: the pages' own buttons turn them
    // from the keyboard.
    setFocusPolicy(Qt::NoFocus);
    FocusRing::attach(this, FocusRing::rounded(16));
    connect(m_position, &AnimatedValue::valueChanged, this, [this](qreal p) { setPosition(p); });
    for (QWidget* page : pages)
        addPage(page);
}

void PageView::addPage(QWidget* page)
{
    // Reparenting hides a widget, so placePages() comes last to show the page again if it is in
    // view.
    page->setParent(this);
    m_pages.push_back(page);
    watch(page);
    placePages();
}

QWidget* PageView::page(int index) const
{
    return index >= 0 && index < count() ? m_pages[std::size_t(index)] : nullptr;
}

qreal PageView::position() const
{
    return m_position->value();
}

bool PageView::isSettling() const
{
    return m_position->isRunning();
}

void PageView::animateToPage(int index, std::chrono::milliseconds duration, const QEasingCurve& curve)
{
    if (count() == 0)
        return;
    // An index outside the row goes to the nearest end, so callers may ask for current plus or
    // minus one without checking.
    index = std::clamp(index, 0, count() - 1);
    m_position->animateTo(index, duration, curve);
}

void PageView::jumpToPage(int index)
{
    if (count() == 0)
        return;
    m_position->jumpTo(std::clamp(index, 0, count() - 1));
}

// The origin can be fractional, since a drag may catch the pages while they are still settling.
void PageView::beginDrag()
{
    m_dragging = true;
    m_dragOrigin = m_position->value();
    m_position->jumpTo(m_dragOrigin);
}

// dx is the whole distance since the drag began, not a step. Moving left is negative and goes
// forward: from page 1 in a 400 px view, -100 gives 1.25. The ends of the row stop the movement,
// and a zero width is refused before the division.
void PageView::dragBy(qreal dx)
{
    if (!m_dragging || width() <= 0)
        return;
    const qreal p = std::clamp(m_dragOrigin - dx / width(), 0.0, qreal(std::max(0, count() - 1)));
    m_position->jumpTo(p);
}

void PageView::endDrag(qreal velocity)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const qreal p = m_position->value();
    int target = int(std::lround(p));
    // A fling turns the page even short of halfway.
    constexpr qreal kFling = 0.6; // px per ms
    // From 1.2, a leftward fling gives 2 and a rightward one gives 1. The 0.001 absorbs rounding
    // noise: at 1.0005 a leftward fling stays on page 1 instead of turning to 2.
    if (velocity < -kFling)
        target = int(std::ceil(p - 0.001));
    else if (velocity > kFling)
        target = int(std::floor(p + 0.001));
    // One gesture turns at most one page past those it started between: from 1 the target lies in
    // 0 to 2, from 1.3 in 0 to 3.
    target = std::clamp(target, std::max(0, int(std::floor(m_dragOrigin)) - 1),
                        std::min(count() - 1, int(std::ceil(m_dragOrigin)) + 1));
    m_position->animateTo(target, Motion::duration(this, kSettle), Motion::easeOutCubic());
}

// Pages are placed before the signal, so listeners find them in position. The index changes as the
// position passes halfway, so a long animation can report pages it only passes through.
void PageView::setPosition(qreal position)
{
    placePages();
    const int rounded = std::clamp(int(std::lround(position)), 0, std::max(0, count() - 1));
    if (rounded != m_current) {
        m_current = rounded;
        emit pageChanged(rounded);
    }
}

void PageView::placePages()
{
    const qreal p = m_position->value();
    for (int i = 0; i < count(); ++i) {
        QWidget* page = m_pages[std::size_t(i)];
        // With a width of 400 and a position of 1.25, page 1 lies at -100 and page 2 at 300, while
        // page 0 is hidden.
        const qreal x = (i - p) * width();
        page->setGeometry(int(std::lround(x)), 0, width(), height());
        // Only pages that reach into the view are shown; a page first shown
        // is when its entrances start.
        const bool visible = std::abs(i - p) < 1.0 && width() > 0;
        // isVisibleTo() ignores whether the pager itself is on screen; isVisible() would be false
        // for all pages while the pager is hidden.
        if (page->isVisibleTo(this) != visible)
            page->setVisible(visible);
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePages();
}

// Covers the widgets that exist now; ones added later arrive as ChildAdded. Watching a widget
// twice does no harm, because Qt keeps a single entry for the same filter object.
void PageView::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* inner : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        watch(inner);
}

bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(added);
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        // Sliders and fields take their own drags.
        const bool ownsDrags = target && (target->focusPolicy() & Qt::ClickFocus) && !qobject_cast<QAbstractButton*>(target)
            && !target->inherits("qm::PressScale");
        if (mouse->button() == Qt::LeftButton && !ownsDrags) {
            m_pressAt = mouse->globalPosition();
            m_lastX = mouse->globalPosition().x();
            m_lastTime = mouse->timestamp();
            m_velocity = 0;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressAt)
            return false;
        // A move a child ignored reaches its parents too: count it once.
        if (qint64(mouse->timestamp()) == m_lastTime && mouse->globalPosition().x() == m_lastX && m_dragging)
            return false;
        const QPointF d = mouse->globalPosition() - *m_pressAt;
        if (!m_dragging) {
            // Up to 18 px is still a press, and a mostly vertical move such as (20, 30) is left to
            // other handlers, such as a scroller. Once it starts, the drag counts from the press
            // point, slop included.
            if (std::abs(d.x()) <= kDragSlop || std::abs(d.x()) < std::abs(d.y()))
                return false;
            beginDrag();
            // The pointer belongs to the pager now: a button under it must
            // not click on release.
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                button->setDown(false);
        }
        // Two moves may carry the same timestamp, so at least 1 ms is assumed to avoid dividing by
        // zero. A step of -12 px in 16 ms gives -0.75, enough for a fling.
        const qint64 dt = std::max<qint64>(1, qint64(mouse->timestamp()) - m_lastTime);
        m_velocity = (mouse->globalPosition().x() - m_lastX) / dt;
        m_lastX = mouse->globalPosition().x();
        m_lastTime = mouse->timestamp();
        dragBy(d.x());
        // Not taken: press feedback inside sees the pointer wander off and
        // lets go by itself.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // The same release may reach a parent page too; by then the press and the drag are
        // cleared, so it settles only once.
        m_pressAt.reset();
        if (m_dragging)
            endDrag(m_velocity);
        return false;
    }
    default:
        return false;
    }
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const int next = m_current + (event->key() == Qt::Key_Right ? 1 : -1);
        animateToPage(next, Motion::duration(this, kSettle), Motion::easeInOutCubic());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qm

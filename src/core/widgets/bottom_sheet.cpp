/*
 * Builds a panel that slides up from the window's bottom edge and lets the user drag it down. The
 * constructor assembles handle, scroll area and built content, and calls open() last, since
 * layoutPanel measures the content. Presence, content height and the drag offset m_drag meet in
 * layoutPanel alone; the event filter and the drag methods change an input or notice a change,
 * then call it again. showModalBottomSheet wraps a route in a task that waits for its result.
 */
#include "core/widgets/bottom_sheet.h"
#include "core/theme/app_page.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/kit_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

// The sheet's surface: top corners rounded.
class SheetPanel : public QWidget {
public:
    // Cards on it cast their shadows onto it.
    explicit SheetPanel(QWidget* parent) : QWidget(parent) { CardShadow::markSurface(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = PaletteContext::theme(this);
        const qreal r = theme.bottomSheet.topRadius;
        QPainterPath path;
        const QRectF box(rect());
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + r);
        // The control point is the square corner itself, so the edge bends from r below it to r
        // beside it. The bottom corners stay square.
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        path.lineTo(box.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, PaletteContext::palette(this).surface);
    }
};

// The 32 × 4 pill at the top of the sheet.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent) : QWidget(parent)
    {
        // 12 above the pill, 4 of pill and 12 below. Fixing the height also sets minimumHeight(),
        // which layoutPanel adds to the content's height.
        setFixedHeight(28);
        setCursor(Qt::SizeVerCursor);
        setObjectName(QStringLiteral("sheet_drag_handle"));
        setAccessibleName(QStringLiteral("Dismiss"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = PaletteContext::palette(this).inkMuted;
        color.setAlphaF(0.4f);
        QPainterPath pill;
        pill.addRoundedRect(QRectF((width() - 32) / 2.0, 12, 32, 4), 2, 2);
        painter.fillPath(pill, color);
    }
};

} // namespace

BottomSheetRoute::BottomSheetRoute(QWidget* context, const Builder& build, SheetOptions options)
    : OverlayRoute(context, options.dismissible, kEnter, kExit), m_options(std::move(options))
{
    m_sheet = new SheetPanel(this);
    m_sheet->setObjectName(m_options.key);
    Accessibility::setRole(m_sheet, QAccessible::Dialog);
    auto* column = new QVBoxLayout(m_sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_options.dragHandle) {
        m_handle = new DragHandle(m_sheet);
        m_handle->installEventFilter(this);
        column->addWidget(m_handle);
    } else {
        column->addSpacing(16);
    }
    m_scroll = new QScrollArea(m_sheet);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    setPanel(m_sheet);
    // The builder can already use the route's scroll area, but content() is still null while it
    // runs. No builder, or a null result, leaves a sheet without content.
    m_content = build ? build(*this) : nullptr;
    if (m_content) {
        // The dialog reads as its content's name, else its first line.
        QString name = m_content->accessibleName();
        if (name.isEmpty()) {
            if (const auto* first = m_content->findChild<KitText*>())
                name = first->text();
        }
        m_sheet->setAccessibleName(name);
        setScrollContent(m_scroll, m_content);
        // The sheet follows its content's height.
        m_content->installEventFilter(this);
    }
    open();
}

// With a window 900 high, content of 400 and the handle's 28, the sheet is 428 high: its top is at
// 472 at presence 1, at 686 at presence 0.5, and a drag of 50 adds 50 to either.
void BottomSheetRoute::layoutPanel(qreal presence)
{
    if (!m_sheet)
        return;
    const qreal w = std::min<qreal>(width(), m_options.maxWidth);
    const qreal maxHeight = m_options.scrollControlled ? height() - 24 : height() * 9.0 / 16.0;
    // Without a handle, 16 matches the spacing the constructor put in its place.
    int wanted = m_handle ? m_handle->minimumHeight() : 16;
    if (m_content) {
        const int contentWidth = int(w);
        const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(contentWidth)
                                                     : m_content->sizeHint().height();
        wanted += std::max(h, m_content->minimumSizeHint().height());
    }
    // The inner max keeps the upper bound from falling below 0 in a window lower than 24, as
    // std::clamp needs ordered bounds.
    const qreal h = std::clamp<qreal>(wanted, 0, std::max<qreal>(0, maxHeight));
    const qreal x = (width() - w) / 2;
    const qreal y = height() - h * presence + m_drag;
    m_sheet->setGeometry(QRectF(x, y, w, h).toRect());
}

void BottomSheetRoute::dragBy(qreal distance)
{
    // The distance is the total since the press, not a step; an upward drag counts as 0, so the
    // sheet never rises above its resting place.
    m_drag = std::max<qreal>(0, distance);
    layoutPanel(presence());
}

void BottomSheetRoute::releaseDrag()
{
    // Judged before the offset is cleared: on a sheet 300 high, 100 returns it and 101 dismisses
    // it.
    const bool far = m_sheet && m_drag > m_sheet->height() / 3.0;
    m_drag = 0;
    layoutPanel(presence());
    if (far)
        dismissFromUser();
}

bool BottomSheetRoute::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        layoutPanel(presence());
    if (watched == m_handle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Global coordinates, because the handle moves along with the sheet and a local
            // position would shift under the pointer.
            m_dragStart = static_cast<QMouseEvent*>(event)->globalPosition().y();
            return true;
        case QEvent::MouseMove:
            if (m_dragStart && isDismissible())
                dragBy(static_cast<QMouseEvent*>(event)->globalPosition().y() - *m_dragStart);
            return true;
        case QEvent::MouseButtonRelease:
            // On a sheet that is not dismissible the moves left m_drag at 0, so the release only
            // lays it out again.
            if (m_dragStart) {
                m_dragStart.reset();
                releaseDrag();
            }
            return true;
        default:
            break;
        }
    }
    return OverlayRoute::eventFilter(watched, event);
}

QCoro::Task<OverlayRoute::Result> showModalBottomSheet(QWidget* context, BottomSheetRoute::Builder build,
                                                       SheetOptions options)
{
    // A QCoro task starts running at once, so the sheet is built and opened before the caller
    // receives the task.
    auto* route = new BottomSheetRoute(context, build, std::move(options));
    co_return co_await route->result();
}

} // namespace qm

#include "core/widgets/layouts.h"
#include "core/theme/app_page.h"

#include "core/layout/max_width_box.h"
#include "core/layout/responsive_columns.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

QVBoxLayout* columnOf(QWidget* widget, int spacing, QMargins margins)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowOf(QWidget* widget, int spacing, QMargins margins)
{
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

FlowLayout::FlowLayout(QWidget* parent, qreal horizontalSpacing, qreal verticalSpacing)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

int FlowLayout::runCount(int width) const
{
    int runs = 0;
    arrange(QRect(0, 0, width, 0), false, &runs);
    return runs;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One run of everything is the widest it would like to be.
    int w = 0;
    int h = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        w += item->sizeHint().width() + (w > 0 ? int(m_hSpacing) : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply, int* runs) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    struct Placed {
        QLayoutItem* item;
        QSize size;
        qreal x;
    };
    qreal y = area.y();
    int runCount = 0;
    std::vector<Placed> run;
    qreal runHeight = 0;
    qreal x = area.x();
    // Items of a run share its middle line.
    const auto finishRun = [&] {
        if (run.empty())
            return;
        ++runCount;
        if (apply) {
            const qreal runEnd = x - m_hSpacing;
            const qreal shift = m_centredRuns ? std::max<qreal>(0, area.x() + area.width() - runEnd) / 2 : 0;
            for (const Placed& p : run) {
                const qreal top = y + (runHeight - p.size.height()) / 2;
                p.item->setGeometry(QRect(QPoint(int(std::lround(p.x + shift)), int(std::lround(top))), p.size));
            }
        }
        y += runHeight + m_vSpacing;
        run.clear();
        runHeight = 0;
        x = area.x();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        if (hint.width() > area.width()) {
            // Cut to the run's width; an item that wraps grows downwards.
            hint.setWidth(std::max(0, area.width()));
            if (item->hasHeightForWidth())
                hint.setHeight(item->heightForWidth(hint.width()));
        }
        if (!run.empty() && x + hint.width() > area.x() + area.width())
            finishRun();
        run.push_back(Placed{item, hint, x});
        x += hint.width() + m_hSpacing;
        runHeight = std::max<qreal>(runHeight, hint.height());
    }
    finishRun();
    if (runs)
        *runs = runCount;
    const qreal used = runCount > 0 ? y - m_vSpacing : y;
    return int(std::ceil(used - rect.y() + m.bottom()));
}

EqualHeightGrid::EqualHeightGrid(std::vector<QWidget*> children, int maxColumns, qreal minColumnWidth, qreal spacing,
                                 QWidget* parent)
    : QWidget(parent), m_items(std::move(children)), m_maxColumns(std::max(1, maxColumns)),
      m_minColumnWidth(minColumnWidth), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* item : m_items) {
        // A box the caller hid on purpose stays hidden; the others show with the grid.
        const bool hiddenOnPurpose = item->testAttribute(Qt::WA_WState_ExplicitShowHide) && item->isHidden();
        item->setParent(this);
        item->setVisible(!hiddenOnPurpose);
    }
}

int EqualHeightGrid::columnsFor(int width) const
{
    if (WindowSizeX::of(this) == WindowSize::compact)
        return 1;
    return ResponsiveColumns::columnsFor(width, m_maxColumns, m_minColumnWidth, m_spacing);
}

int EqualHeightGrid::arrange(int width, bool apply) const
{
    const int columns = columnsFor(width);
    const qreal box = ResponsiveColumns::boxWidth(width, columns, m_spacing);
    qreal y = 0;
    std::vector<QWidget*> visible;
    for (QWidget* item : m_items) {
        if (!item->isHidden())
            visible.push_back(item);
    }
    for (std::size_t start = 0; start < visible.size(); start += std::size_t(columns)) {
        const std::size_t end = std::min(visible.size(), start + std::size_t(columns));
        int rowHeight = 0;
        for (std::size_t i = start; i < end; ++i) {
            QWidget* w = visible[i];
            const int h = w->hasHeightForWidth() ? w->heightForWidth(int(box)) : w->sizeHint().height();
            rowHeight = std::max({rowHeight, h, w->minimumSizeHint().height(), w->minimumHeight()});
        }
        if (apply) {
            for (std::size_t i = start; i < end; ++i) {
                const qreal x = (i - start) * (box + m_spacing);
                visible[i]->setGeometry(QRectF(x, y, box, rowHeight).toRect());
            }
        }
        y += rowHeight + (end < visible.size() ? m_spacing : 0);
    }
    return int(std::ceil(y));
}

int EqualHeightGrid::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize EqualHeightGrid::sizeHint() const
{
    const int w = int(m_minColumnWidth);
    return QSize(w, heightForWidth(w));
}

QSize EqualHeightGrid::minimumSizeHint() const
{
    return QSize(0, 0);
}

void EqualHeightGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool EqualHeightGrid::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

StepColumn::StepColumn(qreal maxWidth, QMarginsF insets, qreal minWindowWidth, QWidget* parent)
    : QScrollArea(parent), m_maxWidth(maxWidth), m_insets(insets), m_minWindowWidth(minWindowWidth)
{
    setObjectName(QStringLiteral("step_column"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget();
    m_column = new QVBoxLayout(m_body);
    m_column->setSpacing(0);
    setScrollContent(this, m_body);
    refit();
}

void StepColumn::addWidget(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    m_column->addWidget(widget, stretch, alignment);
}

void StepColumn::addSpacing(int size)
{
    m_column->addSpacing(size);
}

void StepColumn::addStretch(int stretch)
{
    m_column->addStretch(stretch);
}

QMarginsF StepColumn::currentInsets() const
{
    // The window's width decides whether the column is held narrow, the
    // viewport's how wide the side insets then are.
    const qreal window = WindowSizeX::windowWidth(this);
    if (window < m_minWindowWidth)
        return m_insets;
    return centeredPadding(m_insets, viewport()->width(), m_maxWidth, 0);
}

void StepColumn::setMaxWidth(qreal maxWidth)
{
    if (maxWidth == m_maxWidth)
        return;
    m_maxWidth = maxWidth;
    refit();
}

void StepColumn::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    refit();
}

void StepColumn::refit()
{
    const QMarginsF m = currentInsets();
    const QMargins margins(int(std::lround(m.left())), int(std::lround(m.top())), int(std::lround(m.right())),
                           int(std::lround(m.bottom())));
    if (margins == m_column->contentsMargins())
        return;
    m_column->setContentsMargins(margins);
    // Laid out with them at once: the viewport narrows when the scroll bar
    // shows, while the page is laid out for its first frame, and a layout
    // left to the request this posts would come after that frame, which
    // would show the column off its place and then lay out and paint the
    // whole page again.
    m_column->activate();
}

QWidget* centred(QWidget* child)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    // Centred across by a row with room on both sides, not by an alignment:
    // a column asks an aligned child its height for the column's whole width,
    // so a text that wraps at the child's own width would get too little.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(child);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return box;
}

namespace {

bool takesFocus(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

bool inside(const QWidget* holder, const QWidget* widget)
{
    return widget == holder || holder->isAncestorOf(widget);
}

// Whether anything from `widget` up to (not including) `window` is hidden:
// then neither it nor anything inside it is a stop Tab reaches.
bool hiddenIn(const QWidget* widget, const QWidget* window)
{
    for (; widget && widget != window; widget = widget->parentWidget()) {
        if (widget->isHidden())
            return true;
    }
    return false;
}

// The last stop of the tree from `root` in reading order (parents before
// their children), or null. Hidden branches and windows of their own hold
// none, so they are not walked.
QWidget* lastStopIn(QWidget* root)
{
    if (root->isHidden() || root->isWindow())
        return nullptr;
    const QObjectList& children = root->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->isWidgetType()) {
            if (QWidget* stop = lastStopIn(static_cast<QWidget*>(*it)))
                return stop;
        }
    }
    return takesFocus(root) ? root : nullptr;
}

// The first stop of the tree from `root` in reading order, or null.
QWidget* firstStopIn(QWidget* root)
{
    if (root->isHidden() || root->isWindow())
        return nullptr;
    if (takesFocus(root))
        return root;
    for (QObject* child : root->children()) {
        if (child->isWidgetType()) {
            if (QWidget* stop = firstStopIn(static_cast<QWidget*>(child)))
                return stop;
        }
    }
    return nullptr;
}

// The nearest stop before (or after) the holder in the window's reading
// order, outside the holder: the holder's siblings on that side, then its
// parent's, and so on up to the window. Only that much of the tree is
// walked, not the whole window.
QWidget* stopBeside(QWidget* holder, QWidget* window, bool before)
{
    for (QWidget* node = holder; node != window;) {
        QWidget* parent = node->parentWidget();
        if (!hiddenIn(parent, window)) {
            const QObjectList& siblings = parent->children();
            const auto at = std::find(siblings.cbegin(), siblings.cend(), node);
            if (before) {
                for (auto it = at; it != siblings.cbegin();) {
                    --it;
                    if ((*it)->isWidgetType()) {
                        if (QWidget* stop = lastStopIn(static_cast<QWidget*>(*it)))
                            return stop;
                    }
                }
                if (parent != window && takesFocus(parent))
                    return parent;
            } else {
                for (auto it = at + 1; it < siblings.cend(); ++it) {
                    if ((*it)->isWidgetType()) {
                        if (QWidget* stop = firstStopIn(static_cast<QWidget*>(*it)))
                            return stop;
                    }
                }
            }
        }
        node = parent;
    }
    return nullptr;
}

// The widget Tab should leave for the holder's content: the last one that
// takes focus before the holder in the window's tree, parents before their
// children (the page's reading order). With none before, the content comes
// first: after the stop that precedes the first one after the holder, which
// Tab leaves for the window's first.
QWidget* tabStopBeforeHolder(QWidget* holder)
{
    QWidget* window = holder->window();
    if (QWidget* before = stopBeside(holder, window, true))
        return before;
    QWidget* after = stopBeside(holder, window, false);
    if (!after)
        return nullptr;
    for (QWidget* widget = after->previousInFocusChain(); widget != after; widget = widget->previousInFocusChain()) {
        if (!inside(holder, widget) && takesFocus(widget))
            return widget;
    }
    return nullptr;
}

// The child's stops in the window's focus chain order. The child joined the
// chain as one run, so the walk ends once every widget inside it was met.
QList<QWidget*> stopsOf(QWidget* child)
{
    const QWidget* window = child->window();
    qsizetype left = 0;
    for (const QWidget* widget : child->findChildren<QWidget*>()) {
        if (widget->window() == window)
            ++left;
    }
    QList<QWidget*> stops;
    if (takesFocus(child))
        stops << child;
    for (QWidget* widget = child->nextInFocusChain(); left > 0 && widget != child; widget = widget->nextInFocusChain()) {
        if (!child->isAncestorOf(widget))
            continue;
        --left;
        if (takesFocus(widget))
            stops << widget;
    }
    return stops;
}

// A widget joins its window's focus chain at the end, so a view built later
// would be reached by Tab after everything else on the page; this moves the
// child's stops, in their own order, to the holder's place.
void threadTabOrder(QWidget* holder, QWidget* child)
{
    if (holder->isWindow())
        return; // not in a window yet: it joins one with its content in order
    QWidget* previous = tabStopBeforeHolder(holder);
    if (!previous)
        return;
    for (QWidget* stop : stopsOf(child)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

} // namespace

void replaceChild(QWidget* holder, QWidget* child)
{
    QLayout* layout = holder->layout();
    // Hiding the focused view would hand the focus on to the next stop of the
    // window, as Tab does, and its page would scroll there: a rebuild is no
    // move of the person's, so the focus stays at this place instead.
    bool heldFocus = false;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            QWidget* focused = QApplication::focusWidget();
            if (focused && (focused == old || old->isAncestorOf(focused))) {
                heldFocus = true;
                focused->clearFocus();
            }
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!child)
        return;
    layout->addWidget(child);
    child->show();
    threadTabOrder(holder, child);
    if (heldFocus) {
        const QList<QWidget*> stops = stopsOf(child);
        if (!stops.isEmpty())
            stops.first()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace qm

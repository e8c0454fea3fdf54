/*
 * Shows a short message floating near the bottom of a window. showSnackBar() finds or makes the
 * window's host, which closes the bar it holds, builds a new one, places it and then starts its
 * entry animation and timer. Timeout, action, hiding and replacement all go through close(), after
 * which the bar deletes itself. Marked bottom bars stand in one list shared by all windows; a
 * change in one of them, or a resize of the window, makes the host work out the position again.
 */
#include "core/widgets/snack_bar.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/transform_effect.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/provider_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

constexpr std::chrono::milliseconds kEnter{250};
constexpr std::chrono::milliseconds kExit{150};
constexpr qreal kMargin = 16;
constexpr qreal kMaxWidth = 640;
// Dynamic property names: the first holds the host's pointer on its window, the second marks a
// bottom bar that already has a watcher.
constexpr const char* kHostProperty = "quillSnackBarHost";
constexpr const char* kFloorProperty = "quillSnackBarFloor";

} // namespace

SnackBar::SnackBar(QWidget* window, SnackBarSpec spec)
    : QWidget(window), m_duration(spec.duration), m_presence(new AnimatedValue(0, this))
{
    setObjectName(QStringLiteral("snack_bar"));
    setAccessibleName(spec.text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    m_text = new KitText(spec.text, TextRoles::bodyMedium(), ColorRoles::background(), this);
    m_text->setObjectName(QStringLiteral("snack_bar_text"));
    m_text->setContentsMargins(0, 8, 0, 8);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (spec.actionLabel) {
        auto onAction = spec.onAction;
        m_action = textButton(*spec.actionLabel, [this, onAction] {
            // The action may destroy the bar, so it is checked before close(). If the action shows
            // another snack bar, this one is already closing as replaced and the second close()
            // returns early.
            QPointer<SnackBar> self(this);
            if (onAction)
                onAction();
            if (self)
                close(SnackBarClosedReason::action);
        }, this);
        m_action->setObjectName(QStringLiteral("snack_bar_action"));
        // Light text on the ink box, in either theme.
        m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                                    .arg(PaletteContext::palette(window).background.name()));
        row->addWidget(m_action, 0, Qt::AlignVCenter);
    } else {
        // Together with the right margin of 8 this leaves 16 px after the text, the same as on the
        // left.
        row->addSpacing(8);
    }
    // One value drives both fade and slide: at 0.25 the bar has opacity 0.25 and stands 6 px off
    // its place. At 1 the effect is removed, so a resting bar paints directly; the exit makes a
    // new one as the value falls below 1.
    connect(m_presence, &AnimatedValue::valueChanged, this, [this](qreal p) {
        if (p >= 1) {
            setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = qobject_cast<TransformEffect*>(graphicsEffect());
        if (!effect) {
            effect = new TransformEffect(8, this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(p);
        effect->setOffset(8 * (1 - p));
    });
    // This also fires at the end of the entry, so the flag decides whether the bar is done.
    connect(m_presence, &AnimatedValue::finished, this, [this] {
        if (m_closing)
            deleteLater();
    });
}

SnackBar::~SnackBar()
{
    // A bar destroyed without close(), for instance along with its window, still gives an answer
    // to whoever awaits closed().
    m_closed.complete(SnackBarClosedReason::hidden);
}

QString SnackBar::text() const
{
    return m_text->text();
}

void SnackBar::start(qm::Scheduler& scheduler)
{
    show();
    raise();
    Accessibility::announce(this, accessibleName());
    // Sheets and dialogs stay above it.
    if (QWidget* window = parentWidget()) {
        for (QObject* child : window->children()) {
            if (auto* route = qobject_cast<OverlayRoute*>(child))
                route->raise();
        }
    }
    m_presence->animateTo(1, Motion::duration(this, kEnter), Motion::easeOutCubic());
    // The time counts from here, so the default 4000 ms include the entry animation. The handle is
    // kept for close() to cancel.
    m_timer = scheduler.after(m_duration, [this] { close(SnackBarClosedReason::timeout); });
}

void SnackBar::close(SnackBarClosedReason reason)
{
    if (m_closing)
        return;
    // Set before the result is completed, so that a close() called in response returns at once and
    // the first reason stands. Waiters get their answer as the exit starts, not when it ends.
    m_closing = true;
    m_timer.cancel();
    m_closed.complete(reason);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A replaced bar goes at once, so the new one is alone on screen.
    const auto exit = reason == SnackBarClosedReason::replaced ? std::chrono::milliseconds(0)
                                                               : Motion::duration(this, kExit);
    if (exit.count() <= 0) {
        hide();
        // Deletion is deferred because close() may be running inside the bar's own button handler
        // or timer callback.
        deleteLater();
        return;
    }
    m_presence->animateTo(0, exit, Motion::easeOutCubic());
}

QSize SnackBar::sizeHint() const
{
    return QSize(int(kMaxWidth), heightForWidth(int(kMaxWidth)));
}

int SnackBar::heightForWidth(int width) const
{
    // The bar is at least 48 px high; text that wraps into more lines makes it taller.
    return std::max(48, layout()->totalHeightForWidth(width));
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SnackBarTheme& theme = PaletteContext::theme(this).snackBar;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), theme.radius, theme.radius);
    painter.fillPath(path, PaletteContext::palette(this).ink);
}

// Watches a marked bottom bar and places its window's snack bar again
// whenever the bar's top edge may have moved. Lives as the bar's child, so it
// leaves the list of marked bars before the bar is gone.
class SnackBarFloor : public QObject {
public:
    explicit SnackBarFloor(QWidget* bar) : QObject(bar), m_bar(bar)
    {
        bar->setProperty(kFloorProperty, true);
        bar->installEventFilter(this);
        list().push_back(this);
        // Marking a bar makes no host. If the window gets one later, its first place() finds this
        // bar in the list.
        if (SnackBarHost* host = SnackBarHost::existing(bar))
            host->place();
    }
    ~SnackBarFloor() override
    {
        // Leaves the list first, so that the queued place() no longer counts this bar.
        std::erase(list(), this);
        // The bar is going: the snack bar comes down once it has gone.
        if (QPointer<SnackBarHost> host = SnackBarHost::existing(m_bar)) {
            QMetaObject::invokeMethod(
                host, [host] { host->place(); }, Qt::QueuedConnection);
        }
    }

    static const std::vector<SnackBarFloor*>& all() { return list(); }
    const QWidget* bar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            if (SnackBarHost* host = SnackBarHost::existing(m_bar))
                host->place();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static std::vector<SnackBarFloor*>& list()
    {
        // Holds the bars of every window, so place() has to pick out its own.
        static std::vector<SnackBarFloor*> floors;
        return floors;
    }

    QWidget* m_bar;
};

SnackBarHost::SnackBarHost(QWidget* window) : QObject(window), m_window(window)
{
    window->setProperty(kHostProperty, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
}

SnackBarHost::~SnackBarHost()
{
    // Asked for while its window goes on being destroyed, it is no longer there.
    m_window->setProperty(kHostProperty, QVariant());
}

SnackBarHost* SnackBarHost::existing(const QWidget* context)
{
    if (!context)
        return nullptr;
    // Writing an invalid variant removes a dynamic property, so after the host's destructor this
    // finds none.
    const QVariant kept = context->window()->property(kHostProperty);
    return kept.isValid() ? qobject_cast<SnackBarHost*>(kept.value<QObject*>()) : nullptr;
}

SnackBarHost* SnackBarHost::of(const QWidget* context)
{
    if (!context)
        return nullptr;
    if (SnackBarHost* host = existing(context))
        return host;
    return new SnackBarHost(context->window());
}

SnackBar* SnackBarHost::show(SnackBarSpec spec)
{
    if (m_current)
        m_current->close(SnackBarClosedReason::replaced);
    auto* bar = new SnackBar(m_window, std::move(spec));
    // place() works on m_current, so the bar is stored first; it is placed before start() shows
    // it, so that it first appears where it belongs.
    m_current = bar;
    place();
    bar->start(ProviderScope::schedulerOf(m_window));
    return bar;
}

void SnackBarHost::hideCurrent()
{
    if (m_current)
        m_current->close(SnackBarClosedReason::hidden);
    // Forgotten at once: a bar still fading out is no longer moved by place().
    m_current = nullptr;
}

SnackBar* SnackBarHost::current() const
{
    // A bar on its way out counts as none, even while it can still be seen.
    return m_current && !m_current->isClosing() ? m_current.data() : nullptr;
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    return false;
}

void SnackBarHost::place()
{
    if (!m_current)
        return;
    // In a 1000 by 700 window a bar 48 px high gets width 640, x = 180 and y = 700 - 16 - 48 =
    // 636. A marked bar whose top is at 640 lifts it to 640 - 16 - 48 = 576. With several marked
    // bars the highest top edge decides.
    const qreal w = std::min<qreal>(m_window->width() - 2 * kMargin, kMaxWidth);
    const int h = m_current->heightForWidth(int(w));
    const qreal x = (m_window->width() - w) / 2;
    qreal y = m_window->height() - kMargin - h;
    // The marked bars, not the window's tree: a window being destroyed has
    // half its tree gone already.
    for (const SnackBarFloor* floor : SnackBarFloor::all()) {
        const QWidget* bar = floor->bar();
        if (bar->window() == m_window && bar->isVisible())
            y = std::min(y, bar->mapTo(m_window, QPoint(0, 0)).y() - kMargin - h);
    }
    m_current->setGeometry(QRectF(x, y, w, h).toRect());
}


SnackBar* showSnackBar(const QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    SnackBarSpec spec;
    spec.text = text;
    spec.duration = duration;
    return showSnackBar(context, std::move(spec));
}

SnackBar* showSnackBar(const QWidget* context, SnackBarSpec spec)
{
    SnackBarHost* host = SnackBarHost::of(context);
    // A null context has no host, so nothing is shown and the caller gets null.
    return host ? host->show(std::move(spec)) : nullptr;
}

void hideCurrentSnackBar(const QWidget* context)
{
    if (SnackBarHost* host = SnackBarHost::of(context))
        host->hideCurrent();
}

void keepSnackBarsAbove(QWidget* bottomBar)
{
    // The property keeps a second call from adding another watcher. The watcher belongs to the bar
    // and is deleted with it.
    if (bottomBar && !bottomBar->property(kFloorProperty).toBool())
        new SnackBarFloor(bottomBar);
}

} // namespace qm

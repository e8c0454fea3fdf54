#pragma once

#include "core/widgets/completer.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace qm {

class AnimatedValue;

// One modal layer over a window: a scrim and a panel (a sheet or a dialog).
// The caller awaits result(), which completes once, as the route closes:
// with the value given to close(), or with none when the user dismissed it
// (the scrim, Escape, a drag) or the route was destroyed. User dismissals ask
// the close guard and every qm::PopGuard inside the panel first; any of them
// may refuse. No nested event loop runs.
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    using CloseGuard = std::function<QCoro::Task<bool>()>;
    using Result = std::optional<QVariant>;

    ~OverlayRoute() override;

    QWidget* panel() const { return m_panel; }
    bool isDismissible() const { return m_dismissible; }
    bool isClosing() const { return m_closing; }

    // Closes now with the value (guards are not asked: this is the content's
    // own answer).
    void close(Result result = std::nullopt);
    // A user dismissal: closes with none unless a guard refuses. Answers
    // whether it closed.
    QCoro::Task<bool> maybeClose();
    void setCloseGuard(CloseGuard guard);

    QCoro::Task<Result> result() const { return m_result.wait(); }

    // The open route whose panel holds the widget, or null.
    static OverlayRoute* of(const QWidget* widget);
    // The top open (not closing) route over the widget's window, or null.
    static OverlayRoute* topOf(const QWidget* widget);

    // The scrim's strength now, 0 to 1 (tests, animations).
    qreal presence() const;

signals:
    void closing();

protected:
    OverlayRoute(QWidget* context, bool dismissible, std::chrono::milliseconds enter,
                 std::chrono::milliseconds exit);

    // The panel, placed by layoutPanel() and shown on open().
    void setPanel(QWidget* panel);
    void open();
    // Places the panel for the route's size and presence (0 closed, 1 open).
    virtual void layoutPanel(qreal presence) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    // Starts a user dismissal from an event handler.
    void dismissFromUser();

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_previousFocus;
    QString m_previousFocusKey;
    QWidget* m_panel = nullptr;
    bool m_dismissible;
    bool m_closing = false;
    bool m_asking = false;
    bool m_scrimPressed = false;
    std::chrono::milliseconds m_enter;
    std::chrono::milliseconds m_exit;
    CloseGuard m_guard;
    AnimatedValue* m_presence;
    Completer<Result> m_result;
};

// The value of a closed overlay as T; none when it closed without one or
// with a value of another type.
template <typename T>
std::optional<T> overlayValue(const OverlayRoute::Result& result)
{
    if (!result || !result->canConvert<T>())
        return std::nullopt;
    return result->value<T>();
}

} // namespace qm

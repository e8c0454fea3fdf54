#pragma once

#include "domain/models/enum_names.h"
#include "core/widgets/completer.h"

#include "qm/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace qm {

class AnimatedValue;
class KitButton;
class KitText;

enum class SnackBarClosedReason { action, timeout, hidden, replaced };
template <>
struct EnumNames<SnackBarClosedReason> {
    static constexpr std::string_view typeName = "SnackBarClosedReason";
    static constexpr std::array<EnumEntry<SnackBarClosedReason>, 4> entries{{
        {SnackBarClosedReason::action, "action"},
        {SnackBarClosedReason::timeout, "timeout"},
        {SnackBarClosedReason::hidden, "hidden"},
        {SnackBarClosedReason::replaced, "replaced"},
    }};
};

struct SnackBarSpec {
    QString text;
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
    std::chrono::milliseconds duration{4000};
};

// One floating snack bar: ink box, the text in the background colour, an
// optional action; it closes after its duration, when its action runs, or
// when another one replaces it. Keys: "snack_bar", "snack_bar_text",
// "snack_bar_action".
class SnackBar : public QWidget {
    Q_OBJECT
public:
    QString text() const;
    // Null without an action.
    KitButton* actionButton() const { return m_action; }
    bool isClosing() const { return m_closing; }
    QCoro::Task<SnackBarClosedReason> closed() const { return m_closed.wait(); }

    void close(SnackBarClosedReason reason);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SnackBarHost;
    SnackBar(QWidget* window, SnackBarSpec spec);
    ~SnackBar() override;

    void start(qm::Scheduler& scheduler);

    KitText* m_text;
    KitButton* m_action = nullptr;
    std::chrono::milliseconds m_duration;
    bool m_closing = false;
    AnimatedValue* m_presence;
    qm::TimerHandle m_timer;
    Completer<SnackBarClosedReason> m_closed;
};

// The snack bars of one window: at most one shown, floating 16 px above the
// window's bottom and above every bottom bar shown in it (keepSnackBarsAbove:
// the shell's navigation bar, a screen's action bar), under any open sheet or
// dialog. A new one replaces the one shown.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    // The host of the context's window, made on first use.
    static SnackBarHost* of(const QWidget* context);

    SnackBar* show(SnackBarSpec spec);
    void hideCurrent();
    SnackBar* current() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SnackBar;
    friend class SnackBarFloor;
    explicit SnackBarHost(QWidget* window);
    ~SnackBarHost() override;
    // The host the window already has, made by no one.
    static SnackBarHost* existing(const QWidget* context);
    void place();

    QWidget* m_window;
    QPointer<SnackBar> m_current;
};

// Replaces any current snack bar with this text.
SnackBar* showSnackBar(const QWidget* context, const QString& text,
                       std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
SnackBar* showSnackBar(const QWidget* context, SnackBarSpec spec);
void hideCurrentSnackBar(const QWidget* context);

// Marks a screen's own bottom bar (its row of actions): while the bar is
// shown, the snack bars of its window float 16 px above its top edge,
// following it as it moves, changes size, shows or goes, so that they never
// cover its buttons. The mark lives with the bar.
void keepSnackBarsAbove(QWidget* bottomBar);

} // namespace qm

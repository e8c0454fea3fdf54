#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace qm {

// The keyboard's way through the app, for every screen at once:
// - Return presses the focused button, as Space does.
// - Escape and alt+Left go back (or close the top sheet) wherever the focus
//   is; a control that uses the arrow keys cannot swallow alt+Left.
// - Scroll areas are not Tab stops; Page Up and Page Down scroll the one the
//   focus is in, a control that takes the focus is scrolled fully into
//   view, and the line typed in a focused field stays in view.
// - Focus lost to a rebuild (the focused control deleted, hidden or turned
//   off), after a key or a click alike, comes back to the control of the
//   same key, else to the page's first control.
// - A control that cannot be pressed yet is said, with its reason, when Tab
//   passes over it.
// One per application; install() is idempotent.
class KeyboardSupport : public QObject {
    Q_OBJECT
public:
    static void install();

    // The first control of the page that Tab would reach: enabled, shown
    // and taking Tab focus, text fields included; a control marked to start
    // (see markStart) comes before the others. Controls of the page's
    // chrome (see markChrome) count only when the page has no other.
    static QWidget* firstControl(const QWidget* page);
    // Moves the focus to firstControl(page). A page that has none yet (it
    // is still loading) gives it to its first control once one is shown,
    // unless the user moves on first; false then. A page that has only its
    // chrome shown yet (its stage is being rebuilt) lends the focus to the
    // chrome until a control of its content is shown.
    static bool focusFirstControl(QWidget* page);
    // Marks the frame around a page's content: a top bar with its exit,
    // progress and back buttons. The focus that a page places by itself
    // (its opening, a rebuilt stage) goes to the content, never to a way
    // out that one more Return would take. The kit's scaffold marks its
    // back or close button.
    static void markChrome(QWidget* view);
    static bool isChrome(const QWidget* control);
    // Marks the control a page starts in whenever it is shown: the answer
    // field of a card, below the guidance about how to answer.
    static void markStart(QWidget* control);
    // What a press made appear where the user may not be looking (a nudge
    // under the answer, an error line, a new step): once laid out it is
    // scrolled into view clear of floating bars, its first control takes
    // the focus (when it has one) and the words are announced.
    static void bringToUser(QWidget* view, const QString& spoken);
    // Puts the Tab stops inside the view in the Tab order where the view
    // stands among the window's views, in their own order: controls made
    // inside a page already shown (a rebuilt list) otherwise join the Tab
    // order at its end, after the page's last button.
    static void keepTabOrder(QWidget* view);
    // Closes the top sheet over the context's window, else goes back in the
    // context's router when it can, else presses the page's own back or close
    // button.
    static void goBack(QWidget* context);
    // Whether the widget edits text (Return and Page keys are its own).
    static bool editsText(const QWidget* widget);
    // Gives the focus back to the control of the key in the window (a sheet
    // closing over the control that opened it). When the control is not
    // there yet (its page rebuilds after a save), the page's first control
    // holds the focus until a control of that key is shown, unless the user
    // moves on first.
    static void returnFocus(QWidget* window, const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardSupport(QObject* parent);

    static KeyboardSupport& instance();
    void onFocusChanged(QWidget* old, QWidget* now);
    void restoreFocus();
    void onShown(QWidget* shown);
    void focusWaitingScope();
    // Focuses the control of the key in the scope, else the scope's first
    // control, waiting for the key's control to be shown.
    // A focus that Qt moved to movedTo when it lost its control counts as
    // not placed.
    void focusKeyOrFirst(QWidget* window, QWidget* scope, const QString& key, QWidget* movedTo);

    struct LostFocus {
        QPointer<QWidget> window;
        QPointer<QWidget> scope;
        QPointer<QWidget> movedTo;
        QString key;
    };
    std::optional<LostFocus> m_lost;
    // The Tab press whose focus change is on its way.
    struct Tab {
        QPointer<QWidget> from;
        bool back = false;
    };
    std::optional<Tab> m_tab;
    void sayPassedOver(QWidget* from, QWidget* to, bool back);
    bool m_restoreQueued = false;
    // A key whose control should take the focus as soon as it is shown,
    // while the focus sits where it was only put in its place; without a
    // stand-in (a page still loading has no control yet) the scope's first
    // control to be shown takes it.
    struct Wish {
        QPointer<QWidget> window;
        QString key;
        QPointer<QWidget> standIn;
        QPointer<QWidget> scope;
    };
    // Whether the stand-in holds the focus only until a better first
    // control is shown: chrome until the content comes, content until the
    // control marked to start in comes.
    bool standsInForContent() const;
    std::optional<Wish> m_wish;
    bool m_focusScopeQueued = false;
};

} // namespace qm

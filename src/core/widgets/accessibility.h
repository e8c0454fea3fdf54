#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace qm {

// What assistive technology reads of the kit's views. Composite views (a
// tile, a chip, a card, a slide) are one node: a role and a label, their
// parts hidden. Plain containers and texts can take a role of their own
// (headings, dialogs, a tab list) and keep their children. Every button of
// the app answers "press" (and "toggle" when checkable) exactly as a click
// does; a single node answers them as the keyboard does (Space).
struct Accessibility {
    // Puts the kit's nodes in place; the kit's controls call it, so an app
    // made of them needs nothing more.
    static void install();

    static void makeSingleNode(QWidget* view, QAccessible::Role role, const QString& label);
    static void setSelected(QWidget* view, bool selected);
    // A live region announces its new label once, and its label whenever it
    // is shown, unless another region said the same words last (its screen
    // rebuilt around it).
    static void setLabel(QWidget* view, const QString& label);
    // The value a single node reads after its label (a card's question).
    static void setValue(QWidget* view, const QString& value);
    // Whether the view is a single node (its parts hidden).
    static bool isSingleNode(const QWidget* view);

    // What a control reads after its name while it is disabled: why it
    // cannot be pressed yet. Empty says nothing.
    static void setDisabledReason(QWidget* view, const QString& reason);
    static QString disabledReason(const QWidget* view);

    // Gives a view (or a button) a role; its children stay readable.
    static void setRole(QWidget* view, QAccessible::Role role);
    // A label read when asked for but never announced by a change: a view
    // that renames itself often (a countdown) would otherwise be spoken at
    // every change.
    static void setQuietLabel(QWidget* view, const QString& label);
    // Marks a view as a live region (see setLabel).
    static void setLiveRegion(QWidget* view, bool live = true);
    static bool isLiveRegion(const QWidget* view);
    // A numeric value from min to max (a slider); current gives the value
    // now, set moves it (from assistive technology). While chosen says no
    // (an untouched slider resting at its middle), the range reads "not
    // set" instead of the number it rests at.
    static void setRange(QWidget* view, int min, int max, std::function<int()> current,
                         std::function<void(int)> set, int step = 1, std::function<bool()> chosen = {});

    // A text field without a name of its own takes the text of the label
    // laid out just before it (its own row's or its parent's), else its
    // placeholder. The kit runs it on every field as it is first shown.
    static void nameFromLabel(QWidget* field);
    // Controls other than text fields named the same way: sliders, and any
    // view given a name to fall back on (a date field's placeholder).
    static bool wantsLabel(const QWidget* view);
    static void setFallbackName(QWidget* view, const QString& name);

    // Speaks the message once, politely, through the window of the context:
    // a notification node takes the message as its name and is shown, which
    // is what screen readers read out. The same message from several views
    // at once is said once.
    static void announce(const QWidget* context, const QString& message);
    // The last message announced in the context's window (tests).
    static QString lastAnnouncement(const QWidget* context);
    // How many messages the context's window has said (tests).
    static int announcementCount(const QWidget* context);
};

} // namespace qm

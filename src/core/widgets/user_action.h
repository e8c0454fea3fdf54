#pragma once
// Running what a user asked for: the owner (a view or the flow behind it) is
// checked after the action before anything touches it, and a failure is never
// silent: one debug line "<what> failed: <error>", then the owner's report
// (the snack bar, a red line) while the owner still exists.

#include "core/services/action_failure.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QObject;
class QWidget;

namespace qm {

// What the user asked for, run by the functions below. A coroutine names it
// before its co_await: GCC 12 destroys a closure made inside a co_await
// expression twice.
using UserAction = std::function<QCoro::Task<>()>;

// What a failed action tells the user; called only while its owner exists.
using FailureReport = std::function<void(const std::exception_ptr& failure)>;

// The kit's report for a view whose action names no words of its own: the
// snack bar with the text (it replaces any shown).
FailureReport snackBarReport(QWidget* view, QString text);
// The same with "Could not save. Try again."
FailureReport snackBarReport(QWidget* view);

// Runs the action if the owner still exists; a failure is logged and
// reported. True when it ran to its end without a failure; after it the
// caller checks its own liveness.
QCoro::Task<bool> runUserAction(QObject* owner, QString what, UserAction action,
                                FailureReport report);

// The same started for nobody to await (a button's press).
void startUserAction(QObject* owner, QString what, UserAction action,
                     FailureReport report);

// The same for an action written against its owner: the action is handed the
// owner only while it exists.
template <class Owner>
void startUserAction(Owner* owner, QString what, std::function<QCoro::Task<>(Owner&)> action, FailureReport report)
{
    QPointer<Owner> guard(owner);
    UserAction bound = [guard, action = std::move(action)] { return action(*guard); };
    startUserAction(static_cast<QObject*>(owner), std::move(what), std::move(bound), std::move(report));
}

// One user action at a time on an owner, the object holding it: while one
// runs, another run returns at once without running it. Busy is cleared when
// the action ends, however it ends, if the owner still exists; the busy
// state's watcher (to disable a button, show a spinner) is called as it
// starts and ends, and before a failure's report.
class OneAtATime {
public:
    explicit OneAtATime(QObject* owner);
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;

    bool isBusy() const { return m_busy; }
    // From inside a running action that takes the user elsewhere: busy stays
    // on after it, so nothing starts again on the owner's way out.
    void stayBusy() { m_stayBusy = true; }
    void setOnBusyChanged(std::function<void()> changed) { m_onBusyChanged = std::move(changed); }

    // True when the action ran to its end without a failure. After it the
    // caller checks its own liveness: this object may be gone with the owner.
    QCoro::Task<bool> run(QString what, UserAction action, FailureReport report);

private:
    void setBusy(bool busy);

    QObject* m_owner;
    bool m_busy = false;
    bool m_stayBusy = false;
    std::function<void()> m_onBusyChanged;
};

} // namespace qm

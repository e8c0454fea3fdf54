#include "core/widgets/user_action.h"

#include "core/services/failure_texts.h"
#include "core/widgets/snack_bar.h"

#include <QWidget>

namespace qm {

// Named, not anonymous: the frames of the functions below, which other files
// call, hold these.
namespace user_action {

// How an action ended. Wrapped: a task cannot hold an exception_ptr as its
// value, it keeps one of its own for the exception it ends with.
struct Ending {
    std::exception_ptr failure;
};

// Runs the action and hands back its failure, if any.
QCoro::Task<Ending> attempt(UserAction action)
{
    try {
        co_await action();
    } catch (...) {
        co_return Ending{std::current_exception()};
    }
    co_return Ending{};
}

} // namespace user_action

FailureReport snackBarReport(QWidget* view, QString text)
{
    QPointer<QWidget> guard(view);
    return [guard, text = std::move(text)](const std::exception_ptr&) {
        if (guard)
            showSnackBar(guard, text);
    };
}

FailureReport snackBarReport(QWidget* view)
{
    return snackBarReport(view, FailureTexts::saveFailed());
}

QCoro::Task<bool> runUserAction(QObject* owner, QString what, UserAction action,
                                FailureReport report)
{
    QPointer<QObject> guard(owner);
    if (!guard)
        co_return false;
    const std::exception_ptr failure = (co_await user_action::attempt(std::move(action))).failure;
    if (!failure)
        co_return true;
    logActionFailure(what, failure);
    if (guard && report)
        report(failure);
    co_return false;
}

void startUserAction(QObject* owner, QString what, UserAction action, FailureReport report)
{
    [](QObject* owner, QString what, UserAction action, FailureReport report) -> QCoro::Task<> {
        co_await runUserAction(owner, std::move(what), std::move(action), std::move(report));
    }(owner, std::move(what), std::move(action), std::move(report));
}

OneAtATime::OneAtATime(QObject* owner) : m_owner(owner) {}

void OneAtATime::setBusy(bool busy)
{
    m_busy = busy;
    if (m_onBusyChanged)
        m_onBusyChanged();
}

QCoro::Task<bool> OneAtATime::run(QString what, UserAction action, FailureReport report)
{
    if (m_busy)
        co_return false;
    QPointer<QObject> owner(m_owner);
    setBusy(true);
    const std::exception_ptr failure = (co_await user_action::attempt(std::move(action))).failure;
    if (failure)
        logActionFailure(what, failure);
    // Gone with its owner: nothing of this object may be touched.
    if (!owner)
        co_return !failure;
    if (!m_stayBusy)
        setBusy(false);
    if (failure && report)
        report(failure);
    co_return !failure;
}

} // namespace qm

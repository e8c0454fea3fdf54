/*
 * Opens a solo session on screen: creates it, checks whether a recall is due, then navigates to
 * the recall or to play. Each step awaits the one before, and the calling widget is held through a
 * QPointer because it can be destroyed during any wait.
 */
#include "features/solo/screens/session_entry.h"

#include "core/routing/app_navigation.h"
#include "features/retrieval/spaced_recall.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace qm {

QCoro::Task<bool> hasDueRecall(qm::ProviderContainer& container)
{
    try {
        // Drops the cached answer first; otherwise the read below could return an earlier result.
        container.invalidate(dueRecallProvider);
        const std::optional<DueRecall> due = co_await container.readFuture(dueRecallProvider);
        co_return due.has_value();
    } catch (const std::exception& error) {
        qDebug() << "Could not tell whether a recall is due; going straight to play:" << error.what();
    } catch (...) {
        qDebug() << "Could not tell whether a recall is due; going straight to play";
    }
    co_return false;
}

QCoro::Task<> enterSession(QWidget* context, qm::ProviderContainer& container, QString sessionId)
{
    // Taken before the first co_await, while the context is still known to be alive.
    QPointer<QWidget> guard(context);
    const bool due = co_await hasDueRecall(container);
    if (!guard)
        co_return;
    if (due)
        AppNavigation::goRecall(guard, sessionId);
    else
        AppNavigation::goPlay(guard, sessionId);
}

QCoro::Task<> startSession(QWidget* context, qm::ProviderContainer& container, SoloMode mode,
                           SoloSessionFactory::Options options)
{
    QPointer<QWidget> guard(context);
    // Named, not temporaries of the awaited expression.
    const std::shared_ptr<SoloSessionFactory> factory = container.read(soloSessionFactoryProvider);
    const SoloSession session = co_await factory->create(mode, std::move(options));
    if (!guard)
        co_return;
    // Copied into this frame so that the id outlives the wait below.
    const QString id = session.id();
    co_await enterSession(guard, container, id);
}

} // namespace qm

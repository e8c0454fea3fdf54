/*
 * Turns named destinations into locations and hands them to a router. Each operation takes its
 * location from AppRoutes and passes it to one of two helpers: go() for replacing the stack, or
 * push() for a page whose result the caller can await. Both find the router through routerFor(),
 * but they differ when there is none: go() logs a debug line, push() throws. The action factories
 * wrap some of these operations for callbacks that may outlive their widget.
 */
#include "core/routing/app_navigation.h"

#include "core/routing/app_routes.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

namespace qm {

namespace {

// Not owned. The pointer turns null when the router is destroyed, so routerFor() then returns null
// instead of a dangling pointer.
QPointer<qm::Router> g_applicationRouter;

void go(const QWidget* context, const QString& location)
{
    if (qm::Router* router = AppNavigation::routerFor(context))
        router->go(location);
    else
        qDebug().noquote() << "navigation to" << location << "failed: no router";
}

// A coroutine, so the missing-router error reaches the caller when the task is awaited, not at the
// call. The context is read before the wait and not after it, so the widget may close meanwhile.
AppNavigation::PushResult push(const QWidget* context, QString location)
{
    qm::Router* router = AppNavigation::routerFor(context);
    if (!router)
        throw qm::StateError(QStringLiteral("cannot push %1: no router").arg(location));
    co_return co_await router->push(location);
}

// A tap action's push: nobody awaits it, so its failure becomes a debug line.
QCoro::Task<> pushUnawaited(QPointer<QWidget> context, QString location)
{
    // Both parameters are taken by value: the location is still needed after the wait, when the
    // caller's string may be gone.
    try {
        co_await push(context, location);
    } catch (...) {
        qDebug().noquote() << "navigation to" << location << "failed:" << qm::errorText(std::current_exception());
    }
}

} // namespace

qm::Router* AppNavigation::routerFor(const QWidget* context)
{
    // The context's own router wins; the application's serves as fallback, and the result is null
    // when neither exists.
    if (qm::Router* router = qm::Router::of(context))
        return router;
    return g_applicationRouter;
}

void AppNavigation::setApplicationRouter(qm::Router* router)
{
    g_applicationRouter = router;
}

void AppNavigation::goHome(const QWidget* context)
{
    go(context, AppRoutes::home);
}

void AppNavigation::goModes(const QWidget* context)
{
    go(context, AppRoutes::modes);
}

void AppNavigation::goIdeas(const QWidget* context)
{
    go(context, AppRoutes::ideas);
}

void AppNavigation::goDaily(const QWidget* context)
{
    go(context, AppRoutes::daily);
}

void AppNavigation::goOnboarding(const QWidget* context)
{
    go(context, AppRoutes::onboarding);
}

void AppNavigation::goTeam(const QWidget* context)
{
    go(context, AppRoutes::team);
}

AppNavigation::PushResult AppNavigation::pushTeam(const QWidget* context)
{
    return push(context, AppRoutes::team);
}

AppNavigation::PushResult AppNavigation::pushSignIn(const QWidget* context)
{
    return push(context, AppRoutes::signIn);
}

AppNavigation::PushResult AppNavigation::goTeamJoin(const QWidget* context)
{
    return push(context, AppRoutes::teamJoin);
}

AppNavigation::PushResult AppNavigation::goTeamCreate(const QWidget* context)
{
    return push(context, AppRoutes::teamCreate);
}

void AppNavigation::goProblemSetup(const QWidget* context, SoloMode mode)
{
    go(context, AppRoutes::pathProblem(mode));
}

void AppNavigation::goPlay(const QWidget* context, const QString& sessionId)
{
    go(context, AppRoutes::pathPlay(sessionId));
}

void AppNavigation::goRecall(const QWidget* context, const QString& sessionId)
{
    go(context, AppRoutes::pathRecall(sessionId));
}

void AppNavigation::goSummary(const QWidget* context, const QString& sessionId)
{
    go(context, AppRoutes::pathSummary(sessionId));
}

void AppNavigation::goCanvas(const QWidget* context, const QString& sessionId)
{
    go(context, AppRoutes::pathCanvas(sessionId));
}

AppNavigation::PushResult AppNavigation::pushOpportunityCanvas(const QWidget* context, const QString& sessionId)
{
    return push(context, AppRoutes::pathOpportunityCanvas(sessionId));
}

void AppNavigation::goOpportunity(const QWidget* context, const QString& opportunityId)
{
    // The location lies below ideas: id 42 gives "/ideas/42", a page within the shell's ideas
    // branch.
    go(context, AppRoutes::pathOpportunity(opportunityId));
}

void AppNavigation::goTeamLobby(const QWidget* context, const QString& roomId)
{
    go(context, AppRoutes::pathTeamLobby(roomId));
}

void AppNavigation::goTeamPlay(const QWidget* context, const QString& sessionId)
{
    go(context, AppRoutes::pathTeamPlay(sessionId));
}

void AppNavigation::goTeamSummary(const QWidget* context, const QString& sessionId)
{
    go(context, AppRoutes::pathTeamSummary(sessionId));
}

std::function<void()> AppNavigation::goHomeAction(QWidget* context)
{
    // The widget is tracked weakly and tested at the time of the call, since the function can be
    // stored longer than the widget lives.
    return [context = QPointer<QWidget>(context)] {
        if (context)
            goHome(context);
    };
}

std::function<void()> AppNavigation::goModesAction(QWidget* context)
{
    return [context = QPointer<QWidget>(context)] {
        if (context)
            goModes(context);
    };
}

std::function<void()> AppNavigation::goIdeasAction(QWidget* context)
{
    return [context = QPointer<QWidget>(context)] {
        if (context)
            goIdeas(context);
    };
}

std::function<void()> AppNavigation::goDailyAction(QWidget* context)
{
    return [context = QPointer<QWidget>(context)] {
        if (context)
            goDaily(context);
    };
}

std::function<void()> AppNavigation::pushTeamAction(QWidget* context)
{
    return [context = QPointer<QWidget>(context)] {
        // The callback returns nothing, so the push runs detached and its errors end in
        // pushUnawaited().
        if (context)
            pushUnawaited(context, AppRoutes::team);
    };
}

} // namespace qm

#pragma once

#include "domain/models/solo_mode.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace qm {
class Router;
}

namespace qm {

// One navigation operation per destination, on the router that shows the
// context widget. A go replaces the whole page stack; a push lays the page on
// top and completes when that page closes, with the value it was closed with.
// A context outside any router's view uses the application's router.
class AppNavigation {
public:
    using PushResult = QCoro::Task<std::optional<QVariant>>;

    static void goHome(const QWidget* context);
    static void goModes(const QWidget* context);
    static void goIdeas(const QWidget* context);
    static void goDaily(const QWidget* context);
    static void goOnboarding(const QWidget* context);
    static void goTeam(const QWidget* context);
    static PushResult pushTeam(const QWidget* context);
    static PushResult pushSignIn(const QWidget* context);
    // These two push, in spite of their names.
    static PushResult goTeamJoin(const QWidget* context);
    static PushResult goTeamCreate(const QWidget* context);
    static void goProblemSetup(const QWidget* context, SoloMode mode);
    static void goPlay(const QWidget* context, const QString& sessionId);
    static void goRecall(const QWidget* context, const QString& sessionId);
    static void goSummary(const QWidget* context, const QString& sessionId);
    static void goCanvas(const QWidget* context, const QString& sessionId);
    static PushResult pushOpportunityCanvas(const QWidget* context, const QString& sessionId);
    static void goOpportunity(const QWidget* context, const QString& opportunityId);
    static void goTeamLobby(const QWidget* context, const QString& roomId);
    static void goTeamPlay(const QWidget* context, const QString& sessionId);
    static void goTeamSummary(const QWidget* context, const QString& sessionId);

    // Ready-made tap actions bound to the context; they do nothing once the
    // context is gone.
    static std::function<void()> goHomeAction(QWidget* context);
    static std::function<void()> goModesAction(QWidget* context);
    static std::function<void()> goIdeasAction(QWidget* context);
    static std::function<void()> goDailyAction(QWidget* context);
    static std::function<void()> pushTeamAction(QWidget* context);

    // The router of the context, else the application's.
    static qm::Router* routerFor(const QWidget* context);
    // The application's router, used for contexts outside any router's view
    // (a sheet in a window of its own).
    static void setApplicationRouter(qm::Router* router);
};

} // namespace qm

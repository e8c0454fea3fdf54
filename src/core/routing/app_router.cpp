/*
 * Builds the table that maps locations to screens. appRouterConfig() takes the screen factories
 * and wraps them in page builders, which run when a page is wanted and read what they need from
 * the route state. Plain screens get nothing, id screens get their path parameter and the problem
 * screen gets a mode from the query. An empty factory yields the error screen for the requested
 * location. The last entry is the shell, whose four branches hold the tabs.
 */
#include "core/routing/app_router.h"

#include "core/routing/app_routes.h"
#include "core/routing/app_shell.h"
#include "core/routing/route_error_screen.h"

namespace qm {

namespace {

// Builds the screen, or the not-found screen while it has not landed.
qm::PageBuilder page(AppScreens::Plain screen)
{
    // The factory is kept inside the builder and tested when the page is built, so an empty one
    // does no harm while the table is put together.
    return [screen = std::move(screen)](const qm::RouteState& state) -> QWidget* {
        if (screen)
            return screen();
        return new RouteErrorScreen(state.location);
    };
}

qm::PageBuilder pageWithId(AppScreens::WithId screen, QString parameter)
{
    return [screen = std::move(screen), parameter = std::move(parameter)](const qm::RouteState& state) -> QWidget* {
        if (screen)
            return screen(state.pathParameter(parameter));
        return new RouteErrorScreen(state.location);
    };
}

qm::Route route(QString path, QString name, qm::PageBuilder build, std::vector<qm::Route> children = {})
{
    return qm::Route{std::move(path), std::move(name), std::move(build), std::move(children)};
}

// A route whose screen is built from the pattern's one parameter.
qm::Route routeWithId(const QString& pattern, QString name, AppScreens::WithId screen)
{
    // The parameter's name comes from the pattern itself, so the builder asks for the name the
    // pattern declares: "/recall/:sessionId" gives "sessionId".
    return route(pattern, std::move(name), pageWithId(std::move(screen), AppRoutes::parameterOf(pattern)));
}

} // namespace

SoloMode problemModeOf(const qm::RouteState& state)
{
    return SoloModeX::tryParse(state.queryParameter(QStringLiteral("mode"))).value_or(SoloMode::guidedSprint);
}

qm::RouterConfig appRouterConfig(AppScreens s)
{
    qm::RouterConfig config;
    config.initialLocation = AppRoutes::splash;
    config.notFound = [](const qm::RouteState& state) -> QWidget* { return new RouteErrorScreen(state.location); };

    auto& r = config.routes;
    r.emplace_back(route(AppRoutes::splash, QStringLiteral("splash"), page(s.splash)));
    r.emplace_back(route(AppRoutes::onboarding, QStringLiteral("onboarding"), page(s.onboarding)));
    r.emplace_back(route(AppRoutes::modes, QStringLiteral("modes"), page(s.modeSelect)));
    // Built by hand because the screen takes a mode, which neither page() nor pageWithId() passes
    // on.
    r.emplace_back(route(AppRoutes::problem, QStringLiteral("problem"),
                         [screen = s.problemSetup](const qm::RouteState& state) -> QWidget* {
                             if (screen)
                                 return screen(problemModeOf(state));
                             return new RouteErrorScreen(state.location);
                         }));
    r.emplace_back(route(AppRoutes::daily, QStringLiteral("daily"), page(s.dailyCard)));
    r.emplace_back(routeWithId(AppRoutes::recall, QStringLiteral("recall"), s.recall));
    // Needs a segment after "/play"; the bare "/play" is the tab's route in the shell below.
    r.emplace_back(routeWithId(AppRoutes::play, QStringLiteral("play"), s.cardPlay));
    r.emplace_back(routeWithId(AppRoutes::canvas, QStringLiteral("canvas"), s.canvas));
    r.emplace_back(routeWithId(AppRoutes::opportunityCanvas, QStringLiteral("opportunityCanvas"), s.opportunityCanvas));
    r.emplace_back(routeWithId(AppRoutes::summary, QStringLiteral("summary"), s.summary));
    r.emplace_back(route(AppRoutes::signIn, QStringLiteral("signIn"), page(s.signIn)));
    r.emplace_back(route(AppRoutes::team, QStringLiteral("team"), page(s.teamHome)));
    r.emplace_back(route(AppRoutes::teamCreate, QStringLiteral("teamCreate"), page(s.createRoom)));
    r.emplace_back(route(AppRoutes::teamJoin, QStringLiteral("teamJoin"), page(s.joinRoom)));
    r.emplace_back(routeWithId(AppRoutes::teamLobby, QStringLiteral("teamLobby"), s.lobby));
    r.emplace_back(routeWithId(AppRoutes::teamPlay, QStringLiteral("teamPlay"), s.teamCard));
    r.emplace_back(routeWithId(AppRoutes::teamReveal, QStringLiteral("teamReveal"), s.reveal));
    r.emplace_back(routeWithId(AppRoutes::teamVote, QStringLiteral("teamVote"), s.vote));
    r.emplace_back(routeWithId(AppRoutes::teamCanvas, QStringLiteral("teamCanvas"), s.teamCanvas));
    r.emplace_back(routeWithId(AppRoutes::teamFinal, QStringLiteral("teamFinal"), s.finalVote));
    r.emplace_back(routeWithId(AppRoutes::teamSummary, QStringLiteral("teamSummary"), s.teamSummary));

    qm::ShellRoute shell;
    shell.build = [](qm::ShellNavigation& navigation) -> QWidget* { return new AppShell(navigation); };
    // Branch positions must match ShellTab::all(): a tap on tab 2 asks for branch 2, so reordering
    // one list without the other opens the wrong page.
    shell.branches.push_back({{route(AppRoutes::home, QStringLiteral("home"), page(s.home))}, {}});
    // The same factory as for modes above, built here inside the shell; the route's name is left
    // empty.
    shell.branches.push_back({{route(AppRoutes::playTab, QString(), page(s.modeSelect))}, {}});
    // The detail page is a child with the relative pattern ":id", so "/ideas/42" reaches it with
    // the parameter "id" set to 42.
    shell.branches.push_back(
        {{route(AppRoutes::ideas, QStringLiteral("ideas"), page(s.ideas),
                {routeWithId(AppRoutes::opportunityDetail, QStringLiteral("opportunityDetail"), s.opportunityDetail)})},
         {}});
    shell.branches.push_back({{route(AppRoutes::profile, QStringLiteral("profile"), page(s.profile))}, {}});
    r.emplace_back(std::move(shell));
    return config;
}

} // namespace qm

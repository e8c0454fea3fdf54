#include "core/routing/app_router.h"

#include "core/routing/app_shell.h"
#include "core/routing/route_error_screen.h"

namespace qm {

namespace {

// Builds the screen, or the not-found screen while it has not landed.
qm::PageBuilder page(AppScreens::Plain screen)
{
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

} // namespace

SoloMode problemModeOf(const qm::RouteState& state)
{
    return SoloModeX::tryParse(state.queryParameter(QStringLiteral("mode"))).value_or(SoloMode::guidedSprint);
}

qm::RouterConfig appRouterConfig(AppScreens s)
{
    qm::RouterConfig config;
    config.initialLocation = QStringLiteral("/splash");
    config.notFound = [](const qm::RouteState& state) -> QWidget* { return new RouteErrorScreen(state.location); };

    auto& r = config.routes;
    r.emplace_back(route(QStringLiteral("/splash"), QStringLiteral("splash"), page(s.splash)));
    r.emplace_back(route(QStringLiteral("/onboarding"), QStringLiteral("onboarding"), page(s.onboarding)));
    r.emplace_back(route(QStringLiteral("/modes"), QStringLiteral("modes"), page(s.modeSelect)));
    r.emplace_back(route(QStringLiteral("/problem"), QStringLiteral("problem"),
                         [screen = s.problemSetup](const qm::RouteState& state) -> QWidget* {
                             if (screen)
                                 return screen(problemModeOf(state));
                             return new RouteErrorScreen(state.location);
                         }));
    r.emplace_back(route(QStringLiteral("/daily"), QStringLiteral("daily"), page(s.dailyCard)));
    r.emplace_back(route(QStringLiteral("/recall/:sessionId"), QStringLiteral("recall"),
                         pageWithId(s.recall, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/play/:sessionId"), QStringLiteral("play"),
                         pageWithId(s.cardPlay, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/canvas/:sessionId"), QStringLiteral("canvas"),
                         pageWithId(s.canvas, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/opportunity-canvas/:sessionId"), QStringLiteral("opportunityCanvas"),
                         pageWithId(s.opportunityCanvas, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/summary/:sessionId"), QStringLiteral("summary"),
                         pageWithId(s.summary, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/auth/sign-in"), QStringLiteral("signIn"), page(s.signIn)));
    r.emplace_back(route(QStringLiteral("/team"), QStringLiteral("team"), page(s.teamHome)));
    r.emplace_back(route(QStringLiteral("/team/create"), QStringLiteral("teamCreate"), page(s.createRoom)));
    r.emplace_back(route(QStringLiteral("/team/join"), QStringLiteral("teamJoin"), page(s.joinRoom)));
    r.emplace_back(route(QStringLiteral("/team/lobby/:roomId"), QStringLiteral("teamLobby"),
                         pageWithId(s.lobby, QStringLiteral("roomId"))));
    r.emplace_back(route(QStringLiteral("/team/play/:sessionId"), QStringLiteral("teamPlay"),
                         pageWithId(s.teamCard, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/team/reveal/:sessionCardId"), QStringLiteral("teamReveal"),
                         pageWithId(s.reveal, QStringLiteral("sessionCardId"))));
    r.emplace_back(route(QStringLiteral("/team/vote/:sessionCardId"), QStringLiteral("teamVote"),
                         pageWithId(s.vote, QStringLiteral("sessionCardId"))));
    r.emplace_back(route(QStringLiteral("/team/canvas/:sessionId"), QStringLiteral("teamCanvas"),
                         pageWithId(s.teamCanvas, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/team/final/:sessionId"), QStringLiteral("teamFinal"),
                         pageWithId(s.finalVote, QStringLiteral("sessionId"))));
    r.emplace_back(route(QStringLiteral("/team/summary/:sessionId"), QStringLiteral("teamSummary"),
                         pageWithId(s.teamSummary, QStringLiteral("sessionId"))));

    qm::ShellRoute shell;
    shell.build = [](qm::ShellNavigation& navigation) -> QWidget* { return new AppShell(navigation); };
    shell.branches.push_back({{route(QStringLiteral("/"), QStringLiteral("home"), page(s.home))}, {}});
    shell.branches.push_back({{route(QStringLiteral("/play"), QString(), page(s.modeSelect))}, {}});
    shell.branches.push_back(
        {{route(QStringLiteral("/ideas"), QStringLiteral("ideas"), page(s.ideas),
                {route(QStringLiteral(":id"), QStringLiteral("opportunityDetail"),
                       pageWithId(s.opportunityDetail, QStringLiteral("id")))})},
         {}});
    shell.branches.push_back({{route(QStringLiteral("/profile"), QStringLiteral("profile"), page(s.profile))}, {}});
    r.emplace_back(std::move(shell));
    return config;
}

} // namespace qm

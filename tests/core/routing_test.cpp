/*
 * Drives the app's route table through a router whose screens are plain labels, then checks the
 * shell and the layout helpers that surround those screens. recordingScreens() builds pages named
 * after the arguments they received, makeRouter() feeds them to appRouterConfig(), and pageName()
 * reads the name back after a go, push or pop. Tests that need visibility or geometry put the
 * router's view into a shown window, through ShellWindow where the tabs matter. Static settings
 * reach across tests: the application router is cleared by the test that sets it, and FocusRing's
 * keyboard flag is set right before it is relied on.
 */
#include "core/layout/max_width_box.h"
#include "core/layout/responsive_columns.h"
#include "core/layout/window_size.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_router.h"
#include "core/routing/app_routes.h"
#include "core/routing/app_shell.h"
#include "core/routing/route_error_screen.h"
#include "core/theme/app_palette.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/snack_bar.h"

#include "qm/errors.h"
#include "qm/router.h"
#include "qm/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

// The name goes into the object name as well as the text, because pageName() identifies a page by
// its object name alone.
QWidget* named(const QString& name)
{
    auto* label = new QLabel(name);
    label->setObjectName(name);
    return label;
}

// Every screen as a labelled page that names what it was built with.
AppScreens recordingScreens()
{
    AppScreens s;
    // The inner lambda keeps only the pointer, which is enough because each name passed here is a
    // string literal and so outlives the router.
    auto plain = [](const char* name) { return [name] { return named(QString::fromLatin1(name)); }; };
    auto withId = [](const char* name) {
        // Both arguments are filled in by one arg() call, so an id that itself contained %1 or %2
        // would not be substituted again. "RecallScreen" with id s1 becomes RecallScreen(s1).
        return [name](const QString& id) { return named(QStringLiteral("%1(%2)").arg(QLatin1String(name), id)); };
    };
    s.splash = plain("SplashScreen");
    s.onboarding = plain("OnboardingScreen");
    s.modeSelect = plain("ModeSelectScreen");
    // The mode is written with valueName(), so the page shows the parsed enum value and not the
    // spelling in the query: mode=deep_session ends up as ProblemSetupScreen(deepSession).
    s.problemSetup = [](SoloMode mode) { return named(QStringLiteral("ProblemSetupScreen(%1)").arg(valueName(mode))); };
    s.dailyCard = plain("DailyCardScreen");
    s.recall = withId("RecallScreen");
    s.cardPlay = withId("CardPlayScreen");
    s.canvas = withId("CanvasScreen");
    s.opportunityCanvas = withId("OpportunityCanvasScreen");
    s.summary = withId("SummaryScreen");
    s.signIn = plain("SignInScreen");
    s.teamHome = plain("TeamHomeScreen");
    s.createRoom = plain("CreateRoomScreen");
    s.joinRoom = plain("JoinRoomScreen");
    s.lobby = withId("LobbyScreen");
    s.teamCard = withId("TeamCardScreen");
    s.reveal = withId("RevealScreen");
    s.vote = withId("VoteScreen");
    s.teamCanvas = withId("TeamCanvasScreen");
    s.finalVote = withId("FinalVoteScreen");
    s.teamSummary = withId("TeamSummaryScreen");
    s.home = plain("HomeScreen");
    s.ideas = plain("IdeasScreen");
    s.opportunityDetail = withId("OpportunityDetailScreen");
    s.profile = plain("ProfileScreen");
    return s;
}

// The default argument is evaluated on each call, so each router gets its own set of builders.
// Passing an AppScreens with empty builders gives a router whose routes have nothing to show.
std::unique_ptr<qm::Router> makeRouter(AppScreens screens = recordingScreens())
{
    qm::RouterConfig config = appRouterConfig(std::move(screens));
    // With no transition time a test can read the current page straight after go() or pop()
    // without waiting for an animation.
    config.transition = 0ms;
    auto router = std::make_unique<qm::Router>(std::move(config));
    // The returned widget is not needed here. The call makes sure the view has been asked for
    // before a test reads the current page, even in tests that put no window around it.
    router->view();
    return router;
}

QString pageName(const qm::Router& router)
{
    QWidget* page = router.currentPage();
    if (auto* error = dynamic_cast<RouteErrorScreen*>(page))
        return QStringLiteral("NotFound[%1]").arg(error->messageLabel()->text());
    return page ? page->objectName() : QStringLiteral("<none>");
}

// One row of the route table: the location to open and the page, tab and stack depth it must lead
// to.
struct RouteCase {
    const char* location;
    const char* page;
    int tab; // -1: shown without the tabs
    int depth;
};

class AppRouteTableTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(AppRouteTableTest, locationBuildsItsScreen)
{
    auto router = makeRouter();
    const RouteCase& c = GetParam();
    router->go(QString::fromUtf8(c.location));
    EXPECT_EQ(pageName(*router), QString::fromUtf8(c.page));
    if (c.tab < 0) {
        EXPECT_EQ(router->shell(), nullptr);
    } else {
        // An assertion and not an expectation, since the next line dereferences the shell.
        ASSERT_NE(router->shell(), nullptr);
        EXPECT_EQ(router->shell()->currentIndex(), c.tab);
    }
    EXPECT_EQ(router->depth(), c.depth);
    // The location must come back exactly as it was given, including the query, also where the
    // mode was not recognised or no screen was found.
    EXPECT_EQ(router->location(), QString::fromUtf8(c.location));
}

// The problem rows cover both spellings of a mode and the fallback: a missing, empty or unknown
// mode gives guidedSprint. /play is the second tab while /play/abc is a page without tabs, so the
// two must not be confused by their common prefix. /ideas/abc is the one row of depth 2, because
// the detail is stacked on the ideas list. The last four rows are near misses of real routes or
// unknown paths, and their message repeats the full location with its query.
INSTANTIATE_TEST_SUITE_P(Table, AppRouteTableTest,
    ::testing::Values(RouteCase{"/splash", "SplashScreen", -1, 1},
        RouteCase{"/onboarding", "OnboardingScreen", -1, 1},
        RouteCase{"/modes", "ModeSelectScreen", -1, 1},
        RouteCase{"/problem?mode=deep_session", "ProblemSetupScreen(deepSession)", -1, 1},
        RouteCase{"/problem?mode=deepSession", "ProblemSetupScreen(deepSession)", -1, 1},
        RouteCase{"/problem", "ProblemSetupScreen(guidedSprint)", -1, 1},
        RouteCase{"/problem?mode=x", "ProblemSetupScreen(guidedSprint)", -1, 1},
        RouteCase{"/problem?mode=quick_flip", "ProblemSetupScreen(quickFlip)", -1, 1},
        RouteCase{"/problem?mode=", "ProblemSetupScreen(guidedSprint)", -1, 1},
        RouteCase{"/daily", "DailyCardScreen", -1, 1},
        RouteCase{"/recall/s1", "RecallScreen(s1)", -1, 1},
        RouteCase{"/play/abc", "CardPlayScreen(abc)", -1, 1},
        RouteCase{"/canvas/s2", "CanvasScreen(s2)", -1, 1},
        RouteCase{"/opportunity-canvas/s3", "OpportunityCanvasScreen(s3)", -1, 1},
        RouteCase{"/summary/s4", "SummaryScreen(s4)", -1, 1},
        RouteCase{"/auth/sign-in", "SignInScreen", -1, 1},
        RouteCase{"/team", "TeamHomeScreen", -1, 1},
        RouteCase{"/team/create", "CreateRoomScreen", -1, 1},
        RouteCase{"/team/join", "JoinRoomScreen", -1, 1},
        RouteCase{"/team/lobby/r1", "LobbyScreen(r1)", -1, 1},
        RouteCase{"/team/play/t1", "TeamCardScreen(t1)", -1, 1},
        RouteCase{"/team/reveal/c1", "RevealScreen(c1)", -1, 1},
        RouteCase{"/team/vote/c2", "VoteScreen(c2)", -1, 1},
        RouteCase{"/team/canvas/t2", "TeamCanvasScreen(t2)", -1, 1},
        RouteCase{"/team/final/t3", "FinalVoteScreen(t3)", -1, 1},
        RouteCase{"/team/summary/t4", "TeamSummaryScreen(t4)", -1, 1},
        RouteCase{"/", "HomeScreen", 0, 1},
        RouteCase{"/play", "ModeSelectScreen", 1, 1},
        RouteCase{"/ideas", "IdeasScreen", 2, 1},
        RouteCase{"/ideas/abc", "OpportunityDetailScreen(abc)", 2, 2},
        RouteCase{"/profile", "ProfileScreen", 3, 1},
        RouteCase{"/team/vote", "NotFound[No screen for\n/team/vote]", -1, 1},
        RouteCase{"/play/abc/def", "NotFound[No screen for\n/play/abc/def]", -1, 1},
        RouteCase{"/nowhere?x=1", "NotFound[No screen for\n/nowhere?x=1]", -1, 1},
        RouteCase{"/ideas/abc/more", "NotFound[No screen for\n/ideas/abc/more]", -1, 1}));

TEST(AppRouterTest, startsAtTheSplash)
{
    auto router = makeRouter();
    EXPECT_EQ(router->location(), QStringLiteral("/splash"));
    EXPECT_EQ(pageName(*router), QStringLiteral("SplashScreen"));
}

TEST(AppRouterTest, opportunityDetailSitsAboveTheIdeasListInsideTheIdeasTab)
{
    auto router = makeRouter();
    router->go(QStringLiteral("/ideas/abc"));
    // The list was never opened by this test. It can be popped to only because going to the detail
    // also placed its parent page underneath.
    router->pop();
    EXPECT_EQ(pageName(*router), QStringLiteral("IdeasScreen"));
    EXPECT_EQ(router->shell()->currentIndex(), 2);
}

TEST(AppRouterTest, notFoundGoHomeGoesToTheHomeTab)
{
    auto router = makeRouter();
    router->go(QStringLiteral("/team/vote"));
    auto* error = dynamic_cast<RouteErrorScreen*>(router->currentPage());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->location(), QStringLiteral("/team/vote"));
    EXPECT_EQ(error->homeButton()->text(), QStringLiteral("GO HOME"));
    // The click replaces the error page, so neither it nor its button is used after this line.
    error->homeButton()->click();
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    EXPECT_EQ(pageName(*router), QStringLiteral("HomeScreen"));
    ASSERT_NE(router->shell(), nullptr);
}

// On a wide window the way home keeps its label's width in the middle.
TEST(AppRouterTest, notFoundGoHomeKeepsItsWidthOnAWideWindow)
{
    // Declared before the router and so destroyed after it: the layout makes the router's view a
    // child of this window, and the router goes first while that parent still exists.
    QWidget window;
    auto router = makeRouter();
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(router->view());
    window.resize(1280, 800);
    window.show();
    router->go(QStringLiteral("/team/vote"));
    // The error page arrives after the window was shown, so pending layout work has to run before
    // its button has a final width and position.
    QApplication::processEvents();
    auto* error = dynamic_cast<RouteErrorScreen*>(router->currentPage());
    ASSERT_NE(error, nullptr);
    QPushButton* home = error->homeButton();
    // A button stretched across the page would be close to 1280 px wide, so a bound of 400 tells
    // the two apart without fixing the label's exact width.
    EXPECT_LT(home->width(), 400);
    // The button's centre is mapped into the error page's coordinates before it is compared with
    // the middle. The 2 px of slack absorb integer halving of odd widths.
    EXPECT_NEAR(home->mapTo(error, home->rect().center()).x(), error->width() / 2, 2);
}

TEST(AppRouterTest, notFoundPushedOnTopOffersBackAndClosesWithIt)
{
    QWidget window;
    auto router = makeRouter();
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(router->view());
    window.resize(400, 800);
    window.show();
    router->go(QStringLiteral("/modes"));
    // push() returns a result that completes when the pushed page closes. It is kept here and
    // awaited after the back button has been clicked.
    auto pushed = router->push(QStringLiteral("/nowhere"));
    auto* error = dynamic_cast<RouteErrorScreen*>(router->currentPage());
    ASSERT_NE(error, nullptr);
    auto* title = error->findChild<QLabel*>(QStringLiteral("app_bar_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Not found"));
    // isVisible() is true only if the parents are shown too, which is why this test needs a real
    // window.
    ASSERT_TRUE(error->backButton()->isVisible());
    QTest::mouseClick(error->backButton(), Qt::LeftButton);
    EXPECT_EQ(pageName(*router), QStringLiteral("ModeSelectScreen"));
    // Leaving by the back button completes the push without a value, unlike a pop that carries
    // one.
    EXPECT_FALSE(qm::test::await(std::move(pushed)).has_value());

    // The same unknown location reached with go() has no page below it, so the back button must be
    // hidden. The router builds a new error page, hence the fresh cast instead of the earlier
    // pointer.
    router->go(QStringLiteral("/nowhere"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dynamic_cast<RouteErrorScreen*>(router->currentPage())->backButton()->isVisible());
}

TEST(AppRouterTest, screensThatHaveNotLandedShowNotFoundForTheirLocation)
{
    // Known routes without a builder must fall back to the error page instead of calling an empty
    // function.
    auto router = makeRouter(AppScreens{});
    for (const char* location : {"/daily", "/problem?mode=deep_session", "/play/abc", "/team/join"}) {
        router->go(QString::fromUtf8(location));
        EXPECT_EQ(pageName(*router), QStringLiteral("NotFound[No screen for\n%1]").arg(QLatin1String(location)));
    }
    router->go(QStringLiteral("/ideas/abc"));
    // A tab's route keeps the tabs around it even when its page is the error page, unlike the
    // unknown locations of the table, which are shown without a shell.
    ASSERT_NE(router->shell(), nullptr);
    EXPECT_EQ(pageName(*router), QStringLiteral("NotFound[No screen for\n/ideas/abc]"));
}

TEST(AppNavigationTest, goTeamJoinPushesAndCompletesWhenTheJoinScreenCloses)
{
    auto router = makeRouter();
    router->go(QStringLiteral("/"));
    // Serves both as the context from which navigation finds its router and as the page that must
    // still exist once the pushed ones close.
    QWidget* home = router->currentPage();
    auto pushed = AppNavigation::goTeamJoin(home);
    EXPECT_EQ(pageName(*router), QStringLiteral("JoinRoomScreen"));
    // The join page covers the tabs as well, so no shell is current although the home tab lies
    // underneath.
    EXPECT_EQ(router->shell(), nullptr);
    EXPECT_TRUE(qm::test::await(router->back()));
    // Compares the widget itself and not its name: the home page was kept under the pushed one,
    // not built again.
    EXPECT_EQ(router->currentPage(), home);
    EXPECT_FALSE(qm::test::await(std::move(pushed)).has_value());

    auto created = AppNavigation::goTeamCreate(home);
    EXPECT_EQ(pageName(*router), QStringLiteral("CreateRoomScreen"));
    // A value given to pop() travels to whoever pushed the page, here as the result of
    // goTeamCreate().
    router->pop(QVariant(QStringLiteral("room-7")));
    EXPECT_EQ(qm::test::await(std::move(created))->toString(), QStringLiteral("room-7"));
}

// One navigation call with the location and depth it must produce when started from the profile
// tab at depth 1. Depth 2 mostly means the call pushed onto that page; goOpportunity is different,
// as its 2 comes from the detail lying on the ideas list.
struct NavigationCase {
    const char* name;
    std::function<void(QWidget*)> navigate;
    const char* location;
    int depth;
};

TEST(AppNavigationTest, eachOperationReachesItsDestination)
{
    // goTeamJoin and goTeamCreate push in spite of their prefix, as their depth of 2 shows. The
    // entries ending in Action return a callable, and the second pair of parentheses runs it at
    // once.
    const std::vector<NavigationCase> cases = {
        {"goHome", [](QWidget* c) { AppNavigation::goHome(c); }, "/", 1},
        {"goModes", [](QWidget* c) { AppNavigation::goModes(c); }, "/modes", 1},
        {"goIdeas", [](QWidget* c) { AppNavigation::goIdeas(c); }, "/ideas", 1},
        {"goDaily", [](QWidget* c) { AppNavigation::goDaily(c); }, "/daily", 1},
        {"goOnboarding", [](QWidget* c) { AppNavigation::goOnboarding(c); }, "/onboarding", 1},
        {"goTeam", [](QWidget* c) { AppNavigation::goTeam(c); }, "/team", 1},
        {"pushTeam", [](QWidget* c) { AppNavigation::pushTeam(c); }, "/team", 2},
        {"pushSignIn", [](QWidget* c) { AppNavigation::pushSignIn(c); }, "/auth/sign-in", 2},
        {"goTeamJoin", [](QWidget* c) { AppNavigation::goTeamJoin(c); }, "/team/join", 2},
        {"goTeamCreate", [](QWidget* c) { AppNavigation::goTeamCreate(c); }, "/team/create", 2},
        {"goProblemSetup", [](QWidget* c) { AppNavigation::goProblemSetup(c, SoloMode::dailyThinking); },
            "/problem?mode=daily_thinking", 1},
        {"goPlay", [](QWidget* c) { AppNavigation::goPlay(c, QStringLiteral("s1")); }, "/play/s1", 1},
        {"goRecall", [](QWidget* c) { AppNavigation::goRecall(c, QStringLiteral("s1")); }, "/recall/s1", 1},
        {"goSummary", [](QWidget* c) { AppNavigation::goSummary(c, QStringLiteral("s1")); }, "/summary/s1", 1},
        {"goCanvas", [](QWidget* c) { AppNavigation::goCanvas(c, QStringLiteral("s1")); }, "/canvas/s1", 1},
        {"pushOpportunityCanvas", [](QWidget* c) { AppNavigation::pushOpportunityCanvas(c, QStringLiteral("s1")); },
            "/opportunity-canvas/s1", 2},
        {"goOpportunity", [](QWidget* c) { AppNavigation::goOpportunity(c, QStringLiteral("o1")); }, "/ideas/o1", 2},
        {"goTeamLobby", [](QWidget* c) { AppNavigation::goTeamLobby(c, QStringLiteral("r1")); }, "/team/lobby/r1", 1},
        {"goTeamPlay", [](QWidget* c) { AppNavigation::goTeamPlay(c, QStringLiteral("t1")); }, "/team/play/t1", 1},
        {"goTeamSummary", [](QWidget* c) { AppNavigation::goTeamSummary(c, QStringLiteral("t1")); },
            "/team/summary/t1", 1},
        {"goHomeAction", [](QWidget* c) { AppNavigation::goHomeAction(c)(); }, "/", 1},
        {"goModesAction", [](QWidget* c) { AppNavigation::goModesAction(c)(); }, "/modes", 1},
        {"goIdeasAction", [](QWidget* c) { AppNavigation::goIdeasAction(c)(); }, "/ideas", 1},
        {"goDailyAction", [](QWidget* c) { AppNavigation::goDailyAction(c)(); }, "/daily", 1},
        {"pushTeamAction", [](QWidget* c) { AppNavigation::pushTeamAction(c)(); }, "/team", 2},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto router = makeRouter();
        // No case leads to /profile, so a call that did nothing could not pass. The fresh router
        // per case keeps one case's stack from adding to the next one's depth.
        router->go(QStringLiteral("/profile"));
        c.navigate(router->currentPage());
        EXPECT_EQ(router->location(), QString::fromUtf8(c.location));
        EXPECT_EQ(router->depth(), c.depth);
    }
}

TEST(AppNavigationTest, aContextOutsideAnyRouterUsesTheApplicationRouter)
{
    auto router = makeRouter();
    // This widget has no router among its parents, so the calls below can only use the one
    // registered for the application.
    QWidget loose;
    AppNavigation::setApplicationRouter(router.get());
    AppNavigation::goDaily(&loose);
    EXPECT_EQ(router->location(), QStringLiteral("/daily"));
    // Clearing the registration keeps a pointer to this test's router from outliving it, and also
    // sets up the failing case that follows.
    AppNavigation::setApplicationRouter(nullptr);
    // The await is inside the expectation, so the error is caught whether the call throws directly
    // or hands it over in its result.
    EXPECT_THROW(qm::test::await(AppNavigation::pushSignIn(&loose)), qm::StateError);
}

// The space in "a b" stays a space and is not percent-encoded. Modes are written in snake case,
// one of the spellings the route table reads back.
TEST(AppRoutesTest, pathsInsertIdsUnchanged)
{
    const std::vector<std::pair<QString, const char*>> cases = {
        {AppRoutes::pathPlay(QStringLiteral("a b")), "/play/a b"},
        {AppRoutes::pathRecall(QStringLiteral("x")), "/recall/x"},
        {AppRoutes::pathProblem(SoloMode::quickFlip), "/problem?mode=quick_flip"},
        {AppRoutes::pathProblem(SoloMode::guidedSprint), "/problem?mode=guided_sprint"},
        {AppRoutes::pathProblem(SoloMode::deepSession), "/problem?mode=deep_session"},
        {AppRoutes::pathProblem(SoloMode::dailyThinking), "/problem?mode=daily_thinking"},
        {AppRoutes::pathSummary(QStringLiteral("x")), "/summary/x"},
        {AppRoutes::pathCanvas(QStringLiteral("x")), "/canvas/x"},
        {AppRoutes::pathOpportunityCanvas(QStringLiteral("x")), "/opportunity-canvas/x"},
        {AppRoutes::pathOpportunity(QStringLiteral("x")), "/ideas/x"},
        {AppRoutes::pathTeamLobby(QStringLiteral("x")), "/team/lobby/x"},
        {AppRoutes::pathTeamPlay(QStringLiteral("x")), "/team/play/x"},
        {AppRoutes::pathTeamReveal(QStringLiteral("x")), "/team/reveal/x"},
        {AppRoutes::pathTeamVote(QStringLiteral("x")), "/team/vote/x"},
        {AppRoutes::pathTeamCanvas(QStringLiteral("x")), "/team/canvas/x"},
        {AppRoutes::pathTeamFinal(QStringLiteral("x")), "/team/final/x"},
        {AppRoutes::pathTeamSummary(QStringLiteral("x")), "/team/summary/x"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(path, QString::fromUtf8(expected));
}

// A window of the given width holding the router's view.
struct ShellWindow {
    // The window has its final width before it is shown, and the router then leaves the splash,
    // which has no shell, for the home tab. After construction shell() can therefore find one.
    explicit ShellWindow(int width)
        : router(makeRouter())
    {
        window.resize(width, 800);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the view is exactly as wide as the window, so a test at 699 or 700 px
        // really gives the shell that width.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window.show();
        router->go(QStringLiteral("/"));
    }
    // Searches the window's children on each call and gives null when there is no shell among
    // them.
    AppShell* shell() const { return window.findChild<AppShell*>(); }

    QWidget window;
    std::unique_ptr<qm::Router> router;
};

// A window width and the chrome it must show: the bottom bar, the side rail, and the wordmark.
struct ChromeCase {
    int width;
    WindowSize size;
    bool bar;
    bool rail;
    bool wordmark;
};

class AppShellChromeTest : public ::testing::TestWithParam<ChromeCase> {};

TEST_P(AppShellChromeTest, chromeFollowsTheWindowSize)
{
    ShellWindow w(GetParam().width);
    AppShell* shell = w.shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->windowSize(), GetParam().size);
    EXPECT_EQ(shell->navigationBar()->isVisible(), GetParam().bar);
    QWidget* rail = w.window.findChild<QWidget*>(QStringLiteral("app_shell_rail"));
    // The rail exists at each tested width and is only hidden where it does not apply, so a
    // missing one is an error even on compact windows. The same holds for the wordmark.
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->isVisible(), GetParam().rail);
    QWidget* wordmark = w.window.findChild<QWidget*>(QStringLiteral("app_shell_wordmark"));
    ASSERT_NE(wordmark, nullptr);
    EXPECT_EQ(wordmark->isVisible(), GetParam().wordmark);
}

// Each threshold is tested from both sides: 699 and 700 for the change from bar to rail, 1099 and
// 1100 for the wordmark.
INSTANTIATE_TEST_SUITE_P(Widths, AppShellChromeTest,
    ::testing::Values(ChromeCase{699, WindowSize::compact, true, false, false},
        ChromeCase{700, WindowSize::medium, false, true, false},
        ChromeCase{1099, WindowSize::medium, false, true, false},
        ChromeCase{1100, WindowSize::expanded, false, true, true}));

TEST(AppShellTest, chromeChangesAtOnceWhenTheWindowCrossesAClass)
{
    ShellWindow w(699);
    EXPECT_EQ(w.shell()->windowSize(), WindowSize::compact);
    // The class is read without processing events in between, so the shell has to update within
    // the resize itself. This step also skips the medium class, and the next one shrinks back into
    // it.
    w.window.resize(1200, 800);
    EXPECT_EQ(w.shell()->windowSize(), WindowSize::expanded);
    w.window.resize(800, 800);
    EXPECT_EQ(w.shell()->windowSize(), WindowSize::medium);
}

// Snack bars float 16 px above the bottom bar, and above the window's bottom
// where there is no bar, following the window as it changes size.
TEST(AppShellTest, snackBarsFloatAboveTheBottomBar)
{
    ShellWindow w(400);
    SnackBar* bar = showSnackBar(w.shell(), QStringLiteral("Saved"));
    ASSERT_NE(bar, nullptr);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the extra 1. In a window 800 px high, a bar whose bottom is 783 leaves 800 - 783 - 1 = 16.
    const auto bottomGap = [&] { return w.window.height() - bar->geometry().bottom() - 1; };
    // Measured while the window is compact and reused after the bar has been hidden and shown
    // again, so its height must not change in between.
    const int barHeight = w.shell()->navigationBar()->height();
    EXPECT_EQ(bottomGap(), barHeight + 16);
    w.window.resize(400, 600);
    EXPECT_EQ(bottomGap(), barHeight + 16);
    // At 800 px the rail replaces the bottom bar, and only the 16 px remain.
    w.window.resize(800, 600);
    EXPECT_EQ(bottomGap(), 16);
    w.window.resize(500, 600);
    EXPECT_EQ(bottomGap(), barHeight + 16);
    // The splash has no shell. The snack bar stays up after the page it was shown from is left,
    // and must drop to the window's bottom edge.
    w.router->go(QStringLiteral("/splash"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bottomGap(), 16);
}

TEST(AppShellTest, tappingATabShowsItAsLeftAndTappingItAgainReturnsToItsFirstPage)
{
    ShellWindow w(400);
    w.router->go(QStringLiteral("/ideas/abc"));
    // Leaves the ideas tab while its detail page is open, so that the first click below has a
    // place to return to.
    w.shell()->onTap(0);
    EXPECT_EQ(pageName(*w.router), QStringLiteral("HomeScreen"));
    auto* ideasTab = w.window.findChild<QAbstractButton*>(QStringLiteral("app_shell_tab_2"));
    ASSERT_NE(ideasTab, nullptr);
    QTest::mouseClick(ideasTab, Qt::LeftButton);
    EXPECT_EQ(pageName(*w.router), QStringLiteral("OpportunityDetailScreen(abc)"));
    EXPECT_TRUE(ideasTab->isChecked());
    // The tab is already selected now, so this second click takes the other path and drops the
    // detail page.
    QTest::mouseClick(ideasTab, Qt::LeftButton);
    EXPECT_EQ(pageName(*w.router), QStringLiteral("IdeasScreen"));
    EXPECT_EQ(w.router->location(), QStringLiteral("/ideas"));
}

TEST(AppShellTest, tabsHaveTheirLabelsAndIcons)
{
    // The order matters: these indexes are the tab numbers used by the route table and by the
    // app_shell_tab_ object names.
    const auto& tabs = ShellTab::all();
    EXPECT_EQ(tabs[0].label, QStringLiteral("Home"));
    EXPECT_EQ(tabs[1].label, QStringLiteral("Play"));
    EXPECT_EQ(tabs[2].label, QStringLiteral("Ideas"));
    EXPECT_EQ(tabs[3].label, QStringLiteral("Profile"));
    EXPECT_EQ(tabs[2].selectedIcon, AppIcons::lightbulb);
    EXPECT_EQ(tabs[2].icon, AppIcons::lightbulbOutlined);
    ShellWindow w(400);
    auto* tab = w.window.findChild<QAbstractButton*>(QStringLiteral("app_shell_tab_1"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(tab->accessibleName(), QStringLiteral("Play"));
}

// Keyboard focus on a tab draws the kit's ring around the whole tab, never
// the pill that marks the selected one.
TEST(AppShellTest, aFocusedTabShowsTheRingNotTheSelectionPill)
{
    ShellWindow w(400);
    QApplication::setActiveWindow(&w.window);
    // A widget has keyboard focus only in an active window, so the focus checks below would fail
    // before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    auto* home = w.window.findChild<QAbstractButton*>(QStringLiteral("app_shell_tab_0"));
    auto* ideas = w.window.findChild<QAbstractButton*>(QStringLiteral("app_shell_tab_2"));
    ASSERT_TRUE(home && ideas);
    ASSERT_TRUE(home->isChecked());
    // Focus as Tab gives it to someone on the keyboard (an earlier test's
    // press would otherwise count as the last input).
    FocusRing::setKeyboardInUse(true);
    ideas->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ideas->hasFocus());
    ASSERT_TRUE(FocusRing::of(ideas)->isShowing());

    const QImage selected = home->grab().toImage();
    const QImage focused = ideas->grab().toImage();
    // Sampled near the bottom left corner, away from both pill and ring, to get the plain
    // background to compare with.
    const QColor bar = selected.pixelColor(2, selected.height() - 2);
    // The rows of the pill: beside the icon in the selected tab.
    const int x = selected.width() / 2 - 28;
    // Finds the pill's rows from the selected tab instead of assuming them: a row counts where the
    // pixel 28 px left of the middle differs from the background. The focused tab must show plain
    // background in those same rows. In a tab 100 px wide the column would be 50 - 28 = 22.
    int pillRows = 0;
    for (int y = 0; y < selected.height(); ++y) {
        if (selected.pixelColor(x, y) == bar)
            continue;
        ++pillRows;
        EXPECT_EQ(focused.pixelColor(x, y), bar) << y;
    }
    // Keeps the loop from passing on nothing, as it would if the column missed the pill.
    EXPECT_GT(pillRows, 20);
    // The ring's ink runs along the tab's top edge, inside its 4 px inset.
    EXPECT_EQ(focused.pixelColor(focused.width() / 2, 5), AppPalette::light().ink);
    // The selected but unfocused tab shows background at the same spot, so the ink found above
    // comes from focus.
    EXPECT_EQ(selected.pixelColor(selected.width() / 2, 5), bar);
}

TEST(WindowSizeTest, classesByWidth)
{
    // 699.5 stays compact: widths are compared as they are and not rounded up to the threshold.
    const std::vector<std::pair<qreal, WindowSize>> cases = {
        {0, WindowSize::compact}, {699, WindowSize::compact}, {699.5, WindowSize::compact},
        {700, WindowSize::medium}, {1099, WindowSize::medium}, {1100, WindowSize::expanded},
        {2000, WindowSize::expanded}};
    for (const auto& [width, size] : cases)
        EXPECT_EQ(WindowSizeX::forWidth(width), size) << width;
    EXPECT_EQ(toText(WindowSize::medium), QStringLiteral("WindowSize.medium"));
}

TEST(CenteredPaddingTest, widensTheSideInsetsToCentreTheContent)
{
    const QMarginsF insets(16, 8, 16, 48);
    // The default content width is 720. Of 1000, the insets take 32 and the content 720, leaving
    // 248; half of that, 124, is added to each side's 16 to give 140. Top and bottom stay as they
    // are.
    EXPECT_EQ(centeredPadding(insets, 1000), QMarginsF(140, 8, 140, 48));
    EXPECT_EQ(centeredPadding(insets, 700), insets);
    // There is room to spare for 640, but the width is below the threshold of 1100, so the insets
    // stay. At 1200 the spare 528 adds 264 to each side.
    EXPECT_EQ(centeredPadding(insets, 1000, 640, 1100), insets);
    EXPECT_EQ(centeredPadding(insets, 1200, 640, 1100), QMarginsF(280, 8, 280, 48));
    EXPECT_EQ(centeredPadding(insets, 752), insets); // extra exactly 0
}

TEST(ResponsiveColumnsTest, columnCountAndBoxWidth)
{
    // Three columns of at least 320 with two gaps of 16 need 992, which fits into 1000. Two need
    // 656, so 671 gives two and 655 only one. The result is capped at the requested count, as with
    // 2000, and is at least 1 even where a single minimum width does not fit, as with 100.
    EXPECT_EQ(ResponsiveColumns::columnsFor(1000, 3, 320, 16), 3);
    EXPECT_NEAR(ResponsiveColumns::boxWidth(1000, 3, 16), 322.667, 0.001);
    EXPECT_EQ(ResponsiveColumns::columnsFor(671, 3, 320, 16), 2);
    EXPECT_EQ(ResponsiveColumns::boxWidth(671, 2, 16), 327.5);
    EXPECT_EQ(ResponsiveColumns::columnsFor(655, 3, 320, 16), 1);
    EXPECT_EQ(ResponsiveColumns::columnsFor(2000, 2, 320, 16), 2);
    EXPECT_EQ(ResponsiveColumns::columnsFor(100, 3, 320, 16), 1);
}

TEST(ResponsiveColumnsTest, laysChildrenOutInRowsAndOneColumnOnCompactWindows)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget*> children;
    for (int i = 0; i < 4; ++i) {
        auto* child = new QWidget;
        // The heights 50, 60, 70 and 80 all differ, so the positions below show which child set
        // the height of a row.
        child->setFixedHeight(50 + i * 10);
        child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        child->setMinimumWidth(10);
        child->setMaximumWidth(QWIDGETSIZE_MAX);
        children.push_back(child);
    }
    auto* columns = new ResponsiveColumns(children, 3);
    layout->addWidget(columns);
    layout->addStretch(1);
    window.resize(1000, 800);
    window.show();
    EXPECT_EQ(columns->columns(), 3);
    // Box edges are rounded, not widths: the first ends at 322.67, so 323, and the second starts
    // at 338.67, so 339. The child keeps its own height of 50 although its row is 70 high.
    EXPECT_EQ(children[0]->geometry(), QRect(0, 0, 323, 50));
    EXPECT_EQ(children[1]->geometry().x(), 339);
    EXPECT_EQ(children[2]->geometry().right(), 999);
    // Row height is the tallest in the row; no gap between rows.
    EXPECT_EQ(children[3]->geometry().topLeft(), QPoint(0, 70));

    window.resize(600, 800);
    EXPECT_EQ(columns->columns(), 1);
    EXPECT_EQ(children[1]->geometry(), QRect(0, 50, 600, 60));
}

TEST(MaxWidthBoxTest, thresholdShowsTheChildAtFullWidthOnNarrowerWindows)
{
    // A threshold of 1100 leaves the child at full width below it and caps it at 640 above. With a
    // threshold of 0 the cap applies at any width, and a narrower window simply limits the child
    // to its own width.
    EXPECT_EQ(MaxWidthBox::childWidth(1000, 1000, 640, 1100), 1000);
    EXPECT_EQ(MaxWidthBox::childWidth(1200, 1200, 640, 1100), 640);
    EXPECT_EQ(MaxWidthBox::childWidth(500, 500, 720, 0), 500);
    EXPECT_EQ(MaxWidthBox::childWidth(900, 900, 720, 0), 720);

    for (const auto& [width, expected] : std::vector<std::pair<int, int>>{{1000, 1000}, {1200, 640}}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* child = new QWidget;
        layout->addWidget(new MaxWidthBox(child, 640, Qt::AlignTop | Qt::AlignHCenter, 1100));
        window.resize(width, 400);
        window.show();
        EXPECT_EQ(child->width(), expected);
        // At 1200 the child starts at (1200 - 640) / 2 = 280; at 1000 it fills the window and
        // starts at 0.
        EXPECT_EQ(child->x(), (width - expected) / 2);
    }
}

} // namespace
} // namespace qm

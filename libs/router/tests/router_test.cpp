/*
 * Exercises the router from outside: the tests build one over a fixed route table, drive it with
 * go, push, pop, back and goBranch, and then read back the page, location, depth and shell. Pages
 * carry their route name and path parameters as the object name, so a test can tell which page is
 * on top by comparing strings. Table-driven tests cover matching and the back keys. A push returns
 * something to await, and it yields the value the page was closed with, or no value if the page
 * went away some other way. Pages are replaced through deferred deletion, so tests that check
 * lifetimes flush those events first.
 */
#include "qm/router.h"

#include "qm/errors.h"
#include "qm/testsupport.h"

#include <QApplication>
#include <QCoroTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A page that names its route and parameters, so a test can tell pages apart.
QWidget* namedPage(const qm::RouteState& state)
{
    auto* label = new QLabel;
    QString name = state.name;
    // Each value is appended after a colon, so "/items/9" on the route named "item" gives
    // "item:9". Page names expected throughout the tests depend on this format.
    for (const auto& [key, value] : state.pathParameters)
        name += QLatin1Char(':') + value;
    label->setObjectName(name);
    label->setText(state.location);
    return label;
}

// Gives the route namedPage as its builder, so tables made with it need no page code of their own.
// Children are moved in, and a child path is written relative to its parent.
qm::Route route(const QString& path, const QString& name, std::vector<qm::Route> children = {})
{
    return qm::Route{path, name, namedPage, std::move(children)};
}

QWidget* shellFrame(qm::ShellNavigation& navigation)
{
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("shell"));
    auto* layout = new QVBoxLayout(frame);
    // The frame has to place the branch view itself, because that widget is where the pages of the
    // shell's branches appear.
    layout->addWidget(navigation.branchView());
    return frame;
}

// The order of the entries is part of the contract: MatchCase::entry holds indexes into this list,
// so an entry inserted in the middle shifts the expected numbers in the match table. The indexes
// run from 0 for "/start" to 6 for the shell.
qm::RouterConfig testConfig()
{
    qm::RouterConfig config;
    config.initialLocation = QStringLiteral("/start");
    // With no transition time, page changes in these tests do not depend on an animation. The one
    // test that wants a transition sets its own duration.
    config.transition = 0ms;
    config.routes.emplace_back(route(QStringLiteral("/start"), QStringLiteral("start")));
    config.routes.emplace_back(route(QStringLiteral("/items/:id"), QStringLiteral("item")));
    config.routes.emplace_back(route(QStringLiteral("/dup"), QStringLiteral("firstDup")));
    // Same path as the entry before it, to prove that the first match wins: "/dup" must give entry
    // 2 and "firstDup", never entry 3.
    config.routes.emplace_back(route(QStringLiteral("/dup"), QStringLiteral("secondDup")));
    config.routes.emplace_back(route(QStringLiteral("/q"), QStringLiteral("query")));
    config.routes.emplace_back(route(QStringLiteral("/team/vote/:cardId"), QStringLiteral("vote")));
    qm::ShellRoute shell;
    shell.build = shellFrame;
    shell.branches.push_back({{route(QStringLiteral("/"), QStringLiteral("home"))}, {}});
    // The empty name is deliberate input: the match table expects "/tab" to be found with "" as
    // its route name, so a match cannot be judged by whether its name is filled.
    shell.branches.push_back({{route(QStringLiteral("/tab"), QString())}, {}});
    // The child path ":id" has no leading slash and extends its parent, so "/ideas/abc" yields two
    // stacked pages, "ideas" below and "idea" with id "abc" on top.
    shell.branches.push_back(
        {{route(QStringLiteral("/ideas"), QStringLiteral("ideas"), {route(QStringLiteral(":id"), QStringLiteral("idea"))})},
            {}});
    // The shell must stay the last entry. A later test takes config.routes.back() as a ShellRoute,
    // and std::get would throw bad_variant_access on a plain route.
    config.routes.emplace_back(std::move(shell));
    config.notFound = [](const qm::RouteState& state) -> QWidget* {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("notFound"));
        label->setText(state.location);
        return label;
    };
    return config;
}

QString pageName(const qm::Router& router)
{
    // Before the view exists there is no current page, so the placeholder turns a null page into a
    // readable mismatch instead of a crash.
    return router.currentPage() ? router.currentPage()->objectName() : QStringLiteral("<none>");
}

// Delivers pending deleteLater() calls without running an event loop. Without it a QPointer to a
// discarded page would still be set, and a check that a page survived could pass merely because
// its deletion had not happened yet.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct MatchCase {
    const char* location;
    bool found;
    // Index into RouterConfig::routes, or -1 when nothing matches.
    int entry;
    // Index of the branch within the shell, or -1 when the match is a top-level route or there is
    // none.
    int branch;
    std::vector<QString> names; // route names from the outermost page up
    std::vector<std::pair<QString, QString>> parameters; // of the top page
    std::vector<std::pair<QString, QString>> query; // of the top page
};

class RouterMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RouterMatchTest, matchesInTableOrder)
{
    // Matching needs only the configuration, so no view is created here.
    qm::Router router(testConfig());
    const MatchCase& c = GetParam();
    const qm::RouteMatch match = router.match(QString::fromUtf8(c.location));
    EXPECT_EQ(match.found, c.found);
    EXPECT_EQ(match.entry, c.entry);
    EXPECT_EQ(match.branch, c.branch);
    std::vector<QString> names;
    for (const auto& state : match.stack)
        names.push_back(state.name);
    // A miss still has a stack entry, checked below for its location and query, so the names are
    // compared only for a hit.
    if (c.found) {
        EXPECT_EQ(names, c.names);
    }
    // Must be an ASSERT, because the lines below call back(), which is undefined on an empty
    // vector.
    ASSERT_FALSE(match.stack.empty());
    // The location is kept exactly as given, with its escapes, trailing slash and query:
    // "/items/a%20b" stays as it is here, while the id parameter is decoded to "a b".
    EXPECT_EQ(match.stack.back().location, QString::fromUtf8(c.location));
    EXPECT_EQ(match.stack.back().pathParameters, c.parameters);
    EXPECT_EQ(match.stack.back().queryParameters, c.query);
}

// The cases fix the edges of matching. One trailing slash is tolerated, an empty location means
// "/", letter case counts, and a missing leading slash is a miss. A parameter takes exactly one
// segment, so neither "/items" nor "/items/abc/def" matches. Repeated query keys are kept in
// order, an empty value is kept as "", and the query is parsed even when the path is not found.
INSTANTIATE_TEST_SUITE_P(Table, RouterMatchTest,
    ::testing::Values(MatchCase{"/start", true, 0, -1, {"start"}, {}, {}},
        MatchCase{"/items/abc", true, 1, -1, {"item"}, {{"id", "abc"}}, {}},
        MatchCase{"/items/a%20b", true, 1, -1, {"item"}, {{"id", "a b"}}, {}},
        MatchCase{"/items/abc/", true, 1, -1, {"item"}, {{"id", "abc"}}, {}},
        MatchCase{"/items", false, -1, -1, {}, {}, {}},
        MatchCase{"/items/abc/def", false, -1, -1, {}, {}, {}},
        MatchCase{"/dup", true, 2, -1, {"firstDup"}, {}, {}},
        MatchCase{"/q?mode=x&mode=y&empty=", true, 4, -1, {"query"}, {}, {{"mode", "x"}, {"mode", "y"}, {"empty", ""}}},
        MatchCase{"/team/vote", false, -1, -1, {}, {}, {}},
        MatchCase{"/", true, 6, 0, {"home"}, {}, {}},
        MatchCase{"", true, 6, 0, {"home"}, {}, {}},
        MatchCase{"/tab", true, 6, 1, {""}, {}, {}},
        MatchCase{"/ideas", true, 6, 2, {"ideas"}, {}, {}},
        MatchCase{"/ideas/abc?from=home", true, 6, 2, {"ideas", "idea"}, {{"id", "abc"}}, {{"from", "home"}}},
        MatchCase{"/Start", false, -1, -1, {}, {}, {}},
        MatchCase{"start", false, -1, -1, {}, {}, {}},
        MatchCase{"/missing?x=1", false, -1, -1, {}, {}, {{"x", "1"}}}));

TEST(RouterTest, viewShowsTheInitialLocation)
{
    qm::Router router(testConfig());
    EXPECT_EQ(router.currentPage(), nullptr);
    // Asking for the view is what builds the first page; until then currentPage() is null. That is
    // why the other tests call view() before they navigate.
    QWidget* view = router.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(router.location(), QStringLiteral("/start"));
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
    EXPECT_EQ(qm::Router::of(router.currentPage()), &router);
    EXPECT_EQ(router.shell(), nullptr);
    EXPECT_FALSE(router.canPop());
}

TEST(RouterTest, unmatchedLocationShowsNotFoundWithTheWholeLocation)
{
    qm::Router router(testConfig());
    router.view();
    // The route "/team/vote/:cardId" needs a third segment, so this location falls through to the
    // notFound builder.
    router.go(QStringLiteral("/team/vote?x=1"));
    EXPECT_EQ(pageName(router), QStringLiteral("notFound"));
    EXPECT_EQ(static_cast<QLabel*>(router.currentPage())->text(), QStringLiteral("/team/vote?x=1"));
    EXPECT_EQ(router.location(), QStringLiteral("/team/vote?x=1"));
}

TEST(RouterTest, goToTheShellShowsTheBranchAndNestedChildAboveItsParent)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/ideas/abc"));
    ASSERT_NE(router.shell(), nullptr);
    EXPECT_EQ(router.shell()->currentIndex(), 2);
    EXPECT_EQ(pageName(router), QStringLiteral("idea:abc"));
    // Going straight to the child also lays its parent underneath, which is why depth is 2 and a
    // pop lands on "/ideas" although that page was never visited.
    EXPECT_EQ(router.depth(), 2);
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(pageName(router), QStringLiteral("ideas"));
    EXPECT_EQ(router.location(), QStringLiteral("/ideas"));
    EXPECT_FALSE(router.canPop());
}

TEST(RouterTest, branchesKeepTheirStacksAliveAcrossTabSwitches)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/ideas/abc"));
    // A QPointer clears itself when its widget is destroyed, so it can show later whether the page
    // lived through the tab switches.
    QPointer<QWidget> detail = router.currentPage();
    router.shell()->goBranch(0);
    EXPECT_EQ(pageName(router), QStringLiteral("home"));
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    router.shell()->goBranch(1);
    EXPECT_EQ(router.location(), QStringLiteral("/tab"));
    router.shell()->goBranch(2);
    // Flushed before the check so that a page merely scheduled for deletion would be caught too.
    flushDeletes();
    ASSERT_TRUE(detail);
    EXPECT_EQ(router.currentPage(), detail.data());
    EXPECT_EQ(router.location(), QStringLiteral("/ideas/abc"));
}

TEST(RouterTest, goBranchToTheCurrentTabWithInitialLocationReturnsToItsFirstPage)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/ideas"));
    // Remembers the list widget itself, since the final check is that the reset uncovers this same
    // page rather than a new one with the same name.
    QPointer<QWidget> list = router.currentPage();
    router.go(QStringLiteral("/ideas/abc"));
    EXPECT_EQ(router.depth(), 2);
    router.shell()->goBranch(2); // the tab already shown: nothing changes
    EXPECT_EQ(pageName(router), QStringLiteral("idea:abc"));
    // With true as the second argument the current branch is cut back to its first page, where the
    // plain call above left the detail page on top.
    router.shell()->goBranch(2, true);
    flushDeletes();
    EXPECT_EQ(router.currentPage(), list.data());
    EXPECT_EQ(router.location(), QStringLiteral("/ideas"));
}

TEST(RouterTest, goKeepsSharedPagesAndRebuildsOnADifferentQuery)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/q?mode=a"));
    QPointer<QWidget> first = router.currentPage();
    // An identical location keeps the widget, while the next call, which differs only in its
    // query, must replace it.
    router.go(QStringLiteral("/q?mode=a"));
    EXPECT_EQ(router.currentPage(), first.data());
    router.go(QStringLiteral("/q?mode=b"));
    flushDeletes();
    EXPECT_FALSE(first);
    EXPECT_EQ(router.currentState().queryParameter(QStringLiteral("mode")), QStringLiteral("b"));
}

TEST(RouterTest, goToATopLevelRouteLeavesTheShellAndAReturnBuildsFreshBranches)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/ideas/abc"));
    QPointer<QWidget> detail = router.currentPage();
    router.go(QStringLiteral("/items/7"));
    EXPECT_EQ(router.shell(), nullptr);
    EXPECT_EQ(pageName(router), QStringLiteral("item:7"));
    EXPECT_FALSE(router.canPop());
    flushDeletes();
    EXPECT_FALSE(detail);
    router.go(QStringLiteral("/"));
    ASSERT_NE(router.shell(), nullptr);
    // The earlier visit left "/ideas/abc" on this branch. Finding "ideas" on top shows that
    // leaving the shell with go discarded the branch stacks, unlike switching tabs.
    router.shell()->goBranch(2);
    EXPECT_EQ(pageName(router), QStringLiteral("ideas"));
}

TEST(RouterTest, pushCompletesWithTheValueThePageWasClosedWith)
{
    qm::Router router(testConfig());
    router.view();
    // The page is already in place when push returns, so it can be checked before anything is
    // awaited. The returned object completes only once the page is closed.
    auto pushed = router.push(QStringLiteral("/items/9"));
    EXPECT_EQ(pageName(router), QStringLiteral("item:9"));
    EXPECT_TRUE(router.canPop());
    router.pop(QVariant(42));
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
    const auto result = qm::test::await(std::move(pushed));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toInt(), 42);
}

TEST(RouterTest, pushCompletesWithoutValueOnBackAndWhenAGoRemovesIt)
{
    qm::Router router(testConfig());
    router.view();
    auto closedByBack = router.push(QStringLiteral("/items/1"));
    EXPECT_TRUE(qm::test::await(router.back()));
    EXPECT_FALSE(qm::test::await(std::move(closedByBack)).has_value());

    // Here go replaces the stack that held the pushed page, and the pending push must complete
    // empty instead of waiting forever.
    auto removedByGo = router.push(QStringLiteral("/items/2"));
    router.go(QStringLiteral("/dup"));
    EXPECT_FALSE(qm::test::await(std::move(removedByGo)).has_value());
    EXPECT_EQ(pageName(router), QStringLiteral("firstDup"));
}

TEST(RouterTest, pushOfUnmatchedLocationLaysTheNotFoundPage)
{
    qm::Router router(testConfig());
    router.view();
    auto pushed = router.push(QStringLiteral("/nowhere"));
    EXPECT_EQ(pageName(router), QStringLiteral("notFound"));
    router.pop();
    EXPECT_FALSE(qm::test::await(std::move(pushed)).has_value());
}

TEST(RouterTest, pushInsideTheShellStacksOnTheBranchAndTabResetCompletesIt)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/"));
    auto pushed = router.push(QStringLiteral("/ideas/x"));
    // Pushing a location of another branch switches to that branch: the shell was on "home" at
    // index 0 and moves to index 2, with "ideas" below the pushed "idea:x".
    EXPECT_EQ(router.shell()->currentIndex(), 2);
    EXPECT_EQ(pageName(router), QStringLiteral("idea:x"));
    EXPECT_EQ(router.depth(), 2);
    router.shell()->goBranch(2, true);
    EXPECT_EQ(pageName(router), QStringLiteral("ideas"));
    EXPECT_FALSE(qm::test::await(std::move(pushed)).has_value());
}

TEST(RouterTest, pushOfATabLocationFromOutsideItsShellFails)
{
    qm::Router router(testConfig());
    router.view();
    // The current page is "/start", so there is no shell whose branch could take the page. The
    // error comes out when the push is awaited, and the page shown stays as it was.
    EXPECT_THROW(qm::test::await(router.push(QStringLiteral("/ideas"))), qm::StateError);
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
}

TEST(RouterTest, topLevelPushAboveTheShellHidesIt)
{
    qm::Router router(testConfig());
    router.view();
    router.go(QStringLiteral("/ideas"));
    auto pushed = router.push(QStringLiteral("/items/3"));
    // shell() reports the shell only while it is showing. The covered shell is still in the stack,
    // as the depth of 2 and its return after the pop confirm.
    EXPECT_EQ(router.shell(), nullptr);
    EXPECT_EQ(router.depth(), 2);
    router.pop(QVariant(QStringLiteral("done")));
    ASSERT_NE(router.shell(), nullptr);
    EXPECT_EQ(pageName(router), QStringLiteral("ideas"));
    EXPECT_EQ(qm::test::await(std::move(pushed))->toString(), QStringLiteral("done"));
}

TEST(RouterTest, popWithASinglePageDoesNothing)
{
    qm::Router router(testConfig());
    router.view();
    router.pop();
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
    // back() reports whether a page was closed, so with a single page it yields false.
    EXPECT_FALSE(qm::test::await(router.back()));
}

TEST(RouterTest, popGuardRefusesBackButNotAnExplicitPop)
{
    qm::Router router(testConfig());
    router.view();
    auto pushed = router.push(QStringLiteral("/items/5"));
    bool allow = false;
    int asked = 0;
    // The guard is tied to the page it is given. The counter shows how often it is consulted: once
    // for the refused back and once for the allowed one, which makes 2.
    new qm::PopGuard(router.currentPage(), [&] {
        ++asked;
        return allow;
    });
    EXPECT_FALSE(qm::test::await(router.back()));
    EXPECT_EQ(pageName(router), QStringLiteral("item:5"));
    allow = true;
    EXPECT_TRUE(qm::test::await(router.back()));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(pageName(router), QStringLiteral("start"));

    auto second = router.push(QStringLiteral("/items/6"));
    // This guard refuses every time, yet the pop below still closes the page and delivers its
    // value: only back() consults guards.
    new qm::PopGuard(router.currentPage(), [] { return false; });
    router.pop(QVariant(1));
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
    EXPECT_EQ(qm::test::await(std::move(second))->toInt(), 1);
}

TEST(RouterTest, asyncPopGuardOnANestedWidgetIsAwaited)
{
    qm::Router router(testConfig());
    router.view();
    auto pushed = router.push(QStringLiteral("/items/5"));
    // The guard hangs on a child of the page, to show that back() finds guards below the page
    // widget as well as on it.
    auto* inner = new QWidget(router.currentPage());
    new qm::PopGuard(inner, qm::PopGuard::Check([]() -> QCoro::Task<bool> {
        QTimer timer;
        timer.setSingleShot(true);
        // The short wait makes the check really suspend, so back() cannot have its answer at once
        // and has to wait for the false that follows.
        timer.start(1);
        co_await timer;
        co_return false;
    }));
    EXPECT_FALSE(qm::test::await(router.back()));
    EXPECT_EQ(pageName(router), QStringLiteral("item:5"));
}

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool pops;
};

class RouterKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RouterKeyTest, backKeysPopTheTopPage)
{
    qm::Router router(testConfig());
    router.view();
    auto pushed = router.push(QStringLiteral("/items/8"));
    QKeyEvent press(QEvent::KeyPress, GetParam().key, GetParam().modifiers);
    // A new key event starts out accepted. Clearing the flag means that finding it set afterwards
    // proves that something handled the key.
    press.setAccepted(false);
    QCoreApplication::sendEvent(router.currentPage(), &press);
    // Without guards the pop needs no event loop turn.
    EXPECT_EQ(press.isAccepted(), GetParam().pops);
    // Compares two booleans so that one line covers both kinds of case: the start page must be
    // showing exactly when the key is meant to pop.
    EXPECT_EQ(pageName(router) == QStringLiteral("start"), GetParam().pops);
}

// Only plain Escape and Alt+Left go back. The near misses matter as much, because Left and
// Backspace on their own are ordinary editing keys.
INSTANTIATE_TEST_SUITE_P(Keys, RouterKeyTest,
    ::testing::Values(KeyCase{Qt::Key_Escape, Qt::NoModifier, true}, KeyCase{Qt::Key_Left, Qt::AltModifier, true},
        KeyCase{Qt::Key_Left, Qt::NoModifier, false}, KeyCase{Qt::Key_Escape, Qt::ShiftModifier, false},
        KeyCase{Qt::Key_Backspace, Qt::NoModifier, false}));

TEST(RouterTest, escapeOnASinglePageIsLeftToTheWindow)
{
    qm::Router router(testConfig());
    router.view();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    press.setAccepted(false);
    QCoreApplication::sendEvent(router.currentPage(), &press);
    // With nothing to pop the event must stay unaccepted, so that an enclosing window can still
    // act on Escape.
    EXPECT_FALSE(press.isAccepted());
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
}

TEST(RouterTest, signalsReportLocationAndStackChanges)
{
    qm::Router router(testConfig());
    router.view();
    QStringList locations;
    int stackChanges = 0;
    // Connected after view(), so the initial "/start" is not among the recorded locations.
    QObject::connect(&router, &qm::Router::locationChanged, [&](const QString& location) { locations << location; });
    QObject::connect(&router, &qm::Router::stackChanged, [&] { ++stackChanges; });
    router.go(QStringLiteral("/ideas/abc"));
    router.shell()->goBranch(0);
    // The branch switch has already made "/" the location. This go therefore adds no third
    // location, although three stack changes are expected in total.
    router.go(QStringLiteral("/"));
    EXPECT_EQ(locations, (QStringList{QStringLiteral("/ideas/abc"), QStringLiteral("/")}));
    EXPECT_EQ(stackChanges, 3);
}

TEST(RouterTest, branchWhoseInitialLocationLeadsElsewhereIsRejected)
{
    qm::RouterConfig config = testConfig();
    // "/start" is a top-level route outside this branch, so the branch could not open on it. The
    // constructor rejects the table instead of leaving the failure to the first visit.
    std::get<qm::ShellRoute>(config.routes.back()).branches[1].initialLocation = QStringLiteral("/start");
    EXPECT_THROW(qm::Router router(std::move(config)), qm::ArgumentError);
}

TEST(RouterTest, destroyingTheRouterCompletesPendingPushes)
{
    // Held by pointer so that the router can be destroyed while the push is still pending and the
    // push awaited afterwards.
    auto router = std::make_unique<qm::Router>(testConfig());
    router->view();
    auto pushed = router->push(QStringLiteral("/items/1"));
    router.reset();
    EXPECT_FALSE(qm::test::await(std::move(pushed)).has_value());
}

TEST(RouterTest, transitionOnAShownViewLeavesTheNewPageInPlace)
{
    qm::Router router(testConfig());
    router.setTransitionDuration(30ms);
    QWidget* view = router.view();
    view->resize(300, 400);
    // The view must really be shown, since isVisible() at the end is true only if the page's
    // ancestors are visible too.
    view->show();
    auto pushed = router.push(QStringLiteral("/items/1"));
    EXPECT_EQ(pageName(router), QStringLiteral("item:1"));
    // Pops straight after the push without waiting out the 30 ms, so the return must work even if
    // the first transition is still under way.
    router.pop();
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
    EXPECT_FALSE(qm::test::await(std::move(pushed)).has_value());
    EXPECT_TRUE(router.currentPage()->isVisible());
}

} // namespace

// A page made with the host as its parent is built where it will show: in
// the router's view, at the top level and in a shell's branch, and is the
// page shown once built; outside a build there is no host.
TEST(RouterTest, pageHostIsThePlaceThePageGoesIntoWhileItIsBuilt)
{
    struct Built {
        QWidget* host = nullptr;
        qm::Router* routerOfHost = nullptr;
        QWidget* page = nullptr;
    };
    // Declared before the router because the builder stored in the router's configuration refers
    // to it, and locals are destroyed in reverse order.
    std::vector<Built> built;
    const qm::PageBuilder hosted = [&](const qm::RouteState& state) -> QWidget* {
        Built entry;
        // Read inside the builder, the only time a host is expected; the checks outside a build
        // want null.
        entry.host = qm::Router::pageHost();
        entry.routerOfHost = entry.host ? qm::Router::of(entry.host) : nullptr;
        entry.page = new QLabel(state.location, entry.host);
        entry.page->setObjectName(state.name);
        built.push_back(entry);
        return entry.page;
    };
    qm::RouterConfig config = testConfig();
    config.routes.insert(config.routes.begin(), qm::Route{QStringLiteral("/hosted"), QStringLiteral("hosted"), hosted, {}});
    qm::ShellRoute shell;
    shell.build = shellFrame;
    shell.branches.push_back({{qm::Route{QStringLiteral("/inTab"), QStringLiteral("inTab"), hosted, {}}}, {}});
    // Both additions go to the front, which leaves the original shell last but moves "/start" from
    // index 0 to 2. Nothing here relies on indexes, as the locations are matched by path.
    config.routes.insert(config.routes.begin(), std::move(shell));
    qm::Router router(std::move(config));
    QWidget* view = router.view();
    EXPECT_EQ(qm::Router::pageHost(), nullptr);

    for (const QString& location : {QStringLiteral("/hosted"), QStringLiteral("/inTab")}) {
        SCOPED_TRACE(location.toStdString());
        const size_t before = built.size();
        router.go(location);
        // Exactly one page per go, so built.back() below is certain to be the page for this
        // location.
        ASSERT_EQ(built.size(), before + 1);
        const Built& entry = built.back();
        ASSERT_NE(entry.host, nullptr);
        EXPECT_TRUE(view->isAncestorOf(entry.host));
        EXPECT_EQ(entry.routerOfHost, &router);
        EXPECT_EQ(router.currentPage(), entry.page);
        EXPECT_EQ(entry.page->parentWidget(), entry.host);
        // The view itself is never shown in this test, so isVisible() would be false. isVisibleTo
        // asks whether the page would appear if the view did.
        EXPECT_TRUE(entry.page->isVisibleTo(view));
        EXPECT_EQ(qm::Router::pageHost(), nullptr);
    }
    // A builder that ignores the host still has its page put in place.
    router.go(QStringLiteral("/start"));
    EXPECT_EQ(pageName(router), QStringLiteral("start"));
    EXPECT_TRUE(view->isAncestorOf(router.currentPage()));
    flushDeletes();
}

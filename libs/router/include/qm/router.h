#pragma once
// A page router for Qt Widgets.
//
// A location is a path with an optional query ("/problem?mode=deep_session").
// The router matches it against a table of routes, tried in order, and shows
// the page stack it names inside one host widget (view()).
//
// - Route: a path pattern whose segments are literals or ":name" parameters,
//   a builder that makes the page from the matched RouteState, and optional
//   child routes whose patterns are relative (":id" below "/ideas"). A child
//   match stacks the child's page above its parent's.
// - ShellRoute: a frame (tabs) around branches. Each branch keeps its own page
//   stack alive while the shell is shown; only the current branch is visible
//   (an indexed stack). The shell's builder receives the ShellNavigation and
//   must place its branchView() inside the frame.
// - A location that matches nothing shows the not-found page, built with the
//   whole location.
//
// go() replaces the whole stack by the one the location names (keeping the
// pages both stacks share, so their state survives). push() lays the
// location's page on top of the visible stack; its task completes when that
// page closes, with the value it was closed with, if any (none when it was
// removed by a go or a tab reset). back() closes the top page when the stack
// allows it and no PopGuard on that page refuses; Escape and Alt+Left call it.
//
// Everything runs on the interface thread. Pages are owned by the router and
// deleted (deleteLater) when they leave the stack.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

// What a page is built from.
struct RouteState {
    // The location this page stands for: the whole requested location (path
    // and query) for the top page of a match, the matched path for a parent
    // page below it.
    QString location;
    // The part of the path that this route matched ("/ideas" for the list
    // below "/ideas/abc").
    QString matchedLocation;
    // The route's name, empty when it has none (and for the not-found page).
    QString name;
    // The route's whole pattern ("/ideas/:id"), empty for the not-found page.
    QString pattern;
    // Path parameters by name, percent-decoded.
    std::vector<std::pair<QString, QString>> pathParameters;
    // Query parameters in order, percent-decoded.
    std::vector<std::pair<QString, QString>> queryParameters;

    // The parameter's text; empty when the route has no such parameter.
    QString pathParameter(const QString& name) const;
    // The first value of the query parameter, none when absent.
    std::optional<QString> queryParameter(const QString& name) const;

    bool operator==(const RouteState&) const = default;
};

using PageBuilder = std::function<QWidget*(const RouteState&)>;

struct Route {
    QString path;
    QString name;
    PageBuilder build;
    std::vector<Route> children;
};

class ShellNavigation;
using ShellBuilder = std::function<QWidget*(ShellNavigation&)>;

struct ShellBranch {
    std::vector<Route> routes;
    // Shown when the branch is first visited or reset; empty means the path of
    // its first route.
    QString initialLocation;
};

struct ShellRoute {
    std::vector<ShellBranch> branches;
    ShellBuilder build;
};

using RouteEntry = std::variant<Route, ShellRoute>;

struct RouterConfig {
    QString initialLocation = QStringLiteral("/");
    std::vector<RouteEntry> routes;
    // Built with the unmatched location as its RouteState::location; a plain
    // label when not given.
    PageBuilder notFound;
    // The default page transition; zero shows changes at once.
    std::chrono::milliseconds transition{220};
};

// The result of matching a location against the table.
struct RouteMatch {
    bool found = false;
    // Index of the matched entry in RouterConfig::routes, -1 when not found.
    int entry = -1;
    // The shell branch, -1 for a top-level route or no match.
    int branch = -1;
    // The pages from the outermost to the top one; for no match, the single
    // state of the not-found page.
    std::vector<RouteState> stack;
};

class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(RouterConfig config, QObject* parent = nullptr);
    ~Router() override;

    // Matches without navigating.
    RouteMatch match(const QString& location) const;

    // The host widget; the first call shows the initial location. The caller
    // places it in a window; the router deletes it when it is destroyed first.
    QWidget* view();

    // The router whose view holds the widget, or null (also while a page is
    // still being built and has no parent yet).
    static Router* of(const QWidget* widget);

    // While a page's builder runs, the widget the page is then put in, else
    // null. A page made with it as its parent is built where it will show,
    // in the window's style and at the window's width, instead of being
    // styled again whole when it is put in.
    static QWidget* pageHost();

    // The location of the top visible page.
    QString location() const;
    // The state of the top visible page (inside the shell's current branch
    // when the shell is shown).
    RouteState currentState() const;
    QWidget* currentPage() const;
    // The shell's navigation while a shell is the top page, else null.
    ShellNavigation* shell() const;
    // Page count of the visible stack (the current branch's when the shell is
    // on top and its branch holds more than one page).
    int depth() const;

    void go(const QString& location);
    QCoro::Task<std::optional<QVariant>> push(const QString& location);

    bool canPop() const;
    // Closes the top page of the visible stack with the value, regardless of
    // guards. Does nothing when the stack cannot pop.
    void pop(std::optional<QVariant> result = std::nullopt);
    // Closes the top page when the stack can pop and every PopGuard on the
    // page allows it. Answers whether it closed.
    QCoro::Task<bool> back();

    void setTransitionDuration(std::chrono::milliseconds duration);
    std::chrono::milliseconds transitionDuration() const;

signals:
    void locationChanged(const QString& location);
    // Any change of the visible stack (depth, top page, tab).
    void stackChanged();

private:
    friend class ShellNavigation;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Handed to a shell's builder: the current branch, switching branches and the
// view of the branches' stacks.
class ShellNavigation : public QObject {
    Q_OBJECT
public:
    int currentIndex() const;
    int branchCount() const;
    // Shows the branch as it was left; with initialLocation, also returns it
    // to its initial location (pages above the first shared one are closed).
    void goBranch(int index, bool initialLocation = false);
    // The indexed stack of the branches; the shell places it in its frame.
    QWidget* branchView() const;

signals:
    void currentIndexChanged(int index);

private:
    friend class Router;
    ShellNavigation(Router* router, QWidget* branchView);
    Router* m_router;
    QPointer<QWidget> m_branchView;
    int m_index = 0;
};

// A page's veto on back(). Make it a child of the page (or of any widget on
// it); every guard on the top page must allow the pop.
class PopGuard : public QObject {
    Q_OBJECT
public:
    using Check = std::function<QCoro::Task<bool>()>;
    PopGuard(QWidget* owner, Check check);
    PopGuard(QWidget* owner, std::function<bool()> check);

    QCoro::Task<bool> allows() const;

private:
    Check m_check;
};

} // namespace qm

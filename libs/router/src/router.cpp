/*
 * Turns a location into a chain of page states, compares that chain with the pages on show, and
 * creates, keeps or drops widgets to fit. Matching is pure and works on the route table alone; the
 * navigation calls look up the match, grab a picture of the old look, edit the entries in
 * Impl::root or in a shell branch, and end in one common step that shows the top page, emits the
 * signals and completes closed pushes. Dropped pages hand their completions to a list, so that no
 * waiting caller hears of a close before the stacks are consistent again. Page entries hold raw
 * pointers into the route table, which therefore must stay unchanged once the router is
 * constructed.
 */
#include "qm/router.h"

#include "qm/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVarLengthArray>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <coroutine>

namespace qm {

namespace {
// The stack the page being built goes into; routers run on the GUI thread.
QWidget* g_pageHost = nullptr;
} // namespace

QWidget* Router::pageHost()
{
    return g_pageHost;
}

QString RouteState::pathParameter(const QString& name) const
{
    for (const auto& [key, value] : pathParameters) {
        if (key == name)
            return value;
    }
    return {};
}

std::optional<QString> RouteState::queryParameter(const QString& name) const
{
    for (const auto& [key, value] : queryParameters) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

namespace {

// The close of one pushed page. The waiting coroutine is resumed from the
// event loop, never from inside the pop that completed it.
struct Completion {
    bool done = false;
    std::optional<QVariant> value;
    // Set only when push() was awaited before the page closed; a close that comes first leaves it
    // empty and just sets done.
    std::coroutine_handle<> waiter;

    void complete(std::optional<QVariant> result)
    {
        // The first close wins, so a later one can neither overwrite the value nor resume the
        // coroutine twice.
        if (done)
            return;
        done = true;
        value = std::move(result);
        if (waiter) {
            // Taking the handle out of waiter before posting makes sure it is resumed once.
            auto handle = std::exchange(waiter, {});
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

struct CompletionAwaiter {
    // Shared with the page's entry, so the result outlives whichever of the two goes first.
    std::shared_ptr<Completion> completion;
    // A slot on stackChanged may close the page before push() reaches its co_await. The result is
    // then already there and the coroutine does not suspend.
    bool await_ready() const noexcept { return completion->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { completion->waiter = handle; }
    std::optional<QVariant> await_resume() const { return completion->value; }
};

enum class Change { Push, Pop, Replace };

// Paints the outgoing look over the live incoming page while it fades.
class TransitionLayer : public QWidget {
public:
    explicit TransitionLayer(QWidget* parent)
        : QWidget(parent)
    {
        // Clicks during the fade go to the live page underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_t = value.toReal();
            update();
        });
        QObject::connect(&m_animation, &QVariantAnimation::finished, this, [this] {
            hide();
            m_from = {};
        });
    }

    void run(QPixmap from, Change change, std::chrono::milliseconds duration)
    {
        // Stopping midway does not emit finished, so the hide() of the previous run cannot hit the
        // new one.
        m_animation.stop();
        m_from = std::move(from);
        m_change = change;
        m_t = 0;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        m_animation.setDuration(int(duration.count()));
        m_animation.start();
    }

    void finish()
    {
        // Jumping to the end time, unlike stop(), makes the animation emit finished, which hides
        // the layer and frees the picture.
        if (m_animation.state() == QAbstractAnimation::Running)
            m_animation.setCurrentTime(m_animation.duration());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_from.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(1.0 - m_t);
        // A closing page drifts down a little as it fades; others fade in place.
        const qreal drift = m_change == Change::Pop ? 32.0 * m_t : 0.0;
        // The picture is stored in device pixels: 800x600 at a pixel ratio of 2 must be drawn as
        // 400x300, or it would appear at twice its size. With a pop at m_t = 0.5 it is drawn 16
        // pixels lower at half opacity.
        const QSizeF logical = QSizeF(m_from.size()) / m_from.devicePixelRatio();
        painter.drawPixmap(QRectF(QPointF(0, drift), logical), m_from, QRectF(m_from.rect()));
    }

private:
    QVariantAnimation m_animation;
    QPixmap m_from;
    Change m_change = Change::Replace;
    qreal m_t = 0;
};

class RouterView : public QWidget {
public:
    RouterView(Router* router)
        : m_router(router)
    {
        // Lets the view hold the focus itself when no page widget does, so that its key handler
        // still gets Escape and Alt+Left.
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        // Without margins the picture grabbed from m_root lines up with the transition layer,
        // which covers the whole view.
        layout->setContentsMargins(0, 0, 0, 0);
        m_root = new QStackedWidget(this);
        layout->addWidget(m_root);
        // Kept out of the layout so that it can lie over the pages; resizeEvent() therefore has to
        // size it by hand.
        m_transition = new TransitionLayer(this);
    }

    Router* router() const { return m_router; }
    QStackedWidget* root() const { return m_root; }

    QPixmap captureForTransition(std::chrono::milliseconds duration)
    {
        // Ends a fade still under way, so its layer is hidden before the next change begins.
        m_transition->finish();
        // The null picture returned here is the sign for "no transition", which runTransition()
        // honours by doing nothing.
        if (duration.count() <= 0 || !isVisible() || m_root->count() == 0)
            return {};
        return m_root->grab();
    }

    void runTransition(QPixmap from, Change change, std::chrono::milliseconds duration)
    {
        if (from.isNull())
            return;
        m_transition->run(std::move(from), change, duration);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys on the number pad carry an extra modifier; masking it lets Alt with the pad's Left
        // arrow count as well.
        const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
        const bool altLeft = event->key() == Qt::Key_Left && modifiers == Qt::AltModifier;
        // Takes the key only when something can close. Otherwise the base class leaves it to the
        // parent widgets, so Escape can still close a dialog around the view.
        if ((escape || altLeft) && m_router->canPop()) {
            event->accept();
            runBack(m_router);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_transition->setGeometry(rect());
    }

private:
    // The returned task is dropped by the caller while the coroutine goes on by itself. The
    // pointer is passed by value so that it lives in the coroutine's own frame.
    static QCoro::Task<> runBack(QPointer<Router> router)
    {
        // Nobody awaits this task, so an exception from a guard would vanish if it were not logged
        // here.
        try {
            co_await router->back();
        } catch (...) {
            qDebug().noquote() << "back navigation failed:" << errorText(std::current_exception());
        }
    }

    Router* m_router;
    QStackedWidget* m_root;
    TransitionLayer* m_transition;
};

QString joinPath(const QStringList& segments)
{
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// Builds the full pattern for RouteState: "/ideas" and ":id" give "/ideas/:id", "/" and ":id" give
// "/:id", and a child with a leading slash is taken as it stands.
QString joinPattern(const QString& parent, const QString& child)
{
    if (child.startsWith(QLatin1Char('/')))
        return child;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + child;
    return parent + QLatin1Char('/') + child;
}

struct ParsedLocation {
    bool valid = false;
    QStringList segments; // raw, still percent-encoded
    std::vector<std::pair<QString, QString>> query;
};

// Splits a location without decoding the path. "/ideas//a%20b?x=1#top" loses "#top" and gives the
// segments "ideas" and "a%20b" and the query x=1; empty parts between slashes are skipped.
ParsedLocation parseLocation(const QString& location)
{
    ParsedLocation parsed;
    QString text = location;
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    const int question = text.indexOf(QLatin1Char('?'));
    QString path = question >= 0 ? text.left(question) : text;
    // An empty path, as in "" or "?x=1", means the root; a path without a leading slash, as in
    // "ideas", stays invalid and ends at the not-found page.
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (!path.startsWith(QLatin1Char('/')))
        return parsed;
    parsed.valid = true;
    // Splitting before decoding keeps an encoded slash inside its segment: "a%2Fb" is one
    // parameter value, "a/b".
    parsed.segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (question >= 0) {
        const QUrlQuery query(text.mid(question + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            parsed.query.emplace_back(key, value);
    }
    return parsed;
}

// One page on a stack. A set completion also marks the page as pushed, which keeps replaceChain()
// from reusing it.
struct PageEntry {
    RouteState state;
    // Points into Impl::config.routes and is compared by address to tell whether two pages come
    // from the same route.
    const Route* route = nullptr; // null for the not-found page
    QPointer<QWidget> page;
    std::shared_ptr<Completion> completion; // pushed pages only
};

struct Branch {
    QPointer<QStackedWidget> stack; // null until first visited
    std::vector<PageEntry> pages;
};

// A live shell. The route pointer identifies it, and branches runs parallel to
// ShellRoute::branches, index for index.
struct ShellFrame {
    const ShellRoute* route = nullptr;
    QPointer<ShellNavigation> navigation;
    std::vector<Branch> branches;
};

// One level of the root stack. For a shell the page's state and route stay empty; topEntry() looks
// into the current branch instead.
struct RootEntry {
    PageEntry page; // for a shell: the shell's frame widget
    std::unique_ptr<ShellFrame> shell;
};

struct Match {
    RouteMatch result;
    // Runs parallel to result.stack, so routes[i] built or will build the page of stack[i].
    std::vector<const Route*> routes; // one per stack level; empty when not found
    const ShellRoute* shell = nullptr;
};

void dropPage(PageEntry& entry, std::vector<std::shared_ptr<Completion>>& completed)
{
    if (entry.page) {
        // Deletion waits for the event loop, because the change may have been started by a handler
        // of this very page. Hiding it keeps it off the screen until then.
        entry.page->hide();
        entry.page->deleteLater();
    }
    // Only collected here; finishChange() completes the list once the new stack is in place.
    if (entry.completion)
        completed.push_back(entry.completion);
}

} // namespace

struct Router::Impl {
    Router* q = nullptr;
    RouterConfig config;
    // Becomes null if the window holding the view deletes it; go(), pop() and goBranch() then do
    // nothing, and push() throws.
    QPointer<RouterView> view;
    // Set by the first view(), go() or push(), so that a later view() does not replace a location
    // already chosen by the initial one.
    bool started = false;
    // True while back() waits for guards, so that a second Escape does not ask them again.
    bool backInFlight = false;
    // Bottom page first. A shell can stand only at the front: go() clears the stack before adding
    // one, and push() adds plain pages.
    std::vector<RootEntry> root;

    // --- matching ---------------------------------------------------------

    bool matchRoute(const Route& route, const QStringList& segments, int position, const QString& parentPattern,
        const QStringList& parentMatched, std::vector<std::pair<QString, QString>> parameters, Match& match) const
    {
        // Views into the pattern, not copies: every route is tried against
        // every location, and most fail at their first segment.
        QVarLengthArray<QStringView, 8> pattern;
        for (QStringView part : QStringView(route.path).tokenize(u'/', Qt::SkipEmptyParts))
            pattern.append(part);
        // The route needs more segments than the location has left.
        if (position + pattern.size() > segments.size())
            return false;
        // Checks the literals before anything is copied or stored; a ":name" part accepts whatever
        // segment stands there. Literals are compared in their raw, still encoded form.
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (!pattern[i].startsWith(QLatin1Char(':')) && pattern[i] != segments[position + i])
                return false;
        }
        // The matched segments and the parameters are copies for this level, so a child that fails
        // leaves nothing behind for its siblings.
        QStringList matched = parentMatched;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QString& have = segments[position + i];
            if (pattern[i].startsWith(QLatin1Char(':')))
                parameters.emplace_back(pattern[i].mid(1).toString(), QUrl::fromPercentEncoding(have.toUtf8()));
            matched << have;
        }
        // For "/ideas/abc" the route "/ideas" takes segment 0 and next is 1; its child ":id" then
        // takes segment 1 with id = "abc", and next equals the segment count of 2.
        const int next = position + int(pattern.size());
        RouteState state;
        state.matchedLocation = joinPath(matched);
        // Right for a parent page; matchLocation() overwrites it for the top page of the chain.
        state.location = state.matchedLocation;
        state.name = route.name;
        state.pattern = joinPattern(parentPattern, route.path);
        state.pathParameters = parameters;
        // Added before the children are tried, so that the chain grows from the outermost page
        // inwards. Each failure below must take off exactly what it added.
        match.result.stack.push_back(state);
        match.routes.push_back(&route);
        // A route matches only when the whole path is used up. A parent with segments left over
        // depends on its children.
        if (next == segments.size())
            return true;
        // Depth first, and the first child that fits wins, so a literal such as "new" has to be
        // listed before ":id".
        for (const Route& child : route.children) {
            if (matchRoute(child, segments, next, state.pattern, matched, parameters, match))
                return true;
        }
        // No child took the rest: undo this level so that the next route in the table starts from
        // an empty chain.
        match.result.stack.pop_back();
        match.routes.pop_back();
        return false;
    }

    // Answers the full chain for a location. With "/ideas" and its child ":id",
    // "/ideas/abc?mode=x" gives a list page with location "/ideas" and no query, and above it a
    // page with the whole location, id = "abc" and mode = "x".
    Match matchLocation(const QString& location) const
    {
        Match match;
        const ParsedLocation parsed = parseLocation(location);
        if (parsed.valid) {
            // Entries are tried in table order and the search ends at the first hit, so an earlier
            // route hides a later one that fits the same path.
            for (int entry = 0; entry < int(config.routes.size()) && !match.result.found; ++entry) {
                if (const auto* route = std::get_if<Route>(&config.routes[entry])) {
                    if (matchRoute(*route, parsed.segments, 0, QString(), {}, {}, match)) {
                        match.result.found = true;
                        match.result.entry = entry;
                    }
                } else {
                    const auto& shell = std::get<ShellRoute>(config.routes[entry]);
                    for (int branch = 0; branch < int(shell.branches.size()) && !match.result.found; ++branch) {
                        for (const Route& route : shell.branches[branch].routes) {
                            if (matchRoute(route, parsed.segments, 0, QString(), {}, {}, match)) {
                                match.result.found = true;
                                match.result.entry = entry;
                                match.result.branch = branch;
                                // The address of the table entry; go() and push() compare it with
                                // ShellFrame::route to see whether that shell is already on show.
                                match.shell = &shell;
                                break;
                            }
                        }
                    }
                }
            }
        }
        if (!match.result.found) {
            RouteState state;
            state.location = location;
            state.matchedLocation = location;
            state.queryParameters = parsed.query;
            // A failed match still yields one state, so callers can build a page from the stack's
            // last state without checking found.
            match.result.stack = {state};
            match.routes.clear();
            return match;
        }
        // Only the top page carries the query, so a parent page stays the same
        // page whatever query its child was reached with.
        RouteState& top = match.result.stack.back();
        top.location = location;
        top.queryParameters = parsed.query;
        return match;
    }

    static QString initialLocationOf(const ShellBranch& branch)
    {
        if (!branch.initialLocation.isEmpty())
            return branch.initialLocation;
        return branch.routes.empty() ? QStringLiteral("/") : branch.routes.front().path;
    }

    // Makes sure that each branch's initial location leads back into that same branch. It fails,
    // for example, when a top-level route earlier in the table takes the same path. ensureBranch()
    // and goBranch() rely on this and put the matched pages into the branch unchecked.
    void validate() const
    {
        for (int entry = 0; entry < int(config.routes.size()); ++entry) {
            const auto* shell = std::get_if<ShellRoute>(&config.routes[entry]);
            if (!shell)
                continue;
            for (int branch = 0; branch < int(shell->branches.size()); ++branch) {
                const QString initial = initialLocationOf(shell->branches[branch]);
                const Match match = matchLocation(initial);
                if (match.shell != shell || match.result.branch != branch)
                    throw ArgumentError(QStringLiteral("the initial location %1 of shell branch %2 does not lead to that branch")
                                            .arg(initial)
                                            .arg(branch));
            }
        }
    }

    // --- building ---------------------------------------------------------

    PageEntry makePage(const RouteState& state, const Route* route, QStackedWidget* stack) const
    {
        QWidget* page = nullptr;
        {
            // Set only around the builder. The rollback restores the former host, also when the
            // builder throws or when it navigates another router and so nests a second build.
            const QScopedValueRollback<QWidget*> host(g_pageHost, stack);
            if (route && route->build)
                page = route->build(state);
            else if (!route && config.notFound)
                page = config.notFound(state);
        }
        // The label stands in only when no notFound builder was given; a builder that returns null
        // gets the blank widget below, so there is always a page to stack.
        if (!page && !route && !config.notFound) {
            auto* label = new QLabel;
            // The location is free text, so it must not be read as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setText(QStringLiteral("No page for %1").arg(state.location));
            page = label;
        }
        if (!page)
            page = new QWidget;
        // Hands the page to the stack as its parent. The entry keeps only a guarded pointer, which
        // turns null if the page is deleted elsewhere.
        stack->addWidget(page);
        PageEntry entry;
        entry.state = state;
        entry.route = route;
        entry.page = page;
        return entry;
    }

    // Replaces the pages of one stack by the matched chain, keeping the
    // leading pages both share (same route and same location, never a pushed
    // page).
    void replaceChain(std::vector<PageEntry>& pages, QStackedWidget* stack, const Match& match,
        std::vector<std::shared_ptr<Completion>>& completed) const
    {
        const auto& states = match.result.stack;
        // Going from "/ideas/abc" to "/ideas/def", the list page has the same route and state, so
        // keep is 1; only the detail page is dropped and built anew.
        size_t keep = 0;
        while (keep < pages.size() && keep < states.size()) {
            const PageEntry& entry = pages[keep];
            const Route* route = match.routes.empty() ? nullptr : match.routes[keep];
            // The first difference ends the shared part, since the pages above it stand on another
            // parent. A pushed page never counts as shared: its caller has to learn that it was
            // closed.
            if (entry.completion || entry.route != route || entry.state != states[keep] || !entry.page)
                break;
            ++keep;
        }
        // Closes from the top down, which is also the order in which the completions are later
        // served.
        while (pages.size() > keep) {
            dropPage(pages.back(), completed);
            pages.pop_back();
        }
        for (size_t level = keep; level < states.size(); ++level) {
            const Route* route = match.routes.empty() ? nullptr : match.routes[level];
            pages.push_back(makePage(states[level], route, stack));
        }
        // Lower pages stay alive but hidden; only the last one of the chain is shown.
        if (!pages.empty() && pages.back().page)
            stack->setCurrentWidget(pages.back().page);
    }

    void dropRootEntry(RootEntry& entry, std::vector<std::shared_ptr<Completion>>& completed)
    {
        // The branch pages are descendants of the frame widget and are deleted with it, so only
        // their completions have to be collected.
        if (entry.shell) {
            for (Branch& branch : entry.shell->branches) {
                for (PageEntry& page : branch.pages) {
                    if (page.completion)
                        completed.push_back(page.completion);
                }
            }
        }
        dropPage(entry.page, completed);
    }

    void truncateRoot(size_t size, std::vector<std::shared_ptr<Completion>>& completed)
    {
        while (root.size() > size) {
            dropRootEntry(root.back(), completed);
            root.pop_back();
        }
    }

    RootEntry makeShell(const ShellRoute& route)
    {
        auto* branchView = new QStackedWidget;
        auto frame = std::make_unique<ShellFrame>();
        frame->route = &route;
        frame->branches.resize(route.branches.size());
        // Created without a parent, because the frame it will belong to does not exist until the
        // builder has run.
        auto* navigation = new ShellNavigation(q, branchView);
        frame->navigation = navigation;
        QWidget* widget = route.build ? route.build(*navigation) : nullptr;
        // Without a builder, or when it returns null, a bare frame shows just the branches.
        if (!widget) {
            widget = new QWidget;
            auto* layout = new QVBoxLayout(widget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(branchView);
        }
        // A builder that did not place the branch view would leave it without an owner; this ties
        // its lifetime to the frame.
        if (!branchView->parent())
            branchView->setParent(widget);
        // From here on the navigation dies with the frame widget, which is why ShellFrame keeps
        // only a guarded pointer to it.
        navigation->setParent(widget);
        view->root()->addWidget(widget);
        RootEntry entry;
        entry.page.page = widget;
        entry.shell = std::move(frame);
        return entry;
    }

    // Fills a branch on its first visit with its initial pages, and does nothing on later visits,
    // so that the branch keeps its state.
    void ensureBranch(ShellFrame& frame, int index, std::vector<std::shared_ptr<Completion>>& completed)
    {
        Branch& branch = frame.branches[index];
        if (branch.stack)
            return;
        auto* stack = new QStackedWidget;
        branch.stack = stack;
        // The cast holds because makeShell() creates the branch view as a QStackedWidget.
        static_cast<QStackedWidget*>(frame.navigation->branchView())->addWidget(stack);
        replaceChain(branch.pages, stack, matchLocation(initialLocationOf(frame.route->branches[index])), completed);
    }

    void showBranch(ShellFrame& frame, int index)
    {
        ShellNavigation* navigation = frame.navigation;
        auto* branchView = static_cast<QStackedWidget*>(navigation->branchView());
        branchView->setCurrentWidget(frame.branches[index].stack);
        const bool changed = navigation->m_index != index;
        // Stored before the signal, so that slots asking for currentIndex() or the router's
        // location see the new branch.
        navigation->m_index = index;
        if (changed)
            emit navigation->currentIndexChanged(index);
    }

    void showRootTop()
    {
        if (!root.empty() && root.back().page.page)
            view->root()->setCurrentWidget(root.back().page.page);
    }

    // --- queries ----------------------------------------------------------

    ShellFrame* topShell() const
    {
        // Null as soon as a page lies above the shell, even though the shell is still in the root
        // stack.
        if (root.empty() || !root.back().shell)
            return nullptr;
        return root.back().shell.get();
    }

    const PageEntry* topEntry() const
    {
        if (root.empty())
            return nullptr;
        if (ShellFrame* frame = topShell()) {
            const Branch& branch = frame->branches[frame->navigation->m_index];
            return branch.pages.empty() ? nullptr : &branch.pages.back();
        }
        return &root.back().page;
    }

    // The stack a pop acts on: the shell's current branch when it holds more
    // than one page, else the root stack.
    Branch* poppableBranch() const
    {
        ShellFrame* frame = topShell();
        if (!frame)
            return nullptr;
        Branch& branch = frame->branches[frame->navigation->m_index];
        // A branch's last page cannot be popped. With three pages it can close two; after that a
        // pop would act on the root stack.
        return branch.pages.size() > 1 ? &branch : nullptr;
    }

    // --- changes ----------------------------------------------------------

    void finishChange(QPixmap from, Change change, const QString& previousLocation,
        std::vector<std::shared_ptr<Completion>> completed)
    {
        // The order matters: the new page is made current first, then the picture of the old one
        // is laid over it, and the signals come after that, so slots find the finished state.
        showRootTop();
        // When the closed page took the focus with it, the view takes it, or the keys for going
        // back would reach nobody.
        if (view && !view->focusWidget() && view->isVisible())
            view->setFocus();
        view->runTransition(std::move(from), change, config.transition);
        emit q->stackChanged();
        const QString now = q->location();
        if (now != previousLocation)
            emit q->locationChanged(now);
        // These pages were removed without a result. Their callers come last, after the signals.
        for (auto& completion : completed)
            completion->complete(std::nullopt);
    }

    void go(const QString& location)
    {
        if (!view)
            return;
        const QString previous = q->location();
        // Has to be grabbed before the stacks change, while the old page is still showing.
        QPixmap from = view->captureForTransition(config.transition);
        std::vector<std::shared_ptr<Completion>> completed;
        const Match match = matchLocation(location);
        if (match.shell) {
            // The same shell is kept with its frame and its other branches, and only pages pushed
            // above it go. Another shell, or none, means clearing everything first.
            if (root.empty() || !root.front().shell || root.front().shell->route != match.shell) {
                truncateRoot(0, completed);
                root.push_back(makeShell(*match.shell));
            } else {
                truncateRoot(1, completed);
            }
            ShellFrame& frame = *root.front().shell;
            const int index = match.result.branch;
            Branch& branch = frame.branches[index];
            // Creates the empty stack directly rather than through ensureBranch(), which would
            // build the branch's initial pages only for replaceChain() to drop those that differ.
            if (!branch.stack) {
                auto* stack = new QStackedWidget;
                branch.stack = stack;
                static_cast<QStackedWidget*>(frame.navigation->branchView())->addWidget(stack);
            }
            replaceChain(branch.pages, branch.stack, match, completed);
            showBranch(frame, index);
        } else {
            // A shell cannot be shared with a chain of plain pages, so it goes whole.
            if (!root.empty() && root.front().shell)
                truncateRoot(0, completed);
            // Unwraps the root entries into the flat list replaceChain() works on, and wraps the
            // result again below. Pages that are kept move through with their widgets untouched.
            std::vector<PageEntry> pages;
            for (RootEntry& entry : root)
                pages.push_back(std::move(entry.page));
            root.clear();
            replaceChain(pages, view->root(), match, completed);
            for (PageEntry& page : pages) {
                RootEntry entry;
                entry.page = std::move(page);
                root.push_back(std::move(entry));
            }
        }
        finishChange(std::move(from), Change::Replace, previous, std::move(completed));
    }

    std::shared_ptr<Completion> push(const QString& location)
    {
        if (!view)
            throw StateError(QStringLiteral("cannot push %1: the router's view is gone").arg(location));
        const Match match = matchLocation(location);
        const QString previous = q->location();
        auto completion = std::make_shared<Completion>();
        std::vector<std::shared_ptr<Completion>> completed;
        if (match.shell) {
            ShellFrame* frame = topShell();
            // Refused before anything has changed: a branch page needs its shell on top. A page
            // covering the shell, or another shell, makes this throw.
            if (!frame || frame->route != match.shell)
                throw StateError(QStringLiteral("cannot push %1: its shell is not the top page").arg(location));
            QPixmap from = view->captureForTransition(config.transition);
            const int index = match.result.branch;
            // A branch never visited gets its initial pages first, so that there is something to
            // go back to below the pushed page.
            ensureBranch(*frame, index, completed);
            Branch& branch = frame->branches[index];
            // Only the top page of the match is laid on; its parent pages are not built, unlike
            // with go().
            PageEntry entry = makePage(match.result.stack.back(), match.routes.back(), branch.stack);
            entry.completion = completion;
            branch.stack->setCurrentWidget(entry.page);
            branch.pages.push_back(std::move(entry));
            showBranch(*frame, index);
            finishChange(std::move(from), Change::Push, previous, std::move(completed));
            return completion;
        }
        QPixmap from = view->captureForTransition(config.transition);
        RootEntry entry;
        // A location without a match is pushed too, as a not-found page with a null route.
        entry.page = makePage(match.result.stack.back(), match.routes.empty() ? nullptr : match.routes.back(), view->root());
        entry.page.completion = completion;
        root.push_back(std::move(entry));
        finishChange(std::move(from), Change::Push, previous, std::move(completed));
        return completion;
    }

    void pop(std::optional<QVariant> result)
    {
        if (!view || !q->canPop())
            return;
        const QString previous = q->location();
        QPixmap from = view->captureForTransition(config.transition);
        std::vector<std::shared_ptr<Completion>> completed;
        std::shared_ptr<Completion> closed;
        if (Branch* branch = poppableBranch()) {
            // The entry leaves the list before it is dropped, so that location() already reports
            // the page below when finishChange() compares.
            PageEntry entry = std::move(branch->pages.back());
            branch->pages.pop_back();
            branch->stack->setCurrentWidget(branch->pages.back().page);
            // Taken out of the entry, or dropPage() would list it for completion without a value
            // and the result would be lost.
            closed = std::exchange(entry.completion, {});
            dropPage(entry, completed);
        } else {
            RootEntry entry = std::move(root.back());
            root.pop_back();
            closed = std::exchange(entry.page.completion, {});
            dropRootEntry(entry, completed);
        }
        finishChange(std::move(from), Change::Pop, previous, std::move(completed));
        // Comes after the signals, like the completions in finishChange(), but with the caller's
        // value.
        if (closed)
            closed->complete(std::move(result));
    }

    void goBranch(ShellNavigation* navigation, int index, bool initialLocation)
    {
        ShellFrame* frame = nullptr;
        // Looks for the shell by its navigation in the whole root stack, so a tab can be switched
        // even while a page covers the shell.
        for (RootEntry& entry : root) {
            if (entry.shell && entry.shell->navigation == navigation)
                frame = entry.shell.get();
        }
        if (!view || !frame || index < 0 || index >= int(frame->branches.size()))
            return;
        // The branch is already showing and no reset was asked for, so no signal is emitted
        // either.
        if (index == navigation->m_index && !initialLocation && frame->branches[index].stack)
            return;
        const QString previous = q->location();
        std::vector<std::shared_ptr<Completion>> completed;
        Branch& branch = frame->branches[index];
        // A first visit builds the initial pages anyway, so the reset is needed only for a branch
        // that already has its stack.
        if (!branch.stack) {
            ensureBranch(*frame, index, completed);
        } else if (initialLocation) {
            replaceChain(branch.pages, branch.stack, matchLocation(initialLocationOf(frame->route->branches[index])),
                completed);
        }
        showBranch(*frame, index);
        // The null picture makes tab switches immediate, whatever the transition duration is.
        finishChange({}, Change::Replace, previous, std::move(completed));
    }
};

Router::Router(RouterConfig config, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->q = this;
    d->config = std::move(config);
    // Throws ArgumentError before the view is created, so a refused table leaves no widget behind.
    d->validate();
    // Has no parent: the caller's window adopts it, or else the destructor deletes it.
    d->view = new RouterView(this);
}

Router::~Router()
{
    // Gathers the completions of pushed pages first, because clearing root destroys the entries
    // that hold them.
    std::vector<std::shared_ptr<Completion>> completed;
    for (RootEntry& entry : d->root) {
        if (entry.page.completion)
            completed.push_back(entry.page.completion);
        if (entry.shell) {
            for (Branch& branch : entry.shell->branches) {
                for (PageEntry& page : branch.pages) {
                    if (page.completion)
                        completed.push_back(page.completion);
                }
            }
        }
    }
    d->root.clear();
    // Does nothing when the window has already deleted the view.
    delete d->view.data();
    // Callers still waiting on a push get no value. complete() only posts the resume, so they run
    // after this destructor.
    for (auto& completion : completed)
        completion->complete(std::nullopt);
}

RouteMatch Router::match(const QString& location) const
{
    return d->matchLocation(location).result;
}

QWidget* Router::view()
{
    if (!d->started) {
        // Set before navigating, so that a page builder calling view() does not start the initial
        // navigation a second time.
        d->started = true;
        d->go(d->config.initialLocation);
    }
    return d->view;
}

Router* Router::of(const QWidget* widget)
{
    // Walks up from the widget itself, so with one router nested in a page of another the inner
    // one answers.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* view = dynamic_cast<const RouterView*>(w))
            return view->router();
    }
    return nullptr;
}

QString Router::location() const
{
    const PageEntry* top = d->topEntry();
    return top ? top->state.location : QString();
}

RouteState Router::currentState() const
{
    const PageEntry* top = d->topEntry();
    return top ? top->state : RouteState{};
}

QWidget* Router::currentPage() const
{
    const PageEntry* top = d->topEntry();
    return top ? top->page.data() : nullptr;
}

ShellNavigation* Router::shell() const
{
    ShellFrame* frame = d->topShell();
    return frame ? frame->navigation.data() : nullptr;
}

int Router::depth() const
{
    // A branch with three pages answers 3. With one page in the branch the root stack counts: 1
    // for the shell alone, 2 with a page pushed above it.
    if (Branch* branch = d->poppableBranch())
        return int(branch->pages.size());
    return int(d->root.size());
}

void Router::go(const QString& location)
{
    d->started = true;
    d->go(location);
}

QCoro::Task<std::optional<QVariant>> Router::push(const QString& location)
{
    // The task starts running at once, so the page is on show when push() returns. A StateError
    // from the inner push is kept in the task and thrown where it is awaited. The location is a
    // reference and must not be read after the wait.
    d->started = true;
    // A named awaiter: GCC 12 destroys a temporary in a co_await expression
    // twice, which released the completion once too often.
    CompletionAwaiter awaiter{d->push(location)};
    co_return co_await awaiter;
}

bool Router::canPop() const
{
    return d->poppableBranch() || d->root.size() > 1;
}

void Router::pop(std::optional<QVariant> result)
{
    d->pop(std::move(result));
}

QCoro::Task<bool> Router::back()
{
    if (d->backInFlight || !canPop())
        co_return false;
    // A guard may wait for a dialog, and meanwhile the router, the page or other guards can be
    // deleted; all of them are held by guarded pointers.
    QPointer<Router> self(this);
    QPointer<QWidget> page = currentPage();
    if (!page)
        co_return false;
    QList<QPointer<PopGuard>> guards;
    // The search covers all descendants, so a guard on a nested widget counts as well.
    for (PopGuard* guard : page->findChildren<PopGuard*>())
        guards << guard;
    d->backInFlight = true;
    bool allowed = true;
    try {
        for (const QPointer<PopGuard>& guard : guards) {
            if (!guard)
                continue;
            const bool ok = co_await guard->allows();
            // The router is gone, so not even backInFlight may be touched.
            if (!self)
                co_return false;
            // The first refusal settles it, and the remaining guards are not asked.
            if (!ok) {
                allowed = false;
                break;
            }
        }
    } catch (...) {
        // Without this reset, one guard that throws would block every later back().
        if (self)
            self->d->backInFlight = false;
        throw;
    }
    d->backInFlight = false;
    // While a guard waited, a go or a push may have changed the stack. The guards spoke only for
    // their own page, so another page on top must not be closed on their word.
    if (!allowed || !page || currentPage() != page || !canPop())
        co_return false;
    pop();
    co_return true;
}

void Router::setTransitionDuration(std::chrono::milliseconds duration)
{
    // Read at the next change; a fade already running keeps its length. Zero or less turns
    // transitions off.
    d->config.transition = duration;
}

std::chrono::milliseconds Router::transitionDuration() const
{
    return d->config.transition;
}

ShellNavigation::ShellNavigation(Router* router, QWidget* branchView)
    : m_router(router)
    , m_branchView(branchView)
{
}

int ShellNavigation::currentIndex() const
{
    return m_index;
}

int ShellNavigation::branchCount() const
{
    // Answers 0 when no shell in the root stack owns this navigation.
    for (const RootEntry& entry : m_router->d->root) {
        if (entry.shell && entry.shell->navigation == this)
            return int(entry.shell->branches.size());
    }
    return 0;
}

void ShellNavigation::goBranch(int index, bool initialLocation)
{
    m_router->d->goBranch(this, index, initialLocation);
}

QWidget* ShellNavigation::branchView() const
{
    return m_branchView;
}

PopGuard::PopGuard(QWidget* owner, Check check)
    : QObject(owner)
    , m_check(std::move(check))
{
}

PopGuard::PopGuard(QWidget* owner, std::function<bool()> check)
    : QObject(owner)
    , m_check([check = std::move(check)]() -> QCoro::Task<bool> { co_return check(); })
{
}

QCoro::Task<bool> PopGuard::allows() const
{
    // A guard without a check lets the page close.
    if (!m_check)
        co_return true;
    co_return co_await m_check();
}

} // namespace qm

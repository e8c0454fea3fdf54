/*
 * Drives the updating of providers and the widgets that watch them. A change marks dependents for
 * checking and queues a flush on the Qt event loop, which refreshes listened elements, then runs
 * notifications, then renders, and last disposes candidates that are still unused. A computation
 * is an Evaluation whose edges tie it to the elements it read. When it is replaced it ends at
 * once, but its edges stay until the next one finishes or is itself replaced, so shared
 * dependencies remain in use. Disposing the container takes dependents down before what they
 * depend on.
 */
#include "qm/state.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace qm {

namespace detail {

// A positive retry is the one-based number of the attempt to come; with 0 no attempt follows and
// delay is not used.
void logFailure(const QString& provider, const std::exception_ptr& error, int retry, std::chrono::milliseconds delay)
{
    const QString name = provider.isEmpty() ? QStringLiteral("a provider") : provider;
    if (retry > 0)
        qDebug().noquote() << name << "failed, retry" << retry << "of" << retryDelays.size() << "in" << delay.count()
                           << "ms:" << errorText(error);
    else
        qDebug().noquote() << name << "failed:" << errorText(error);
}

void logCallbackFailure(const char* what, const std::exception_ptr& error)
{
    qDebug().noquote() << what << errorText(error);
}

std::exception_ptr disposedError(const QString& provider)
{
    return std::make_exception_ptr(StateError(
        QStringLiteral("%1 was disposed before it had a value").arg(provider.isEmpty() ? QStringLiteral("the provider") : provider)));
}

void resumeLater(std::function<void()> resume)
{
    postToEventLoop(std::move(resume));
}

// --- The running computation ---------------------------------------------------

namespace {
// Weak, so that marking an evaluation as running does not prolong its life, and kept per thread.
thread_local std::weak_ptr<Evaluation> t_running;
} // namespace

// The outer mark is saved first and restored by the destructor, so guards nest. An evaluation that
// does not cache its value clears the mark instead of leaving the outer one visible, so
// runningEvaluation() returns null inside it.
RunningGuard::RunningGuard(const std::shared_ptr<Evaluation>& evaluation) : m_previous(t_running)
{
    t_running = evaluation && evaluation->cachesValue ? evaluation : nullptr;
}

RunningGuard::~RunningGuard()
{
    t_running = m_previous;
}

std::shared_ptr<Evaluation> runningEvaluation()
{
    auto evaluation = t_running.lock();
    // A computation that was replaced or ended while its code still runs no longer counts as
    // running.
    return evaluation && evaluation->current && !evaluation->ended ? evaluation : nullptr;
}

bool evaluationWatched(const Evaluation& evaluation, const ElementBase* element)
{
    if (!element)
        return false;
    for (const auto& edge : evaluation.edges) {
        if (edge->dependency.get() == element)
            return true;
    }
    return false;
}

// --- Edge ----------------------------------------------------------------------

Edge::Edge(std::shared_ptr<ElementBase> dependencyElement, Evaluation* ownerEvaluation, Kind edgeKind,
           std::uint64_t seenValue, std::function<bool()> selectChangedCheck)
    : dependency(std::move(dependencyElement))
    , owner(ownerEvaluation)
    , kind(edgeKind)
    , seen(seenValue)
    , selectChanged(std::move(selectChangedCheck))
{
    // The dependency keeps a raw pointer to this edge, so the edge must not move in memory.
    // Evaluation::edges provides for that by holding each edge in its own unique_ptr.
    dependency->m_dependents.push_back(this);
}

Edge::~Edge()
{
    // Removed before the call below, because inUse() looks at this list and would still find the
    // edge.
    std::erase(dependency->m_dependents, this);
    dependency->maybeUnused();
}

// Compares what the reader saw with the present. For example, a Value edge made at version 3 is
// changed once stateChanged(true) has raised the version to 4, while stateChanged(false) leaves it
// at 3 and the edge unchanged. A Select edge without a check counts as changed, which at worst
// costs a needless recomputation.
bool Edge::changed() const
{
    switch (kind) {
    case Kind::Value:
        return dependency->m_version != seen;
    case Kind::Future:
        return dependency->m_generation != seen;
    case Kind::Select:
        return !selectChanged || selectChanged();
    }
    return true;
}

// --- Evaluation ---------------------------------------------------------------

Evaluation::Evaluation(std::weak_ptr<ContainerCore> containerCore, std::weak_ptr<ElementBase> owner)
    : core(containerCore), element(std::move(owner)), ref(std::move(containerCore), {})
{
}

std::shared_ptr<Evaluation> Evaluation::make(std::weak_ptr<ContainerCore> core, std::weak_ptr<ElementBase> element)
{
    std::shared_ptr<Evaluation> evaluation(new Evaluation(core, std::move(element)));
    // The Ref needs a pointer to the evaluation, which exists only after the constructor has run,
    // so the empty one is replaced here. The Ref holds it weakly, which avoids an ownership cycle.
    evaluation->ref = Ref(std::move(core), evaluation);
    return evaluation;
}

Evaluation::~Evaluation()
{
    releaseEdges();
}

void Evaluation::addEdge(const std::shared_ptr<ElementBase>& dependency, Edge::Kind kind, std::uint64_t seen,
                         std::function<bool()> selectChanged)
{
    // A replaced or ended computation can still be running and reading; its late reads must not
    // tie it to further elements.
    if (!current || ended)
        return;
    // Value and Future edges are kept once per dependency with the number seen at the first read,
    // so a change between two reads still shows. Select edges are all kept, since their checks
    // cannot be compared.
    if (kind != Edge::Kind::Select) {
        const bool known = std::any_of(edges.begin(), edges.end(), [&](const auto& edge) {
            return edge->dependency == dependency && edge->kind == kind;
        });
        if (known)
            return;
    }
    edges.push_back(std::make_unique<Edge>(dependency, this, kind, seen, std::move(selectChanged)));
}

void Evaluation::recordDependencyError(const std::exception_ptr& error, const std::shared_ptr<ElementBase>& from)
{
    dependencyErrors.emplace_back(error, from);
}

// The first flag tells whether the error came from a dependency, the second whether that
// dependency is alive and loading. Errors match by identity of the exception object, so a new
// exception with the same text counts as the provider's own.
std::pair<bool, bool> Evaluation::dependencyFailure(const std::exception_ptr& error) const
{
    for (const auto& [passedOn, from] : dependencyErrors) {
        if (passedOn == error) {
            auto dependency = from.lock();
            return {true, dependency && !dependency->m_disposed && dependency->isLoading()};
        }
    }
    return {false, false};
}

void Evaluation::end()
{
    if (ended)
        return;
    // Set before anything is torn down, so a callback that calls Ref::onDispose gets its new
    // callback run at once instead of adding it to a list that is being emptied. Edges are not
    // released here; that is left to releaseEdges.
    ended = true;
    source.cancel();
    auto subscriptions = std::move(listens);
    listens.clear();
    subscriptions.clear();
    // Moved out so that the loop walks a list nothing else can reach. A callback that throws is
    // logged and the others still run.
    auto callbacks = std::move(onDispose);
    onDispose.clear();
    for (auto& callback : callbacks) {
        try {
            callback();
        } catch (...) {
            logCallbackFailure("dispose callback failed:", std::current_exception());
        }
    }
}

void Evaluation::releaseEdges()
{
    auto released = std::move(edges);
    edges.clear();
    released.clear();
}

// --- ElementBase ----------------------------------------------------------------

ElementBase::ElementBase(ContainerCore& core, const ProviderOptions& options)
    : m_core(&core), m_name(QString::fromUtf8(options.name)), m_autoDispose(options.autoDispose)
{
}

ElementBase::~ElementBase() = default;

// Brings the element up to date on demand. In state Check it refreshes its dependencies in the
// order they were read and stops at the first that changed. Say C read B and B read A: if A
// changes but B recomputes without raising its version, C goes back to Clean without running its
// own build.
void ElementBase::ensureFresh()
{
    if (m_disposed)
        return;
    // Reaching this while computing means that the element was read from within its own
    // computation, directly or through other providers.
    if (m_computing)
        throw StateError(QStringLiteral("%1 depends on itself").arg(m_name.isEmpty() ? QStringLiteral("a provider") : m_name));
    if (m_freshness == Freshness::Check) {
        // Refreshing a dependency can run arbitrary build code, so the evaluation is held here,
        // and both the edge count and the freshness are tested again on each turn.
        auto evaluation = m_evaluation;
        if (evaluation) {
            for (std::size_t i = 0; i < evaluation->edges.size() && m_freshness == Freshness::Check; ++i) {
                Edge* edge = evaluation->edges[i].get();
                auto dependency = edge->dependency;
                dependency->ensureFresh();
                if (edge->changed())
                    m_freshness = Freshness::Dirty;
            }
        }
        if (m_freshness == Freshness::Check)
            m_freshness = Freshness::Clean;
    }
    if (m_freshness == Freshness::Dirty)
        recompute(false);
}

void ElementBase::invalidate()
{
    if (m_disposed)
        return;
    m_retry.cancel();
    // The computation is over now: its resources go at once, its value stays
    // cached until the provider is rebuilt.
    if (m_evaluation)
        m_evaluation->end();
    m_freshness = Freshness::Dirty;
    for (Edge* edge : std::vector<Edge*>(m_dependents)) {
        // Edges of a replaced evaluation may still be listed until its successor finishes, but
        // they say nothing about what the owner reads now.
        if (!edge->owner->current)
            continue;
        if (auto owner = edge->owner->element.lock())
            owner->markCheck();
    }
    m_core->scheduleFlush();
}

void ElementBase::markCheck()
{
    // Only a Clean element passes the mark on. If B and C both read A and D reads both, D is
    // marked through B and the visit through C stops there.
    if (m_disposed || m_freshness != Freshness::Clean)
        return;
    m_freshness = Freshness::Check;
    for (Edge* edge : std::vector<Edge*>(m_dependents)) {
        if (!edge->owner->current)
            continue;
        if (auto owner = edge->owner->element.lock())
            owner->markCheck();
    }
}

// The version rises and listeners are called only when the value changed. Dependents are marked in
// either case, because a Future or Select edge can differ while the version stays the same;
// ensureFresh later decides whether they recompute.
void ElementBase::stateChanged(bool valueChanged)
{
    if (m_disposed)
        return;
    if (valueChanged) {
        ++m_version;
        // The loop runs on a copy, so a listener that is added or removed meanwhile does not
        // invalidate the iteration.
        for (const auto& weak : std::vector<std::weak_ptr<ListenerBase>>(m_listeners)) {
            if (auto listener = weak.lock())
                listener->elementChanged();
        }
    }
    for (Edge* edge : std::vector<Edge*>(m_dependents)) {
        if (!edge->owner->current)
            continue;
        if (auto owner = edge->owner->element.lock())
            owner->markCheck();
    }
    m_core->scheduleFlush();
}

bool ElementBase::hasListeners() const
{
    return std::any_of(m_listeners.begin(), m_listeners.end(), [](const auto& weak) { return !weak.expired(); });
}

bool ElementBase::inUse() const
{
    return hasListeners() || !m_dependents.empty() || m_waiters > 0;
}

void ElementBase::maybeUnused()
{
    if (m_disposed || !m_autoDispose || m_core->m_disposed || inUse())
        return;
    // This only nominates the element. The flush tests inUse() again, so a provider that gains a
    // new reader before then survives.
    m_core->addDisposeCandidate(shared_from_this());
}

void ElementBase::addListener(const std::shared_ptr<ListenerBase>& listener)
{
    std::erase_if(m_listeners, [](const auto& weak) { return weak.expired(); });
    m_listeners.push_back(listener);
}

void ElementBase::removeListener(const ListenerBase* listener)
{
    // A listener that cancels in its destructor can no longer be locked, so the test for expired
    // entries is what removes it.
    std::erase_if(m_listeners, [listener](const auto& weak) {
        auto present = weak.lock();
        return !present || present.get() == listener;
    });
    maybeUnused();
}

// Ends the present evaluation and installs a fresh one. The old one moves to m_previous with its
// edges intact, so dependencies read again are not nominated for disposal in between. If an
// earlier one is still parked there because its successor never finished, it is released first, so
// at most one is retained.
std::shared_ptr<Evaluation> ElementBase::beginEvaluation()
{
    if (m_previous) {
        m_previous->releaseEdges();
        m_previous.reset();
    }
    if (m_evaluation) {
        m_evaluation->current = false;
        m_evaluation->end();
        m_previous = std::move(m_evaluation);
    }
    m_evaluation = Evaluation::make(m_core->weak_from_this(), weak_from_this());
    m_evaluation->cachesValue = cachesValue();
    return m_evaluation;
}

void ElementBase::finishEvaluation(const std::shared_ptr<Evaluation>& evaluation)
{
    // A replaced computation that finishes late is ignored here, as m_previous then belongs to its
    // successor.
    if (m_evaluation != evaluation || !m_previous)
        return;
    auto previous = std::move(m_previous);
    m_previous.reset();
    previous->releaseEdges();
}

// Only the provider's own failures are retried, and programming errors are not. With m_failures at
// 0 the first delay is used, the count becomes 1 and the log names retry 1; once the count equals
// the number of delays, the next failure is final. A retry pending is published with the flag
// true.
void ElementBase::computationFailed(Evaluation& evaluation, std::exception_ptr error)
{
    const auto [fromDependency, dependencyLoading] = evaluation.dependencyFailure(error);
    const bool retry = !fromDependency && !isProgrammingError(error)
                       && m_failures < static_cast<int>(retryDelays.size());
    if (retry) {
        const auto delay = retryDelays[static_cast<std::size_t>(m_failures)];
        ++m_failures;
        logFailure(m_name, error, m_failures, delay);
        std::weak_ptr<ElementBase> weak = weak_from_this();
        // The timer callback holds the element weakly, so a pending retry does not keep it alive,
        // and m_retry lets invalidate and dispose cancel it.
        m_retry = m_core->scheduler().after(delay, [weak] {
            if (auto element = weak.lock())
                element->retryNow();
        });
        publishFailure(std::move(error), true);
        return;
    }
    if (!fromDependency)
        logFailure(m_name, error, 0, {});
    // A failure passed on from a dependency that is itself retrying reads as
    // loading too; this provider recomputes when that one changes.
    publishFailure(std::move(error), fromDependency && dependencyLoading);
}

void ElementBase::retryNow()
{
    if (m_disposed)
        return;
    // This is called from the scheduler, where no caller could handle an exception.
    try {
        recompute(true);
    } catch (...) {
        logCallbackFailure("retry failed:", std::current_exception());
    }
}

void ElementBase::dispose()
{
    if (m_disposed)
        return;
    // Unregistering may drop the last other reference, so the element holds itself until the
    // function returns.
    auto self = shared_from_this();
    // Set before the callbacks run, so that ensureFresh, invalidate or a second dispose called
    // from them returns at once.
    m_disposed = true;
    m_retry.cancel();
    for (auto* evaluation : {&m_evaluation, &m_previous}) {
        if (*evaluation) {
            (*evaluation)->current = false;
            (*evaluation)->end();
            (*evaluation)->releaseEdges();
        }
    }
    m_evaluation.reset();
    m_previous.reset();
    disposeState();
    if (m_unregister) {
        auto unregister = std::move(m_unregister);
        m_unregister = nullptr;
        unregister();
    }
}

// --- ListenerBase ------------------------------------------------------------------

void ListenerBase::cancel()
{
    if (!m_active)
        return;
    m_active = false;
    if (auto element = m_element.lock(); element && !element->m_disposed)
        element->removeListener(this);
}

// --- ContainerCore ----------------------------------------------------------------

ContainerCore::ContainerCore(Scheduler* scheduler)
    : m_ownScheduler(scheduler ? nullptr : std::make_unique<QtScheduler>())
    , m_scheduler(scheduler ? scheduler : m_ownScheduler.get())
    , m_poster(std::make_unique<QObject>())
{
}

ContainerCore::~ContainerCore()
{
    dispose();
}

void ContainerCore::scheduleFlush()
{
    // Changes made before the flush starts share a single posted call.
    if (m_flushQueued || m_disposed)
        return;
    m_flushQueued = true;
    // Posted to an object of our own: if the container goes first, Qt drops it.
    QMetaObject::invokeMethod(m_poster.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void ContainerCore::enqueueNotification(std::function<void()> notification)
{
    m_notifications.push_back(std::move(notification));
    scheduleFlush();
}

void ContainerCore::enqueueRender(std::function<void()> render)
{
    m_renders.push_back(std::move(render));
    scheduleFlush();
}

void ContainerCore::addDisposeCandidate(const std::shared_ptr<ElementBase>& element)
{
    m_candidates.push_back(element);
    scheduleFlush();
}

void ContainerCore::registerElement(const std::shared_ptr<ElementBase>& element)
{
    std::erase_if(m_all, [](const auto& weak) { return weak.expired(); });
    m_all.push_back(element);
    // An element created by a single read may have neither listener nor dependent. Nominating it
    // here lets the next flush dispose it if it is marked for automatic disposal and still unused.
    element->maybeUnused();
}

void ContainerCore::flush()
{
    // Cleared first, so that work queued during this flush posts another one instead of being left
    // waiting.
    m_flushQueued = false;
    if (m_disposed)
        return;
    // Keeps the container alive while callbacks run that may drop the last outside reference; the
    // m_disposed tests below then end the flush early.
    auto self = shared_from_this();

    // Listened providers recompute now; the rest wait for their next read.
    for (const auto& weak : std::vector<std::weak_ptr<ElementBase>>(m_all)) {
        auto element = weak.lock();
        if (!element || element->m_disposed || element->m_freshness == Freshness::Clean || !element->hasListeners())
            continue;
        try {
            element->ensureFresh();
        } catch (...) {
            logCallbackFailure("provider update failed:", std::current_exception());
        }
    }

    // The queue is taken over whole, so notifications added by these calls wait for the next
    // flush.
    auto notifications = std::move(m_notifications);
    m_notifications.clear();
    for (auto& notify : notifications) {
        try {
            notify();
        } catch (...) {
            logCallbackFailure("provider listener failed:", std::current_exception());
        }
        if (m_disposed)
            return;
    }

    auto renders = std::move(m_renders);
    m_renders.clear();
    for (auto& render : renders) {
        render();
        if (m_disposed)
            return;
    }

    auto candidates = std::move(m_candidates);
    m_candidates.clear();
    // An element may be listed twice; the second time it is already disposed and skipped.
    // Disposing a dependent can nominate its dependency, which lands in the emptied member list,
    // so an unused chain goes away one level per flush.
    for (const auto& weak : candidates) {
        auto element = weak.lock();
        if (element && !element->m_disposed && !element->inUse())
            element->dispose();
    }
}

namespace {

// Dependents go first, so that a provider's dispose callbacks can still rely
// on what it was built from.
void disposeWithDependents(ElementBase& element)
{
    if (element.m_disposed)
        return;
    // The owners are taken before any is disposed: disposing one frees its
    // edges, and a dependent of that one may also hang on this element.
    std::vector<std::shared_ptr<ElementBase>> owners;
    for (Edge* edge : element.m_dependents) {
        if (auto owner = edge->owner->element.lock(); owner && owner.get() != &element)
            owners.push_back(std::move(owner));
    }
    for (const auto& owner : owners)
        disposeWithDependents(*owner);
    element.dispose();
}

} // namespace

void ContainerCore::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that scheduleFlush and maybeUnused do nothing during the teardown and no new
    // work is queued.
    m_disposed = true;
    std::vector<std::shared_ptr<ElementBase>> alive;
    for (const auto& weak : m_all) {
        if (auto element = weak.lock())
            alive.push_back(std::move(element));
    }
    // The latest registered go first. An element whose dependents were registered before it is
    // covered by disposeWithDependents, and one already disposed on the way is skipped.
    for (auto it = alive.rbegin(); it != alive.rend(); ++it)
        disposeWithDependents(**it);
    m_notifications.clear();
    m_renders.clear();
    m_candidates.clear();
    m_elements.clear();
    m_families.clear();
    m_all.clear();
}

// For a null element the Ref is empty: mounted() is false and scheduler() throws. Otherwise it is
// bound to the evaluation of this moment, so it reads as unmounted after a recomputation.
Ref NotifierAccess::refOf(const std::shared_ptr<ElementBase>& element)
{
    if (!element)
        return Ref({}, {});
    return Ref(element->m_core->weak_from_this(), element->m_evaluation);
}

// --- WidgetBinding ------------------------------------------------------------------

std::function<void()> WidgetBinding::trigger()
{
    return [weak = weak_from_this()] {
        if (auto binding = weak.lock())
            binding->scheduleRender();
    };
}

void WidgetBinding::scheduleRender()
{
    if (queued)
        return;
    auto container = core.lock();
    if (!container || container->m_disposed)
        return;
    queued = true;
    container->enqueueRender([weak = weak_from_this()] {
        // A direct renderNow() or the destructor of the WidgetRef clears the flag, which turns
        // this queued call into a no-op.
        if (auto binding = weak.lock(); binding && binding->queued)
            binding->render();
    });
}

void WidgetBinding::render()
{
    // Cleared before rendering, so a trigger fired by the render function can queue another pass.
    // A nested direct call returns at the next test.
    queued = false;
    if (rendering || !owner)
        return;
    rendering = true;
    previousWatches = std::move(watches);
    watches.clear();
    previousSelects = std::move(selects);
    selects.clear();
    previousListens = std::move(listens);
    listens.clear();
    try {
        renderFunction(*owner);
    } catch (...) {
        logCallbackFailure("render failed:", std::current_exception());
    }
    rendering = false;
    // Dropped only now, so that a provider watched again is never let go of.
    previousWatches.clear();
    previousSelects.clear();
    previousListens.clear();
}

} // namespace detail

// --- ProviderAccess / Ref ---------------------------------------------------------------

std::shared_ptr<detail::ContainerCore> ProviderAccess::lockCore() const
{
    auto core = m_core.lock();
    if (!core || core->m_disposed)
        throw StateError(QStringLiteral("the provider container is gone"));
    return core;
}

QString runningComputationName()
{
    const auto evaluation = detail::runningEvaluation();
    const auto element = evaluation ? evaluation->element.lock() : nullptr;
    return element ? element->m_name : QString();
}

std::shared_ptr<detail::Evaluation> Ref::currentEvaluation() const
{
    auto evaluation = m_evaluation.lock();
    return evaluation && evaluation->current && !evaluation->ended ? evaluation : nullptr;
}

void Ref::onDispose(std::function<void()> callback) const
{
    auto evaluation = m_evaluation.lock();
    // No end() is left to run the callback, so it runs right here, and an exception from it
    // reaches the caller instead of the log.
    if (!evaluation || evaluation->ended) {
        callback();
        return;
    }
    evaluation->onDispose.push_back(std::move(callback));
}

bool Ref::mounted() const
{
    auto evaluation = m_evaluation.lock();
    if (!evaluation || !evaluation->current || evaluation->ended)
        return false;
    auto element = evaluation->element.lock();
    return element && !element->m_disposed;
}

Scheduler& Ref::scheduler() const
{
    return lockCore()->scheduler();
}

// --- ProviderContainer ------------------------------------------------------------------

ProviderContainer::ProviderContainer(std::vector<Override> overrides, Scheduler* scheduler)
    : m_owned(std::make_shared<detail::ContainerCore>(scheduler))
{
    m_core = m_owned;
    // Overrides go in before the container can be used for a read, so no element is made from a
    // build that is about to be replaced.
    for (auto& override : overrides)
        override.m_install(*m_owned);
}

ProviderContainer::~ProviderContainer()
{
    // Disposed explicitly, because a running flush or another temporary owner may hold the core
    // beyond this point.
    m_owned->dispose();
}

Scheduler& ProviderContainer::scheduler() const
{
    return m_owned->scheduler();
}

// --- WidgetRef ------------------------------------------------------------------------------

WidgetRef::WidgetRef(ProviderContainer& container, Render render)
    : ProviderAccess(container.m_owned), m_binding(std::make_shared<detail::WidgetBinding>())
{
    m_binding->core = container.m_owned;
    m_binding->owner = this;
    m_binding->renderFunction = std::move(render);
    // The first render is queued as well, so the render function does not run inside this
    // constructor.
    m_binding->scheduleRender();
}

WidgetRef::~WidgetRef()
{
    // A trigger or a queued render may still hold the binding for a moment; with no owner,
    // render() returns before it touches the destroyed WidgetRef.
    m_binding->owner = nullptr;
    m_binding->queued = false;
    m_binding->lasting.clear();
    m_binding->listens.clear();
    m_binding->selects.clear();
    m_binding->watches.clear();
}

void WidgetRef::renderNow()
{
    m_binding->render();
}

// --- NotifierBase ----------------------------------------------------------------------------

bool NotifierBase::mounted() const
{
    return detail::NotifierAccess::element(*this) != nullptr;
}

Ref NotifierBase::ref() const
{
    return detail::NotifierAccess::refOf(detail::NotifierAccess::element(*this));
}

} // namespace qm

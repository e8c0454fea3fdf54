#pragma once
// Template bodies of qm/state.h. Nothing here is public API.
//
// Model: every provider in a container is an element holding an AsyncValue
// of its state. Each computation of an element is an Evaluation that owns
// the edges to what it watched. A change marks the dependents downstream as
// "check"; reading an element that is not clean first brings its
// dependencies up to date and recomputes only when an edge really changed
// (a new version, a new computation generation, or a different selected
// part). After the current event the container flushes: it brings every
// listened element up to date, delivers queued listener calls, re-renders
// widgets and disposes unused auto-dispose elements.

#include <QString>

#include <coroutine>
#include <deque>
#include <optional>
#include <unordered_map>

namespace qm::detail {

enum class Freshness { Clean, Check, Dirty };

void logFailure(const QString& provider, const std::exception_ptr& error, int retry, std::chrono::milliseconds delay);
void logCallbackFailure(const char* what, const std::exception_ptr& error);
std::exception_ptr disposedError(const QString& provider);

class ListenerBase;

// One dependency of one computation.
struct Edge {
    enum class Kind { Value, Future, Select };
    Edge(std::shared_ptr<ElementBase> dependency, Evaluation* owner, Kind kind, std::uint64_t seen,
         std::function<bool()> selectChanged);
    ~Edge();
    Edge(const Edge&) = delete;
    Edge& operator=(const Edge&) = delete;
    bool changed() const;

    std::shared_ptr<ElementBase> dependency;
    Evaluation* owner;
    Kind kind;
    std::uint64_t seen;
    std::function<bool()> selectChanged;
};

// One computation of an element.
class Evaluation : public std::enable_shared_from_this<Evaluation> {
public:
    static std::shared_ptr<Evaluation> make(std::weak_ptr<ContainerCore> core, std::weak_ptr<ElementBase> element);
    ~Evaluation();

    void addEdge(const std::shared_ptr<ElementBase>& dependency, Edge::Kind kind, std::uint64_t seen,
                 std::function<bool()> selectChanged = {});
    void recordDependencyError(const std::exception_ptr& error, const std::shared_ptr<ElementBase>& from);
    // Whether the failure was passed on from a dependency, and whether that
    // dependency is still loading (a retry of its own pending).
    std::pair<bool, bool> dependencyFailure(const std::exception_ptr& error) const;
    // Ends the computation once: its subscriptions, then its dispose callbacks.
    void end();
    void releaseEdges();

    std::weak_ptr<ContainerCore> core;
    std::weak_ptr<ElementBase> element;
    bool current = true;
    bool ended = false;
    Ref ref;
    std::vector<std::unique_ptr<Edge>> edges;
    std::vector<std::function<void()>> onDispose;
    std::vector<Subscription> listens;
    Subscription source; // a stream provider's stream
    std::vector<std::pair<std::exception_ptr, std::weak_ptr<ElementBase>>> dependencyErrors;

private:
    Evaluation(std::weak_ptr<ContainerCore> core, std::weak_ptr<ElementBase> element);
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(ContainerCore& core, const ProviderOptions& options);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    void ensureFresh();
    void invalidate();
    void markCheck();
    void stateChanged(bool valueChanged);
    bool inUse() const;
    void maybeUnused();
    void dispose();
    bool hasListeners() const;
    void addListener(const std::shared_ptr<ListenerBase>& listener);
    void removeListener(const ListenerBase* listener);
    bool isCurrent(const std::shared_ptr<Evaluation>& evaluation) const
    {
        return !m_disposed && evaluation && m_evaluation == evaluation;
    }

    std::shared_ptr<Evaluation> beginEvaluation();
    void finishEvaluation(const std::shared_ptr<Evaluation>& evaluation);
    void computationFailed(Evaluation& evaluation, std::exception_ptr error);
    void retryNow();

    virtual void recompute(bool retry) = 0;
    virtual bool isLoading() const = 0;
    virtual void publishFailure(std::exception_ptr error, bool loading) = 0;
    virtual void disposeState() = 0;

    ContainerCore* m_core;
    QString m_name;
    bool m_autoDispose;
    Freshness m_freshness = Freshness::Dirty;
    bool m_computing = false;
    bool m_disposed = false;
    std::uint64_t m_version = 0;    // each change of the state
    std::uint64_t m_generation = 0; // each new computation (what awaiters wait for)
    std::shared_ptr<Evaluation> m_evaluation;
    std::shared_ptr<Evaluation> m_previous; // its edges stay until the current one settles
    std::vector<Edge*> m_dependents;
    std::vector<std::weak_ptr<ListenerBase>> m_listeners;
    int m_waiters = 0;
    int m_failures = 0;
    TimerHandle m_retry;
    std::function<void()> m_unregister;
};

// Marks an element as computing for the synchronous part of its build, so
// that a provider reading itself is caught instead of looping.
class ComputingGuard {
public:
    explicit ComputingGuard(ElementBase& element) : m_element(element) { m_element.m_computing = true; }
    ~ComputingGuard() { m_element.m_computing = false; }
    ComputingGuard(const ComputingGuard&) = delete;
    ComputingGuard& operator=(const ComputingGuard&) = delete;

private:
    ElementBase& m_element;
};

class ListenerBase : public Cancellable, public std::enable_shared_from_this<ListenerBase> {
public:
    explicit ListenerBase(const std::shared_ptr<ElementBase>& element) : m_element(element) {}
    void cancel() override;
    bool isActive() const override { return m_active; }
    // The element's state was replaced (called at once; listeners queue).
    virtual void elementChanged() = 0;

protected:
    std::weak_ptr<ElementBase> m_element;
    bool m_active = true;
};

// Calls a callback with every new state, after the current event.
template <typename T>
class StateListener final : public ListenerBase {
public:
    using Callback = std::function<void(const AsyncValue<T>&)>;
    StateListener(const std::shared_ptr<ElementBase>& element, Callback callback)
        : ListenerBase(element), m_callback(std::move(callback))
    {
    }
    void elementChanged() override;
    Callback m_callback;
};

// Runs a trigger at once on every change (widgets schedule a render).
class ChangeTrigger final : public ListenerBase {
public:
    ChangeTrigger(const std::shared_ptr<ElementBase>& element, std::function<bool()> changed, std::function<void()> trigger)
        : ListenerBase(element), m_changed(std::move(changed)), m_trigger(std::move(trigger))
    {
    }
    void elementChanged() override
    {
        if (m_active && (!m_changed || m_changed()))
            m_trigger();
    }

private:
    std::function<bool()> m_changed;
    std::function<void()> m_trigger;
};

template <typename T>
struct WaitNode {
    std::coroutine_handle<> handle;
    std::optional<AsyncValue<T>> result;
};

void resumeLater(std::function<void()> resume);

template <typename T>
class TypedElement : public ElementBase {
public:
    using ElementBase::ElementBase;
    using State = T;

    const AsyncValue<T>& state() const { return m_state; }

    void setState(AsyncValue<T> next, bool newGeneration = false)
    {
        if (m_disposed)
            return;
        const bool changed = !(m_state == next);
        m_state = std::move(next);
        if (newGeneration)
            ++m_generation;
        if (!m_state.isLoading())
            settleWaiters();
        if (changed || newGeneration)
            stateChanged(changed);
    }

    bool isLoading() const override { return m_state.isLoading(); }

    void publishFailure(std::exception_ptr error, bool loading) override
    {
        setState(loading ? m_state.asLoadingWithError(std::move(error)) : AsyncValue<T>::error(std::move(error)));
    }

    void addWaiter(std::shared_ptr<WaitNode<T>> node)
    {
        m_nodes.push_back(std::move(node));
        ++m_waiters;
    }

    void disposeState() override { settleWaiters(AsyncValue<T>::error(disposedError(m_name))); }

protected:
    void settleWaiters(std::optional<AsyncValue<T>> with = std::nullopt)
    {
        if (m_nodes.empty())
            return;
        auto nodes = std::move(m_nodes);
        m_nodes.clear();
        m_waiters -= static_cast<int>(nodes.size());
        for (auto& node : nodes) {
            node->result = with ? *with : m_state;
            // Awaiters resume after the current event, never inside the change.
            resumeLater([node] {
                if (node->handle)
                    std::exchange(node->handle, nullptr).resume();
            });
        }
        maybeUnused();
    }

    AsyncValue<T> m_state;
    std::vector<std::shared_ptr<WaitNode<T>>> m_nodes;
};

// Copied by the coroutine machinery: all state sits in the shared node.
template <typename T>
class SettledAwaiter {
public:
    explicit SettledAwaiter(std::shared_ptr<TypedElement<T>> element)
        : m_element(std::move(element)), m_node(std::make_shared<WaitNode<T>>())
    {
    }
    bool await_ready()
    {
        if (m_element->m_disposed)
            m_node->result = AsyncValue<T>::error(disposedError(m_element->m_name));
        else if (!m_element->state().isLoading())
            m_node->result = m_element->state();
        return m_node->result.has_value();
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_node->handle = handle;
        m_element->addWaiter(m_node);
    }
    AsyncValue<T> await_resume() { return *m_node->result; }

private:
    std::shared_ptr<TypedElement<T>> m_element;
    std::shared_ptr<WaitNode<T>> m_node;
};

template <typename T>
QCoro::Task<T> awaitSettled(std::shared_ptr<TypedElement<T>> element, std::weak_ptr<Evaluation> recordIn)
{
    const AsyncValue<T> settled = co_await SettledAwaiter<T>(element);
    if (settled.hasError()) {
        if (auto evaluation = recordIn.lock())
            evaluation->recordDependencyError(settled.error(), element);
        std::rethrow_exception(settled.error());
    }
    co_return settled.value();
}

// Build shapes: a function of the Ref, or a factory of a notifier.
template <typename R>
struct BuildKind {
    using Build = std::function<R(Ref&)>;
    template <typename Key>
    using FamilyBuild = std::function<R(Ref&, const Key&)>;
    template <typename Key>
    static Build bind(FamilyBuild<Key> build, Key key)
    {
        return [build = std::move(build), key = std::move(key)](Ref& ref) { return build(ref, key); };
    }
};

template <typename N>
struct FactoryKind {
    using Build = std::function<std::shared_ptr<N>()>;
    template <typename Key>
    using FamilyBuild = std::function<std::shared_ptr<N>(const Key&)>;
    template <typename Key>
    static Build bind(FamilyBuild<Key> build, Key key)
    {
        return [build = std::move(build), key = std::move(key)] { return build(key); };
    }
    static Build defaultBuild()
    {
        return [] { return std::make_shared<N>(); };
    }
    template <typename Key>
    static FamilyBuild<Key> defaultFamilyBuild()
    {
        return [](const Key& key) { return std::make_shared<N>(key); };
    }
};

// Elements whose readers get T itself (and the failure thrown).
template <typename T>
class SyncElement : public TypedElement<T> {
public:
    using TypedElement<T>::TypedElement;
    using Watched = T;

    static T project(const AsyncValue<T>& state)
    {
        if (state.hasError())
            std::rethrow_exception(state.error());
        if (const T* value = state.valueOrNull())
            return *value;
        throw StateError(QStringLiteral("the provider has no value yet"));
    }
    static void deliver(const AsyncValue<T>& state, const std::function<void(const T&)>& onChange,
                        const std::function<void(std::exception_ptr)>& onError)
    {
        if (state.hasError()) {
            if (onError)
                onError(state.error());
            else
                logCallbackFailure("listened provider failed", state.error());
        } else if (const T* value = state.valueOrNull()) {
            onChange(*value);
        }
    }

    void recompute(bool retry) override
    {
        this->m_retry.cancel();
        this->m_freshness = Freshness::Clean;
        if (!retry)
            this->m_failures = 0;
        auto evaluation = this->beginEvaluation();
        std::optional<T> value;
        std::exception_ptr error;
        {
            ComputingGuard guard(*this);
            try {
                value.emplace(compute(evaluation->ref));
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (!this->isCurrent(evaluation))
            return;
        if (error) {
            this->computationFailed(*evaluation, error);
        } else {
            this->m_failures = 0;
            this->setState(AsyncValue<T>::data(std::move(*value)));
        }
        this->finishEvaluation(evaluation);
    }

protected:
    virtual T compute(Ref& ref) = 0;
};

// Elements whose readers get the AsyncValue.
template <typename T>
class AsyncElement : public TypedElement<T> {
public:
    using TypedElement<T>::TypedElement;
    using Watched = AsyncValue<T>;
    using Value = T;

    static AsyncValue<T> project(const AsyncValue<T>& state) { return state; }
    static void deliver(const AsyncValue<T>& state, const std::function<void(const AsyncValue<T>&)>& onChange,
                        const std::function<void(std::exception_ptr)>&)
    {
        onChange(state);
    }

    void recompute(bool retry) override
    {
        this->m_retry.cancel();
        this->m_freshness = Freshness::Clean;
        if (!retry)
            this->m_failures = 0;
        auto evaluation = this->beginEvaluation();
        this->setState(this->m_state.asLoading(), !retry);
        ComputingGuard guard(*this);
        start(evaluation);
    }

    void settle(const std::shared_ptr<Evaluation>& evaluation, std::optional<T> value, std::exception_ptr error)
    {
        if (!this->isCurrent(evaluation))
            return;
        if (error) {
            this->computationFailed(*evaluation, error);
        } else {
            this->m_failures = 0;
            this->setState(AsyncValue<T>::data(std::move(*value)));
        }
        this->finishEvaluation(evaluation);
    }

protected:
    virtual void start(const std::shared_ptr<Evaluation>& evaluation) = 0;
};

template <typename T, typename R>
QCoro::Task<> runAsyncBuild(std::weak_ptr<AsyncElement<T>> weak, std::shared_ptr<Evaluation> evaluation,
                            std::function<QCoro::Task<R>(Ref&)> build)
{
    // This frame owns the build function (and so a lambda's captures) and the
    // evaluation (and so the Ref handed out) until the build has finished.
    std::optional<T> value;
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<R>) {
            co_await build(evaluation->ref);
            value.emplace();
        } else {
            value.emplace(co_await build(evaluation->ref));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (auto element = weak.lock())
        element->settle(evaluation, std::move(value), error);
}

template <typename T>
class PlainElement final : public SyncElement<T>, public BuildKind<T> {
public:
    using Build = typename BuildKind<T>::Build;
    PlainElement(ContainerCore& core, const ProviderOptions& options, Build build)
        : SyncElement<T>(core, options), m_build(std::move(build))
    {
    }

protected:
    T compute(Ref& ref) override { return m_build(ref); }

private:
    Build m_build;
};

template <typename T>
class FutureElement final : public AsyncElement<std::conditional_t<std::is_void_v<T>, Unit, T>>,
                            public BuildKind<QCoro::Task<T>> {
public:
    using StateType = std::conditional_t<std::is_void_v<T>, Unit, T>;
    using Build = typename BuildKind<QCoro::Task<T>>::Build;
    FutureElement(ContainerCore& core, const ProviderOptions& options, Build build)
        : AsyncElement<StateType>(core, options), m_build(std::move(build))
    {
    }

protected:
    void start(const std::shared_ptr<Evaluation>& evaluation) override
    {
        std::weak_ptr<AsyncElement<StateType>> weak =
            std::static_pointer_cast<AsyncElement<StateType>>(this->shared_from_this());
        auto running = runAsyncBuild<StateType, T>(weak, evaluation, m_build);
    }

private:
    Build m_build;
};

template <typename T>
class StreamElement final : public AsyncElement<T>, public BuildKind<Stream<T>> {
public:
    using Build = typename BuildKind<Stream<T>>::Build;
    StreamElement(ContainerCore& core, const ProviderOptions& options, Build build)
        : AsyncElement<T>(core, options), m_build(std::move(build))
    {
    }

protected:
    void start(const std::shared_ptr<Evaluation>& evaluation) override
    {
        std::weak_ptr<StreamElement> weak = std::static_pointer_cast<StreamElement>(this->shared_from_this());
        std::weak_ptr<Evaluation> weakEvaluation = evaluation;
        try {
            Stream<T> stream = m_build(evaluation->ref);
            evaluation->source = stream.listen(
                [weak, weakEvaluation](const T& value) {
                    auto self = weak.lock();
                    auto current = weakEvaluation.lock();
                    if (!self || !self->isCurrent(current))
                        return;
                    self->m_failures = 0;
                    self->setState(AsyncValue<T>::data(value));
                },
                [weak, weakEvaluation](std::exception_ptr error) {
                    auto self = weak.lock();
                    auto current = weakEvaluation.lock();
                    if (!self || !self->isCurrent(current))
                        return;
                    self->computationFailed(*current, error);
                    // A retry listens to a fresh stream; this one is done with.
                    if (self->m_retry.isActive())
                        current->source.cancel();
                });
        } catch (...) {
            this->computationFailed(*evaluation, std::current_exception());
        }
        this->finishEvaluation(evaluation);
    }

private:
    Build m_build;
};

struct NotifierAccess {
    static void attach(NotifierBase& notifier, const std::shared_ptr<ElementBase>& element)
    {
        notifier.m_element = element;
    }
    static std::shared_ptr<ElementBase> element(const NotifierBase& notifier)
    {
        auto element = notifier.m_element.lock();
        return element && !element->m_disposed ? element : nullptr;
    }
    static Ref refOf(const std::shared_ptr<ElementBase>& element);
};

template <typename N>
class NotifierElement final : public SyncElement<typename N::State>, public FactoryKind<N> {
public:
    using Build = typename FactoryKind<N>::Build;
    NotifierElement(ContainerCore& core, const ProviderOptions& options, Build factory)
        : SyncElement<typename N::State>(core, options), m_factory(std::move(factory))
    {
    }
    N& notifier()
    {
        if (!m_notifier)
            throw StateError(QStringLiteral("the notifier of %1 could not be made").arg(this->m_name));
        return *m_notifier;
    }
    void disposeState() override
    {
        SyncElement<typename N::State>::disposeState();
        m_notifier.reset();
    }

protected:
    typename N::State compute(Ref& ref) override
    {
        if (!m_notifier) {
            m_notifier = m_factory();
            NotifierAccess::attach(*m_notifier, this->shared_from_this());
        }
        return m_notifier->build(ref);
    }

private:
    Build m_factory;
    std::shared_ptr<N> m_notifier;
};

template <typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::State>, public FactoryKind<N> {
public:
    using Build = typename FactoryKind<N>::Build;
    using S = typename N::State;
    AsyncNotifierElement(ContainerCore& core, const ProviderOptions& options, Build factory)
        : AsyncElement<S>(core, options), m_factory(std::move(factory))
    {
    }
    N& notifier()
    {
        if (!m_notifier)
            throw StateError(QStringLiteral("the notifier of %1 could not be made").arg(this->m_name));
        return *m_notifier;
    }
    void disposeState() override
    {
        AsyncElement<S>::disposeState();
        m_notifier.reset();
    }

protected:
    void start(const std::shared_ptr<Evaluation>& evaluation) override
    {
        std::weak_ptr<AsyncElement<S>> weak = std::static_pointer_cast<AsyncElement<S>>(this->shared_from_this());
        try {
            if (!m_notifier) {
                m_notifier = m_factory();
                NotifierAccess::attach(*m_notifier, this->shared_from_this());
            }
        } catch (...) {
            this->computationFailed(*evaluation, std::current_exception());
            this->finishEvaluation(evaluation);
            return;
        }
        std::function<QCoro::Task<S>(Ref&)> build = [notifier = m_notifier](Ref& ref) { return notifier->build(ref); };
        auto running = runAsyncBuild<S, S>(weak, evaluation, std::move(build));
    }

private:
    Build m_factory;
    std::shared_ptr<N> m_notifier;
};

template <typename T>
class StateElement final : public SyncElement<T>, public BuildKind<T> {
public:
    using Build = typename BuildKind<T>::Build;
    StateElement(ContainerCore& core, const ProviderOptions& options, Build build)
        : SyncElement<T>(core, options), m_build(std::move(build))
    {
    }
    StateController<T>& notifier()
    {
        m_controller.m_element = this->weak_from_this();
        return m_controller;
    }

protected:
    T compute(Ref& ref) override { return m_build(ref); }

private:
    Build m_build;
    StateController<T> m_controller;
};

// --- Container core ----------------------------------------------------------------

class FamilyStoreBase {
public:
    virtual ~FamilyStoreBase() = default;
    virtual void invalidateAll() = 0;
};

template <typename Key>
class FamilyStore final : public FamilyStoreBase {
public:
    void invalidateAll() override
    {
        std::vector<std::shared_ptr<ElementBase>> members;
        members.reserve(m_members.size());
        for (const auto& [key, element] : m_members)
            members.push_back(element);
        for (const auto& element : members)
            element->invalidate();
    }

    std::unordered_map<Key, std::shared_ptr<ElementBase>> m_members;
    std::unordered_map<Key, std::shared_ptr<const void>> m_overrides;
};

class ContainerCore : public std::enable_shared_from_this<ContainerCore> {
public:
    explicit ContainerCore(Scheduler* scheduler);
    ~ContainerCore();
    ContainerCore(const ContainerCore&) = delete;
    ContainerCore& operator=(const ContainerCore&) = delete;

    Scheduler& scheduler() { return *m_scheduler; }
    void scheduleFlush();
    void enqueueNotification(std::function<void()> notification);
    void enqueueRender(std::function<void()> render);
    void addDisposeCandidate(const std::shared_ptr<ElementBase>& element);
    void registerElement(const std::shared_ptr<ElementBase>& element);
    void dispose();

    template <typename Key>
    FamilyStore<Key>& familyStore(const void* family)
    {
        auto& store = m_families[family];
        if (!store)
            store = std::make_unique<FamilyStore<Key>>();
        return static_cast<FamilyStore<Key>&>(*store);
    }
    FamilyStoreBase* findFamily(const void* family) const
    {
        const auto found = m_families.find(family);
        return found == m_families.end() ? nullptr : found->second.get();
    }

    bool m_disposed = false;
    std::unordered_map<const void*, std::shared_ptr<ElementBase>> m_elements;
    std::unordered_map<const void*, std::shared_ptr<const void>> m_overrides;
    std::unordered_map<const void*, std::unique_ptr<FamilyStoreBase>> m_families;

private:
    void flush();

    std::unique_ptr<QtScheduler> m_ownScheduler;
    Scheduler* m_scheduler;
    std::unique_ptr<QObject> m_poster;
    bool m_flushQueued = false;
    std::vector<std::weak_ptr<ElementBase>> m_all;
    std::vector<std::function<void()>> m_notifications;
    std::vector<std::function<void()>> m_renders;
    std::vector<std::weak_ptr<ElementBase>> m_candidates;
};

template <typename T>
void StateListener<T>::elementChanged()
{
    auto element = std::static_pointer_cast<TypedElement<T>>(m_element.lock());
    if (!m_active || !element || element->m_disposed)
        return;
    std::weak_ptr<StateListener> weak = std::static_pointer_cast<StateListener>(shared_from_this());
    element->m_core->enqueueNotification([weak, snapshot = element->state()] {
        if (auto self = weak.lock(); self && self->m_active)
            self->m_callback(snapshot);
    });
}

// --- Sources: where a provider handle finds its element --------------------------

template <typename E>
class Source {
public:
    explicit Source(const ProviderOptions& options) : m_options(options) {}
    virtual ~Source() = default;
    virtual std::shared_ptr<E> find(ContainerCore& core) const = 0;
    virtual std::shared_ptr<E> obtain(ContainerCore& core) const = 0;
    virtual void installOverride(ContainerCore& core, std::shared_ptr<const typename E::Build> build) const = 0;

    ProviderOptions m_options;
};

template <typename E>
class StandaloneSource final : public Source<E> {
public:
    StandaloneSource(typename E::Build build, const ProviderOptions& options)
        : Source<E>(options), m_build(std::move(build))
    {
    }

    std::shared_ptr<E> find(ContainerCore& core) const override
    {
        const auto found = core.m_elements.find(this);
        return found == core.m_elements.end() ? nullptr : std::static_pointer_cast<E>(found->second);
    }

    std::shared_ptr<E> obtain(ContainerCore& core) const override
    {
        if (auto found = find(core))
            return found;
        const typename E::Build* build = &m_build;
        if (const auto overridden = core.m_overrides.find(this); overridden != core.m_overrides.end())
            build = static_cast<const typename E::Build*>(overridden->second.get());
        auto element = std::make_shared<E>(core, this->m_options, *build);
        core.m_elements.emplace(this, element);
        element->m_unregister = [core = &core, id = static_cast<const void*>(this)] { core->m_elements.erase(id); };
        core.registerElement(element);
        return element;
    }

    void installOverride(ContainerCore& core, std::shared_ptr<const typename E::Build> build) const override
    {
        core.m_overrides[this] = std::move(build);
    }

private:
    typename E::Build m_build;
};

template <typename E, typename Key>
class FamilySource {
public:
    using FamilyBuild = typename E::template FamilyBuild<Key>;
    FamilySource(FamilyBuild build, const ProviderOptions& options) : m_build(std::move(build)), m_options(options) {}

    FamilyBuild m_build;
    ProviderOptions m_options;
};

template <typename E, typename Key>
class MemberSource final : public Source<E> {
public:
    MemberSource(std::shared_ptr<const FamilySource<E, Key>> family, Key key)
        : Source<E>(family->m_options), m_family(std::move(family)), m_key(std::move(key))
    {
    }

    std::shared_ptr<E> find(ContainerCore& core) const override
    {
        auto* store = static_cast<FamilyStore<Key>*>(core.findFamily(m_family.get()));
        if (!store)
            return nullptr;
        const auto found = store->m_members.find(m_key);
        return found == store->m_members.end() ? nullptr : std::static_pointer_cast<E>(found->second);
    }

    std::shared_ptr<E> obtain(ContainerCore& core) const override
    {
        if (auto found = find(core))
            return found;
        auto& store = core.familyStore<Key>(m_family.get());
        typename E::Build build;
        if (const auto member = store.m_overrides.find(m_key); member != store.m_overrides.end()) {
            build = *static_cast<const typename E::Build*>(member->second.get());
        } else if (const auto family = core.m_overrides.find(m_family.get()); family != core.m_overrides.end()) {
            using FamilyBuild = typename FamilySource<E, Key>::FamilyBuild;
            build = E::template bind<Key>(*static_cast<const FamilyBuild*>(family->second.get()), m_key);
        } else {
            build = E::template bind<Key>(m_family->m_build, m_key);
        }
        auto element = std::make_shared<E>(core, this->m_options, std::move(build));
        store.m_members.emplace(m_key, element);
        element->m_unregister = [store = &store, key = m_key] { store->m_members.erase(key); };
        core.registerElement(element);
        return element;
    }

    void installOverride(ContainerCore& core, std::shared_ptr<const typename E::Build> build) const override
    {
        core.familyStore<Key>(m_family.get()).m_overrides[m_key] = std::move(build);
    }

private:
    std::shared_ptr<const FamilySource<E, Key>> m_family;
    Key m_key;
};

// --- Handles ----------------------------------------------------------------------

template <typename E, typename = void>
struct HandleValue {};
template <typename E>
struct HandleValue<E, std::void_t<typename E::Value>> {
    using Value = typename E::Value;
};

template <typename E>
class ProviderHandle : public HandleValue<E> {
public:
    using Element = E;
    using Watched = typename E::Watched;

    explicit ProviderHandle(std::shared_ptr<const Source<E>> source) : m_source(std::move(source)) {}

    // Replaces how this provider (or this one family member) is built in a
    // container made with the override.
    Override overrideWith(typename E::Build build) const
    {
        auto source = m_source;
        auto shared = std::make_shared<const typename E::Build>(std::move(build));
        return Override([source, shared](ContainerCore& core) { source->installOverride(core, shared); });
    }

    const Source<E>& source() const { return *m_source; }

protected:
    std::shared_ptr<const Source<E>> m_source;
};

template <typename Member, typename Key>
class Family {
public:
    using Element = typename Member::Element;
    using Build = typename Element::template FamilyBuild<Key>;

    explicit Family(Build build, ProviderOptions options = {})
        : m_source(std::make_shared<const FamilySource<Element, Key>>(std::move(build), options))
    {
    }
    // Notifier families: each member's notifier is made as N(key).
    explicit Family(ProviderOptions options = {})
        requires requires { Element::template defaultFamilyBuild<Key>(); }
        : Family(Element::template defaultFamilyBuild<Key>(), options)
    {
    }

    Member operator()(Key key) const
    {
        return Member(std::make_shared<const MemberSource<Element, Key>>(m_source, std::move(key)));
    }

    Override overrideWith(Build build) const
    {
        const void* id = m_source.get();
        auto shared = std::make_shared<const Build>(std::move(build));
        return Override([id, shared](ContainerCore& core) { core.m_overrides[id] = shared; });
    }

    const void* familyId() const { return m_source.get(); }

private:
    std::shared_ptr<const FamilySource<Element, Key>> m_source;
};

template <typename P>
concept FamilyHandle = requires(const P& family) { family.familyId(); };

template <typename P>
concept AwaitableHandle = requires { typename P::Element::Value; };

template <typename P>
std::shared_ptr<typename P::Element> obtainFresh(ContainerCore& core, const P& provider)
{
    auto element = provider.source().obtain(core);
    element->ensureFresh();
    return element;
}

} // namespace qm::detail

namespace qm {

// --- Provider kinds ----------------------------------------------------------------

template <typename T>
Provider<T>::Provider(std::function<T(Ref&)> build, ProviderOptions options)
    : detail::ProviderHandle<detail::PlainElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::PlainElement<T>>>(std::move(build), options))
{
}

template <typename T>
Override Provider<T>::overrideWithValue(T value) const
{
    return this->overrideWith([value = std::move(value)](Ref&) { return value; });
}

template <typename T>
FutureProvider<T>::FutureProvider(std::function<QCoro::Task<T>(Ref&)> build, ProviderOptions options)
    : detail::ProviderHandle<detail::FutureElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::FutureElement<T>>>(std::move(build), options))
{
}

template <typename T>
StreamProvider<T>::StreamProvider(std::function<Stream<T>(Ref&)> build, ProviderOptions options)
    : detail::ProviderHandle<detail::StreamElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::StreamElement<T>>>(std::move(build), options))
{
}

template <typename N>
NotifierProvider<N>::NotifierProvider(ProviderOptions options)
    : NotifierProvider(detail::FactoryKind<N>::defaultBuild(), options)
{
}

template <typename N>
NotifierProvider<N>::NotifierProvider(std::function<std::shared_ptr<N>()> factory, ProviderOptions options)
    : detail::ProviderHandle<detail::NotifierElement<N>>(
          std::make_shared<const detail::StandaloneSource<detail::NotifierElement<N>>>(std::move(factory), options))
{
}

template <typename N>
AsyncNotifierProvider<N>::AsyncNotifierProvider(ProviderOptions options)
    : AsyncNotifierProvider(detail::FactoryKind<N>::defaultBuild(), options)
{
}

template <typename N>
AsyncNotifierProvider<N>::AsyncNotifierProvider(std::function<std::shared_ptr<N>()> factory, ProviderOptions options)
    : detail::ProviderHandle<detail::AsyncNotifierElement<N>>(
          std::make_shared<const detail::StandaloneSource<detail::AsyncNotifierElement<N>>>(std::move(factory),
                                                                                           options))
{
}

template <typename T>
StateProvider<T>::StateProvider(std::function<T(Ref&)> initial, ProviderOptions options)
    : detail::ProviderHandle<detail::StateElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::StateElement<T>>>(std::move(initial), options))
{
}

template <typename T>
Override StateProvider<T>::overrideWithValue(T value) const
{
    return this->overrideWith([value = std::move(value)](Ref&) { return value; });
}

// --- ProviderAccess ------------------------------------------------------------------

template <typename P>
typename P::Watched ProviderAccess::read(const P& provider) const
{
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    const auto state = element->state();
    element->maybeUnused();
    return P::Element::project(state);
}

template <typename P>
QCoro::Task<typename P::Value> ProviderAccess::readFuture(const P& provider) const
{
    static_assert(detail::AwaitableHandle<P>, "readFuture needs a future, stream or async notifier provider");
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    return detail::awaitSettled<typename P::Element::Value>(std::move(element), {});
}

template <typename P>
decltype(auto) ProviderAccess::notifier(const P& provider) const
{
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    return element->notifier();
}

template <typename P>
void ProviderAccess::invalidate(const P& providerOrFamily) const
{
    auto core = lockCore();
    if constexpr (detail::FamilyHandle<P>) {
        if (auto* store = core->findFamily(providerOrFamily.familyId()))
            store->invalidateAll();
    } else {
        if (auto element = providerOrFamily.source().find(*core))
            element->invalidate();
    }
}

template <typename P>
bool ProviderAccess::exists(const P& provider) const
{
    auto core = lockCore();
    auto element = provider.source().find(*core);
    return element && !element->m_disposed;
}

template <typename P>
bool ProviderAccess::hasListeners(const P& provider) const
{
    auto core = lockCore();
    auto element = provider.source().find(*core);
    return element && element->hasListeners();
}

namespace detail {

template <typename P>
Subscription listenTo(ContainerCore& core, const P& provider, std::function<void(const typename P::Watched&)> onChange,
                      std::function<void(std::exception_ptr)> onError)
{
    using E = typename P::Element;
    using T = typename E::State;
    auto element = obtainFresh(core, provider);
    auto listener = std::make_shared<StateListener<T>>(
        element, [onChange = std::move(onChange), onError = std::move(onError)](const AsyncValue<T>& state) {
            E::deliver(state, onChange, onError);
        });
    element->addListener(listener);
    return Subscription(std::move(listener));
}

} // namespace detail

// --- Ref ---------------------------------------------------------------------------

template <typename P>
typename P::Watched Ref::watch(const P& provider) const
{
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    auto evaluation = currentEvaluation();
    if (evaluation)
        evaluation->addEdge(element, detail::Edge::Kind::Value, element->m_version);
    try {
        return P::Element::project(element->state());
    } catch (...) {
        if (evaluation)
            evaluation->recordDependencyError(std::current_exception(), element);
        throw;
    }
}

template <typename P, typename F>
auto Ref::select(const P& provider, F selector) const
    -> std::decay_t<std::invoke_result_t<F, const typename P::Watched&>>
{
    using R = std::decay_t<std::invoke_result_t<F, const typename P::Watched&>>;
    static_assert(std::equality_comparable<R>, "select needs a part that compares with ==");
    using E = typename P::Element;
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    auto evaluation = currentEvaluation();
    std::optional<R> selected;
    try {
        selected.emplace(selector(E::project(element->state())));
    } catch (...) {
        if (evaluation) {
            evaluation->addEdge(element, detail::Edge::Kind::Value, element->m_version);
            evaluation->recordDependencyError(std::current_exception(), element);
        }
        throw;
    }
    if (evaluation) {
        std::weak_ptr<typename P::Element> weak = element;
        evaluation->addEdge(element, detail::Edge::Kind::Select, 0, [weak, selector, seen = *selected]() {
            auto current = weak.lock();
            if (!current)
                return true;
            try {
                return !(selector(E::project(current->state())) == seen);
            } catch (...) {
                return true;
            }
        });
    }
    return std::move(*selected);
}

template <typename P>
QCoro::Task<typename P::Value> Ref::watchFuture(const P& provider) const
{
    static_assert(detail::AwaitableHandle<P>, "watchFuture needs a future, stream or async notifier provider");
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    auto evaluation = currentEvaluation();
    if (evaluation)
        evaluation->addEdge(element, detail::Edge::Kind::Future, element->m_generation);
    return detail::awaitSettled<typename P::Element::Value>(std::move(element), m_evaluation);
}

template <typename P>
void Ref::listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                 std::function<void(std::exception_ptr)> onError) const
{
    auto core = lockCore();
    auto evaluation = currentEvaluation();
    if (!evaluation)
        return;
    evaluation->listens.push_back(detail::listenTo(*core, provider, std::move(onChange), std::move(onError)));
}

// --- ProviderContainer ----------------------------------------------------------------

template <typename P>
Subscription ProviderContainer::listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                                       std::function<void(std::exception_ptr)> onError) const
{
    return detail::listenTo(*lockCore(), provider, std::move(onChange), std::move(onError));
}

// --- WidgetRef --------------------------------------------------------------------------

namespace detail {

struct WidgetBinding : std::enable_shared_from_this<WidgetBinding> {
    struct ListenSlot {
        const ElementBase* element;
        std::shared_ptr<ListenerBase> listener;
        Subscription subscription;
    };

    void scheduleRender();
    void render();
    std::function<void()> trigger();

    std::weak_ptr<ContainerCore> core;
    WidgetRef* owner = nullptr;
    WidgetRef::Render renderFunction;
    bool rendering = false;
    bool queued = false;
    std::unordered_map<const ElementBase*, Subscription> watches;
    std::unordered_map<const ElementBase*, Subscription> previousWatches;
    std::vector<Subscription> selects;
    std::vector<Subscription> previousSelects;
    std::vector<ListenSlot> listens;
    std::vector<ListenSlot> previousListens;
    std::vector<Subscription> lasting;
};

} // namespace detail

template <typename P>
typename P::Watched WidgetRef::watch(const P& provider)
{
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    const detail::ElementBase* key = element.get();
    auto& binding = *m_binding;
    if (!binding.watches.contains(key)) {
        if (auto kept = binding.previousWatches.find(key); kept != binding.previousWatches.end()) {
            binding.watches.emplace(key, std::move(kept->second));
            binding.previousWatches.erase(kept);
        } else {
            auto trigger = std::make_shared<detail::ChangeTrigger>(element, nullptr, binding.trigger());
            element->addListener(trigger);
            binding.watches.emplace(key, Subscription(std::move(trigger)));
        }
    }
    return P::Element::project(element->state());
}

template <typename P, typename F>
auto WidgetRef::select(const P& provider, F selector)
    -> std::decay_t<std::invoke_result_t<F, const typename P::Watched&>>
{
    using R = std::decay_t<std::invoke_result_t<F, const typename P::Watched&>>;
    static_assert(std::equality_comparable<R>, "select needs a part that compares with ==");
    using E = typename P::Element;
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    std::optional<R> selected;
    std::function<bool()> changed;
    try {
        selected.emplace(selector(E::project(element->state())));
        std::weak_ptr<E> weak = element;
        changed = [weak, selector, seen = *selected]() {
            auto current = weak.lock();
            if (!current)
                return false;
            try {
                return !(selector(E::project(current->state())) == seen);
            } catch (...) {
                return true;
            }
        };
    } catch (...) {
        // Re-render on any change of a provider that failed to give a part.
        auto trigger = std::make_shared<detail::ChangeTrigger>(element, nullptr, m_binding->trigger());
        element->addListener(trigger);
        m_binding->selects.emplace_back(std::move(trigger));
        throw;
    }
    auto trigger = std::make_shared<detail::ChangeTrigger>(element, std::move(changed), m_binding->trigger());
    element->addListener(trigger);
    m_binding->selects.emplace_back(std::move(trigger));
    return std::move(*selected);
}

template <typename P>
void WidgetRef::listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                       std::function<void(std::exception_ptr)> onError)
{
    using E = typename P::Element;
    using T = typename E::State;
    auto core = lockCore();
    auto& binding = *m_binding;
    if (!binding.rendering) {
        binding.lasting.push_back(detail::listenTo(*core, provider, std::move(onChange), std::move(onError)));
        return;
    }
    auto element = detail::obtainFresh(*core, provider);
    typename detail::StateListener<T>::Callback callback = [onChange = std::move(onChange),
                                                            onError = std::move(onError)](const AsyncValue<T>& state) {
        E::deliver(state, onChange, onError);
    };
    const std::size_t index = binding.listens.size();
    if (index < binding.previousListens.size() && binding.previousListens[index].element == element.get()) {
        auto slot = std::move(binding.previousListens[index]);
        std::static_pointer_cast<detail::StateListener<T>>(slot.listener)->m_callback = std::move(callback);
        binding.listens.push_back(std::move(slot));
        return;
    }
    auto listener = std::make_shared<detail::StateListener<T>>(element, std::move(callback));
    element->addListener(listener);
    binding.listens.push_back({element.get(), listener, Subscription(listener)});
}

// --- Notifiers --------------------------------------------------------------------------

template <typename S>
S Notifier<S>::state() const
{
    auto element = detail::NotifierAccess::element(*this);
    if (!element)
        throw StateError(QStringLiteral("the notifier is no longer mounted"));
    return detail::SyncElement<S>::project(std::static_pointer_cast<detail::TypedElement<S>>(element)->state());
}

template <typename S>
void Notifier<S>::setState(S next)
{
    auto element = detail::NotifierAccess::element(*this);
    if (!element) {
        detail::logCallbackFailure("notifier state set after disposal",
                                   std::make_exception_ptr(StateError(QStringLiteral("not mounted"))));
        return;
    }
    std::static_pointer_cast<detail::TypedElement<S>>(element)->setState(AsyncValue<S>::data(std::move(next)));
}

template <typename S>
AsyncValue<S> AsyncNotifier<S>::state() const
{
    auto element = detail::NotifierAccess::element(*this);
    if (!element)
        throw StateError(QStringLiteral("the notifier is no longer mounted"));
    return std::static_pointer_cast<detail::TypedElement<S>>(element)->state();
}

template <typename S>
void AsyncNotifier<S>::setState(AsyncValue<S> next)
{
    auto element = detail::NotifierAccess::element(*this);
    if (!element) {
        detail::logCallbackFailure("notifier state set after disposal",
                                   std::make_exception_ptr(StateError(QStringLiteral("not mounted"))));
        return;
    }
    // Awaiters of this provider see the new value as a new result.
    std::static_pointer_cast<detail::TypedElement<S>>(element)->setState(std::move(next), true);
}

template <typename T>
T StateController<T>::state() const
{
    auto element = std::static_pointer_cast<detail::TypedElement<T>>(m_element.lock());
    if (!element || element->m_disposed)
        throw StateError(QStringLiteral("the state provider is no longer mounted"));
    return detail::SyncElement<T>::project(element->state());
}

template <typename T>
void StateController<T>::set(T value)
{
    auto element = std::static_pointer_cast<detail::TypedElement<T>>(m_element.lock());
    if (!element || element->m_disposed)
        throw StateError(QStringLiteral("the state provider is no longer mounted"));
    element->setState(AsyncValue<T>::data(std::move(value)));
}

} // namespace qm

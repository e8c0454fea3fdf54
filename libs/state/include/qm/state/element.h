#pragma once
// The element model shared by every provider kind.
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
    // A Provider's or FutureProvider's computation, which readers cache as a
    // value (a notifier's build loads a state its controller then owns).
    bool cachesValue = false;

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
    // Whether readers cache this element's value as it was computed (a
    // Provider, a FutureProvider), see RunningGuard.
    virtual bool cachesValue() const { return false; }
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

// Marks the computation running on this thread for as long as it lives (see
// runningComputationWatched); only a computation that caches its value
// counts, any other one marks none. Nests: the one before it is restored.
class RunningGuard {
public:
    explicit RunningGuard(const std::shared_ptr<Evaluation>& evaluation);
    ~RunningGuard();
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    std::weak_ptr<Evaluation> m_previous;
};
std::shared_ptr<Evaluation> runningEvaluation();
bool evaluationWatched(const Evaluation& evaluation, const ElementBase* element);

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
    // The computation that waits, running again while it resumes.
    std::weak_ptr<Evaluation> resumeIn;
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
                if (!node->handle)
                    return;
                RunningGuard running(node->resumeIn.lock());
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
    SettledAwaiter(std::shared_ptr<TypedElement<T>> element, std::weak_ptr<Evaluation> resumeIn)
        : m_element(std::move(element)), m_node(std::make_shared<WaitNode<T>>())
    {
        m_node->resumeIn = std::move(resumeIn);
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
    // A named awaiter: GCC 12 destroys a temporary in a co_await expression twice.
    SettledAwaiter<T> awaiter(element, recordIn);
    const AsyncValue<T> settled = co_await awaiter;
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
            RunningGuard running(evaluation);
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

} // namespace qm::detail

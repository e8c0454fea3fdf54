#pragma once
// The state container: providers, notifiers, families, invalidation, retries.
//
// All shared state lives in one ProviderContainer made at the root. A
// provider is a global, immutable declaration of how to compute one value;
// the container computes it lazily on first read or watch, caches one value
// per provider (and per key of a family) shared by every reader, tracks what
// each computation watched, and recomputes it when one of those changes or
// when someone invalidates it.
//
// Declaring providers (namespace scope, usually in a header):
//
//   inline const qm::Provider<std::shared_ptr<SessionRepository>> sessionRepositoryProvider(
//       [](qm::Ref& ref) { return std::make_shared<SessionRepositoryImpl>(); },
//       {.name = "sessionRepositoryProvider"});
//
//   inline const qm::FutureProvider<QList<SoloSession>> allSessionsProvider(
//       [](qm::Ref& ref) -> QCoro::Task<QList<SoloSession>> {
//           auto sessions = ref.watch(sessionRepositoryProvider);
//           co_return co_await sessions->all();
//       });
//
//   // A family: one cached member per key, found by the key's own == and std::hash.
//   inline const qm::FutureProviderFamily<std::optional<SoloSession>, QString> sessionByIdProvider(
//       [](qm::Ref& ref, const QString& id) -> QCoro::Task<std::optional<SoloSession>> {
//           co_return co_await ref.watch(sessionRepositoryProvider)->byId(id);
//       });
//
//   // A notifier holds one immutable state and replaces it on every change.
//   class CounterController : public qm::Notifier<int> {
//   public:
//       int build(qm::Ref&) override { return 0; }
//       void increment() { setState(state() + 1); }
//   };
//   inline const qm::NotifierProvider<CounterController> counterProvider;
//
// Using them:
//
//   qm::ProviderContainer container;                        // at the root
//   auto sessions = container.read(allSessionsProvider);    // AsyncValue<QList<SoloSession>>
//   container.notifier(counterProvider).increment();
//   container.invalidate(sessionByIdProvider("s1"));        // one member
//   container.invalidate(sessionByIdProvider);              // the whole family
//
//   class SessionList : public QWidget {                    // a screen
//   public:
//       SessionList(qm::ProviderContainer& container)
//           : m_ref(container, [this](qm::WidgetRef& ref) { render(ref); }) { ... }
//   private:
//       void render(qm::WidgetRef& ref) {
//           const auto sessions = ref.watch(allSessionsProvider); // re-renders on change
//           if (sessions.isLoading()) ...
//       }
//       QLabel* m_title = nullptr;
//       qm::WidgetRef m_ref; // last member: its subscriptions end first
//   };
//
// In a test:
//
//   qm::FakeScheduler scheduler;
//   qm::ProviderContainer container({sessionRepositoryProvider.overrideWithValue(fakeRepository)},
//                                   &scheduler);
//   auto sessions = qm::test::await(container.readFuture(allSessionsProvider));
//
// What readers get (the Watched type of each kind):
//
//   | kind                     | build                               | watch/read gives        |
//   |--------------------------|-------------------------------------|-------------------------|
//   | Provider<T>              | T(Ref&)                             | T (throws its failure)  |
//   | FutureProvider<T>        | QCoro::Task<T>(Ref&)                | AsyncValue<T>           |
//   | StreamProvider<T>        | Stream<T>(Ref&)                     | AsyncValue<T>           |
//   | NotifierProvider<N>      | N : Notifier<S>, S build(Ref&)      | S (throws its failure)  |
//   | AsyncNotifierProvider<N> | N : AsyncNotifier<S>, Task<S> build | AsyncValue<S>           |
//   | StateProvider<T>         | T(Ref&) gives the first value       | T; set via notifier()   |
//
// FutureProvider<void> yields AsyncValue<qm::Unit>. Each kind has a family
// (ProviderFamily<T, Key>, ..., NotifierProviderFamily<N, Key>) whose build
// also receives the key; a notifier of a family is made as N(key).
//
// The rules:
// - Lifetimes: a provider is created on first read, watch or listen and kept
//   for the life of the container (families: one member per key). With
//   {.autoDispose = true} it is disposed once nothing listens to it, watches
//   it or awaits it (checked after the current event), and made again on the
//   next use. Dispose callbacks (Ref::onDispose) run when the provider is
//   disposed, when it is invalidated or rebuilt, and when the container is
//   destroyed.
// - Dependencies are tracked per computation: what the latest computation
//   watched is what counts; a dependency it no longer watched is dropped.
// - Changes: a provider whose dependency changed (or that was invalidated)
//   recomputes when next read, or after the current event when something
//   listens to it (a widget, a listen, a provider that is itself listened
//   to). Listeners and widgets are told after the current event, never from
//   inside the call that made the change; a listener sees every change, a
//   widget re-renders once per batch. A new value equal (==) to the old one
//   is no change.
// - Retries: a computation that fails with a Failure (any exception that is
//   not a ProgrammingError) runs again after 200, 400, 800, 1600, 3200 ms and
//   then 5 x 6400 ms (10 retries, 38.2 s of delays) on the container's
//   scheduler; a ProgrammingError is never retried. While a retry is pending
//   the provider reads as loading and carries the failure (sync kinds throw
//   it); after the last attempt it reads as failed. Invalidation, a changed
//   dependency and disposal cancel a pending retry; a stream provider's retry
//   listens to a freshly built stream. A failure that a computation only
//   passed on from a provider it watched or awaited is not retried by it: it
//   recomputes when that provider changes.
// - Everything runs on the one UI thread.

#include "qm/async_value.h"
#include "qm/errors.h"
#include "qm/scheduler.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace qm {

// The value of a provider that only completes or fails.
struct Unit {
    bool operator==(const Unit&) const = default;
};

// The delays of the retry policy, in order.
inline constexpr std::array<std::chrono::milliseconds, 10> retryDelays = {
    std::chrono::milliseconds(200),  std::chrono::milliseconds(400),  std::chrono::milliseconds(800),
    std::chrono::milliseconds(1600), std::chrono::milliseconds(3200), std::chrono::milliseconds(6400),
    std::chrono::milliseconds(6400), std::chrono::milliseconds(6400), std::chrono::milliseconds(6400),
    std::chrono::milliseconds(6400)};

struct ProviderOptions {
    // Shown in debug lines about the provider's failures.
    const char* name = "";
    // Dispose once nothing uses it (the team subsystems); kept otherwise.
    bool autoDispose = false;
};

class ProviderContainer;
class Ref;
class WidgetRef;

namespace detail {
class ContainerCore;
class ElementBase;
class Evaluation;
struct NotifierAccess;
struct WidgetBinding;
template <typename E>
class Source;
template <typename E>
class ProviderHandle;
template <typename Member, typename Key>
class Family;
template <typename T>
class PlainElement;
template <typename T>
class FutureElement;
template <typename T>
class StreamElement;
template <typename N>
class NotifierElement;
template <typename N>
class AsyncNotifierElement;
template <typename T>
class StateElement;
} // namespace detail

// Replaces a provider or a family in one container (tests: fakes of
// repositories, clock, secrets, connectivity, HTTP, sockets). Every provider,
// family and family member has overrideWith(build) taking a build of its own
// shape (a notifier provider: a factory of a fake notifier); Provider and
// StateProvider also have overrideWithValue(value).
class Override {
public:
    explicit Override(std::function<void(detail::ContainerCore&)> install) : m_install(std::move(install)) {}

private:
    friend class ProviderContainer;
    std::function<void(detail::ContainerCore&)> m_install;
};

// What every holder of a container can do: read without depending,
// invalidate, reach notifiers.
class ProviderAccess {
public:
    // The provider's current value (computing it first if needed), with no
    // dependency on it.
    template <typename P>
    typename P::Watched read(const P& provider) const;
    // Waits until a future, stream or async notifier provider has data (then
    // yields it) or has failed for good (then throws the failure); a pending
    // retry is waited out. No dependency.
    template <typename P>
    QCoro::Task<typename P::Value> readFuture(const P& provider) const;
    // The notifier of a notifier provider (N&), or the StateController<T>& of
    // a state provider. Valid while the container lives.
    template <typename P>
    decltype(auto) notifier(const P& provider) const;
    // Invalidates one provider, one family member, or (given the family)
    // every member of a family. Callable from anywhere, also from a provider.
    template <typename P>
    void invalidate(const P& providerOrFamily) const;
    // Whether the container holds the provider right now (tests).
    template <typename P>
    bool exists(const P& provider) const;
    // Whether something listens to or renders from the provider (tests).
    template <typename P>
    bool hasListeners(const P& provider) const;

protected:
    ProviderAccess() = default;
    explicit ProviderAccess(std::weak_ptr<detail::ContainerCore> core) : m_core(std::move(core)) {}
    // Throws StateError when the container is gone.
    std::shared_ptr<detail::ContainerCore> lockCore() const;

    std::weak_ptr<detail::ContainerCore> m_core;
};

// Handed to a provider's build: watch what the value depends on. Copies refer
// to the same computation; a Ref stays usable for reads as long as the
// container lives.
class Ref : public ProviderAccess {
public:
    // The provider's value; this computation reruns when it changes. Sync
    // kinds throw their failure.
    template <typename P>
    typename P::Watched watch(const P& provider) const;
    // One derived part of the provider's value; reruns only when that part
    // changes (compared with ==). The selector is kept and run again on each
    // change: capture by value.
    template <typename P, typename F>
    auto select(const P& provider, F selector) const
        -> std::decay_t<std::invoke_result_t<F, const typename P::Watched&>>;
    // Awaits a future/stream/async notifier provider like readFuture, and
    // reruns this computation when that provider starts computing anew.
    template <typename P>
    QCoro::Task<typename P::Value> watchFuture(const P& provider) const;
    // Calls back on every change of the provider until this computation ends
    // (rebuilt, invalidated, disposed). Sync kinds report failures to onError
    // (a debug line without one).
    template <typename P>
    void listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                std::function<void(std::exception_ptr)> onError = {}) const;
    // Runs when this computation ends: the provider is rebuilt, invalidated or
    // disposed, or the container destroyed. Runs at once if it already ended.
    void onDispose(std::function<void()> callback) const;
    // False once this computation was superseded or its provider disposed.
    // Check it after every co_await that may outlive it.
    bool mounted() const;
    // The container's scheduler (timers that tests can fake).
    Scheduler& scheduler() const;

private:
    friend class detail::Evaluation;
    friend struct detail::NotifierAccess;
    Ref(std::weak_ptr<detail::ContainerCore> core, std::weak_ptr<detail::Evaluation> evaluation)
        : ProviderAccess(std::move(core)), m_evaluation(std::move(evaluation))
    {
    }
    std::shared_ptr<detail::Evaluation> currentEvaluation() const;

    std::weak_ptr<detail::Evaluation> m_evaluation;
};

// The root of the state: owns every provider's value. Destroying it disposes
// everything (dispose callbacks run, a provider before those it watched).
class ProviderContainer : public ProviderAccess {
public:
    // Without a scheduler the container makes a QtScheduler of its own.
    explicit ProviderContainer(std::vector<Override> overrides = {}, Scheduler* scheduler = nullptr);
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // Calls back on every change of the provider (after the current event)
    // while the subscription lives. Sync kinds report failures to onError (a
    // debug line without one).
    template <typename P>
    [[nodiscard]] Subscription listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                                      std::function<void(std::exception_ptr)> onError = {}) const;

    Scheduler& scheduler() const;

private:
    friend class WidgetRef;
    std::shared_ptr<detail::ContainerCore> m_owned;
};

// Lets a widget render from providers. The render function runs after the
// current event when the WidgetRef is made (or at once through renderNow()),
// and again, once per batch, whenever something it watched changes. What it
// watches is collected anew on every render. Make it the widget's last
// member: all its subscriptions end with it, so no callback outlives the
// widget.
class WidgetRef : public ProviderAccess {
public:
    using Render = std::function<void(WidgetRef&)>;
    WidgetRef(ProviderContainer& container, Render render);
    ~WidgetRef();
    WidgetRef(const WidgetRef&) = delete;
    WidgetRef& operator=(const WidgetRef&) = delete;

    // Inside render: the provider's value, re-rendering when it changes.
    template <typename P>
    typename P::Watched watch(const P& provider);
    // Inside render: one derived part; re-renders only when it changes (==).
    template <typename P, typename F>
    auto select(const P& provider, F selector) -> std::decay_t<std::invoke_result_t<F, const typename P::Watched&>>;
    // Calls back on every change. Called inside render, the same listen on
    // the next render keeps the subscription (with the new callbacks);
    // called outside render, it lasts as long as this WidgetRef.
    template <typename P>
    void listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                std::function<void(std::exception_ptr)> onError = {});

    // Renders now (for a widget's first frame in its constructor).
    void renderNow();

private:
    std::shared_ptr<detail::WidgetBinding> m_binding;
};

// The check a shared store makes on each read, that whoever caches what it
// read follows the store's changes. Inside the build of a Provider or a
// FutureProvider (up to its first wait, and again from each watchFuture it
// resumes from) it tells whether that build has watched the provider so far;
// elsewhere (a view, a notifier, an action) it is nullopt: nothing caches the
// read there.
template <typename P>
std::optional<bool> runningComputationWatched(const P& provider);
// The name of that running computation's provider (empty outside one).
QString runningComputationName();

// --- Notifiers ------------------------------------------------------------------

class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
public:
    virtual ~NotifierBase() = default;
    // False once the provider was disposed (or the container destroyed).
    bool mounted() const;

protected:
    // For actions: read, invalidate, listen. Throws StateError on use once
    // the container is gone.
    Ref ref() const;
    // An async action that may outlive an auto-dispose provider holds this
    // while it runs: `auto self = keepAlive(this);`, then checks mounted().
    template <typename Self>
    std::shared_ptr<Self> keepAlive(Self* self)
    {
        return std::static_pointer_cast<Self>(self->shared_from_this());
    }

private:
    friend struct detail::NotifierAccess;
    std::weak_ptr<detail::ElementBase> m_element;
};

// A controller holding one immutable state. build() gives the first state,
// and runs again when what it watched changes or the provider is invalidated
// (the notifier object stays the same).
template <typename S>
class Notifier : public NotifierBase {
public:
    using State = S;
    virtual S build(Ref& ref) = 0;

protected:
    // The current state; throws the build's failure, or StateError when not
    // mounted.
    S state() const;
    // Replaces the state (no change when equal). Ignored, with a debug line,
    // once not mounted.
    void setState(S next);
};

// A controller whose build is asynchronous; its state is an AsyncValue.
// Actions set loading/data/error themselves; the result of a running build
// still replaces whatever an action set meanwhile.
template <typename S>
class AsyncNotifier : public NotifierBase {
public:
    using State = S;
    virtual QCoro::Task<S> build(Ref& ref) = 0;

protected:
    AsyncValue<S> state() const;
    void setState(AsyncValue<S> next);
    // Shows loading, then the state load gives or its failure; once the
    // notifier is no longer mounted it shows nothing. load gets this
    // notifier's ref.
    QCoro::Task<> reloadFrom(std::function<QCoro::Task<S>(Ref)> load);
};

// The notifier of a StateProvider.
template <typename T>
class StateController {
public:
    T state() const;
    void set(T value);
    template <typename F>
    void update(F change)
    {
        set(change(state()));
    }

private:
    template <typename>
    friend class detail::StateElement;
    std::weak_ptr<detail::ElementBase> m_element;
};

// --- Provider kinds ---------------------------------------------------------------

template <typename T>
class Provider : public detail::ProviderHandle<detail::PlainElement<T>> {
public:
    explicit Provider(std::function<T(Ref&)> build, ProviderOptions options = {});
    Override overrideWithValue(T value) const;

    // Made by a family for one key.
    using detail::ProviderHandle<detail::PlainElement<T>>::ProviderHandle;
};

template <typename T>
class FutureProvider : public detail::ProviderHandle<detail::FutureElement<T>> {
public:
    explicit FutureProvider(std::function<QCoro::Task<T>(Ref&)> build, ProviderOptions options = {});

    // Made by a family for one key.
    using detail::ProviderHandle<detail::FutureElement<T>>::ProviderHandle;
};

template <typename T>
class StreamProvider : public detail::ProviderHandle<detail::StreamElement<T>> {
public:
    explicit StreamProvider(std::function<Stream<T>(Ref&)> build, ProviderOptions options = {});

    // Made by a family for one key.
    using detail::ProviderHandle<detail::StreamElement<T>>::ProviderHandle;
};

template <typename N>
class NotifierProvider : public detail::ProviderHandle<detail::NotifierElement<N>> {
public:
    // Makes the notifier with N's default constructor.
    explicit NotifierProvider(ProviderOptions options = {});
    // A template, not a std::function parameter: a braced ProviderOptions
    // argument must not be weighed as a factory.
    template <typename F>
        requires std::is_invocable_r_v<std::shared_ptr<N>, F&>
    NotifierProvider(F factory, ProviderOptions options = {});

    // Made by a family for one key.
    using detail::ProviderHandle<detail::NotifierElement<N>>::ProviderHandle;
};

template <typename N>
class AsyncNotifierProvider : public detail::ProviderHandle<detail::AsyncNotifierElement<N>> {
public:
    explicit AsyncNotifierProvider(ProviderOptions options = {});
    template <typename F>
        requires std::is_invocable_r_v<std::shared_ptr<N>, F&>
    AsyncNotifierProvider(F factory, ProviderOptions options = {});

    // Made by a family for one key.
    using detail::ProviderHandle<detail::AsyncNotifierElement<N>>::ProviderHandle;
};

template <typename T>
class StateProvider : public detail::ProviderHandle<detail::StateElement<T>> {
public:
    explicit StateProvider(std::function<T(Ref&)> initial, ProviderOptions options = {});
    Override overrideWithValue(T value) const;

    // Made by a family for one key.
    using detail::ProviderHandle<detail::StateElement<T>>::ProviderHandle;
};

// Families: family(key) is the member provider for that key. Overriding the
// family replaces the build of every member (the override gets the key too).
template <typename T, typename Key>
using ProviderFamily = detail::Family<Provider<T>, Key>;
template <typename T, typename Key>
using FutureProviderFamily = detail::Family<FutureProvider<T>, Key>;
template <typename T, typename Key>
using StreamProviderFamily = detail::Family<StreamProvider<T>, Key>;
template <typename N, typename Key>
using NotifierProviderFamily = detail::Family<NotifierProvider<N>, Key>;
template <typename N, typename Key>
using AsyncNotifierProviderFamily = detail::Family<AsyncNotifierProvider<N>, Key>;
template <typename T, typename Key>
using StateProviderFamily = detail::Family<StateProvider<T>, Key>;

} // namespace qm

#include "qm/state_impl.h"

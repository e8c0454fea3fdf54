/*
 * Turns a provider handle into the element that holds its state in a given container, then reads,
 * watches or listens to it. A handle carries only a source; elements, overrides and family stores
 * sit in ContainerCore, keyed by the source's address or, for family members, by the family's
 * address and a key. A read locks the core, obtains the element and brings it up to date before
 * projecting its state. A Ref then records edges on the current computation, while widgets and
 * containers add listeners owned by a Subscription. Overrides must be installed before an element
 * is first obtained, because an existing element is returned as it is.
 */
#pragma once
// The container core, the sources and handles that find a provider's
// element, and the bodies of ProviderAccess, Ref, ProviderContainer and
// WidgetRef. Nothing here knows a provider kind.

#include "qm/state/element.h"

#include <type_traits>

namespace qm::detail {

// --- Container core ----------------------------------------------------------------

class FamilyStoreBase {
public:
    virtual ~FamilyStoreBase() = default;
    virtual void invalidateAll() = 0;
};

// Members and per-member overrides of one family, in one container. Key needs a std::hash and ==,
// and equal keys mean the same member.
template <typename Key>
class FamilyStore final : public FamilyStoreBase {
public:
    void invalidateAll() override
    {
        // The loop runs over a copy that shares ownership: an element's m_unregister erases from
        // m_members, which would break an iteration over the map itself.
        std::vector<std::shared_ptr<ElementBase>> members;
        members.reserve(m_members.size());
        for (const auto& [key, element] : m_members)
            members.push_back(element);
        for (const auto& element : members)
            element->invalidate();
    }

    std::unordered_map<Key, std::shared_ptr<ElementBase>> m_members;
    // Holds a type-erased E::Build per key, written by MemberSource::installOverride and cast back
    // in MemberSource::obtain. The two must agree on the type, since nothing checks it.
    std::unordered_map<Key, std::shared_ptr<const void>> m_overrides;
};

// Owns the elements through m_elements and the family stores. The lists m_all and m_candidates
// hold weak pointers, so an entry may have expired by the time it is looked at.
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

    // Makes an empty store on first use. The cast is unchecked, so one family id must be used with
    // one Key type; this holds because the id is the address of a FamilySource, whose type fixes
    // the key.
    template <typename Key>
    FamilyStore<Key>& familyStore(const void* family)
    {
        auto& store = m_families[family];
        if (!store)
            store = std::make_unique<FamilyStore<Key>>();
        return static_cast<FamilyStore<Key>&>(*store);
    }
    // Unlike familyStore, leaves the map alone and returns null for a family that has no store
    // here yet.
    FamilyStoreBase* findFamily(const void* family) const
    {
        const auto found = m_families.find(family);
        return found == m_families.end() ? nullptr : found->second.get();
    }

    bool m_disposed = false;
    std::unordered_map<const void*, std::shared_ptr<ElementBase>> m_elements;
    // The key decides the stored type: under a StandaloneSource's address lies an E::Build, under
    // a FamilySource's address a FamilyBuild. A lookup has to cast to the matching one.
    std::unordered_map<const void*, std::shared_ptr<const void>> m_overrides;
    // The unique_ptr keeps a store's address fixed when this map rehashes; members' m_unregister
    // functions hold that address.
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
    // The cast relies on the constructor having been given an element of state type T. The lock
    // fails once the element is gone, and then there is nothing to deliver.
    auto element = std::static_pointer_cast<TypedElement<T>>(m_element.lock());
    if (!m_active || !element || element->m_disposed)
        return;
    std::weak_ptr<StateListener> weak = std::static_pointer_cast<StateListener>(shared_from_this());
    // The state is copied now, so each change queues its own call: going from 1 to 2 to 3 within
    // one event queues 2 and then 3. The weak pointer keeps the queue from extending the
    // listener's life.
    element->m_core->enqueueNotification([weak, snapshot = element->state()] {
        // Checked again because the listener may have been cancelled or dropped between the change
        // and the delivery.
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
    // Null when the container has no element for this provider; creates and computes nothing.
    virtual std::shared_ptr<E> find(ContainerCore& core) const = 0;
    // Finds or makes the element and enters it in the container, but does not compute it;
    // obtainFresh does that afterwards.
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

    // The override is consulted only while making the element. One installed later has no effect
    // on an element that is already in the map.
    std::shared_ptr<E> obtain(ContainerCore& core) const override
    {
        if (auto found = find(core))
            return found;
        const typename E::Build* build = &m_build;
        // The cast is right because installOverride stores an E::Build under this same address.
        if (const auto overridden = core.m_overrides.find(this); overridden != core.m_overrides.end())
            build = static_cast<const typename E::Build*>(overridden->second.get());
        auto element = std::make_shared<E>(core, this->m_options, *build);
        core.m_elements.emplace(this, element);
        // Running this drops the container's ownership, so the next obtain makes a new element. It
        // holds plain addresses and keeps neither the core nor the source alive.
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
    // The base is initialised before m_family, so the options are read from family before it is
    // moved from.
    MemberSource(std::shared_ptr<const FamilySource<E, Key>> family, Key key)
        : Source<E>(family->m_options), m_family(std::move(family)), m_key(std::move(key))
    {
    }

    // Looks up by family address and key, not by this object's address. Two MemberSource objects
    // made from one family with key 7 therefore find the same element.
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
        // The narrowest override wins: the member's own, then the family's, then the original
        // build. With overrides for the family and for key 3, key 3 gets its own build and key 4
        // gets the family's.
        if (const auto member = store.m_overrides.find(m_key); member != store.m_overrides.end()) {
            build = *static_cast<const typename E::Build*>(member->second.get());
        } else if (const auto family = core.m_overrides.find(m_family.get()); family != core.m_overrides.end()) {
            using FamilyBuild = typename FamilySource<E, Key>::FamilyBuild;
            // The family's function takes a key; bind stores the key beside it and yields the
            // keyless build that the element expects.
            build = E::template bind<Key>(*static_cast<const FamilyBuild*>(family->second.get()), m_key);
        } else {
            build = E::template bind<Key>(m_family->m_build, m_key);
        }
        auto element = std::make_shared<E>(core, this->m_options, std::move(build));
        store.m_members.emplace(m_key, element);
        // Captures the store's address and a copy of the key, so it does not depend on this
        // MemberSource, which may be a short-lived handle's.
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
// Gives a handle a Value type only when its element declares one. AsyncElement does and
// SyncElement does not, which is how the future-returning calls tell them apart.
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
        // The closure shares ownership of the source and the build, so the Override stays usable
        // after this handle is gone and can be applied to several containers.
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

    // A template, not a Build parameter: a braced ProviderOptions argument
    // must not be weighed as a build.
    template <typename F>
        requires std::is_constructible_v<Build, F>
    explicit Family(F build, ProviderOptions options = {})
        : m_source(std::make_shared<const FamilySource<Element, Key>>(Build(std::move(build)), options))
    {
    }
    // Notifier families: each member's notifier is made as N(key).
    explicit Family(ProviderOptions options = {})
        requires requires { Element::template defaultFamilyBuild<Key>(); }
        : Family(Element::template defaultFamilyBuild<Key>(), options)
    {
    }

    // Makes a new source on each call, yet equal keys reach one element, because lookup goes by
    // the shared family source and the key.
    Member operator()(Key key) const
    {
        return Member(std::make_shared<const MemberSource<Element, Key>>(m_source, std::move(key)));
    }

    // Stored under the family's id, where MemberSource::obtain looks after finding no override for
    // the member itself.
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

// Tells a family from a single provider by its familyId(), which lets ProviderAccess::invalidate
// accept both.
template <typename P>
concept FamilyHandle = requires(const P& family) { family.familyId(); };

template <typename P>
concept AwaitableHandle = requires { typename P::Element::Value; };

// The element is in the container's map before it is computed, so a build that reads its own
// provider meets this same element instead of making a second one. The returned pointer keeps it
// alive for the caller.
template <typename P>
std::shared_ptr<typename P::Element> obtainFresh(ContainerCore& core, const P& provider)
{
    auto element = provider.source().obtain(core);
    element->ensureFresh();
    return element;
}

} // namespace qm::detail

namespace qm {

// --- ProviderAccess ------------------------------------------------------------------

template <typename P>
typename P::Watched ProviderAccess::read(const P& provider) const
{
    auto core = lockCore();
    auto element = detail::obtainFresh(*core, provider);
    // Copied first, because maybeUnused may affect an element that this read leaves without
    // listeners. Projecting comes last since it can throw the provider's failure, and the check
    // must have run by then.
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
    // The coroutine takes over the element and so keeps it alive while waiting. The empty
    // evaluation means a failure is thrown to the awaiter but recorded with no computation.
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
        // Both branches only look up, so invalidating something that was not yet built does not
        // build it.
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
    // Brought up to date before the listener is added, so this computation's changes are not
    // reported to it. The callback hears only of later changes, not of the current state.
    auto element = obtainFresh(core, provider);
    auto listener = std::make_shared<StateListener<T>>(
        element, [onChange = std::move(onChange), onError = std::move(onError)](const AsyncValue<T>& state) {
            E::deliver(state, onChange, onError);
        });
    element->addListener(listener);
    // The element holds its listeners weakly, so the returned Subscription is what keeps this one
    // alive. Dropping it ends the delivery.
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
    // The edge is added before projecting, so a computation that fails on this dependency still
    // depends on it and can run again when it recovers. With no current evaluation this is a plain
    // read.
    if (evaluation)
        evaluation->addEdge(element, detail::Edge::Kind::Value, element->m_version);
    try {
        return P::Element::project(element->state());
    } catch (...) {
        // Records where the failure came from, so that it can later be told apart from an error of
        // this computation's own.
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
            // Without a part there is nothing to compare with, so the dependency is watched as a
            // whole, as watch does.
            evaluation->addEdge(element, detail::Edge::Kind::Value, element->m_version);
            evaluation->recordDependencyError(std::current_exception(), element);
        }
        throw;
    }
    if (evaluation) {
        std::weak_ptr<typename P::Element> weak = element;
        // Compares the part, not the version: if the selector picks a name and only the age goes
        // from 30 to 31, it yields the same name and the edge counts as unchanged. The part is
        // copied here, before the return moves it out.
        evaluation->addEdge(element, detail::Edge::Kind::Select, 0, [weak, selector, seen = *selected]() {
            auto current = weak.lock();
            if (!current)
                return true;
            try {
                return !(selector(E::project(current->state())) == seen);
            } catch (...) {
                // A selector or provider that fails now counts as a change, so the computation
                // runs again and meets the failure itself.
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
    // The evaluation is passed on so that the wait resumes as part of this computation and a
    // failure is recorded as coming from the dependency.
    return detail::awaitSettled<typename P::Element::Value>(std::move(element), m_evaluation);
}

template <typename P>
void Ref::listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                 std::function<void(std::exception_ptr)> onError) const
{
    auto core = lockCore();
    auto evaluation = currentEvaluation();
    // Outside a computation nothing would own the subscription, so the call does nothing.
    if (!evaluation)
        return;
    // The subscription lives as long as the evaluation's list. No edge is added, so a change calls
    // the callback without recomputing this provider.
    evaluation->listens.push_back(detail::listenTo(*core, provider, std::move(onChange), std::move(onError)));
}

// --- The running computation ----------------------------------------------------------

template <typename P>
std::optional<bool> runningComputationWatched(const P& provider)
{
    auto evaluation = detail::runningEvaluation();
    if (!evaluation)
        return std::nullopt;
    auto core = evaluation->core.lock();
    if (!core)
        return std::nullopt;
    auto element = provider.source().find(*core);
    return detail::evaluationWatched(*evaluation, element.get());
}

// --- ProviderContainer ----------------------------------------------------------------

template <typename P>
Subscription ProviderContainer::listen(const P& provider, std::function<void(const typename P::Watched&)> onChange,
                                       std::function<void(std::exception_ptr)> onError) const
{
    // The temporary from lockCore lives to the end of this expression and so keeps the core alive
    // throughout listenTo.
    return detail::listenTo(*lockCore(), provider, std::move(onChange), std::move(onError));
}

// --- WidgetRef --------------------------------------------------------------------------

namespace detail {

// The subscriptions of one widget. During a render, watch and listen take what they still need out
// of the previous collections, which spares removing and adding the same listener.
struct WidgetBinding : std::enable_shared_from_this<WidgetBinding> {
    // The listener is kept beside its Subscription so that a later render can replace its
    // callback.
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
    // Not matched with previousSelects by select: each call adds a trigger holding that call's
    // selector and part.
    std::vector<Subscription> selects;
    std::vector<Subscription> previousSelects;
    // In call order, because listen matches this render's calls with the last one's by position.
    std::vector<ListenSlot> listens;
    std::vector<ListenSlot> previousListens;
    // Listens made outside a render. They are kept apart so that they do not shift the positions
    // in listens.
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
    // One subscription per element is enough, so watching the same provider twice in a render adds
    // nothing the second time.
    if (!binding.watches.contains(key)) {
        if (auto kept = binding.previousWatches.find(key); kept != binding.previousWatches.end()) {
            // Moved out before the erase, which would otherwise end the subscription. The element
            // thus keeps its listener from one render to the next.
            binding.watches.emplace(key, std::move(kept->second));
            binding.previousWatches.erase(kept);
        } else {
            // A null test makes every change of the state run the trigger.
            auto trigger = std::make_shared<detail::ChangeTrigger>(element, nullptr, binding.trigger());
            element->addListener(trigger);
            binding.watches.emplace(key, Subscription(std::move(trigger)));
        }
    }
    // Projected last because it can throw; the trigger is already in place, so the widget renders
    // again once the provider changes.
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
        // Runs at once on a change, against the part seen in this render. If the part goes from 1
        // to 2 and back to 1, the first change triggers a render and the second does not.
        changed = [weak, selector, seen = *selected]() {
            auto current = weak.lock();
            // With the element gone there is no new part to show, so no render is asked for.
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
    // Calls outside a render have no position to match, so each one adds a further subscription,
    // even for the same provider and callback.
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
    // Reuse needs the same position and the same element. If one render listens to A and B and the
    // next to A and C, A keeps its listener and C gets a new one.
    if (index < binding.previousListens.size() && binding.previousListens[index].element == element.get()) {
        // The emptied slot stays in previousListens, so the positions after it still line up.
        auto slot = std::move(binding.previousListens[index]);
        // The same element implies the same state type, which makes the cast valid. A delivery
        // already queued calls the new callback, since m_callback is read only when the delivery
        // runs.
        std::static_pointer_cast<detail::StateListener<T>>(slot.listener)->m_callback = std::move(callback);
        binding.listens.push_back(std::move(slot));
        return;
    }
    auto listener = std::make_shared<detail::StateListener<T>>(element, std::move(callback));
    element->addListener(listener);
    binding.listens.push_back({element.get(), listener, Subscription(listener)});
}

} // namespace qm

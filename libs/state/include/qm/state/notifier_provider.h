/*
 * Keeps a notifier object across the recomputations of its provider and routes its state through
 * the element it is attached to. The element calls the factory on its first computation, attaches
 * itself and then calls build; later computations call build on the same object. The synchronous
 * element returns the result of build as its state, while the asynchronous one hands a task to
 * runAsyncBuild. The notifier holds its element weakly, so once the element is disposed, reading
 * the state throws and setting it is logged and dropped.
 */
#pragma once
// NotifierProvider and AsyncNotifierProvider: state held by a notifier
// object that replaces it, synchronously or as an AsyncValue.

#include "qm/state/container.h"

namespace qm::detail {

struct NotifierAccess {
    static void attach(NotifierBase& notifier, const std::shared_ptr<ElementBase>& element)
    {
        notifier.m_element = element;
    }
    // A disposed element counts as gone even while something still holds it, so callers see null
    // in both cases.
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
        // The pointer is null before the first computation, after a factory that threw and after
        // disposal.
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
        // A recomputation keeps the notifier with its members and runs only build again. If the
        // factory throws, the pointer stays null and the next computation calls the factory once
        // more.
        if (!m_notifier) {
            m_notifier = m_factory();
            // Attached before build runs, because state, ref and mounted on the notifier all go
            // through the element.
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
        // An exception from the factory would not pass through runAsyncBuild, so it is reported
        // here. The evaluation is then finished as well, which lets go of the dependencies of the
        // one before it.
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
        // The lambda shares ownership of the notifier, so the object stays valid for as long as
        // the function is kept, even if disposeState has reset m_notifier by then.
        std::function<QCoro::Task<S>(Ref&)> build = [notifier = m_notifier](Ref& ref) { return notifier->build(ref); };
        auto running = runAsyncBuild<S, S>(weak, evaluation, std::move(build));
    }

private:
    Build m_factory;
    std::shared_ptr<N> m_notifier;
};

} // namespace qm::detail

namespace qm {

template <typename N>
NotifierProvider<N>::NotifierProvider(ProviderOptions options)
    : NotifierProvider(detail::FactoryKind<N>::defaultBuild(), options)
{
}

// The factory is stored in a std::function, so besides returning something convertible to
// std::shared_ptr<N> it has to be copyable.
template <typename N>
template <typename F>
    requires std::is_invocable_r_v<std::shared_ptr<N>, F&>
NotifierProvider<N>::NotifierProvider(F factory, ProviderOptions options)
    : detail::ProviderHandle<detail::NotifierElement<N>>(
          std::make_shared<const detail::StandaloneSource<detail::NotifierElement<N>>>(
              std::function<std::shared_ptr<N>()>(std::move(factory)), options))
{
}

template <typename N>
AsyncNotifierProvider<N>::AsyncNotifierProvider(ProviderOptions options)
    : AsyncNotifierProvider(detail::FactoryKind<N>::defaultBuild(), options)
{
}

template <typename N>
template <typename F>
    requires std::is_invocable_r_v<std::shared_ptr<N>, F&>
AsyncNotifierProvider<N>::AsyncNotifierProvider(F factory, ProviderOptions options)
    : detail::ProviderHandle<detail::AsyncNotifierElement<N>>(
          std::make_shared<const detail::StandaloneSource<detail::AsyncNotifierElement<N>>>(
              std::function<std::shared_ptr<N>()>(std::move(factory)), options))
{
}


template <typename S>
S Notifier<S>::state() const
{
    auto element = detail::NotifierAccess::element(*this);
    if (!element)
        throw StateError(QStringLiteral("the notifier is no longer mounted"));
    // The element holds an AsyncValue<S> for a synchronous notifier too; project turns it into the
    // plain S.
    return detail::SyncElement<S>::project(std::static_pointer_cast<detail::TypedElement<S>>(element)->state());
}

template <typename S>
void Notifier<S>::setState(S next)
{
    auto element = detail::NotifierAccess::element(*this);
    // A late write, for example from a callback that outlives the provider, does not throw as
    // state() does.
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

template <typename S>
QCoro::Task<> AsyncNotifier<S>::reloadFrom(std::function<QCoro::Task<S>(Ref)> load)
{
    // The local sits in the coroutine frame, so whatever keepAlive returns is held across the
    // co_await until the coroutine ends.
    auto self = this->keepAlive(this);
    setState(AsyncValue<S>::loading());
    std::optional<S> loaded;
    std::exception_ptr failure;
    // Both outcomes leave this block as data, so that one mounted() check covers success and
    // failure alike. An exception from load is published as the state and does not reach the
    // caller.
    try {
        const Ref access = this->ref();
        loaded = co_await load(access);
    } catch (...) {
        failure = std::current_exception();
    }
    // The provider may have been disposed during the await. Leaving here avoids the log entry that
    // setState would write for an unmounted notifier.
    if (!this->mounted())
        co_return;
    setState(loaded ? AsyncValue<S>::data(std::move(*loaded)) : AsyncValue<S>::error(failure));
}

} // namespace qm

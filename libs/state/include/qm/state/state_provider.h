/*
 * Holds a value that the build function supplies and that callers replace through a
 * StateController. The controller belongs to the element but reaches it through a weak pointer,
 * and writes go through the element's setState. Reads and writes throw StateError once the element
 * is disposed.
 */
#pragma once
// StateProvider: a value set from outside through its StateController.

#include "qm/state/container.h"

namespace qm::detail {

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
        // The link is set on each call; in the constructor weak_from_this would still be empty, as
        // no shared pointer owns the element yet.
        m_controller.m_element = this->weak_from_this();
        return m_controller;
    }

protected:
    T compute(Ref& ref) override { return m_build(ref); }

private:
    Build m_build;
    StateController<T> m_controller;
};

} // namespace qm::detail

namespace qm {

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

template <typename T>
T StateController<T>::state() const
{
    auto element = std::static_pointer_cast<detail::TypedElement<T>>(m_element.lock());
    // The flag is tested besides the lock because a disposed element can still be held by others.
    if (!element || element->m_disposed)
        throw StateError(QStringLiteral("the state provider is no longer mounted"));
    return detail::SyncElement<T>::project(element->state());
}

template <typename T>
void StateController<T>::set(T value)
{
    auto element = std::static_pointer_cast<detail::TypedElement<T>>(m_element.lock());
    // Unlike Notifier::setState, which logs a late write and drops it, this reports it to the
    // caller.
    if (!element || element->m_disposed)
        throw StateError(QStringLiteral("the state provider is no longer mounted"));
    element->setState(AsyncValue<T>::data(std::move(value)));
}

} // namespace qm

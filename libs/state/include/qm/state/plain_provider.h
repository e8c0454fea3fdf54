/*
 * Computes a provider's value by calling its build function with the Ref and returning the result
 * as the element's state. An override with a fixed value swaps in a function that ignores the Ref.
 */
#pragma once
// Provider: a value computed synchronously from the Ref.

#include "qm/state/container.h"

namespace qm::detail {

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
    bool cachesValue() const override { return true; }

private:
    Build m_build;
};

} // namespace qm::detail

namespace qm {

template <typename T>
Provider<T>::Provider(std::function<T(Ref&)> build, ProviderOptions options)
    : detail::ProviderHandle<detail::PlainElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::PlainElement<T>>>(std::move(build), options))
{
}

template <typename T>
Override Provider<T>::overrideWithValue(T value) const
{
    // The lambda returns a copy and keeps its own value, so it can serve repeated computations.
    return this->overrideWith([value = std::move(value)](Ref&) { return value; });
}

} // namespace qm

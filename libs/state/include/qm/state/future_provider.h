/*
 * Runs a QCoro task as the computation of a provider, with Unit as the state type when the task
 * yields void. A start hands the build function, the evaluation and a weak pointer to the element
 * to runAsyncBuild, so the element is not kept alive through that pointer.
 */
#pragma once
// FutureProvider: a value computed by a task.

#include "qm/state/container.h"

namespace qm::detail {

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
        // The guard lasts until start returns. Whatever runs synchronously in the call below sees
        // this evaluation as the running one, which requires cachesValue to be true.
        RunningGuard marked(evaluation);
        auto running = runAsyncBuild<StateType, T>(weak, evaluation, m_build);
    }

    bool cachesValue() const override { return true; }

private:
    Build m_build;
};

} // namespace qm::detail

namespace qm {

template <typename T>
FutureProvider<T>::FutureProvider(std::function<QCoro::Task<T>(Ref&)> build, ProviderOptions options)
    : detail::ProviderHandle<detail::FutureElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::FutureElement<T>>>(std::move(build), options))
{
}

} // namespace qm

/*
 * Listens to the stream that the build function returns and publishes its values as the provider's
 * state. The subscription is stored in the evaluation, so ending the evaluation cancels it, and
 * events that still arrive for a replaced evaluation are ignored. Stream errors and a failing
 * build both go through computationFailed, which may schedule a retry.
 */
#pragma once
// StreamProvider: the latest value of a stream.

#include "qm/state/container.h"

namespace qm::detail {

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
        // The callbacks capture the element and the evaluation weakly, so a live subscription does
        // not keep either of them alive.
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
                    // After a value the count starts over, so the next error waits for the first
                    // retry delay again.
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
        // Runs after a failure too. The previous evaluation's dependencies are released only now,
        // when this build has registered its own, so one that both read never falls out of use.
        this->finishEvaluation(evaluation);
    }

private:
    Build m_build;
};

} // namespace qm::detail

namespace qm {

template <typename T>
StreamProvider<T>::StreamProvider(std::function<Stream<T>(Ref&)> build, ProviderOptions options)
    : detail::ProviderHandle<detail::StreamElement<T>>(
          std::make_shared<const detail::StandaloneSource<detail::StreamElement<T>>>(std::move(build), options))
{
}

} // namespace qm

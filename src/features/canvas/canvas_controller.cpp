#include "features/canvas/canvas_controller.h"

#include "data/providers/local_data_providers.h"
#include "features/solo/controller/uuid_source.h"

namespace quill {
namespace {

using AsyncCanvas = qm::AsyncValue<Opportunity>;

} // namespace

CanvasController::CanvasController(QString sessionId) : m_sessionId(std::move(sessionId)) {}

QCoro::Task<Opportunity> CanvasController::build(qm::Ref& ref)
{
    co_return co_await load(ref);
}

QCoro::Task<Opportunity> CanvasController::load(qm::Ref ref)
{
    const auto sessions = ref.read(sessionRepositoryProvider);
    if (auto existing = co_await sessions->opportunityForSession(m_sessionId))
        co_return std::move(*existing);

    const auto session = co_await sessions->byId(m_sessionId);
    const qm::Instant now = ref.read(clockProvider)->now();
    Opportunity::Fields fields;
    fields.id = ref.read(uuidSourceProvider)->next();
    fields.sessionId = m_sessionId;
    fields.problem = session ? session->problem() : QString();
    fields.createdAt = now;
    fields.updatedAt = now;
    Opportunity created(std::move(fields));
    co_await sessions->saveOpportunity(created);
    co_return created;
}

std::optional<Opportunity> CanvasController::held() const
{
    if (!mounted())
        return std::nullopt;
    const AsyncCanvas current = state();
    if (current.isLoading() || !current.hasData())
        return std::nullopt;
    return current.value();
}

QCoro::Task<> CanvasController::publishAndSave(Opportunity record)
{
    const auto sessions = ref().read(sessionRepositoryProvider);
    setState(AsyncCanvas::data(record));
    co_await sessions->saveOpportunity(std::move(record));
}

QCoro::Task<> CanvasController::reload()
{
    auto self = keepAlive(this);
    setState(AsyncCanvas::loading());
    std::optional<Opportunity> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load(ref());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted())
        co_return;
    setState(loaded ? AsyncCanvas::data(std::move(*loaded)) : AsyncCanvas::error(failure));
}

QCoro::Task<> CanvasController::setField(QString key, QString text)
{
    auto self = keepAlive(this);
    const auto current = held();
    if (!current)
        co_return;
    const Opportunity& record = *current;
    const Opportunity changed = record.withField(key, text.trimmed());
    if (changed == record)
        co_return;
    co_await publishAndSave(changed.copyWith({.updatedAt = ref().read(clockProvider)->now()}));
}

QCoro::Task<> CanvasController::setDecision(Decision decision)
{
    auto self = keepAlive(this);
    const auto current = held();
    if (!current)
        co_return;
    const Opportunity& record = *current;
    co_await publishAndSave(
        record.copyWith({.decision = decision, .updatedAt = ref().read(clockProvider)->now()}));
}

const qm::AsyncNotifierProviderFamily<CanvasController, QString> canvasControllerProvider(
    {.name = "canvasControllerProvider"});

} // namespace quill

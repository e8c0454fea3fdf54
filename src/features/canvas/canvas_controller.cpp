/*
 * Loads, creates and edits the stored canvas record of one session. Opening and reloading share
 * load, which stores a new record when the session has none. Both edits start from the held
 * record, make a stamped copy and pass it to publishAndSave, which sets the state before it awaits
 * the store. With no held record an edit ends without effect.
 */
#include "features/canvas/canvas_controller.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/uuid_source.h"

// Awaited calls take named values only: GCC 12 mishandles temporaries
// (designated initialisers above all) inside co_await expressions.

namespace qm {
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
    const std::optional<Opportunity> existing = co_await sessions->opportunityForSession(m_sessionId);
    if (existing)
        co_return *existing;

    const std::optional<SoloSession> session = co_await sessions->byId(m_sessionId);
    // Read once, so a new record's creation and update times are equal.
    const qm::Instant now = ref.read(clockProvider)->now();
    Opportunity::Fields fields;
    fields.id = ref.read(uuidSourceProvider)->next();
    fields.sessionId = m_sessionId;
    // The session's own problem text seeds the canvas; without a stored session the field starts
    // empty and the record is still saved.
    fields.problem = session ? session->problem() : QString();
    fields.createdAt = now;
    fields.updatedAt = now;
    const Opportunity created(std::move(fields));
    // Saved before it is returned, so the next load finds this record and its id instead of making
    // a second one.
    co_await sessions->saveOpportunity(created);
    co_return created;
}

std::optional<Opportunity> CanvasController::held() const
{
    if (!mounted())
        return std::nullopt;
    const AsyncCanvas current = state();
    // A reload in progress counts as nothing held even if older data is still there, since its
    // result would replace an edit made meanwhile.
    if (current.isLoading() || !current.hasData())
        return std::nullopt;
    return current.value();
}

QCoro::Task<> CanvasController::publishAndSave(Opportunity record)
{
    const auto sessions = ref().read(sessionRepositoryProvider);
    setState(AsyncCanvas::data(record));
    co_await sessions->saveOpportunity(record);
}

QCoro::Task<> CanvasController::reload()
{
    return reloadFrom([this](qm::Ref access) { return load(std::move(access)); });
}

QCoro::Task<> CanvasController::setField(QString key, QString text)
{
    auto self = keepAlive(this);
    const auto current = held();
    if (!current)
        co_return;
    const Opportunity& record = *current;
    const Opportunity changed = record.withField(key, text.trimmed());
    // Compared before stamping: a new updatedAt would make an untouched record look changed.
    if (changed == record)
        co_return;
    const Opportunity stamped = changed.copyWith({.updatedAt = ref().read(clockProvider)->now()});
    co_await publishAndSave(stamped);
}

QCoro::Task<> CanvasController::setDecision(Decision decision)
{
    auto self = keepAlive(this);
    const auto current = held();
    if (!current)
        co_return;
    const Opportunity& record = *current;
    const Opportunity decided = record.copyWith({.decision = decision, .updatedAt = ref().read(clockProvider)->now()});
    co_await publishAndSave(decided);
}

const qm::AsyncNotifierProviderFamily<CanvasController, QString> canvasControllerProvider(
    {.name = "canvasControllerProvider"});

std::optional<bool> watchCanvasOwner(qm::WidgetRef& ref, const QString& sessionId)
{
    const auto session = ref.watch(sessionByIdProvider(sessionId));
    const auto stored = ref.watch(opportunityForSessionProvider(sessionId));
    if (session.isLoading() || stored.isLoading())
        return std::nullopt;
    // Only a read that finished and found nothing counts as missing. If the session read fails and
    // the canvas read finds none, noSession stays false and the result is true.
    const bool noSession = session.hasData() && !*session.valueOrNull();
    const bool noCanvas = stored.hasData() && !*stored.valueOrNull();
    return !(noSession && noCanvas);
}

} // namespace qm

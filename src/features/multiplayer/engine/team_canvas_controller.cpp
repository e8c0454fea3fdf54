/*
 * Holds one session's canvas as async state and keeps it in step with the server. build() loads
 * the first canvas and only then opens the live channel; its signals and the edit events lead to
 * refresh(), which runs reloads through m_reloads. A local edit shows at once, is sent, and is put
 * back if the server refuses it. Work that waits carries the generation it began in, so a result
 * from before a rebuild or a teardown does not reach the state.
 */
#include "features/multiplayer/engine/team_canvas_controller.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"

#include "qm/errors.h"
#include "qm/lenient_json.h"

#include <QDebug>

namespace qm {

namespace {

using AsyncCanvas = qm::AsyncValue<TeamCanvas>;

// Only in memory: what a member sees while the server has no canvas for them.
Opportunity blankCanvas(const QString& sessionId, qm::Instant now)
{
    // Has the session id and both times but no text, and is not written to the server here.
    Opportunity::Fields fields;
    fields.sessionId = sessionId;
    fields.createdAt = now;
    fields.updatedAt = now;
    return Opportunity(std::move(fields));
}

} // namespace

TeamCanvasController::TeamCanvasController(QString sessionId) : m_sessionId(std::move(sessionId)) {}

TeamCanvasController::~TeamCanvasController()
{
    teardown();
}

QCoro::Task<TeamCanvas> TeamCanvasController::build(qm::Ref& ref)
{
    auto self = keepAlive(this);
    // Registered before anything can fail, so the channel is always closed.
    ref.onDispose([this] { teardown(); });
    // A rebuild follows a teardown that set this flag, so it is cleared before anything checks it.
    // The new generation then sets this build apart from an earlier one still waiting for its
    // reply.
    m_disposed = false;
    m_reloads.reset();
    const int generation = ++m_generation;

    const std::shared_ptr<TeamSessionRepository> repository = ref.read(teamSessionRepositoryProvider);
    const qm::Instant now = ref.read(clockProvider)->now();
    const std::optional<CanvasSnapshot> snapshot = co_await repository->opportunity(m_sessionId);
    TeamCanvas first = snapshot ? TeamCanvas(snapshot->opportunity, snapshot->attribution())
                                : TeamCanvas(blankCanvas(m_sessionId, now), {});
    // The controller may have been disposed or rebuilt during the wait. Opening a channel then
    // would leave it running after its teardown, or listen on behalf of a build that is no longer
    // current.
    if (!m_disposed && generation == m_generation)
        listenOnce();
    co_return first;
}

// Can run twice, from the dispose callback and again from the destructor, so the channel is tested
// and reset. The flag goes up first, so whatever resumes later finds the controller disposed.
void TeamCanvasController::teardown()
{
    m_disposed = true;
    m_refreshSubscription.cancel();
    m_editSubscription.cancel();
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
    }
    m_reloads.reset();
}

std::shared_ptr<TeamSessionRepository> TeamCanvasController::sessions() const
{
    return ref().read(teamSessionRepositoryProvider);
}

QString TeamCanvasController::currentUserId() const
{
    const qm::AsyncValue<std::optional<AuthUser>> user = ref().read(currentUserProvider);
    // Two layers are tested: whether the stream has a value, and whether that value holds a user.
    // Failing either, the repository is asked; an empty result means nobody is signed in.
    if (const auto* signedIn = user.valueOrNull(); signedIn && *signedIn)
        return (*signedIn)->id();
    // The stream may not have delivered yet; the repository knows already.
    if (const std::optional<AuthUser> current = ref().read(authRepositoryProvider)->currentUser())
        return current->id();
    return {};
}

// The canvas that edits and reloads may build on. A loading state gives none even if it carries
// older data, so nothing is written over a build under way.
std::optional<TeamCanvas> TeamCanvasController::held() const
{
    if (m_disposed || !mounted())
        return std::nullopt;
    const AsyncCanvas current = state();
    if (current.isLoading() || !current.hasData())
        return std::nullopt;
    return current.value();
}

void TeamCanvasController::listenOnce()
{
    // Keeps a single channel per build; teardown() resets the pointer, which lets the next build
    // open its own.
    if (m_disposed || m_channel)
        return;
    const std::shared_ptr<RealtimeRepository> realtime = ref().read(realtimeRepositoryProvider);
    m_channel = std::make_unique<SessionChannel>(realtime, m_sessionId, ref().scheduler());
    // The task is dropped here. A QCoro task starts at once and carries on without its handle, and
    // refresh() keeps the controller alive for itself.
    m_refreshSubscription = m_channel->refreshes().listen([this](const RefreshCause&) { refresh(); });
    m_editSubscription = realtime->sessionTableEvents(m_sessionId, QStringLiteral("opportunities"))
                             .listen([this](const qm::Json& event) { onEdit(event); }, [](std::exception_ptr) {});
    // Started last, when both listeners are in place, so an early signal is not missed.
    m_channel->start();
}

void TeamCanvasController::onEdit(const qm::Json& event)
{
    const std::optional<TeamCanvas> current = held();
    if (!current)
        return;
    const QString field = qm::json::lenientText(event, "field");
    const QString userId = qm::json::lenientText(event, "user_id");
    // An event lacking either text cannot be attributed, but it still means the canvas changed, so
    // the reload below runs regardless.
    if (!field.isEmpty() && !userId.isEmpty()) {
        // Who edited shows at once; the new text follows with the reload.
        TeamCanvas::Attribution attribution = current->attribution();
        attribution[field] = userId;
        setState(AsyncCanvas::data(current->copyWith(std::move(attribution))));
    }
    refresh();
}

QCoro::Task<> TeamCanvasController::refresh()
{
    auto self = keepAlive(this);
    if (m_disposed)
        co_return;
    // This may wait for a reload that follows the running one, so self must hold the controller
    // until it returns.
    co_await m_reloads.run();
}

QCoro::Task<> TeamCanvasController::doRefresh()
{
    auto self = keepAlive(this);
    const int generation = m_generation;
    const std::optional<TeamCanvas> begin = held();
    if (!begin)
        co_return;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessions();
        const std::optional<CanvasSnapshot> snapshot = co_await repository->opportunity(m_sessionId);
        // Without a snapshot the canvas stays as it is, instead of being replaced by a blank one
        // as in build().
        if (!live(generation) || !snapshot)
            co_return;
        // From what this refresh began with: the server's one entry goes over it.
        TeamCanvas::Attribution attribution = begin->attribution();
        // Entries are overwritten but not removed: {a: u1, b: u1} with {b: u2} from the server
        // becomes {a: u1, b: u2}.
        for (const auto& [field, editor] : snapshot->attribution())
            attribution[field] = editor;
        setState(AsyncCanvas::data(begin->copyWith(std::move(attribution), snapshot->opportunity)));
    } catch (...) {
        // The last known canvas stays on screen.
        qDebug().noquote() << "reload team canvas failed:" << qm::errorText(std::current_exception());
    }
}

// Gives false when nothing was sent, true once the server took the edit, and throws when the write
// failed.
QCoro::Task<bool> TeamCanvasController::setField(QString key, QString value)
{
    auto self = keepAlive(this);
    const std::optional<TeamCanvas> before = held();
    if (!before)
        co_return false;
    const int generation = m_generation;
    const QString trimmed = value.trimmed();
    const Opportunity edited = before->opportunity().withField(key, trimmed);
    // Compared after trimming, so adding only spaces around a value changes nothing and costs no
    // request.
    if (edited == before->opportunity())
        co_return false;
    const QString userId = currentUserId();
    TeamCanvas::Attribution attribution = before->attribution();
    // Without a known user the previous editor stays named, since an empty id would erase that.
    if (!userId.isEmpty())
        attribution[key] = userId;
    setState(AsyncCanvas::data(before->copyWith(std::move(attribution), edited)));

    std::exception_ptr failure;
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessions();
        co_await repository->updateCanvasField(m_sessionId, key, trimmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Puts back the canvas captured before the edit, but only in the generation that made it;
        // the caller gets the failure in either case.
        if (live(generation))
            setState(AsyncCanvas::data(*before));
        std::rethrow_exception(failure);
    }
    // Fetches the server's own version of the canvas. If the controller has moved on, this is
    // skipped and the edit still counts as done.
    if (live(generation))
        co_await refresh();
    co_return true;
}

// One controller per session id, which the family passes to the constructor.
const qm::AsyncNotifierProviderFamily<TeamCanvasController, QString> teamCanvasControllerProvider(
    {.name = "teamCanvasControllerProvider"});

} // namespace qm

/*
 * Moves a member between routes as the phase in the team game state changes. The subscription
 * feeds onChange, which stores the new phase, deals with a session that is missing and passes a
 * real phase change on to goToPhaseOf, where the phase becomes a path and the router is told to go
 * there. If a value was already loaded at construction, settle also runs once from the event loop:
 * it reloads the session and then joins the same navigation step. Both ways in share m_left, which
 * stops settle from navigating a member who has already been sent away.
 */
#include "features/multiplayer/widgets/phase_router.h"

#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/widgets/accessibility.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/widgets/room_exit.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// An empty result means that no view is held at the moment, which differs from the idle phase.
std::optional<SessionPhase> phaseOf(const qm::AsyncValue<TeamGameView>& value)
{
    if (const TeamGameView* view = value.valueOrNull())
        return view->phase;
    return std::nullopt;
}

} // namespace

std::optional<PhaseDestination> PhaseDestination::forPhase(SessionPhase phase,
                                                           const std::optional<QString>& sessionCardId,
                                                           const QString& sessionId)
{
    // There is no default case, so a compiler that checks enum switches can report a phase added
    // without a route. The return after the switch covers values outside the enumerators.
    switch (phase) {
    case SessionPhase::idle:
    case SessionPhase::lobby:
    case SessionPhase::problemSetup:
        return std::nullopt;
    // These five share one path, so a move from thinking to answering gives the location already
    // shown and goToPhaseOf stops there, leaving the screen in place.
    case SessionPhase::cardIntro:
    case SessionPhase::thinking:
    case SessionPhase::answering:
    case SessionPhase::waiting:
    case SessionPhase::nextCard:
        return PhaseDestination{AppRoutes::pathTeamPlay(sessionId)};
    case SessionPhase::reveal:
        // This route is built from the card's id, not the session's, so the optional must be
        // tested before it is dereferenced. No destination means the member stays where they are.
        if (!sessionCardId)
            return std::nullopt;
        return PhaseDestination{AppRoutes::pathTeamReveal(*sessionCardId)};
    case SessionPhase::voting:
    case SessionPhase::voteResult:
        if (!sessionCardId)
            return std::nullopt;
        return PhaseDestination{AppRoutes::pathTeamVote(*sessionCardId)};
    case SessionPhase::canvasUpdate:
        return PhaseDestination{AppRoutes::pathTeamCanvas(sessionId)};
    case SessionPhase::finalVote:
        return PhaseDestination{AppRoutes::pathTeamFinal(sessionId)};
    case SessionPhase::summary:
    case SessionPhase::completed:
        return PhaseDestination{AppRoutes::pathTeamSummary(sessionId)};
    }
    return std::nullopt;
}

PhaseRouter::PhaseRouter(qm::ProviderContainer& container, QString sessionId, QWidget* child, QWidget* parent,
                         Stays stays)
    : QWidget(parent), m_container(&container), m_sessionId(std::move(sessionId)), m_child(child),
      m_stays(std::move(stays))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    // The value present now is the starting point of the changes; it may be
    // older than the screen that was asked for, which settle() puts right.
    m_previousPhase = phaseOf(container.read(teamGameStateProvider(m_sessionId)));
    // The lambda holds a bare this, so the subscription is kept as a member and ends with the
    // router.
    m_subscription = container.listen(teamGameStateProvider(m_sessionId),
                                      [this](const qm::AsyncValue<TeamGameView>& next) { onChange(next); });
    // Once placed in its page, which is after this event.
    if (m_previousPhase)
        QMetaObject::invokeMethod(this, [this] { settle(); }, Qt::QueuedConnection);
}

// Navigates without comparing phases, because the screen may be wrong even when the reload brings
// back the phase already stored.
QCoro::Task<> PhaseRouter::settle()
{
    // The widget can be deleted while the coroutine is suspended. The QPointer, taken before the
    // wait, turns null in that case.
    QPointer<PhaseRouter> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    // A failed reload is logged and does not end the method: the state the container still holds
    // then decides the route.
    try {
        // The local shared_ptr keeps the actions object alive while its reload is awaited.
        const std::shared_ptr<TeamGameActions> actions = container->read(teamGameActionsProvider(sessionId));
        co_await actions->reload();
    } catch (...) {
        qDebug().noquote() << "phase router: reloading the session failed:" << qm::errorText(std::current_exception());
    }
    // The order matters: m_left may be read only once self is known to exist. It can have become
    // true during the wait, when onChange found the session missing.
    if (!self || m_left)
        co_return;
    // Read again after the wait, so that the route follows the current state and not the one from
    // before the reload.
    if (const TeamGameView* view = container->read(teamGameStateProvider(sessionId)).valueOrNull())
        goToPhaseOf(*view);
}

namespace {

// What a screen reader says when the session moves on.
QString phaseAnnouncement(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::idle: return {};
    case SessionPhase::lobby: return QStringLiteral("Back in the lobby");
    case SessionPhase::problemSetup: return QStringLiteral("Setting up the problem");
    case SessionPhase::cardIntro: return QStringLiteral("A new card");
    case SessionPhase::thinking: return QStringLiteral("Thinking time");
    case SessionPhase::answering: return QStringLiteral("Answers open");
    case SessionPhase::waiting: return QStringLiteral("Waiting for the others");
    case SessionPhase::reveal: return QStringLiteral("Answers revealed");
    case SessionPhase::voting: return QStringLiteral("Voting open");
    case SessionPhase::voteResult: return QStringLiteral("Vote result");
    case SessionPhase::canvasUpdate: return QStringLiteral("Canvas update");
    case SessionPhase::nextCard: return QStringLiteral("Next card");
    case SessionPhase::finalVote: return QStringLiteral("Final vote");
    case SessionPhase::summary: return QStringLiteral("Session summary");
    case SessionPhase::completed: return QStringLiteral("Session completed");
    }
    return {};
}

} // namespace

void PhaseRouter::onChange(const qm::AsyncValue<TeamGameView>& next)
{
    // Stored before any early return, so the record follows each update, even one without a value.
    // If thinking is followed by no value and then thinking again, the last step counts as a
    // change from nothing: it may navigate but is not announced.
    const std::optional<SessionPhase> previous = std::exchange(m_previousPhase, phaseOf(next));
    const TeamGameView* view = next.valueOrNull();
    if (view && view->error && view->error->is<SessionMissingError>() && m_container) {
        // The server no longer lets this member see the session: the host
        // has removed it (or the session is gone). Staying would only show
        // a card that no longer moves.
        if (!std::exchange(m_left, true))
            leaveLostRoom(this, *m_container, QStringLiteral("You are no longer in this session."));
        // Leaves the method on later errors of this kind too, so a phase that comes along with the
        // error never navigates.
        return;
    }
    // An empty previous phase equals no phase, so the first view to arrive passes this test.
    if (!view || previous == view->phase)
        return;
    // The first known phase is a starting point, not a move, and stays silent. A real move is
    // spoken even if goToPhaseOf then keeps the current screen.
    if (previous)
        Accessibility::announce(this, phaseAnnouncement(view->phase));
    goToPhaseOf(*view);
}

void PhaseRouter::goToPhaseOf(const TeamGameView& view)
{
    // An empty m_stays holds nothing back, so such a router follows each phase that has a
    // destination.
    if (m_stays && m_stays(view.phase))
        return;
    const std::optional<QString> cardId =
        view.sessionCard ? std::optional<QString>(view.sessionCard->id()) : std::nullopt;
    const std::optional<PhaseDestination> destination = PhaseDestination::forPhase(view.phase, cardId, m_sessionId);
    if (!destination)
        return;
    qm::Router* router = AppNavigation::routerFor(this);
    if (!router) {
        qDebug().noquote() << "phase router: no router to go to" << destination->path;
        return;
    }
    // Going to the location already shown is skipped, which matters because several phases share a
    // path and settle may find the right screen in place.
    if (router->location() == destination->path)
        return;
    router->go(destination->path);
}

} // namespace qm

#pragma once
// Keeps a member on the screen of the session's current phase. Only the
// host's client changes the phase (through the server); every other member
// follows because each in-session screen is wrapped in a PhaseRouter. A
// member the server no longer lets see the session is told so and taken to
// the team home.

#include "domain/models/session_phase.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// Where a phase is shown: a route location.
struct PhaseDestination {
    QString path;

    // The one table from phase to route; none for the phases before the
    // first card, and for reveal and voting without a session card.
    static std::optional<PhaseDestination> forPhase(SessionPhase phase, const std::optional<QString>& sessionCardId,
                                                    const QString& sessionId);

    friend bool operator==(const PhaseDestination&, const PhaseDestination&) = default;
};

// Shows its child unchanged and, whenever the session's phase changes,
// replaces the current location with the new phase's route unless it is
// already shown. A refresh that keeps the phase never navigates. A router
// made over a session already loaded (a member coming back to it) loads it
// again and then goes to its phase's route, so that no way into a session
// shows the screen of a phase it has left.
class PhaseRouter : public QWidget {
    Q_OBJECT
public:
    // Phases whose routes this router does not go to: a screen that must
    // stay until its member moves on (the final tally) names them.
    using Stays = std::function<bool(SessionPhase)>;

    PhaseRouter(qm::ProviderContainer& container, QString sessionId, QWidget* child, QWidget* parent = nullptr,
                Stays stays = {});

    const QString& sessionId() const { return m_sessionId; }
    QWidget* child() const { return m_child; }

private:
    void onChange(const qm::AsyncValue<TeamGameView>& next);
    QCoro::Task<> settle();
    void goToPhaseOf(const TeamGameView& view);

    qm::ProviderContainer* m_container = nullptr;
    QString m_sessionId;
    QWidget* m_child = nullptr;
    // The member has been sent away from a session it may no longer see.
    bool m_left = false;
    Stays m_stays;
    std::optional<SessionPhase> m_previousPhase;
    qm::Subscription m_subscription;  // last: it ends before the rest
};

} // namespace qm

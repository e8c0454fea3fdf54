#pragma once
// Keeps one team session on this member's client in step with the server.
// The server is the only source of truth: whenever anything may have changed
// the engine reloads the whole session over HTTP and derives a fresh
// TeamGameState from it, never patching the state from realtime events. On
// the host's client it also deals the first card, opens the thinking phase
// of each introduced card, and starts the shared answer timer.
//
// Actions never fail towards their caller: a refusal or a failure lands in
// the state's error, and only a success reloads. Each also returns what it
// came to, so that the view that asked knows without reading the state.

#include "domain/models/decision.h"
#include "domain/models/session_card.h"
#include "domain/models/session_phase.h"
#include "domain/models/shared_clock.h"
#include "domain/models/vote_type.h"
#include "domain/repositories/realtime_repository.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"
#include "features/multiplayer/engine/server_skew.h"
#include "features/multiplayer/engine/session_timer.h"
#include "features/multiplayer/engine/single_flight_reload.h"
#include "features/multiplayer/engine/team_action_outcome.h"
#include "features/multiplayer/engine/team_game_state.h"
#include "features/multiplayer/realtime/session_channel.h"

#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class TeamGameEngine : public qm::AsyncNotifier<TeamGameState> {
public:
    // The answer window of a card whose content gives none.
    static constexpr std::chrono::seconds kDefaultWindow{90};
    // What addTime always adds.
    static constexpr int kAddedSeconds = 30;

    explicit TeamGameEngine(QString sessionId);
    ~TeamGameEngine() override;

    const QString& sessionId() const { return m_sessionId; }
    // Never fails: a first load that fails gives the start state with the error.
    QCoro::Task<TeamGameState> build(qm::Ref& ref) override;

    // Host actions: each does nothing, and says nothing, when it is not allowed
    // now; its outcome is then "not sent".
    QCoro::Task<TeamActionOutcome> advanceTo(SessionPhase target);
    QCoro::Task<TeamActionOutcome> drawCard();
    // To the next card: nextCard, then a draw once the session is there.
    QCoro::Task<TeamActionOutcome> skipCard();
    QCoro::Task<TeamActionOutcome> redrawCard();
    QCoro::Task<TeamActionOutcome> lockAnswers();
    QCoro::Task<TeamActionOutcome> revealAnswers();
    QCoro::Task<TeamActionOutcome> forceOpenVoting();
    // Whole seconds of the window, rounded down; nothing under one second.
    QCoro::Task<TeamActionOutcome> startTimer(std::chrono::milliseconds window);
    QCoro::Task<TeamActionOutcome> pauseTimer();
    QCoro::Task<TeamActionOutcome> resumeTimer();
    QCoro::Task<TeamActionOutcome> addTime();
    QCoro::Task<TeamActionOutcome> muteReactions(bool muted);
    QCoro::Task<TeamActionOutcome> removePlayer(QString userId);
    QCoro::Task<TeamActionOutcome> endSession();

    // Player actions, open to every member.
    // Shows the trimmed answer as pending at once; an OutOfPhaseError outside
    // thinking, answering and waiting or once locked.
    QCoro::Task<TeamActionOutcome> submitAnswer(QString text);
    // The text being typed, kept as it is; local only.
    void draftAnswer(QString text);
    QCoro::Task<TeamActionOutcome> vote(QString answerId);
    QCoro::Task<TeamActionOutcome> voteFinal(Decision decision);
    // A ReactionsMutedError while muted, or when the server refuses with 403.
    QCoro::Task<TeamActionOutcome> react(QString answerId, QString reaction);
    QCoro::Task<TeamActionOutcome> postDissent(QString body);
    QCoro::Task<TeamActionOutcome> postMinorityReason(QString body);
    QCoro::Task<TeamActionOutcome> pinInsight(QString answerId);

    // Reloads once, or once more after the reload already running (however
    // often it is asked for meanwhile), and returns once a reload that began
    // after the call has ended.
    QCoro::Task<> refresh();

private:
    struct Loaded {
        TeamGameState state;
        // The host's automatic step this reload calls for, run after it is published.
        std::function<void()> step;
    };

    std::optional<TeamGameState> published() const;
    void publish(const TeamGameState& state);
    void teardown();
    QString currentUserId() const;
    // The session's phase, idle without a session.
    static SessionPhase phaseOf(const TeamGameState& state);
    std::shared_ptr<RealtimeRepository> realtimeRepository() const;
    std::shared_ptr<TeamSessionRepository> sessionRepository() const;
    std::shared_ptr<RoomRepository> roomRepository() const;
    const qm::Clock& deviceClock() const;

    // Whether work begun in that generation may still change the engine.
    bool isCurrent(std::uint64_t generation) const { return !m_disposed && generation == m_generation; }
    QCoro::Task<Loaded> load(TeamGameState from);
    QCoro::Task<> doRefresh(std::uint64_t generation);
    void openChannel(const TeamGameState& state);
    void watchRoomOnce(const QString& roomId);
    void registerCards(const QList<SessionCard>& cards);
    QList<SessionMember> buildMembers(const QList<RoomMember>& members, const QList<TeamAnswer>& revealed,
                                      const std::optional<TeamAnswer>& mine, const QString& userId) const;
    QCoro::Task<VoteOutcome> tally(SessionPhase phase, std::optional<SessionCard> card, VoteType type,
                                   VoteOutcome previous);
    QCoro::Task<QList<Reaction>> reactionsOrEmpty(QString sessionCardId);
    QCoro::Task<TeamNotes> teamNotesOr(TeamNotes previous);
    void onConnectionState(ConnState state);

    TeamGameState syncTimer(const TeamGameState& state, const SharedClock& reloaded);
    void onTimerTick();
    void onTimerExpired();
    std::chrono::milliseconds windowFor(const std::optional<SessionCard>& card) const;
    // The window the host starts for a card: the room's stored choice, else
    // the card's own window; none for a stored "no timer".
    std::optional<std::chrono::milliseconds> hostWindowFor(const TeamGameState& state) const;
    QCoro::Task<TeamActionOutcome> startTimerFor(std::optional<QString> sessionCardId, int seconds);
    std::function<void()> driveSpine(const TeamGameState& state);
    void queueStep(std::function<void()> step);

    using Request = std::function<QCoro::Task<>()>;
    using OnSuccess = std::function<TeamGameState(const TeamGameState&)>;
    // Runs the request with the busy flag; a failure goes into the error
    // (and a debug line "<what> failed:"), a success (after `onSuccess`,
    // when given, changed the state) reloads.
    // Callers pass named locals: GCC 12 mishandles closures made inside a
    // co_await expression.
    QCoro::Task<TeamActionOutcome> guarded(Request request);
    QCoro::Task<TeamActionOutcome> guardedThen(Request request, OnSuccess onSuccess,
                                               QString what = QStringLiteral("team action"));
    // Publishes the refusal, and returns it as the action's outcome.
    TeamActionOutcome refuse(const QString& action, SessionPhase phase);

    // What an action checks against the published state before it sends.
    struct ActionRule {
        bool hostOnly = false;
        // Else the action does nothing and says nothing.
        std::function<bool(const TeamGameState&)> applies;
        // Else it is refused with an OutOfPhaseError for `refusedAs`.
        std::function<bool(const TeamGameState&)> inPhase;
        QString refusedAs;
    };
    // An action's request, made from the state that allowed it. It holds the
    // services it calls, so that they outlive the request.
    using Send = std::function<QCoro::Task<>(const TeamGameState&)>;
    // The shape the guarded actions share: nothing without a published
    // state or when the rule says so, else `send` runs guarded.
    QCoro::Task<TeamActionOutcome> act(ActionRule rule, Send send, OnSuccess onSuccess = {});

    QString m_sessionId;
    qm::Scheduler* m_scheduler = nullptr;
    std::unique_ptr<SessionChannel> m_channel;
    std::unique_ptr<SessionTimer> m_timer;
    qm::Subscription m_refreshSubscription;
    qm::Subscription m_connectionSubscription;
    qm::Subscription m_teamNotesSubscription;
    qm::Subscription m_presenceSubscription;
    // Moves on at every build and teardown: work begun for an earlier build
    // (a reload, a timer start) leaves what the rebuilt engine holds alone.
    std::uint64_t m_generation = 0;
    // A reload's pass works for the generation it began in.
    SingleFlightReload m_reloads{[this] { return doRefresh(m_generation); }};
    bool m_disposed = false;
    // What one build keeps track of between its reloads, actions and timer
    // starts. A rebuild starts it afresh in one assignment, so that nothing
    // of the earlier build's bookkeeping is left over.
    struct Bookkeeping {
        // A timer start is under way, up to the reload that brings its deadline.
        bool timerStarting = false;
        bool submitting = false;
        std::optional<QString> watchedRoomId;
        QSet<QString> registeredCardIds;
        QSet<QString> spineKeys;
        QSet<QString> timerStartedCardIds;
        // The shared timer as last loaded, with the estimated skew.
        SharedClock clock = SharedClock::idle();
        ServerSkew skew;
        std::optional<qm::Instant> runningDeadline;
    };
    Bookkeeping m_build;
    std::vector<qm::TimerHandle> m_queuedSteps;
};

// One engine per session id, kept for the rest of the run once made.
extern const qm::AsyncNotifierProviderFamily<TeamGameEngine, QString> teamGameEngineProvider;

// Ends every team engine with its channel, ticker and reloads, and every
// team canvas controller with its channel, for when the
// member is done with the active room (finished or left). A session read
// again afterwards gets a new engine. Not for a sign-out or a lost server:
// those keep the engines to resume.
void disposeTeamEngines(const qm::ProviderAccess& access);

} // namespace qm

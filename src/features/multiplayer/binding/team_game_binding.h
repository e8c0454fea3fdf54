#pragma once
// What the team screens stand on: one read-only view of a session
// (TeamGameView) and one object for its commands (TeamGameActions). Screens
// never reach the engine directly. The view flattens the engine's state into
// plain fields, adds the answers several screens need (who hosts, who closes,
// who is present, who won the final vote) and hides what screens must not
// show (reactions while they are muted). The binding keeps no state itself.

#include "domain/models/decision.h"
#include "domain/models/reaction.h"
#include "domain/models/room_member.h"
#include "domain/models/session_card.h"
#include "domain/models/session_phase.h"
#include "domain/models/team_answer.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/realtime_repository.h"
#include "domain/models/final_runoff.h"
#include "features/multiplayer/engine/session_member.h"
#include "features/multiplayer/engine/team_action_outcome.h"
#include "domain/models/team_close_state.h"
#include "features/multiplayer/engine/team_game_engine.h"
#include "features/multiplayer/engine/team_game_error.h"
#include "features/multiplayer/engine/team_game_state.h"
#include "domain/models/team_note.h"
#include "domain/models/team_role_map.h"
#include "features/multiplayer/model/reveal_reaction.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qm {

// One member as the team screens see them.
struct TeamPlayer {
    QString userId;
    // The display name when it is not blank (kept as given), else "Player".
    QString name;
    bool isHost = false;  // the member's room role is host
    bool isConnected = false;

    static TeamPlayer fromMember(const RoomMember& member);
    static TeamPlayer fromSessionMember(const SessionMember& member);
};

// The session as the screens read it. A new view is made for every state
// the engine publishes, and never changed afterwards; views are not compared
// by value.
struct TeamGameView {
    QString sessionId;
    QString roomId;   // "" without a session
    QString problem;  // "" without a session
    SessionPhase phase = SessionPhase::idle;
    // The content of the current card; filled in by teamGameStateProvider.
    std::optional<ThinkingCard> card;
    std::optional<SessionCard> sessionCard;
    QList<TeamPlayer> players;  // in the engine's order of members
    QString myUserId;
    // The server's count: what the reveal waits for.
    int submittedCount = 0;
    // My answer is sent and not yet in the server's count.
    bool answerOnItsWay = false;
    // What I sent and is not back yet, else my stored answer, else my draft.
    QString myAnswerText;
    bool hasSubmitted = false;
    bool isLocked = false;
    QList<TeamAnswer> revealedAnswers;  // in reveal order
    QList<Reaction> reactions;          // empty while reactions are muted
    std::map<QString, int> insightCounts;
    QStringList insightLeaders;
    std::optional<QString> myVoteTargetId;
    int insightTotal = 0;
    std::map<QString, int> finalCounts;  // by decision name, once the round has closed
    int finalTotal = 0;                  // ballots cast, also while the round is open
    QStringList finalLeaders;
    std::optional<Decision> myFinalDecision;
    bool finalVoteComplete = false;
    ConnState connection = ConnState::disconnected;
    std::optional<std::chrono::milliseconds> timerRemaining;
    int round = 0;
    int cardCount = 0;
    QSet<QString> pinnedAnswerIds;
    int expectedCount = 0;
    bool isFirstOfDeck = false;
    bool reactionsMuted = false;
    std::optional<TeamGameError> error;
    TeamRoleMap roles;  // the effective roles
    std::optional<QString> dissenterId;
    std::optional<TeamNote> dissent;
    QList<TeamNote> dissents;
    QList<TeamNote> minority;
    std::optional<QString> leadingIdeaId;
    bool timerAdvisoryExpired = false;
    std::optional<std::chrono::milliseconds> timerTotal;
    bool isTimerPaused = false;
    std::optional<QSet<QString>> presentUserIds;
    std::optional<FinalRunoff> finalRunoff;
    std::optional<TeamCloseState> close;
    QList<TeamNote> objections;

    static TeamGameView fromEngine(const TeamGameState& state);
    // The same view with this card content; none keeps the current one.
    TeamGameView copyWith(std::optional<ThinkingCard> content) const;

    // My own player has the host's room role (not the session's host id).
    bool isHost() const;
    // The first player with the host's room role; "" without one.
    QString hostId() const;
    bool canRedraw() const;
    // Against the server's expected count, else the number of players.
    bool everyoneSubmitted() const;
    // The count the progress shows and speaks: the server's, and my answer
    // on its way, so my own waiting view never says one answer too few.
    int shownSubmittedCount() const { return submittedCount + (answerOnItsWay ? 1 : 0); }
    bool everyoneVoted() const;
    // "Player" for an id of nobody in the room (a member who left).
    QString nameFor(const QString& userId) const;
    // By the server's presence list when there is one, else by the
    // connected flag of the room member.
    bool isPresent(const QString& userId) const;
    bool dissenterPresent() const;
    bool amDissenter() const;
    // The host, the scribe and the owner may close; nobody with an empty id.
    bool mayClose(const QString& userId) const;
    // The scribe, else the owner, else the host.
    QString closerId() const;
    // The runoff's park owner, else the owner, else the host.
    QString parkOwnerId() const;
    std::optional<TeamAnswer> answerById(const std::optional<QString>& answerId) const;
    // The final leaders that name a decision, in their order.
    QList<Decision> winningDecisions() const;
    bool isFinalTie() const;
    // The runoff's options when a runoff of two or more is open and PARK was
    // not forced; else all four decisions.
    QList<Decision> finalOptions() const;

    // The current card opens a run of its deck: the first card of the
    // session, or one whose previous card (by round) is of another deck.
    static bool firstOfDeck(const TeamGameState& state);
};

// The commands of a team session. None of them fails towards its caller:
// the engine puts every refusal and failure into the next view's error.
class TeamGameActions {
public:
    virtual ~TeamGameActions() = default;

    virtual QCoro::Task<TeamActionOutcome> advancePhase(SessionPhase target) = 0;
    virtual QCoro::Task<TeamActionOutcome> nextCard() = 0;
    virtual QCoro::Task<TeamActionOutcome> redrawCard() = 0;
    virtual QCoro::Task<TeamActionOutcome> lockAnswers() = 0;
    virtual QCoro::Task<TeamActionOutcome> revealAnswers() = 0;
    virtual QCoro::Task<TeamActionOutcome> forceOpenVoting() = 0;
    // Starts the pause or the resume and completes at once.
    virtual QCoro::Task<> togglePause() = 0;
    // The engine always adds its own fixed time; the duration is what the
    // caller meant to add.
    virtual QCoro::Task<TeamActionOutcome> addTime(std::chrono::seconds duration) = 0;
    virtual QCoro::Task<TeamActionOutcome> muteReactions(bool muted) = 0;
    virtual QCoro::Task<TeamActionOutcome> removePlayer(QString userId) = 0;
    virtual QCoro::Task<TeamActionOutcome> endSession() = 0;
    virtual QCoro::Task<TeamActionOutcome> submitAnswer(QString text) = 0;
    virtual void draftAnswer(QString text) = 0;
    virtual QCoro::Task<TeamActionOutcome> voteInsight(QString answerId) = 0;
    virtual QCoro::Task<TeamActionOutcome> voteFinal(Decision decision) = 0;
    virtual QCoro::Task<TeamActionOutcome> react(QString answerId, RevealReaction reaction) = 0;
    virtual QCoro::Task<TeamActionOutcome> postDissent(QString text) = 0;
    virtual QCoro::Task<TeamActionOutcome> postMinorityReason(QString text) = 0;
    virtual QCoro::Task<TeamActionOutcome> pinInsight(QString answerId) = 0;
    // Loads the session again: the retry after a failed load.
    virtual QCoro::Task<> reload() = 0;
};

class EngineTeamGameActions final : public TeamGameActions {
public:
    // `isPaused` is asked at the moment of each togglePause.
    EngineTeamGameActions(std::shared_ptr<TeamGameEngine> engine, std::function<bool()> isPaused);

    QCoro::Task<TeamActionOutcome> advancePhase(SessionPhase target) override;
    QCoro::Task<TeamActionOutcome> nextCard() override;
    QCoro::Task<TeamActionOutcome> redrawCard() override;
    QCoro::Task<TeamActionOutcome> lockAnswers() override;
    QCoro::Task<TeamActionOutcome> revealAnswers() override;
    QCoro::Task<TeamActionOutcome> forceOpenVoting() override;
    QCoro::Task<> togglePause() override;
    QCoro::Task<TeamActionOutcome> addTime(std::chrono::seconds duration) override;
    QCoro::Task<TeamActionOutcome> muteReactions(bool muted) override;
    QCoro::Task<TeamActionOutcome> removePlayer(QString userId) override;
    QCoro::Task<TeamActionOutcome> endSession() override;
    QCoro::Task<TeamActionOutcome> submitAnswer(QString text) override;
    void draftAnswer(QString text) override;
    QCoro::Task<TeamActionOutcome> voteInsight(QString answerId) override;
    QCoro::Task<TeamActionOutcome> voteFinal(Decision decision) override;
    QCoro::Task<TeamActionOutcome> react(QString answerId, RevealReaction reaction) override;
    QCoro::Task<TeamActionOutcome> postDissent(QString text) override;
    QCoro::Task<TeamActionOutcome> postMinorityReason(QString text) override;
    QCoro::Task<TeamActionOutcome> pinInsight(QString answerId) override;
    QCoro::Task<> reload() override;

    const std::shared_ptr<TeamGameEngine>& engine() const { return m_engine; }

private:
    std::shared_ptr<TeamGameEngine> m_engine;
    std::function<bool()> m_isPaused;
};

// The view of a session, by session id: loading until the engine's first
// load, failed when the engine failed; it follows the engine and the content
// of the current card. Kept for the rest of the run once made.
extern const qm::ProviderFamily<qm::AsyncValue<TeamGameView>, QString> teamGameStateProvider;
// The commands of a session, by session id, over its engine; a new engine
// gives a new actions object.
extern const qm::ProviderFamily<std::shared_ptr<TeamGameActions>, QString> teamGameActionsProvider;
// The session a session card belongs to, by session card id: from the
// realtime side's card registry (filled by every engine's reload), else from
// the card's answers, which it then holds too; none when neither knows.
extern const qm::FutureProviderFamily<CardSession, QString> cardSessionProvider;

// The revealed answers of a session card, in reveal order, for a screen that
// knows only the card: from its session's view, which holds those of the
// current card; while the view still loads, those the card's lookup read,
// if it read any. Loading while the card's session or the view is (and the
// lookup read none); failed when finding the session failed, or when the
// view has loaded no session and holds the error why. Empty without a
// session, and for a card that is not the session's current one.
qm::AsyncValue<QList<TeamAnswer>> revealedAnswersOf(const qm::AsyncValue<CardSession>& lookup,
                                                   const qm::AsyncValue<TeamGameView>& view, const QString& cardId);

} // namespace qm

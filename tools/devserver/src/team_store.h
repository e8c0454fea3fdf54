#pragma once
// The rooms and team sessions of the development server, in memory. Every
// operation checks all of its input before it changes anything, so a refused
// request leaves the state as it was. Each change is noted as the event the
// realtime channels would carry (takeEvents).

#include "accounts.h"
#include "devserver/card_catalog.h"
#include "devserver/http_message.h"

#include "qm/time.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace devserver {

struct PendingEvent {
    QString channel;
    Json payload;
};

// A team experiment as a request gives it; texts absent when not sent.
struct ExperimentInput {
    QString title;
    QString ownerName;
    std::optional<QString> dueDate;    // YYYY-MM-DD
    QString metric;
    QString notes;
    QString decision;
    QString reason;
    std::optional<QString> reopenOn;   // YYYY-MM-DD
    std::optional<QString> ownerId;
    QString preMortem;
    std::optional<qint64> confidence;
    QString basis;
    QString aiRole;
    QString exampleIo;
    QString counterArgument;
};

// What a check-in on an experiment records: an outcome, or for a parked idea
// only a look again (no outcome, perhaps a verdict on its counter-argument).
struct OutcomeInput {
    std::optional<QString> outcome;
    QString note;
    std::optional<QString> preMortemVerdict;
    std::optional<QString> counterVerdict;
};

class TeamStore {
public:
    // An account may host at most openRoomsPerAccount rooms that are still
    // open for play (see countsAgainstLimit), and be in at most
    // roomsHeldPerAccount of them.
    TeamStore(const CardCatalog& cards, const qm::Clock& clock, std::optional<quint64> seed, int openRoomsPerAccount,
              int roomsHeldPerAccount);

    // Who follows a realtime channel ("room:<id>", "session:<id>"): the
    // presence behind present_user_ids, is_connected and the vote rounds.
    // Without it nobody is present.
    using Followers = std::function<std::set<QString>(const QString& channel)>;
    void setFollowers(Followers followers);
    // The followers of the session's channel changed: a round that only
    // absent members still owe a ballot closes.
    void presenceChanged(const QString& sessionId);

    // Rooms. `caller` is the signed-in account; every operation throws ApiFailure.
    // `sessionType` is quick, standard or deep; none gives standard.
    Json createRoom(const Account& caller, const QString& problem, const QString& sessionName, qint64 maxPlayers,
                    const std::optional<QString>& sessionType = std::nullopt);
    Json joinRoom(const Account& caller, const QString& code, const QString& displayName);
    Json room(const Account& caller, const QString& roomId) const;
    Json members(const Account& caller, const QString& roomId) const;
    Json leaveRoom(const Account& caller, const QString& roomId);
    Json setReady(const Account& caller, const QString& roomId, bool ready);
    Json lockRoom(const Account& caller, const QString& roomId, bool locked);
    Json kick(const Account& caller, const QString& roomId, const QString& userId);
    Json activeSession(const Account& caller, const QString& roomId) const;
    Json updateProblem(const Account& caller, const QString& roomId, const QString& problem);

    // Sessions. A recipe is a list of (deck name, count) in the order sent.
    Json startSession(const Account& caller, const QString& roomId,
                      const std::vector<std::pair<QString, qint64>>& recipe);
    Json session(const Account& caller, const QString& sessionId) const;
    Json sessionState(const Account& caller, const QString& sessionId) const;
    // `force` opens the vote from the reveal without the devil's advocate's note.
    Json advancePhase(const Account& caller, const QString& sessionId, const QString& phase, bool force = false);
    Json drawNextCard(const Account& caller, const QString& sessionId);
    Json redrawCard(const Account& caller, const QString& sessionId);
    Json finishSession(const Account& caller, const QString& sessionId);
    Json updateCanvasField(const Account& caller, const QString& sessionId, const QString& field,
                           const QString& value);
    Json opportunity(const Account& caller, const QString& sessionId) const;

    Json answers(const Account& caller, const QString& sessionCardId) const;
    Json submitAnswer(const Account& caller, const QString& sessionCardId, const QString& content,
                      const QString& contentType);
    Json lockAnswers(const Account& caller, const QString& sessionCardId);
    Json revealAnswers(const Account& caller, const QString& sessionCardId);
    Json reactions(const Account& caller, const QString& sessionCardId) const;
    Json react(const Account& caller, const QString& answerId, const QString& reaction);

    Json submitVote(const Account& caller, const QString& sessionId, const std::optional<QString>& sessionCardId,
                    const QString& targetId, const QString& voteType);
    Json submitFinalVote(const Account& caller, const QString& sessionId, const QString& decision);
    Json voteTally(const Account& caller, const QString& sessionId, const QString& voteType,
                   const std::optional<QString>& sessionCardId) const;
    Json pinInsight(const Account& caller, const QString& sessionId, const QString& answerId);

    Json startTimer(const Account& caller, const QString& sessionId, qint64 seconds);
    Json addTime(const Account& caller, const QString& sessionId, qint64 seconds);
    Json pauseTimer(const Account& caller, const QString& sessionId);
    Json resumeTimer(const Account& caller, const QString& sessionId);
    Json setReactionsMuted(const Account& caller, const QString& sessionId, bool muted);

    // Roles, team notes and the team close. `roles` maps role keys to a user
    // id, or to null to clear the role.
    Json roomRoles(const Account& caller, const QString& roomId) const;
    Json setRoomRoles(const Account& caller, const QString& roomId, const Json& roles);
    Json teamNotes(const Account& caller, const QString& sessionId) const;
    Json postDissent(const Account& caller, const QString& sessionCardId, const QString& body,
                     const std::optional<QString>& targetId);
    Json postMinority(const Account& caller, const QString& sessionId, const QString& body);
    Json saveCloseDraft(const Account& caller, const QString& sessionId, const Json& draft, const QString& page);
    Json ackClosePage(const Account& caller, const QString& sessionId, const QString& page, bool agree,
                      const std::optional<QString>& note);

    // Team experiments and their check-ins.
    Json saveExperiment(const Account& caller, const QString& opportunityId, const ExperimentInput& input);
    Json experiments(const Account& caller, const QString& opportunityId) const;
    Json postOutcome(const Account& caller, const QString& experimentId, const OutcomeInput& input);
    Json dueCheckIns(const Account& caller) const;

    // Whether the user may follow the channel "room:<id>" or "session:<id>".
    bool maySubscribe(const QString& userId, const QString& channel) const;

    std::vector<PendingEvent> takeEvents();

    static const std::array<QString, 15>& phaseNames();
    // The pages of the team close, as the close draft and acknowledgements name them.
    static const std::array<QString, 13>& closePages();

private:
    struct Member {
        QString userId;
        QString displayName;
        std::optional<QString> avatarUrl;
        QString role;
        bool isReady = false;
        qm::Instant joinedAt;
    };
    struct Room {
        QString id;
        QString code;
        QString hostId;
        QString problem;
        QString sessionName;
        QString sessionType = QStringLiteral("standard");
        QString status = QStringLiteral("lobby");
        int maxPlayers = 6;
        bool isLocked = false;
        qm::Instant createdAt;
        qm::Instant expiresAt;
        std::vector<Member> members;
        QString runningSessionId; // empty when none
        std::array<std::optional<QString>, 3> roles; // owner, scribe, timekeeper
    };
    struct SessionCard {
        QString id;
        QString sessionId;
        QString cardId;
        int roundIndex = 0;
        QString deck;
        bool isRevealed = false;
        bool isLocked = false;
        qm::Instant drawnAt;
        std::optional<qm::Instant> revealedAt;
        bool voteForced = false; // the vote was opened without the dissent
    };
    struct Answer {
        QString id;
        QString sessionId;
        QString sessionCardId;
        QString userId;
        QString content;
        QString contentType;
        bool isLocked = false;
        bool isRevealed = false;
        qm::Instant createdAt;
    };
    struct Reaction {
        QString id;
        QString answerId;
        QString sessionCardId;
        QString userId;
        QString reaction;
        qm::Instant createdAt;
    };
    struct Vote {
        QString id;
        QString sessionId;
        std::optional<QString> sessionCardId;
        QString userId;
        QString targetId;
        QString type;
        qm::Instant createdAt;
    };
    struct Timer {
        std::optional<qm::Instant> deadlineAt;
        bool paused = false;
        std::optional<qint64> pausedRemainingMs;
    };
    struct Note {
        QString id;
        QString answerId;
        QString sessionCardId;
        QString content;
        QString pinnedBy;
        qm::Instant createdAt;
    };
    struct Canvas {
        QString id;
        std::array<QString, 12> blocks;
        std::optional<QString> decision;
        qm::Instant createdAt;
        qm::Instant updatedAt;
        std::optional<QString> lastEditedBy;
        std::optional<QString> lastEditedField; // the client's key, such as "successMetric"
    };
    // Dissent, minority and objection notes.
    struct TeamNote {
        QString id;
        QString kind;
        QString userId;
        QString body;
        std::optional<QString> sessionCardId;
        std::optional<QString> targetId;
        qm::Instant createdAt;
    };
    struct CloseAck {
        QString userId;
        QString page;
        bool agree = false;
        QString note;
        qm::Instant at;
    };
    struct Close {
        Json draft = Json::object();
        QString page;
        std::optional<QString> updatedBy;
        std::optional<qm::Instant> updatedAt;
        std::optional<qm::Instant> closedAt;
        std::vector<CloseAck> acks;
    };
    // The final vote: round 1 over every decision, then, after a tie and the
    // host ending the vote again, round 2 between the tied ones.
    struct FinalVote {
        int round = 1;
        bool tied = false;                  // this round closed in a tie
        std::vector<QString> options;       // of round 2
        std::vector<std::pair<QString, int>> firstRound;
        bool forcedPark = false;
        std::optional<QString> parkOwnerId;
        std::optional<QString> decision;    // once the vote has closed on one
    };
    struct Experiment {
        QString id;
        QString opportunityId;
        QString sessionId;
        QString createdBy;
        ExperimentInput input;
        std::optional<QString> outcome;
        QString outcomeNote;
        std::optional<QString> preMortemVerdict;
        std::optional<QString> counterVerdict;
        std::optional<qm::Instant> outcomeAt;
        qm::Instant createdAt;
    };
    struct Session {
        QString id;
        QString roomId;
        QString hostId;
        QString problem;
        QString phase = QStringLiteral("lobby");
        std::optional<QString> currentSessionCardId;
        int currentRound = 0;
        std::vector<QString> cardIds;
        std::vector<QString> replacedCardIds; // redrawn away; not dealt again
        qm::Instant startedAt;
        std::optional<qm::Instant> finishedAt;
        std::vector<SessionCard> cards;
        std::vector<Answer> answers;
        std::vector<Reaction> reactions;
        std::vector<Vote> votes;
        std::vector<Note> notes;
        Timer timer;
        bool reactionsMuted = false;
        std::optional<Canvas> canvas;
        std::vector<TeamNote> teamNotes;
        std::optional<Close> close;
        FinalVote finalVote;
    };

    qm::Instant now() const;
    bool isOpen(const Room& room) const;
    // Open, and its team still playing: a finished room, or one whose session
    // has reached the summary, holds no place in the host's limit.
    bool countsAgainstLimit(const Room& room) const;
    // A 409 when the account is in as many rooms as it may hold.
    void requireRoomToHold(const Account& caller, const char* doing) const;
    QString newId() const;

    const Room& roomOf(const QString& roomId) const;
    Room& roomOf(const QString& roomId);
    static const Member* memberOf(const Room& room, const QString& userId);
    const Member& requireMember(const Room& room, const Account& caller) const;
    void requireHost(const Room& room, const Account& caller, const QString& action) const;
    const Session& sessionOf(const QString& sessionId) const;
    Session& sessionOf(const QString& sessionId);
    const Member& requireSessionMember(const Session& session, const Account& caller) const;
    void requireSessionHost(const Session& session, const Account& caller, const QString& action) const;
    static void requireRunning(const Session& session);
    std::pair<const Session*, const SessionCard*> cardOf(const QString& sessionCardId) const;
    std::pair<Session*, SessionCard*> cardOf(const QString& sessionCardId);
    static bool mayRead(const Answer& answer, const Account& caller);
    QString drawFrom(const QString& deck, const std::vector<QString>& exclude, bool* found);
    Canvas& canvasOf(Session& session);
    // The room's members who follow the channel.
    std::set<QString> presentIn(const Room& room, const QString& channel) const;
    // The members listed as connected: following the running session's
    // channel, else the room's. Asked once for a list of members.
    std::set<QString> connectedIn(const Room& room) const;
    // The players a round waits for: those present in the session, or every
    // player while nobody is present (a server used without realtime).
    std::set<QString> expectedVoters(const Session& session) const;
    // A ballot of a round still open: its choice is the voter's own until the round closes.
    bool isSealed(const Session& session, const Vote& vote) const;
    // Closes the insight round of the card in play, or the final round, once
    // every expected voter has a ballot in it.
    void settleRounds(Session& session);
    // A member who left or was removed: its ballots of open rounds, its roles.
    void forgetMember(Room& room, const QString& userId);
    // Owner, scribe, timekeeper: the named holder while a member, else the
    // rotation every client computes from the members and the room id.
    std::array<QString, 3> effectiveRoles(const Room& room) const;
    // Only a member who may write the close saves its draft and its
    // experiment: the scribe (effective), the host or the owner (effective).
    void requireCloseWriter(const Session& session, const Account& caller, const QString& action) const;
    // Ends the session: completed, the decision on the canvas, the room finished.
    void complete(Session& session);
    // The final vote: its tally this round, the leaders, and the end of a round.
    std::vector<std::pair<QString, int>> finalCounts(const Session& session) const;
    void closeFinalRound(Session& session);
    void settleDecision(Session& session, const std::optional<QString>& decision);
    std::optional<QString> ownerOf(const Session& session) const;
    const Experiment& experimentOf(const QString& experimentId) const;

    void publish(const QString& channel, const char* table, const char* action, Json extra = Json::object());
    void publishRoom(const Room& room, const char* table, const char* action, Json extra = Json::object());
    void publishSession(const Session& session, const char* table, const char* action,
                        Json extra = Json::object());

    Json roomJson(const Room& room) const;
    Json memberJson(const Room& room, const Member& member, const std::set<QString>& connected) const;
    Json sessionJson(const Session& session) const;
    Json sessionCardJson(const SessionCard& card) const;
    Json answerJson(const Answer& answer) const;
    Json reactionJson(const Reaction& reaction) const;
    Json voteJson(const Vote& vote) const;
    Json clockJson(const Timer& timer) const;
    Json noteJson(const Session& session, const Note& note) const;
    Json canvasJson(const Session& session, const Canvas& canvas) const;
    Json rolesJson(const Room& room) const;
    Json teamNoteJson(const Session& session, const TeamNote& note) const;
    Json closeJson(const Session& session, const Close& close) const;
    Json experimentJson(const Experiment& experiment) const;

    const CardCatalog& m_cards;
    const qm::Clock& m_clock;
    int m_openRoomsPerAccount;
    int m_roomsHeldPerAccount;
    Followers m_followers;
    std::mt19937_64 m_random;
    std::map<QString, Room> m_rooms;
    std::map<QString, Session> m_sessions;
    std::map<QString, QString> m_sessionIdsByCard;
    std::map<QString, QString> m_sessionIdsByAnswer;
    std::map<QString, QString> m_sessionIdsByOpportunity;
    std::vector<Experiment> m_experiments; // in the order saved
    std::vector<PendingEvent> m_events;
};

} // namespace devserver

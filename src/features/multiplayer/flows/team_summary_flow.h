#pragma once
// The team summary as one member goes through it, apart from its screen: the
// step (the close, then the summary), whether the form shows what blocks it,
// the final button's experiment save with its error, and the leave that
// forgets the room. It publishes one TeamSummaryState; every action computes
// the next state and publishes it. The draft itself, its seed, take-over and
// saves are the TeamCloseWriter's, which this flow owns and copies into the
// state at every publish.
//
// It neither builds views nor navigates: the screen renders the state, goes
// home once it is left, and reports a leave that failed.

#include "domain/models/decision.h"
#include "domain/models/opportunity.h"
#include "features/multiplayer/binding/team_game_binding.h"
#include "features/multiplayer/flows/team_close_writer.h"
#include "features/multiplayer/model/team_close_model.h"

#include "qm/async_value.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

struct TeamSummaryState {
    enum class Step { nextAction, summary };

    // --- What was followed ------------------------------------------------------------
    Opportunity opportunity;
    bool hasCanvas = false;
    // The latest known session view (compared by identity: a refresh is a
    // change); it stays while a refresh loads or after one failed.
    qm::AsyncValue<TeamGameView> lastView;
    bool viewSettled = false;

    Step step = Step::nextAction;
    bool showBlockers = false;
    bool saving = false;
    std::optional<QString> saveError;
    // Rises with every draft save the server refused or never got.
    int draftSaveFailures = 0;
    // The room is being forgotten: the screen watches nothing more.
    bool leaving = false;
    // The room is forgotten: home.
    bool left = false;

    // --- The writer's, as last published ------------------------------------------------
    TeamCloseDraft draft;
    // Rises with every seed: the form's key.
    int formGeneration = 0;
    std::optional<TeamCloseField> initialPage;
    // This member fills the form (by right or after a take-over); a close
    // that is done is only shown.
    bool writes = false;

    bool operator==(const TeamSummaryState&) const = default;

    std::optional<TeamGameView> view() const;
    Decision decision() const;
    bool forcedPark() const;
    bool isClosed() const { return TeamCloseWriter::isDone(view()); }
    // The writer as the progress line names them: the last to save the
    // draft, else the closer.
    std::optional<QString> writerName() const;
    // A member who only watches may continue the close of a closer who left.
    bool mayTakeOver() const;
    // The final button starts the experiment: the writer of a TEST close
    // whose experiment is filled.
    bool startsExperiment() const;
};

class TeamSummaryFlow : public qm::Notifier<TeamSummaryState> {
public:
    using Step = TeamSummaryState::Step;

    // What the flow writes, so that its rules run without a server.
    struct Writes {
        TeamCloseWriter::SaveDraft saveDraft;
        // The plan as the team's experiment of the opportunity.
        std::function<QCoro::Task<>(Opportunity opportunity, Decision decision, TeamCloseDraft draft)> saveExperiment;
        // Forgets the active room, which ends the session's engines.
        std::function<QCoro::Task<>()> forgetRoom;
        // The team's canvas as an idea of the device's own store.
        std::function<QCoro::Task<>(Opportunity idea)> saveIdea;
        // This member's acknowledgement of a close page, with its note.
        std::function<QCoro::Task<>(TeamCloseField page, bool agree, QString note)> ackPage;

        // Through the container's experiment store (the server's list of
        // experiments is read again after a save), its active-room store and
        // its session repository.
        static Writes of(qm::Ref ref, const QString& sessionId);
    };

    explicit TeamSummaryFlow(QString sessionId);
    // The writer sends a draft save still waiting for its delay.
    ~TeamSummaryFlow() override;

    TeamSummaryState build(qm::Ref& ref) override;

    // The canvas decision, else the single winner of the final vote, else PARK.
    static Decision decisionOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view);
    // The team had no single answer: a forced runoff PARK, or no canvas
    // decision and no single winner.
    static bool forcedParkOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view);
    // The session's export: the opportunity export, the team close block and
    // the team record, joined by one empty line.
    static QString markdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft,
                            const std::optional<TeamGameView>& view, const qm::Instant& now);

    // At every watch of the session view and the canvas (none while it
    // loads or failed); the writer follows once there is a canvas.
    void follow(const qm::AsyncValue<TeamGameView>& view, const std::optional<Opportunity>& opportunity);

    // --- The close --------------------------------------------------------------------
    void edit(const TeamCloseDraft& draft);
    void movePage(TeamCloseField page);
    // The writer passed the form's last page: on to the summary, or the
    // form shows what blocks it.
    void formDone();
    void takeOver();
    // A member who watches moves on to the summary.
    void viewSummary();

    // --- The summary's final button -----------------------------------------------------------
    // The writer's plan is saved as an experiment and the member leaves; a
    // blocking page sends the writer back to it; any other member leaves. A
    // failed save stays here with its error. False when the leave failed.
    QCoro::Task<bool> finish();
    // Forgets the room and leaves; false when it could not (the member stays).
    QCoro::Task<bool> leave();

    // --- The summary's other actions ----------------------------------------------------------
    // The canvas goes into the device's ideas with the decision the summary
    // shows, so that the ideas list holds it like a solo idea; false when it
    // could not be saved (said on the debug line).
    QCoro::Task<bool> saveToIdeas();
    // A member who watches agrees or not with a page; throws what the server said.
    QCoro::Task<> ackPage(TeamCloseField page, bool agree, QString note);

private:
    // The writer follows the state's view and decision, and the state takes
    // the writer's draft, form and right to write; then it is published.
    void publish(TeamSummaryState next);
    TeamCloseWriter& writer();

    QString m_sessionId;
    std::unique_ptr<TeamCloseWriter> m_writer;
    bool m_built = false;
};

// What the team summary writes, by session id: through the server (tests
// override it).
extern const qm::ProviderFamily<TeamSummaryFlow::Writes, QString> teamSummaryWritesProvider;
// One team summary per session id, while a screen watches it.
extern const qm::NotifierProviderFamily<TeamSummaryFlow, QString> teamSummaryFlowProvider;

} // namespace qm

#pragma once
// The team summary as one member goes through it, apart from its screen: the
// step (the close, then the summary), whether the form shows what blocks it,
// the final button's experiment save with its error, and the leave that
// forgets the room. The draft itself, its seed, take-over and saves are the
// TeamCloseWriter's, which this flow owns and follows at every change.
//
// It neither builds views nor navigates: changed() asks the screen to render
// again, left() to go home, failed() to show a message while the member stays.

#include "domain/models/decision.h"
#include "domain/models/opportunity.h"
#include "features/multiplayer/model/team_close_model.h"
#include "features/multiplayer/flows/team_close_writer.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/async_value.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class TeamSummaryFlow : public QObject {
    Q_OBJECT
public:
    enum class Step { nextAction, summary };

    // What the flow writes, so that its rules run without a server.
    struct Writes {
        TeamCloseWriter::SaveDraft saveDraft;
        // The plan as the team's experiment of the opportunity.
        std::function<QCoro::Task<>(Opportunity opportunity, Decision decision, TeamCloseDraft draft)> saveExperiment;
        // Forgets the active room, which ends the session's engines.
        std::function<QCoro::Task<>()> forgetRoom;

        // Through the container's experiment store (the server's list of
        // experiments is read again after a save) and its active-room store.
        static Writes of(qm::ProviderContainer& container, const QString& sessionId);
    };

    TeamSummaryFlow(qm::Scheduler& scheduler, Writes writes, QObject* parent = nullptr);
    // Sends a draft save still waiting for its delay (TeamCloseWriter).
    ~TeamSummaryFlow() override;

    // The canvas decision, else the single winner of the final vote, else PARK.
    static Decision decisionOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view);
    // The team had no single answer: a forced runoff PARK, or no canvas
    // decision and no single winner.
    static bool forcedParkOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view);
    // The session's export: the opportunity export, the team close block and
    // the team record, joined by one empty line.
    static QString markdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft,
                            const std::optional<TeamGameView>& view, const qm::Instant& now);

    // --- What was watched -----------------------------------------------------------
    // At every watch of the session view and the canvas (none while it
    // loads or failed); the writer follows once there is a canvas. The
    // latest known view stays while a refresh loads or after one failed.
    void follow(const qm::AsyncValue<TeamGameView>& view, const std::optional<Opportunity>& opportunity);
    const Opportunity& opportunity() const { return m_opportunity; }
    const std::optional<TeamGameView>& view() const { return m_view; }

    // --- State ------------------------------------------------------------------------
    Step step() const { return m_step; }
    bool showBlockers() const { return m_showBlockers; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString>& saveError() const { return m_saveError; }
    // The room is being forgotten: the screen watches nothing more.
    bool isLeaving() const { return m_leaving; }
    const TeamCloseWriter& writer() const { return *m_writer; }
    const TeamCloseDraft& draft() const { return m_writer->draft(); }

    // --- Derived ----------------------------------------------------------------------
    Decision decision() const { return decisionOf(m_opportunity, m_view); }
    bool forcedPark() const { return forcedParkOf(m_opportunity, m_view); }
    // This member fills the form; a close that is done is only shown.
    bool writes() const;
    bool isClosed() const { return TeamCloseWriter::isDone(m_view); }
    // The writer as the progress line names them: the last to save the
    // draft, else the closer.
    std::optional<QString> writerName() const;
    // A member who only watches may continue the close of a closer who left.
    bool mayTakeOver() const;
    // The final button starts the experiment: the writer of a TEST close
    // whose experiment is filled.
    bool startsExperiment() const;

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
    // blocking page sends the writer back to it; any other member leaves.
    void finish();
    // Forgets the room and leaves; a failure keeps the member here.
    void leave();

signals:
    // After every change of the state.
    void changed();
    // The room is forgotten: home.
    void left();
    // A user action failed; the message to show.
    void failed(const QString& message);

private:
    // The writer follows the view and the decision, as at every build.
    void sync();
    // sync, then tells the screen.
    void update();
    QCoro::Task<> saveExperiment();
    QCoro::Task<> forgetRoom();

    Writes m_writes;
    std::unique_ptr<TeamCloseWriter> m_writer;

    Opportunity m_opportunity;
    bool m_hasCanvas = false;
    std::optional<TeamGameView> m_view;
    bool m_viewSettled = false;

    Step m_step = Step::nextAction;
    bool m_showBlockers = false;
    bool m_saving = false;
    std::optional<QString> m_saveError;
    bool m_leaving = false;
};

} // namespace qm

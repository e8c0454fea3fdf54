#pragma once
// The later check-in of a team experiment: what came of it, recorded on the
// server for the whole team, then a short lesson against what the team said
// up front. A parked idea gets its look-again instead. Only the experiment's
// owner may record it; the server refuses anyone else.

#include "core/widgets/user_action.h"
#include "features/closeout/outcome.h"
#include "features/multiplayer/model/team_experiment.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qm {

class GrowingTextField;

class TeamOutcomeSheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSavedNotice = QStringLiteral("บันทึกแล้ว — ทั้งทีมเห็นผลนี้");
    // Under what came of an experiment, here and where the team's outcomes are listed.
    static inline const QString kCalibrationNote =
        QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)");

    TeamOutcomeSheet(qm::ProviderContainer& container, TeamExperiment experiment, QWidget* parent = nullptr);

    const TeamExperiment& experiment() const { return m_experiment; }
    bool isPark() const;
    // Enables the submit button: enough of a note, and every verdict the
    // experiment asks for.
    bool ready() const;
    bool isBusy() const { return m_saving.isBusy(); }
    bool isDone() const { return m_done; }

private:
    void rebuild();
    QWidget* outcomeSheet();
    QWidget* parkSheet();
    QWidget* lesson();
    QWidget* noteField(const QString& hint);
    QWidget* submitBlock();
    void submit();
    void finish();

    qm::ProviderContainer* m_container;
    TeamExperiment m_experiment;
    QString m_note;
    std::optional<TeamOutcome> m_outcome;
    std::optional<PreMortemVerdict> m_preMortem;
    std::optional<CounterVerdict> m_counter;
    OneAtATime m_saving{this};
    bool m_done = false;
    std::optional<QString> m_error;

    QWidget* m_page = nullptr;
    QWidget* m_submit = nullptr;
};

// Opens the sheet of the experiment in a modal bottom sheet that may take the
// window's height; completes when it closes.
QCoro::Task<> showTeamOutcomeSheet(QWidget* context, qm::ProviderContainer& container, TeamExperiment experiment);

} // namespace qm

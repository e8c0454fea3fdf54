#pragma once

#include "core/widgets/user_action.h"
#include "domain/models/opportunity.h"
#include "domain/models/session_phase.h"
#include "features/multiplayer/screens/team_canvas_state.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

namespace qm {

class KitButton;
class KitText;
class LinearProgressBar;
class PageScaffold;
class StepColumn;

// The shared canvas of a team session at "/team/canvas/:sessionId", during
// its canvas phase: the twelve fields, each with who edited it last, open to
// every member; a field opens its editor and a save goes to the whole team.
// The host ends the phase with CONTINUE, which opens the final vote for
// everyone; the other members see a bar telling them to keep filling the
// canvas.
//
// Keys: team_canvas_screen, team_canvas_continue, team_canvas_list, team_canvas_title, team_canvas_count,
// team_canvas_progress, team_canvas_intro, team_canvas_field_<key> (a field
// with its line), canvas_field_<key> (its tile), team_canvas_editor_<key>
// (the "Last edited by" line), team_canvas_waiting, team_canvas_loading,
// team_canvas_error.
class TeamCanvasScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kUntitled = QStringLiteral("AI OPPORTUNITY CANVAS");
    static inline const QString kEditFailed = QStringLiteral("That edit did not save. Try again.");
    static inline const QString kFinalVoteFailed = QStringLiteral("Could not open the final vote. Try again.");

    TeamCanvasScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    ~TeamCanvasScreen() override;

    const QString& sessionId() const { return m_sessionId; }
    PageScaffold* scaffold() const { return m_scaffold; }

    // The canvas title: the problem as stored unless it is blank.
    static QString titleFor(const Opportunity& canvas);
    // What follows "Last edited by ": "You", a player's name, or none (no
    // entry, no session view, or an id of nobody among the players).
    static std::optional<QString> editorName(const TeamCanvasState& canvas, const std::optional<TeamGameView>& view,
                                             const QString& fieldKey);

    // Opens the field's editor and sends what it returns.
    QCoro::Task<> edit(QString key, QString label, QString value);
    // The host's CONTINUE: opens the final vote.
    QCoro::Task<> continueSession();

private:
    void render(qm::WidgetRef& ref);
    void showLoading();
    void showError(std::exception_ptr error);
    void showCanvas(const TeamCanvasState& canvas);
    void setContent(QWidget* content);
    void updateHostControls();
    void retry();


    qm::ProviderContainer* m_container;
    QString m_sessionId;
    PageScaffold* m_scaffold = nullptr;
    KitButton* m_continue = nullptr;
    QWidget* m_contentHolder = nullptr;
    QWidget* m_waitingBar = nullptr;
    // The canvas list, once shown; its parts are updated in place so that
    // the scroll position survives every change.
    StepColumn* m_list = nullptr;
    KitText* m_title = nullptr;
    KitText* m_count = nullptr;
    LinearProgressBar* m_progress = nullptr;
    QList<QWidget*> m_fieldHolders;
    QList<std::optional<std::pair<CanvasField, std::optional<QString>>>> m_shownFields;
    enum class ContentKind { none, loading, error, list };
    ContentKind m_contentKind = ContentKind::none;
    std::optional<TeamGameView> m_view;
    std::exception_ptr m_shownError;
    // The failure the member retried: the new load's own failure replaces it.
    std::exception_ptr m_retriedError;
    OneAtATime m_advance{this};
    qm::WidgetRef m_ref;  // last: its subscriptions end first
};

} // namespace qm

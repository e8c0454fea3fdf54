#pragma once
// Where every member of a team session lands at its summary: first the team
// close, written by one member (the scribe, else the owner, else the host;
// another who may close takes over from an absent writer; see
// TeamCloseWriter) and followed live by the others, then the summary with its exports and the final button that
// saves the plan as a team experiment, forgets the active room and goes home.

#include "domain/models/decision.h"
#include "domain/models/opportunity.h"
#include "features/multiplayer/screens/team_canvas_state.h"
#include "features/multiplayer/widgets/team_close_model.h"
#include "features/multiplayer/widgets/team_close_writer.h"
#include "features/multiplayer/widgets/team_game_binding.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace qm {

class PageScaffold;

class TeamSummaryScreen : public QWidget {
    Q_OBJECT
public:
    enum class Step { nextAction, summary };

    TeamSummaryScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    // Sends a draft save still waiting for its delay (TeamCloseWriter).
    ~TeamSummaryScreen() override;

    Step step() const { return m_step; }
    bool isSaving() const { return m_saving; }

    // The canvas decision, else the single winner of the final vote, else PARK.
    static Decision decisionOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view);
    // The team had no single answer: a forced runoff PARK, or no canvas
    // decision and no single winner.
    static bool forcedParkOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view);
    // The session's export: the opportunity export, the team close block and
    // the team record, joined by one empty line.
    static QString markdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft,
                            const std::optional<TeamGameView>& view, const qm::Instant& now);

private:
    struct Snapshot;

    void render(qm::WidgetRef& ref);
    void rebuild();
    void show(QWidget* content);
    Snapshot snapshot() const;

    QWidget* nextActionTop(const Snapshot& s);
    QWidget* nextActionUnder(const Snapshot& s);
    void refill(QWidget* slot, QWidget* content);
    QWidget* buildSummary(const Snapshot& s);
    QWidget* bottomBar(const Snapshot& s);
    QWidget* closeView(const Snapshot& s);
    void retireCloseView();

    void onFormDone();

    void copy();
    void exportMarkdown();
    void saveToIdeas();
    void finish();
    void leave();

    qm::ProviderContainer* m_container;
    QString m_sessionId;

    qm::AsyncValue<TeamCanvasState> m_canvas;
    std::optional<TeamGameView> m_view;
    bool m_viewSettled = false;
    bool m_leaving = false;

    Step m_step = Step::nextAction;
    bool m_showBlockers = false;
    bool m_saving = false;
    std::optional<QString> m_saveError;
    bool m_headlineEntered = false;
    // The draft, its seed and its saves.
    std::unique_ptr<TeamCloseWriter> m_writer;

    PageScaffold* m_scaffold = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_closePage;
    QWidget* m_closeTop = nullptr;
    QWidget* m_closeSlot = nullptr;
    QWidget* m_closeUnder = nullptr;
    // The writer's form and the live view keep their own state between
    // rebuilds; a new seed (or a switch between them) makes a new one.
    QPointer<QWidget> m_closeView;
    QString m_closeViewKey;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm

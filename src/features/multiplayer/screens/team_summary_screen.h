#pragma once
// Where every member of a team session lands at its summary: first the team
// close, written by one member (the scribe, else the owner, else the host;
// another who may close takes over from an absent writer; see
// TeamCloseWriter) and followed live by the others, then the summary with its
// exports and the final button that saves the plan as a team experiment,
// forgets the active room and goes home. The screen renders the state of
// TeamSummaryFlow (teamSummaryFlowProvider), which holds the steps and does
// the writes.

#include "features/multiplayer/screens/team_canvas_state.h"
#include "features/multiplayer/flows/team_summary_flow.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include "core/widgets/snack_bar.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace qm {

class PageScaffold;

class TeamSummaryScreen : public QWidget {
    Q_OBJECT
public:
    TeamSummaryScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent = nullptr);
    // The flow, once nothing watches it, sends a draft save still waiting
    // for its delay.
    ~TeamSummaryScreen() override;

private:
    TeamSummaryFlow& flow() const;
    void render(qm::WidgetRef& ref);
    void finish();
    void leave();
    // Tells the member when the room could not be forgotten.
    QCoro::Task<> reportLeave(QCoro::Task<bool> leaving);
    void rebuild();
    void show(QWidget* content);

    QWidget* nextActionTop();
    QWidget* nextActionUnder();
    void refill(QWidget* slot, QWidget* content);
    QWidget* buildSummary();
    QWidget* bottomBar();
    QWidget* closeView();
    void retireCloseView();

    void copy();
    void exportMarkdown();
    void saveToIdeas();

    qm::ProviderContainer* m_container;
    QString m_sessionId;

    qm::AsyncValue<TeamCanvasState> m_canvas;
    // The flow's state as last rendered.
    TeamSummaryState m_state;
    bool m_wentHome = false;
    // The draft save failures already told.
    int m_draftFailuresShown = 0;
    bool m_headlineEntered = false;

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

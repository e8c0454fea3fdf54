#pragma once

#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/closeout/action_field.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"
#include "features/solo/summary/prompt_diff.h"

#include "qm/async_value.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

namespace qm {

class PageScaffold;
class SummaryScreen;

// The views of the close-out steps that follow the next action: the plan
// with its reveal, the bridge line and the summary with the prompt. A step
// left without a view is not part of the flow: the screen moves past it to
// the next step that has one, and when none is left the close-out stays open
// (its draft waits on the home dashboard) and the screen goes home.
struct CloseOutStepViews {
    using Build = std::function<QWidget*(SummaryScreen& screen)>;

    Build plan;
    Build bridge;
    Build summary;
    // Run just before the summary step shows (it picks the prompt input to ask).
    std::function<void(SummaryScreen& screen)> prepareSummary;
    // Asked before leaving from the summary step; stores what must be stored
    // first. Without it the step may always be left.
    std::function<QCoro::Task<bool>(SummaryScreen& screen)> summaryReadyToLeave;

    // The views this build of the app has.
    static CloseOutStepViews standard();
};

// What the summary step's prompt flow keeps for as long as the screen lives.
struct SummaryPromptState {
    // The first-prompt editor's text, as typed.
    QString text;
    // The prompt as composed from the canvas when the editor was first filled.
    QString drafted;
    bool hydrated = false;
    // The comparison made at the last save of the prompt.
    std::optional<PromptDiff> lastDiff;
    std::optional<QString> exampleNudge;
    bool exampleNudgeShown = false;
    // The error line of the prompt-input card.
    std::optional<QString> inputError;
};

// Closes one finished solo session, one step after another on one screen:
// the decision, the next action (one question per page), the plan, the
// bridge line and the summary. Everything the steps show and change lives
// here; the step views read it and change it through the operations below
// and keep no copy of their own. An unfinished close-out is kept as the
// session's close draft on every way out and resumed on the next visit.
class SummaryScreen : public QWidget {
    Q_OBJECT
public:
    enum class Step { decision, nextAction, plan, bridge, summary };
    enum class ExitChoice { later, park };

    SummaryScreen(qm::ProviderContainer& container, QString sessionId,
                  CloseOutStepViews views = CloseOutStepViews::standard(), QWidget* parent = nullptr);
    ~SummaryScreen() override;

    const QString& sessionId() const { return m_sessionId; }
    qm::ProviderContainer& container() const { return *m_container; }
    const qm::Clock& clock() const;

    // --- State -----------------------------------------------------------
    Step step() const { return m_step; }
    int page() const { return m_page; }
    const QList<ActionField>& buildPages() const { return m_buildPages; }
    const std::set<ActionField>& prefilled() const { return m_prefilled; }
    const std::set<ActionField>& defaulted() const { return m_defaulted; }
    std::optional<ActionField> editing() const { return m_editing; }
    bool draftOpen() const { return m_draftOpen; }
    bool isRevealed(ActionField field) const { return m_revealedExamples.count(field) > 0; }
    const std::optional<QString>& actionError() const { return m_actionError; }
    bool showPlanReveal() const { return m_showPlanReveal; }
    void setShowPlanReveal(bool show);
    const std::optional<SoloSession>& session() const { return m_session; }
    // The bridge line as typed, and its error line (the bridge step edits them).
    const QString& bridgeText() const { return m_bridgeText; }
    void setBridgeText(const QString& text);
    const std::optional<QString>& bridgeError() const { return m_bridgeError; }
    void setBridgeError(std::optional<QString> error);
    // The prompt input being asked on the summary step and its typed text.
    std::optional<PromptInput> focusedPromptInput() const { return m_focusedPromptInput; }
    const QString& promptInputText() const { return m_promptInputText; }
    void setFocusedPromptInput(std::optional<PromptInput> input, const QString& text);
    void setPromptInputText(const QString& text);
    // The prompt flow of the summary step; notifyChanged() after a change.
    SummaryPromptState& prompt() { return m_prompt; }
    const SummaryPromptState& prompt() const { return m_prompt; }
    // The session's answers and insights as the screen last watched them.
    const QList<Answer>& answers() const { return m_answers; }
    const QList<Insight>& insights() const { return m_insights; }

    // The working copy of the next action, one value per field.
    QString text(ActionField field) const;
    std::optional<int> confidence() const { return m_confidence; }
    const QString& basis() const { return m_basis; }
    const QString& killedBy() const { return m_killedBy; }
    const std::optional<qm::Instant>& dueDate() const { return m_dueDate; }

    // --- Derived ---------------------------------------------------------
    NextAction currentAction() const;
    // The decision of the session's canvas as it stands, read and not watched.
    std::optional<Decision> decision() const;
    std::optional<Opportunity> opportunity() const;
    // The answers the player tagged as assumptions, oldest first.
    QList<Answer> assumptions() const;
    QList<ActionField> fields(std::optional<Decision> decision) const;
    // The prompt inputs a BUILD or TEST canvas still lacks; empty otherwise.
    QList<PromptInput> missingInputs() const;
    // Proposed values for the missing prompt inputs that already pass their check.
    QList<PromptInputSeed> promptSeeds(const Opportunity& opportunity) const;
    // Whether the flow has a view for the step.
    bool hasView(Step step) const;

    // --- Edits (each clears the stepper's error line) -----------------------
    void setText(ActionField field, const QString& text);
    void setConfidence(int value);
    void setBasis(const QString& basis);
    void setKilledBy(const QString& value);
    void setPickedDue(QDate day);
    void clearDueDate();
    // The date picker's days: from yesterday to a year ahead, opening on the
    // due date or a week ahead, always inside those days.
    struct DueRange {
        QDate first;
        QDate initial;
        QDate last;
        QDate today;
    };
    DueRange dueRange() const;
    void reveal(ActionField field);
    void edit(ActionField field);

    // --- Steps and ways out ---------------------------------------------------
    QCoro::Task<> chooseDecision(Decision decision);
    void enterStepper(std::optional<Decision> decision);
    // The stepper's two buttons.
    void next();
    void previous();
    QCoro::Task<> saveAction();
    // After the plan step: on to the bridge line.
    void continueFromPlan();
    // After the bridge line is saved: on to the summary.
    void continueFromBridge();
    QCoro::Task<> saveDraft();
    QCoro::Task<> finishDraft();
    // The close button, the Escape key and every back navigation.
    QCoro::Task<> close();
    QCoro::Task<> leaveForLater();

    // Starts an action from a view: failures are reported (a debug line and
    // the snack bar) and the player stays where they were.
    void run(const char* what, std::function<QCoro::Task<>(SummaryScreen&)> action);

    // The current step's view (tests).
    QWidget* stepView() const { return m_stepView; }
    // Tells the step views that the state changed.
    void notifyChanged() { stateChanged(); }
    PageScaffold* scaffold() const { return m_scaffold; }

signals:
    // After every change of the state; step views refresh from it.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    void hydrate(const NextAction& action);
    void apply(const NextAction& action);
    void resume(const CloseDraft& draft, const NextAction& stored, const QString& storedBridge);
    // The step itself when it has a view, else the next one that has; none
    // past the last.
    std::optional<Step> landing(Step step) const;
    // Moves to the step (or past it, as landing says); leaves for later when
    // no step is left.
    void goToStep(Step step);
    QCoro::Task<> parkFromExit();
    QCoro::Task<> closeFromBridge();
    QCoro::Task<> fillCanvasFromAction();
    QCoro::Task<> writeDraft(bool open);
    void goHome();
    void stateChanged();
    void refreshBody();
    QWidget* buildStepView(Step step);

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    CloseOutStepViews m_views;

    Step m_step = Step::decision;
    QHash<ActionField, QString> m_texts;
    QString m_bridgeText;
    QString m_promptInputText;
    std::optional<int> m_confidence;
    QString m_killedBy;
    int m_page = 0;
    QList<ActionField> m_buildPages;
    std::set<ActionField> m_prefilled;
    std::set<ActionField> m_defaulted;
    std::optional<ActionField> m_editing;
    bool m_draftOpen = false;
    bool m_resumeChecked = false;
    std::set<ActionField> m_revealedExamples;
    std::optional<QString> m_bridgeError;
    bool m_bridgeSeeded = false;
    bool m_showPlanReveal = false;
    std::optional<PromptInput> m_focusedPromptInput;
    SummaryPromptState m_prompt;
    QString m_basis;
    std::optional<qm::Instant> m_dueDate;
    bool m_actionHydrated = false;
    std::optional<QString> m_actionError;
    std::optional<SoloSession> m_session;

    // What the last render watched.
    qm::AsyncValue<Opportunity> m_canvas;
    qm::AsyncValue<NextAction> m_storedAction;
    qm::AsyncValue<QString> m_storedBridge;
    QList<Answer> m_answers;
    QList<Insight> m_insights;

    enum class BodyKind { none, loading, error, step };
    BodyKind m_bodyKind = BodyKind::none;
    std::optional<Step> m_viewStep;
    PageScaffold* m_scaffold = nullptr;
    QWidget* m_stepView = nullptr;
    bool m_closing = false;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

QString valueName(SummaryScreen::Step step);

} // namespace qm

#pragma once
// The close-out of one finished solo session, apart from its screen: the
// decision, the next action (one question per page), the plan, the bridge
// line and the summary with its prompt (CloseOutPrompt). It watches the
// session's records, holds the step, the working copy of the next action,
// the bridge line and the error lines, and does every write through the
// session store and the canvas controller. An unfinished close-out is kept as the
// session's close draft on every way out and resumed on the next visit.
//
// It neither navigates nor opens dialogs: the two questions of a way out
// are asked through Asks, leaving is signalled with leave(), and a failed
// action with failed() (the screen shows it; the player stays where they
// were).

#include "core/widgets/user_action.h"
#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/deck_id.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/closeout/action_field.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"
#include "features/solo/controller/close_out_prompt.h"

#include "qm/async_value.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace qm {

class CloseOutFlow;

// The steps after the next action that this close-out has. A step left
// out is moved past to the next one there is; when none is left the
// close-out stays open (its draft waits on the home dashboard) and the
// flow leaves. The two hooks stand in for the summary's own prompt
// preparation and its check before leaving (null: the flow's own).
struct CloseOutSteps {
    bool plan = true;
    bool bridge = true;
    bool summary = true;
    std::function<void(CloseOutFlow&)> prepareSummary;
    std::function<QCoro::Task<bool>(CloseOutFlow&)> summaryReadyToLeave;
};


class CloseOutFlow : public QObject {
    Q_OBJECT
public:
    enum class Step { decision, nextAction, plan, bridge, summary };
    enum class ExitChoice { later, park };

    using Steps = CloseOutSteps;

    // What the bridge-exit question closed with: leave for later, or save
    // and leave with the line (trimmed).
    struct BridgeExit {
        bool later = false;
        QString line;
    };
    // The questions a way out asks the player, and whether motion is
    // reduced; none given: nothing is asked (the player stays) and motion is on.
    struct Asks {
        std::function<QCoro::Task<std::optional<ExitChoice>>()> exitChoice;
        std::function<QCoro::Task<std::optional<BridgeExit>>(DeckId deck, QString line)> bridgeExit;
        std::function<bool()> reducedMotion;
    };

    CloseOutFlow(qm::ProviderContainer& container, QString sessionId, Steps steps = {}, QObject* parent = nullptr);
    ~CloseOutFlow() override;

    void setAsks(Asks asks) { m_asks = std::move(asks); }

    const QString& sessionId() const { return m_sessionId; }
    qm::ProviderContainer& container() const { return *m_container; }
    const qm::Clock& clock() const;

    // --- What was watched ---------------------------------------------------------
    // The canvas as last watched; loading until the session is known.
    const qm::AsyncValue<Opportunity>& canvasState() const { return m_canvas; }
    // No session and no canvas are stored under the id: nothing to close.
    bool isUnknown() const { return m_unknown; }
    const std::optional<SoloSession>& session() const { return m_session; }
    // The session's answers and insights as last watched.
    const QList<Answer>& answers() const { return m_answers; }
    const QList<Insight>& insights() const { return m_insights; }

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
    // The bridge line as typed, and its error line.
    const QString& bridgeText() const { return m_bridgeText; }
    void setBridgeText(const QString& text);
    const std::optional<QString>& bridgeError() const { return m_bridgeError; }
    void setBridgeError(std::optional<QString> error);
    // The summary step's prompt.
    CloseOutPrompt& prompt() { return m_prompt; }
    const CloseOutPrompt& prompt() const { return m_prompt; }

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
    bool hasStep(Step step) const;
    // The session's Markdown with the canvas and insights given.
    QString markdown(const Opportunity& canvas, const QList<Insight>& insights) const;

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

    // --- Steps ----------------------------------------------------------------
    QCoro::Task<> chooseDecision(Decision decision);
    void enterStepper(std::optional<Decision> decision);
    // The stepper's two buttons.
    void next();
    void previous();
    QCoro::Task<> saveAction();
    // After the plan step: on to the bridge line.
    void continueFromPlan();
    // Checks the typed line, stores it as the session's bridge line and goes
    // on to the summary.
    QCoro::Task<> saveBridge(DeckId deck);

    // --- The close draft and the ways out ---------------------------------------------
    QCoro::Task<> saveDraft();
    QCoro::Task<> finishDraft();
    // The close button, the Escape key and every back navigation.
    QCoro::Task<> close();
    QCoro::Task<> leaveForLater();

    // Starts an action; a failure is a debug line and failed(FailureTexts::saveFailed()),
    // and the step stays as it is.
    void run(const char* what, std::function<QCoro::Task<>(CloseOutFlow&)> action);

    // Tells the step views that the state changed.
    void notifyChanged() { emit changed(); }

signals:
    // After every change of the state.
    void changed();
    // An action failed; the message to show.
    void failed(const QString& message);
    // The close-out is left (done, or kept for later): home.
    void leave();

private:
    void render(qm::WidgetRef& ref);
    void hydrate(const NextAction& action);
    void apply(const NextAction& action);
    void resume(const CloseDraft& draft, const NextAction& stored, const QString& storedBridge);
    // The step itself when the close-out has it, else the next one it has;
    // none past the last.
    std::optional<Step> landing(Step step) const;
    // Moves to the step (or past it, as landing says); leaves for later when
    // no step is left.
    void goToStep(Step step);
    void prepareSummary();
    QCoro::Task<bool> summaryReadyToLeave();
    QCoro::Task<> parkFromExit();
    QCoro::Task<> closeFromStep();
    QCoro::Task<> closeFromBridge();
    QCoro::Task<> fillCanvasFromAction();
    QCoro::Task<> writeDraft(bool open);
    // failed(FailureTexts::saveFailed()); the kit calls it only while the flow exists.
    FailureReport failureReport();

    qm::ProviderContainer* m_container;
    QString m_sessionId;
    Steps m_steps;
    Asks m_asks;

    Step m_step = Step::decision;
    QHash<ActionField, QString> m_texts;
    QString m_bridgeText;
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
    CloseOutPrompt m_prompt{*this};
    QString m_basis;
    std::optional<qm::Instant> m_dueDate;
    bool m_actionHydrated = false;
    std::optional<QString> m_actionError;
    OneAtATime m_closing{this};

    // What the last render watched.
    bool m_known = false;
    bool m_unknown = false;
    std::optional<SoloSession> m_session;
    qm::AsyncValue<Opportunity> m_canvas;
    qm::AsyncValue<NextAction> m_storedAction;
    qm::AsyncValue<QString> m_storedBridge;
    QList<Answer> m_answers;
    QList<Insight> m_insights;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

QString valueName(CloseOutFlow::Step step);

} // namespace qm

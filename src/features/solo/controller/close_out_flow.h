#pragma once
// The close-out of one finished solo session, apart from its screen: the
// decision, the next action (one question per page), the plan, the bridge
// line and the summary with its prompt. It watches the session's records
// and publishes one CloseOutState; every action computes the next state
// from the current one and publishes it, and does its writes through the
// session store and the canvas controller. An unfinished close-out is kept
// as the session's close draft on every way out and resumed on the next visit.
//
// It neither navigates nor opens dialogs: the two questions of a way out
// are asked through Asks and leaving sets the state's `left`. A failed
// write ends the action with its failure (the caller reports it) and the
// step stays as it was.

#include "domain/models/deck_id.h"
#include "features/solo/controller/close_out_state.h"

#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class CloseOutFlow : public qm::Notifier<CloseOutState> {
public:
    using Step = CloseOutStep;
    using Steps = CloseOutSteps;
    enum class ExitChoice { later, park };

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

    explicit CloseOutFlow(CloseOutKey key);

    CloseOutState build(qm::Ref& ref) override;

    void setAsks(Asks asks) { m_asks = std::move(asks); }
    const QString& sessionId() const { return m_key.sessionId; }
    const qm::Clock& clock() const;

    // The date picker's days: from yesterday to a year ahead, opening on the
    // due date or a week ahead, always inside those days.
    struct DueRange {
        QDate first;
        QDate initial;
        QDate last;
        QDate today;
    };
    DueRange dueRange() const;
    // The session's Markdown with the canvas and insights as they stand.
    QString markdown() const;

    // --- Edits (those of the next action clear the stepper's error line) ------------
    void setText(ActionField field, const QString& text);
    void setConfidence(int value);
    void setBasis(const QString& basis);
    void setKilledBy(const QString& value);
    void setPickedDue(QDate day);
    void clearDueDate();
    void reveal(ActionField field);
    void edit(ActionField field);
    void setShowPlanReveal(bool show);
    // Typing takes the bridge line's error away at once.
    void setBridgeText(const QString& text);

    // --- Steps ----------------------------------------------------------------
    QCoro::Task<> chooseDecision(Decision decision);
    // The stepper's two buttons; the last page's next saves the action.
    QCoro::Task<> next();
    void previous();
    QCoro::Task<> saveAction();
    // After the plan step: on to the bridge line.
    QCoro::Task<> continueFromPlan();
    // Checks the typed line, stores it as the session's bridge line and goes
    // on to the summary.
    QCoro::Task<> saveBridge(DeckId deck);
    // Loads the canvas again after it failed to load.
    QCoro::Task<> reloadCanvas();

    // --- The summary's prompt -----------------------------------------------------
    // Typing clears the input's error line.
    void setPromptInput(const QString& text);
    // Checks the typed value, writes it into the canvas and asks the next one;
    // the last one finishes the close draft.
    QCoro::Task<> savePromptInput(PromptInput input);
    void setPromptText(const QString& text);
    // Fills the editor once (withPromptHydrated); the flow does it itself once
    // the editor shows.
    void hydratePrompt(const Opportunity& canvas, const QList<Insight>& insights);
    // Stores the editor's text as the prompt record and compares it with the
    // draft; the text stored.
    QCoro::Task<QString> savePrompt();
    // Whether the summary step may be left; stores the editor's text first
    // when a BUILD or TEST session has no saved prompt.
    QCoro::Task<bool> summaryReadyToLeave();

    // --- The close draft and the ways out ---------------------------------------------
    QCoro::Task<> saveDraft();
    QCoro::Task<> finishDraft();
    // The close button, the Escape key and every back navigation.
    QCoro::Task<> close();
    QCoro::Task<> leaveForLater();

private:
    // The state with the records read again (an action sees what it just wrote).
    CloseOutState current() const;
    // Replaces the state with next, after the one-time steps the records allow.
    void publish(CloseOutState next);
    CloseOutState settled(CloseOutState state) const;
    CloseOutState resumed(CloseOutState state, const CloseDraft& draft) const;
    CloseOutState withStepper(CloseOutState state, std::optional<Decision> decision) const;
    // The step itself when the close-out has it, else the next one it has;
    // none past the last.
    std::optional<Step> landing(Step step) const;
    bool hasStep(Step step) const;
    // Moves to the step (or past it, as landing says), with the plan reveal
    // asked for or not when given; leaves for later when no step is left.
    QCoro::Task<> goToStep(Step step, std::optional<bool> showPlanReveal = std::nullopt);
    QCoro::Task<> storePrompt(QString text);
    QCoro::Task<> closeFromStep();
    QCoro::Task<> parkFromExit();
    QCoro::Task<> closeFromBridge();
    QCoro::Task<> fillCanvasFromAction();
    QCoro::Task<> writeDraft(bool open);
    QCoro::Task<> setCanvasField(QString key, QString value);
    void leave();

    CloseOutKey m_key;
    Asks m_asks;
    bool m_built = false;
};

// One close-out per session and steps, while a screen watches it.
extern const qm::NotifierProviderFamily<CloseOutFlow, CloseOutKey> closeOutFlowProvider;

} // namespace qm

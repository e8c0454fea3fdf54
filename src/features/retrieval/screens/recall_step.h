#pragma once

#include "features/retrieval/recall_types.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace qm {

class AppCard;
class ChoiceChip;
class GrowingTextField;
class KitButton;
class KitText;
class StepColumn;
class ValidationLine;

// One spaced-recall exercise over one due item: write from memory, reveal
// the earlier text beside it, judge how the thought held up (with an
// optional note), continue. The verdict is stored as a recall review; a skip
// before the reveal stores a skipped one. Whether the write succeeds or not,
// onDone runs once the write has ended, unless the step is gone by then.
//
// Keys: recall_step (the scrolling column), recall_input, recall_error,
// recall_reveal, recall_skip, recall_principle, recall_bridge_question,
// recall_original, recall_held, recall_changed, recall_sharper,
// recall_feedback, recall_gap, recall_note, recall_continue.
class RecallStep : public QWidget {
    Q_OBJECT
public:
    RecallStep(qm::ProviderContainer& container, DueRecall due, std::function<void()> onDone,
               QString continueLabel, QWidget* parent = nullptr);
    ~RecallStep() override;

    const DueRecall& due() const { return m_due; }
    bool isRevealed() const { return m_revealed; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<RecallVerdict>& verdict() const { return m_verdict; }

    // "จำได้ไหม? · 3 วันก่อน", or "ทบทวนหลักคิด · …" for a bridge line.
    QString caption() const;
    // The line under the feedback for the chosen verdict; none without one.
    std::optional<QString> gapLine() const;

    // The reveal button: refused with an error while nothing is written.
    void reveal();
    void choose(RecallVerdict verdict);
    // Stores the review once, however often it is asked.
    QCoro::Task<> record(RecallVerdict verdict);

    StepColumn* column() const { return m_column; }

private:
    bool isBridge() const { return m_due.item.kind == RecallKind::bridge; }
    QWidget* promptCard();
    QWidget* buildWriteStage();
    QWidget* buildRevealStage();
    void refresh();

    qm::ProviderContainer* m_container;
    DueRecall m_due;
    std::function<void()> m_onDone;
    QString m_continueLabel;

    QString m_recallText;
    QString m_note;
    bool m_revealed = false;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<RecallVerdict> m_verdict;

    StepColumn* m_column = nullptr;
    KitText* m_headline = nullptr;
    QWidget* m_writeStage = nullptr;
    GrowingTextField* m_input = nullptr;
    ValidationLine* m_errorLine = nullptr;
    KitButton* m_skip = nullptr;
    QWidget* m_revealStage = nullptr;
    KitText* m_today = nullptr;
    KitText* m_numberHint = nullptr;
    std::array<ChoiceChip*, 3> m_chips{};
    KitText* m_feedback = nullptr;
    KitText* m_gap = nullptr;
    GrowingTextField* m_noteField = nullptr;
    KitButton* m_continue = nullptr;
};

} // namespace qm

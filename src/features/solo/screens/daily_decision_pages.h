#pragma once

#include "features/retrieval/daily_decision.h"

#include <QWidget>

#include <optional>

namespace qm {

class ChoiceChip;
class DailyCardScreen;
class KitButton;
class KitText;
class PercentSlider;
class StepColumn;
class StepperFrame;

// The daily's decision step: keep, park or kill today's idea, then one
// question a page with its progress and principle note; keep ends on a
// review of the confidence and the other answers, each row tappable for an
// edit. The values live in the screen.
//
// Keys: daily_decision_step, daily_decision_<keep|park|kill>, daily_progress,
// daily_field_<field>, daily_owner, daily_due_label, daily_due_change,
// daily_confidence_value, daily_confidence_slider, daily_reopen_<7|30|90>,
// daily_reopen_pick, daily_reopen_label, daily_review, daily_review_<field>,
// daily_review_filled_<field>, daily_error, daily_next, daily_back,
// daily_later.
class DailyDecisionStep : public QWidget {
    Q_OBJECT
public:
    explicit DailyDecisionStep(DailyCardScreen& screen, QWidget* parent = nullptr);

    // The question of a field's page.
    static QString question(DailyField field);
    // The label of the main button for the screen's state.
    static QString nextLabel(const DailyCardScreen& screen);

private:
    struct PageKey {
        std::optional<DailyDecision> decision;
        std::optional<DailyField> field;
        bool review = false;
        std::optional<qm::Instant> dueDate;
        std::optional<qm::Instant> reopenDate;
        bool operator==(const PageKey&) const = default;
    };
    PageKey pageKey() const;
    void refresh();
    void rebuildPage();
    QWidget* buildPage(DailyField field);
    QWidget* buildTextPage(DailyField field, const QString& hint, QWidget* below = nullptr);
    QWidget* buildConfidencePage();
    QWidget* buildReview();
    void refreshConfidence();

    DailyCardScreen& m_screen;
    StepColumn* m_column = nullptr;
    ChoiceChip* m_chips[3] = {nullptr, nullptr, nullptr};
    StepperFrame* m_frame = nullptr;
    std::optional<PageKey> m_pageKey;
    KitButton* m_later = nullptr;
    KitText* m_confidenceValue = nullptr;
    PercentSlider* m_slider = nullptr;
};

} // namespace qm

#pragma once

#include "domain/models/decision.h"
#include "features/closeout/action_field.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class KitText;
class StepperPage;
class CloseOutFlow;
class StepperFrame;

// The next-action step: one field per page in the decision's order, each
// checked when the player goes on; BUILD and TEST end on a review page. All
// values live in the close-out flow; the stepper shows them and forwards every edit.
class ActionStepper : public QWidget {
    Q_OBJECT
public:
    explicit ActionStepper(CloseOutFlow& flow, QWidget* parent = nullptr);

    // The pages of the current decision (BUILD and TEST without the review).
    QList<ActionField> pages() const;
    // Whether the review page is shown.
    bool onReview() const;
    // The field whose page is shown; none on the review page.
    std::optional<ActionField> shownField() const;

private:
    void sync();
    StepperPage* buildPage(std::optional<ActionField> field, std::optional<Decision> decision);

    CloseOutFlow& m_flow;
    KitText* m_title = nullptr;
    KitText* m_intro = nullptr;
    StepperFrame* m_frame = nullptr;
    StepperPage* m_page = nullptr;
    QString m_pageKey;
};

} // namespace qm

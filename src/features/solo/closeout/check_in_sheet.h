#pragma once

#include "features/solo/controller/check_in_flow.h"

#include "qm/state.h"

#include <QWidget>

namespace qm {

// The check-in sheet's content: the pages of a CheckInFlow, one question a
// page, then the review, the save and the feedback comparing what happened
// with what was expected. It renders the flow's state and sends it every
// choice; it never navigates, and "GOT IT" closes its sheet.
class CheckInSheet : public QWidget {
    Q_OBJECT
public:
    CheckInSheet(qm::ProviderContainer& container, CheckIn checkIn, QWidget* parent = nullptr);
    ~CheckInSheet() override;

    const CheckIn& checkIn() const { return m_checkIn; }

private:
    using Question = CheckInQuestion;

    CheckInFlow& flow() const;
    void render(qm::WidgetRef& ref);
    void rebuild(const CheckInFlowState& state);
    QWidget* questionView(const CheckInFlowState& state, const Question& question);
    QWidget* review(const CheckInFlowState& state);
    QWidget* feedback(const CheckInFlowState& state);

    qm::ProviderContainer* m_container;
    CheckIn m_checkIn;
    QWidget* m_page = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

// Shows the check-in sheet of the check-in in a modal bottom sheet that may
// take the window's height; completes when the sheet closes, however it closes.
QCoro::Task<> showCheckInSheet(QWidget* context, qm::ProviderContainer& container, CheckIn checkIn);

} // namespace qm

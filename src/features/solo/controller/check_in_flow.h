#pragma once
// The follow-up questionnaire of a decided solo session, apart from its
// sheet: how the experiment went (or, for a parked idea, whether the
// counter-argument still holds and what to do now), the pre-mortem, each
// answer tagged as an assumption; then the review of every answer, the save
// and the result. It watches the session's tagged assumptions and publishes
// one CheckInFlowState; every action computes the next state and publishes it.

#include "features/closeout/check_in.h"
#include "features/closeout/outcome.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <optional>

namespace qm {

struct CheckInQuestion {
    enum class Kind { outcome, preMortem, counter, assumption, parkChoice };
    Kind kind;
    Answer answer; // the tagged assumption asked about (assumption only)
    bool operator==(const CheckInQuestion&) const = default;
};

struct CheckInFlowState {
    using Question = CheckInQuestion;

    CheckIn checkIn;
    // The session's tagged assumptions; none while they load or after a failure.
    QList<Answer> tagged;

    std::optional<Outcome> outcome;
    std::optional<ParkChoice> parkChoice;
    std::optional<AssumptionVerdict> counterVerdict;
    std::optional<PreMortemVerdict> preMortem;
    AssumptionVerdicts assumptions;
    bool saving = false;
    bool saved = false;
    bool saveFailed = false;
    int index = 0;
    // The current question was opened from the review page.
    bool fromReview = false;

    bool operator==(const CheckInFlowState&) const = default;

    // The questions, in the order asked.
    QList<Question> questions() const;
    // The page shown: a question's index, or the question count for the
    // review (and result) page.
    int pageIndex() const;
    bool answered(const Question& question) const;
    // Every question is answered.
    bool ready() const;
};

class CheckInFlow : public qm::Notifier<CheckInFlowState> {
public:
    using Question = CheckInQuestion;

    explicit CheckInFlow(CheckIn checkIn);

    CheckInFlowState build(qm::Ref& ref) override;

    // The questions for these tagged assumptions, in the order asked.
    static QList<Question> questionsFor(const CheckIn& checkIn, const QList<Answer>& tagged);

    void chooseOutcome(Outcome value);
    void choosePreMortem(PreMortemVerdict value);
    void chooseCounter(AssumptionVerdict value);
    void chooseAssumption(const QString& answerId, AssumptionVerdict value);
    void chooseParkChoice(ParkChoice value);
    // On to the next page, or back to the review for a question opened from it.
    void next();
    void back();
    // A question opened from the review.
    void open(int index);
    // Stores the answers once every question is answered; a failed save is
    // a debug line and the state's saveFailed, with the answers kept.
    QCoro::Task<> save();

private:
    void change(const std::function<void(CheckInFlowState&)>& edit);

    CheckIn m_checkIn;
    bool m_built = false;
};

// One check-in flow per check-in, while its sheet shows.
extern const qm::NotifierProviderFamily<CheckInFlow, CheckIn> checkInFlowProvider;

} // namespace qm

template <>
struct std::hash<qm::CheckIn> {
    std::size_t operator()(const qm::CheckIn& checkIn) const noexcept
    {
        return qHash(checkIn.session().id()) ^ std::size_t(checkIn.round());
    }
};

/*
 * Keeps the answers to a check-in's questions, works out which questions apply and which page
 * shows, and stores the result. The question list is never stored: it is derived each time from
 * the decision, the next action's texts and the tagged assumptions, so paging, readiness and the
 * review all follow it. The edits and moves go through change(), which copies the published state,
 * edits the copy and publishes it. save() works on its own snapshot and reports success or failure
 * back into the state.
 */
#include "features/solo/controller/check_in_flow.h"

#include "data/providers/local_data_providers.h"
#include "features/summary/check_in_store.h"
#include "features/summary/summary_providers.h"

#include "qm/errors.h"

#include <QDebug>

#include <algorithm>

namespace qm {

using Kind = CheckInQuestion::Kind;

// --- The state ------------------------------------------------------------------

QList<CheckInQuestion> CheckInFlowState::questions() const
{
    return CheckInFlow::questionsFor(checkIn, tagged);
}

int CheckInFlowState::pageIndex() const
{
    const int count = int(questions().size());
    // The index is clamped on reading because the question count can shrink when the tagged
    // assumptions change. With 4 questions, a stored index of 6 reads as 4, the review page.
    return saved ? count : std::clamp(index, 0, count);
}

bool CheckInFlowState::answered(const Question& question) const
{
    switch (question.kind) {
    case Kind::outcome: return outcome.has_value();
    case Kind::preMortem: return preMortem.has_value();
    case Kind::counter: return counterVerdict.has_value();
    case Kind::parkChoice: return parkChoice.has_value();
    case Kind::assumption: return assumptions.value(question.answer.id()).has_value();
    }
    return false;
}

bool CheckInFlowState::ready() const
{
    const QList<Question> list = questions();
    return std::all_of(list.begin(), list.end(), [this](const Question& q) { return answered(q); });
}

// --- The flow -------------------------------------------------------------------

CheckInFlow::CheckInFlow(CheckIn checkIn) : m_checkIn(std::move(checkIn)) {}

CheckInFlowState CheckInFlow::build(qm::Ref& ref)
{
    // A rebuild starts from the published state, so a change in the watched assumptions does not
    // lose answers already given. Only the first build starts blank.
    CheckInFlowState s = m_built ? state() : CheckInFlowState{.checkIn = m_checkIn};
    m_built = true;
    // While loading or after a failure the flow asks no assumption questions.
    const auto tagged = ref.watch(checkInAssumptionsProvider(m_checkIn.session().id()));
    s.tagged = tagged.valueOrNull() ? *tagged.valueOrNull() : QList<Answer>();
    return s;
}

QList<CheckInQuestion> CheckInFlow::questionsFor(const CheckIn& checkIn, const QList<Answer>& tagged)
{
    // The order here is the page order. A parked check-in with a counter-argument and two tagged
    // assumptions gives counter, assumption, assumption, parkChoice: pages 0 to 3, with the review
    // at 4.
    const bool park = checkIn.decision() == Decision::park;
    QList<Question> list;
    if (!park)
        list << Question{Kind::outcome, {}};
    if (!park && !checkIn.action().preMortem().trimmed().isEmpty())
        list << Question{Kind::preMortem, {}};
    if (park && !checkIn.action().parkCounter().trimmed().isEmpty())
        list << Question{Kind::counter, {}};
    for (const Answer& answer : tagged)
        list << Question{Kind::assumption, answer};
    if (park)
        list << Question{Kind::parkChoice, {}};
    return list;
}

void CheckInFlow::change(const std::function<void(CheckInFlowState&)>& edit)
{
    CheckInFlowState s = state();
    edit(s);
    setState(std::move(s));
}

void CheckInFlow::chooseOutcome(Outcome value)
{
    change([value](CheckInFlowState& s) { s.outcome = value; });
}

void CheckInFlow::choosePreMortem(PreMortemVerdict value)
{
    change([value](CheckInFlowState& s) { s.preMortem = value; });
}

void CheckInFlow::chooseCounter(AssumptionVerdict value)
{
    change([value](CheckInFlowState& s) { s.counterVerdict = value; });
}

void CheckInFlow::chooseAssumption(const QString& answerId, AssumptionVerdict value)
{
    change([&answerId, value](CheckInFlowState& s) { s.assumptions.set(answerId, value); });
}

void CheckInFlow::chooseParkChoice(ParkChoice value)
{
    change([value](CheckInFlowState& s) { s.parkChoice = value; });
}

void CheckInFlow::next()
{
    change([](CheckInFlowState& s) {
        // Steps on from the clamped page, not the raw index, so a stale index cannot skip pages.
        s.index = s.fromReview ? int(s.questions().size()) : s.pageIndex() + 1;
        s.fromReview = false;
    });
}

void CheckInFlow::back()
{
    change([](CheckInFlowState& s) {
        if (s.fromReview) {
            s.index = int(s.questions().size());
            s.fromReview = false;
        } else if (s.pageIndex() > 0) {
            s.index = s.pageIndex() - 1;
        }
    });
}

void CheckInFlow::open(int index)
{
    change([index](CheckInFlowState& s) {
        // The index is stored unchecked; pageIndex() brings it into range.
        s.index = index;
        s.fromReview = true;
    });
}

QCoro::Task<> CheckInFlow::save()
{
    auto self = keepAlive(this);
    CheckInFlowState s = state();
    // ready() also guards the dereferences below: questionsFor() always asks parkChoice for a park
    // and outcome otherwise. The pre-mortem and the counter may not have been asked, so they are
    // passed on as optionals.
    if (s.saving || !s.ready())
        co_return;
    // Published before the first await, so a second call made during the save returns at the check
    // above.
    s.saving = true;
    s.saveFailed = false;
    setState(s);
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    const std::shared_ptr<const qm::Clock> clock = ref().read(clockProvider);
    bool saved = false;
    try {
        if (s.checkIn.decision() == Decision::park)
            co_await saveParkReview(*repository, s.assumptions, s.checkIn, *s.parkChoice, s.counterVerdict, s.tagged,
                                    *clock);
        else
            co_await saveOutcome(*repository, s.assumptions, s.checkIn, *s.outcome, s.preMortem, *clock);
        saved = true;
    } catch (...) {
        qDebug().noquote() << "save check-in failed:" << qm::errorText(std::current_exception());
    }
    if (!mounted())
        co_return;
    // A failed save keeps the answers and offers the save again.
    change([saved](CheckInFlowState& after) {
        after.saving = false;
        after.saved = saved;
        after.saveFailed = !saved;
    });
}

const qm::NotifierProviderFamily<CheckInFlow, CheckIn> checkInFlowProvider(
    {.name = "checkInFlowProvider", .autoDispose = true});

} // namespace qm

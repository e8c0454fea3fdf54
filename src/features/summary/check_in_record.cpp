/*
 * Turns the answers of a follow-up into JSON records and works out what a review does to the next
 * action and the canvas decision. Nothing is stored here; the results are handed back to the
 * caller. Both record builders read the action inside the check-in, so that check-in must still
 * hold the state the player was asked about. parkReviewedAction and parkReviewedDecision each
 * handle one half of the same choice and have to stay in step.
 */
#include "features/summary/check_in_record.h"

#include "features/calibration/calibration.h"
#include "features/closeout/next_action_rules.h"

namespace qm {

namespace {

// Keys are answer ids and values are the verdicts' wire names. Both callers skip an empty set, so
// a record has no "assumptions" key rather than an empty object.
qm::Json verdictObject(const AssumptionVerdicts& verdicts)
{
    qm::Json object = qm::Json::object();
    for (const auto& [answerId, verdict] : verdicts.entries())
        object[answerId.toStdString()] = qm::json::toJson(wireName(verdict));
    return object;
}

} // namespace

Insight outcomeInsight(const AssumptionVerdicts& verdicts, const CheckIn& checkIn, Outcome outcome,
                       std::optional<PreMortemVerdict> preMortem, const qm::Instant& savedAt)
{
    const NextAction& action = checkIn.action();
    qm::Json json = qm::Json::object();
    json["outcome"] = qm::json::toJson(wireName(outcome));
    json["round"] = checkIn.round();
    // The key is written even without a confidence, as an explicit null. Both branches are wrapped
    // because int and nullptr have no common type for the conditional.
    json["confidence"] = action.confidence() ? qm::Json(*action.confidence()) : qm::Json(nullptr);
    json["basis"] = qm::json::toJson(action.basis());
    json["due_date"] = qm::json::toJson(action.dueDate());
    if (!verdicts.isEmpty())
        json["assumptions"] = verdictObject(verdicts);
    if (preMortem)
        json["pre_mortem"] = qm::json::toJson(wireName(*preMortem));
    const QString sessionId = checkIn.session().id();
    // The id is built from session and round without the time, which is what makes a second save
    // of a round meet the first.
    return ReservedRecords::record<OutcomeCodec>(ReservedInsight::outcomeId(sessionId, checkIn.round()), sessionId,
                                                 json, savedAt);
}

Insight parkReviewInsight(const AssumptionVerdicts& verdicts, const CheckIn& checkIn, ParkChoice choice,
                          std::optional<AssumptionVerdict> counterVerdict, const qm::Instant& savedAt)
{
    const NextAction& action = checkIn.action();
    qm::Json json = qm::Json::object();
    json["choice"] = qm::json::toJson(wireName(choice));
    json["reopen_date"] = qm::json::toJson(action.dueDate());
    if (!action.parkCounter().isEmpty())
        json["park_counter"] = qm::json::toJson(action.parkCounter());
    if (counterVerdict)
        json["park_counter_verdict"] = qm::json::toJson(wireName(*counterVerdict));
    if (!verdicts.isEmpty())
        json["assumptions"] = verdictObject(verdicts);
    const QString sessionId = checkIn.session().id();
    // Here the id takes the moment of saving, so reviews of one session at different times get
    // different ids.
    return ReservedRecords::record<ParkReviewCodec>(ReservedInsight::parkReviewId(sessionId, savedAt), sessionId,
                                                    json, savedAt);
}

NextAction parkReviewedAction(const NextAction& action, ParkChoice choice, const AssumptionVerdicts& verdicts,
                              const QList<Answer>& taggedAssumptions, const qm::Instant& now)
{
    switch (choice) {
    case ParkChoice::reopen:
        return action.copyWith({.clearDueDate = true});
    case ParkChoice::keepParked:
        return action.copyWith({.dueDate = defaultReopenDate(now)});
    case ParkChoice::kill: {
        // Stays in place when no tagged assumption failed. With A held, B failed and C failed, the
        // loop stops at B and stores its trimmed text, not its id.
        QString killedBy = QStringLiteral("__none__");
        for (const Answer& assumption : taggedAssumptions) {
            if (verdicts.value(assumption.id()) == AssumptionVerdict::failed) {
                killedBy = assumption.content().trimmed();
                break;
            }
        }
        return action.copyWith({.killedBy = killedBy, .clearDueDate = true});
    }
    }
    return action;
}

std::optional<Decision> parkReviewedDecision(ParkChoice choice)
{
    switch (choice) {
    case ParkChoice::reopen: return std::nullopt;
    case ParkChoice::keepParked: return Decision::park;
    case ParkChoice::kill: return Decision::kill;
    }
    return std::nullopt;
}

} // namespace qm

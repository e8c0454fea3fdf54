#pragma once
// The stored answers of follow-ups: one "__outcome__" record per session and
// round (a second save of a round replaces the first) and one
// "__park_review__" record per review (every review stays stored), and what a
// reopen review does to the next action and the canvas decision.

#include "data/local/reserved_records.h"
#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/check_in.h"
#include "features/closeout/next_action.h"
#include "features/closeout/outcome.h"
#include "qm/time.h"

#include <QList>

#include <optional>

namespace qm {

// The "__park_review__" records, for ReservedRecords: written whole by a
// review, read only for their times.
struct ParkReviewCodec : JsonObjectRecord {
    static constexpr QLatin1String marker = ReservedInsight::parkReviewMarker;
};

// The outcome record of the check-in's round, saved at the given moment. It
// keeps the confidence, basis and due date the outcome is judged against.
Insight outcomeInsight(const AssumptionVerdicts& verdicts, const CheckIn& checkIn, Outcome outcome,
                       std::optional<PreMortemVerdict> preMortem, const qm::Instant& savedAt);

// The review record, saved at the given moment; its reopen date is the one
// under review, before the review moves or removes it.
Insight parkReviewInsight(const AssumptionVerdicts& verdicts, const CheckIn& checkIn, ParkChoice choice,
                          std::optional<AssumptionVerdict> counterVerdict, const qm::Instant& savedAt);

// The next action after a review at now: reopen and kill remove the due date,
// keep-parked moves it to the default reopen date, and kill names the first
// tagged assumption (in the given order) that failed, or "__none__".
NextAction parkReviewedAction(const NextAction& action, ParkChoice choice, const AssumptionVerdicts& verdicts,
                              const QList<Answer>& taggedAssumptions, const qm::Instant& now);

// The canvas decision after a review: none for reopen, PARK for keep-parked,
// KILL for kill.
std::optional<Decision> parkReviewedDecision(ParkChoice choice);

} // namespace qm

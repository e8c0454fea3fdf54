#pragma once
// The feedback a player reads after a check-in or a reopen review. Each
// builder gives one sentence, or none when there is nothing to say; the
// questionnaire leaves out the lines that are none.

#include "features/closeout/outcome.h"

#include <QString>

#include <optional>

namespace qm {

// How the stated confidence compares with what happened (English).
std::optional<QString> calibrationLine(std::optional<int> confidence, std::optional<Outcome> outcome);

// What the basis of the confidence turned out to be (English), followed by
// the assumptions sentence (Thai) when there are verdicts.
std::optional<QString> basisLine(const QString& basis, std::optional<Outcome> outcome,
                                 const AssumptionVerdicts& assumptions = {});

// How the tagged assumptions fared (Thai).
std::optional<QString> assumptionsLine(const AssumptionVerdicts& verdicts);

// Whether the pre-mortem foresaw the result (Thai).
std::optional<QString> preMortemLine(std::optional<PreMortemVerdict> verdict, std::optional<Outcome> outcome);

// What the verdict on the park counter-argument means for the choice (Thai).
std::optional<QString> parkCounterLine(std::optional<AssumptionVerdict> verdict, std::optional<ParkChoice> choice);

// What the choice of a reopen review means (Thai).
std::optional<QString> parkReviewLine(std::optional<ParkChoice> choice, const AssumptionVerdicts& verdicts);

} // namespace qm

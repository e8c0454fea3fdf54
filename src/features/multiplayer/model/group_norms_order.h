#pragma once
// The order a team's group norms list roles and decisions in, on screen and
// in the team record's Markdown.

#include "domain/models/decision.h"
#include "domain/models/team_role.h"

#include <array>

namespace qm::norms {

constexpr std::array<TeamRole, 3> kRoleOrder{TeamRole::owner, TeamRole::scribe, TeamRole::timekeeper};
constexpr std::array<Decision, 4> kDecisionOrder{Decision::build, Decision::test, Decision::park, Decision::kill};

} // namespace qm::norms

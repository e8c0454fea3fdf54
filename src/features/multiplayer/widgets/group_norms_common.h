#pragma once
// What the views of a team's group norms share: the order roles and decisions
// are listed in, a role's icon, the devil's advocate's caption, how quoted
// ideas are shortened and marked, and the colours of their boxes.

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"
#include "domain/models/decision.h"
#include "features/multiplayer/engine/team_role.h"

#include <QString>

#include <array>

namespace qm {

// Trimmed, line feeds as blanks, at most 80 UTF-16 units: 77 and "..." when
// longer.
QString snippet(const QString& text);

namespace norms {

constexpr std::array<TeamRole, 3> kRoleOrder{TeamRole::owner, TeamRole::scribe, TeamRole::timekeeper};
constexpr std::array<Decision, 4> kDecisionOrder{Decision::build, Decision::test, Decision::park, Decision::kill};

AppIcon roleIcon(TeamRole role);
// "ผู้ค้าน (Devil's advocate)".
QString devilsAdvocateCaption();
// The text between straight double quotes.
QString quoted(const QString& text);

} // namespace norms
} // namespace qm

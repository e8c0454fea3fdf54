#pragma once
// What the views of a team's group norms share: the order roles and decisions
// are listed in (model/group_norms_order.h), a role's icon, the devil's advocate's caption, how quoted
// ideas are shortened and marked, and the colours of their boxes.

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"
#include "domain/models/team_role.h"
#include "features/multiplayer/model/group_norms_order.h"

#include <QString>

namespace qm {

// Trimmed, line feeds as blanks, at most 80 UTF-16 units: 77 and "..." when
// longer.
QString snippet(const QString& text);

namespace norms {

AppIcon roleIcon(TeamRole role);
// "ผู้ค้าน (Devil's advocate)".
QString devilsAdvocateCaption();
// The text between straight double quotes.
QString quoted(const QString& text);

} // namespace norms
} // namespace qm

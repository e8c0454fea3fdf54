/*
 * Turns a role map into a row of labelled pills, once, in the constructor; a changed map needs a
 * new strip. Roles without a holder are skipped, and the order on screen is that of
 * norms::kRoleOrder, not of the map.
 */
#include "features/multiplayer/widgets/team_roles_strip.h"

#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/multiplayer/widgets/group_norms_common.h"

namespace qm {

TeamRolesStrip::TeamRolesStrip(const TeamRoleMap& roles, const std::function<QString(const QString&)>& nameFor,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("team_roles_strip"));
    auto* flow = m_flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (TeamRole role : norms::kRoleOrder) {
        const std::optional<QString> holder = roles.holder(role);
        if (!holder)
            continue;
        auto* chip = new Pill(TeamRoleX::title(role) + QStringLiteral(": ") + nameFor(*holder), ColorRoles::ink(),
                              norms::roleIcon(role));
        chip->setObjectName(QStringLiteral("team_roles_chip_") + TeamRoleX::wireKey(role));
        chip->setFill(ColorRoles::surfaceAlt());
        flow->addWidget(chip);
    }
    if (roles.isEmpty())
        hide();
}

void TeamRolesStrip::setCentred(bool centred)
{
    m_flow->setCentredRuns(centred);
    // Drops the layout's cached geometry, so chips that are already placed are arranged again with
    // the new alignment.
    m_flow->invalidate();
}

} // namespace qm

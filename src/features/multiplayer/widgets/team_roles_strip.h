#pragma once

#include "domain/models/team_role_map.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace qm {

class FlowLayout;

// One chip per held role, owner first: the role's icon and "title: name".
// Key "team_roles_strip"; nothing for an empty map.
class TeamRolesStrip : public QWidget {
    Q_OBJECT
public:
    TeamRolesStrip(const TeamRoleMap& roles, const std::function<QString(const QString&)>& nameFor,
                   QWidget* parent = nullptr);

    // Each row of chips centred, for a strip under centred text.
    void setCentred(bool centred);

private:
    FlowLayout* m_flow = nullptr;
};

} // namespace qm

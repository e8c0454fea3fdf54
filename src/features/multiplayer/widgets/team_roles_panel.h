#pragma once

#include "domain/models/room_member.h"
#include "domain/models/team_role.h"
#include "domain/models/team_role_map.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace qm {

// The lobby's roles: owner, scribe and timekeeper with their holders (the
// effective roles of the room's explicit roles and its members), rotating
// ones marked. For the host every row opens the reassign sheet. Key
// "team_roles_panel"; nothing without members.
class TeamRolesPanel : public QWidget {
    Q_OBJECT
public:
    TeamRolesPanel(qm::ProviderContainer& container, QString roomId, QList<RoomMember> members, bool canEdit,
                   QWidget* parent = nullptr);
    ~TeamRolesPanel() override;

    // The room's members changed: the rows follow.
    void setMembers(QList<RoomMember> members);
    // Opens the sheet of the role; a pick of another member is sent as the
    // role's only change and the explicit roles reload.
    QCoro::Task<> reassign(TeamRole role, std::optional<QString> currentHolder);

private:
    void render(qm::WidgetRef& ref);
    void rebuild();

    qm::ProviderContainer* m_container;
    QString m_roomId;
    QList<RoomMember> m_members;
    bool m_canEdit;
    TeamRoleMap m_explicit;
    QWidget* m_panel = nullptr;
    std::unique_ptr<qm::WidgetRef> m_ref;  // last: its subscriptions end first
};

} // namespace qm

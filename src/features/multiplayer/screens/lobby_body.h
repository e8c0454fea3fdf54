#pragma once

#include "domain/models/auth_user.h"
#include "domain/models/room.h"
#include "domain/models/room_member.h"

#include "qm/state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qm {

class KitButton;
class KitText;
class LobbyFooter;
class LobbyGameModeRow;
class LobbyScreen;
class StepColumn;
class TeamRolesPanel;

// The lobby's scrolling content over its footer: the problem with the host's
// CHANGE, the game mode, the room code, the locked note, the players (the
// host may remove any other), the roles and the footer. Built once per room
// and brought up to date in place, so that a member getting ready keeps the
// scroll position and an open sheet keeps its panel. Its controls start the
// screen's flows.
class LobbyBody : public QWidget {
public:
    LobbyBody(LobbyScreen& screen, qm::ProviderContainer& container, const Room& room);

    void refresh(const Room& room, const QList<RoomMember>& members, bool membersLoading,
                 const std::optional<AuthUser>& me, bool busy);

private:
    void showPlayers(const QList<RoomMember>& members, bool loading, const std::optional<AuthUser>& me, bool isHost);
    void showRoles(const QList<RoomMember>& members, bool isHost);

    QPointer<LobbyScreen> m_screen;
    qm::ProviderContainer* m_container;
    QString m_roomId;
    StepColumn* m_list;
    KitButton* m_edit;
    KitText* m_problem;
    LobbyGameModeRow* m_gameMode;
    QWidget* m_locked;
    // Whether the room was locked at the last refresh; none before the first.
    std::optional<bool> m_lockedShown;
    KitText* m_playersLabel;
    QVBoxLayout* m_playersColumn;
    QVBoxLayout* m_rolesColumn;
    TeamRolesPanel* m_roles = nullptr;
    bool m_rolesEditable = false;
    KitText* m_waiting;
    LobbyFooter* m_footer;

    // What the player list shows.
    bool m_playersShown = false;
    QList<RoomMember> m_shownMembers;
    bool m_shownHost = false;
    bool m_shownLoading = false;
    QString m_shownMe;
};

} // namespace qm

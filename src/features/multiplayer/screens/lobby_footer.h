#pragma once

#include "domain/models/room.h"
#include "domain/models/room_member.h"
#include "features/multiplayer/screens/bottom_bar.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qm {

class BusyButton;
class KitText;
class LobbyScreen;

// The bar under the lobby's list (on the page's background, 720 wide at
// most): the host's LOCK, START SESSION and the hint under it, every other
// member's I'M READY. The buttons start the screen's flows.
class LobbyFooter : public BottomBar {
public:
    explicit LobbyFooter(LobbyScreen& screen);

    // The controls for the member (the host's, or a member's with the
    // member's own entry); busy while one of the screen's requests runs.
    void refresh(const Room& room, const QList<RoomMember>& members, bool isHost,
                 const std::optional<RoomMember>& mine, bool busy);

private:

    void build(bool isHost);

    QPointer<LobbyScreen> m_screen;
    // The controls of the member's part, made anew when it changes.
    QWidget* m_controls = nullptr;
    bool m_host = false;
    BusyButton* m_lock = nullptr;
    BusyButton* m_start = nullptr;
    KitText* m_hint = nullptr;
    BusyButton* m_ready = nullptr;
};

} // namespace qm

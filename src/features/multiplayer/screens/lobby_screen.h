#pragma once

#include "core/widgets/user_action.h"
#include "domain/models/auth_user.h"
#include "features/multiplayer/engine/lobby_controller.h"
#include "domain/models/room.h"
#include "domain/models/room_member.h"

#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace qm {

class LobbyBody;
class PageScaffold;

// The waiting room of one team room at "/team/lobby/:roomId". It follows the
// room and its members live: the host edits the problem, removes players,
// locks the room and starts the session (pinning the roles every client
// derives); every other member marks themselves ready. Each member's client
// moves into the session on its own once the room turns active; a member the
// host removed goes back to the join screen. The rules and the server calls
// are the lobby controller's; the screen renders and asks.
class LobbyScreen : public QWidget {
    Q_OBJECT
public:
    LobbyScreen(qm::ProviderContainer& container, QString roomId, QWidget* parent = nullptr);
    ~LobbyScreen() override;

    const QString& roomId() const { return m_roomId; }
    bool isBusy() const { return m_action.isBusy(); }

    // The flows of the screen's controls, also for tests.
    QCoro::Task<> leave();
    QCoro::Task<> editProblem();
    QCoro::Task<> kick(RoomMember member);
    QCoro::Task<> toggleReady();
    QCoro::Task<> toggleLock();
    QCoro::Task<> start();

private:
    void render(qm::WidgetRef& ref);
    void roomChanged(const qm::AsyncValue<Room>& room);
    QCoro::Task<> joinActiveSession();
    void membersChanged(const qm::AsyncValue<QList<RoomMember>>& members, const std::optional<AuthUser>& me);
    QCoro::Task<> sendBackToJoin();
    void busyChanged();
    // The host's start, failing with the server's refusal.
    QCoro::Task<> startSession();

    qm::ProviderContainer* m_container;
    QString m_roomId;
    // Shared with the tasks it runs: a start goes on after the lobby closed.
    std::shared_ptr<LobbyController> m_lobby;
    bool m_joining = false;
    // Ready, lock and start: one request at a time.
    OneAtATime m_action{this};
    // On the way out: removed by the host, or the room's session has ended.
    bool m_removed = false;
    std::optional<Room> m_room;
    QList<RoomMember> m_members;
    std::optional<AuthUser> m_me;

    PageScaffold* m_scaffold;
    QWidget* m_slot;
    QWidget* m_content = nullptr;
    LobbyBody* m_body = nullptr;
    enum class Shown { none, loading, error, body };
    Shown m_shown = Shown::none;
    qm::WidgetRef m_ref;  // last: its subscriptions end first
};

} // namespace qm

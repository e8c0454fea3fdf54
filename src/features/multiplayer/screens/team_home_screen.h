#pragma once

#include "domain/models/auth_user.h"
#include "domain/models/room.h"

#include "qm/async_value.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace qm {

class IconButton;
class PageScaffold;

// The entry to team play at "/team": signed out, why team play needs a name
// and the way to sign in; signed in, who the user plays as, the remembered
// room to resume, and creating (accounts only) or joining a room. It holds
// the sign-out action and writes nothing itself.
class TeamHomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit TeamHomeScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~TeamHomeScreen() override;

    // Opens the room's lobby, or the play screen of the session a room that
    // was active runs.
    QCoro::Task<> resume(Room room, bool wasActive);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(qm::WidgetRef& ref);
    QWidget* signedOutView();
    QWidget* signedInView(const AuthUser& user);
    QWidget* resumeSection();

    qm::ProviderContainer* m_container;
    PageScaffold* m_scaffold;
    QWidget* m_slot;  // under the connection banner: the view of the sign-in state
    IconButton* m_signOut;
    std::optional<qm::AsyncValue<std::optional<AuthUser>>> m_shown;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm

#pragma once

#include "features/multiplayer/widgets/team_session_type.h"
#include "features/multiplayer/widgets/team_timer.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

namespace qm {

class BusyButton;
class ChoiceChip;
class ErrorNote;
class GrowingTextField;
class KitText;
class LineField;
class PageScaffold;

// Where an account holder opens a team room, at "/team/create": the problem,
// the room's name, the most players, the session type and the answer
// window. The created room becomes the active room with its choices, and
// the host lands in its lobby. Guests are told that hosting needs an account.
class CreateRoomScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreateRoomScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~CreateRoomScreen() override;

    static QString friendlyError(int status);

    bool problemValid() const;
    // The trimmed name, or "Team session" when blank.
    QString resolvedName() const;
    bool isBusy() const { return m_busy; }
    int maxPlayers() const { return m_maxPlayers; }
    TeamSessionType sessionType() const { return m_type; }
    TeamTimer timer() const { return m_timer; }

    void setMaxPlayers(int players);
    void setSessionType(TeamSessionType type);
    void setTimer(TeamTimer timer);
    QCoro::Task<> create();

private:
    void render(qm::WidgetRef& ref);
    QWidget* buildForm();
    QWidget* guestView();
    void refreshControls();

    qm::ProviderContainer* m_container;
    QString m_name;
    QString m_problem;
    int m_maxPlayers = 6;
    TeamSessionType m_type = TeamSessionType::standard;
    TeamTimer m_timer = TeamTimer::twoMinutes;
    bool m_busy = false;
    std::optional<bool> m_guestShown;

    PageScaffold* m_scaffold;
    GrowingTextField* m_problemField = nullptr;
    LineField* m_nameField = nullptr;
    std::vector<ChoiceChip*> m_playerChips;
    std::vector<QWidget*> m_typeCards;
    std::vector<ChoiceChip*> m_timerChips;
    ErrorNote* m_error = nullptr;
    BusyButton* m_cta = nullptr;
    KitText* m_hint = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm

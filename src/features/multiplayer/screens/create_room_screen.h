#pragma once

#include "features/multiplayer/screens/room_form_page.h"
#include "features/multiplayer/model/team_session_type.h"
#include "features/multiplayer/model/team_timer.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

namespace qm {

class ChoiceChip;
class GrowingTextField;
class KitText;
class LineField;

// Where an account holder opens a team room, at "/team/create": the problem,
// the room's name, the most players, the session type and the answer
// window. The created room becomes the active room with its choices, and
// the host lands in its lobby. Guests are told that hosting needs an account.
class CreateRoomScreen : public RoomFormPage {
    Q_OBJECT
public:
    explicit CreateRoomScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~CreateRoomScreen() override;

    static QString friendlyError(int status);

    bool problemValid() const;
    // The trimmed name, or "Team session" when blank.
    QString resolvedName() const;
    int maxPlayers() const { return m_maxPlayers; }
    TeamSessionType sessionType() const { return m_type; }
    TeamTimer timer() const { return m_timer; }

    void setMaxPlayers(int players);
    void setSessionType(TeamSessionType type);
    void setTimer(TeamTimer timer);
    QCoro::Task<> create();

private:
    bool formFor(const std::optional<AuthUser>& user) const override;
    QWidget* buildForm() override;
    QWidget* buildTurnedAway() override;
    void refreshControls() override;
    void forgetForm() override;

    QString m_name;
    QString m_problem;
    int m_maxPlayers = 6;
    TeamSessionType m_type = TeamSessionType::standard;
    TeamTimer m_timer = TeamTimer::twoMinutes;

    GrowingTextField* m_problemField = nullptr;
    LineField* m_nameField = nullptr;
    std::vector<ChoiceChip*> m_playerChips;
    std::vector<QWidget*> m_typeCards;
    std::vector<ChoiceChip*> m_timerChips;
    KitText* m_hint = nullptr;
};

} // namespace qm

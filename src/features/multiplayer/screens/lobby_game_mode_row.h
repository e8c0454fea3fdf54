#pragma once

#include "domain/models/room.h"

#include "qm/state.h"

#include <QWidget>

namespace qm {

class KitText;

// The lobby's game mode row, the same for every member: the room's session
// type with its number of cards, and how long it takes.
class LobbyGameModeRow : public QWidget {
public:
    LobbyGameModeRow(qm::ProviderContainer& container, const Room& room);

    void setRoom(const Room& room);

private:
    void render(qm::WidgetRef& ref);

    Room m_room;
    KitText* m_type;
    KitText* m_duration;
    qm::WidgetRef m_ref;
};

} // namespace qm

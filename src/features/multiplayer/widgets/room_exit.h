#pragma once
// Leaving a room the member can no longer be in (removed by the host, or a
// room whose session has ended): the member is told why and taken to the
// team home, and the device forgets the room so that it is not offered again.

#include "qm/state.h"

#include <QString>
#include <QWidget>

namespace qm {

// Goes to the team home from the context's window, shows the notice there,
// then forgets the active room. The context may be gone afterwards.
void leaveLostRoom(const QWidget* context, qm::ProviderContainer& container, const QString& notice);

} // namespace qm

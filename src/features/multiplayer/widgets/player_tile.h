#pragma once
// The lobby's player row: a member's avatar, name, host chip and status.

#include "domain/models/room_member.h"

#include <QString>
#include <QWidget>

namespace qm {

// One row of the lobby's player list: avatar, name (" (you)" for the viewer)
// with the HOST chip, the status line (Disconnected before Ready before Not
// ready) and an optional trailing control. The avatar, name and status are
// one node for assistive technology; the trailing control stays its own.
class PlayerTile : public QWidget {
    Q_OBJECT
public:
    PlayerTile(RoomMember member, bool isMe, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // "Disconnected", "Ready" or "Not ready".
    static QString statusText(const RoomMember& member);
    // The name, ". ", "Host. " for the host, the status and ".".
    QString accessibleLabel() const;
    QString shownName() const;

private:
    RoomMember m_member;
    bool m_isMe;
};

} // namespace qm

#pragma once
// How a room member looks wherever the team screens list people: the avatar
// (a circle in the member's own colour with initials and the ready and host
// badges) and the lobby's player row.

#include "core/widgets/kit_text.h"
#include "domain/models/room_member.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace qm {

struct AppPalette;

// A member as a circle 48 across, filled with the colour of the member's user
// id, so every client shows the same member in the same colour. Dimmed while
// the member is not connected; the badges sit 2 px outside the circle and are
// never dimmed.
class PlayerAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDiameter = 48;

    // The size and flag are those every screen passes (48, true): other values
    // draw the same avatar.
    explicit PlayerAvatar(RoomMember member, qreal size = kDiameter, bool badges = true, QWidget* parent = nullptr);

    // At most two user-perceived characters, upper case: one word gives its
    // first two, more give the first of the first and of the last; "?" for
    // a blank name.
    static QString initials(const QString& name);
    // The palette's muted ink for an empty key; else one of the five deck
    // colours by a 16-bit hash of the key's UTF-16 units.
    static QColor colorFor(const QString& key, const AppPalette& palette);

    const RoomMember& member() const { return m_member; }
    QString shownInitials() const { return initials(m_member.label()); }
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RoomMember m_member;
};

// One row of the lobby's player list: avatar, name (" (you)" for the viewer)
// with the HOST chip, the status line (Disconnected before Ready before Not
// ready) and an optional trailing control. The avatar, name and status are
// one node for assistive technology; the trailing control stays its own.
class PlayerTile : public QWidget {
    Q_OBJECT
public:
    PlayerTile(RoomMember member, bool isMe, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // The host never marks itself ready: it counts as ready, as the start
    // hint counts it.
    static bool countsAsReady(const RoomMember& member);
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

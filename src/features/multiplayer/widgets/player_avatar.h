#pragma once
// How a room member looks wherever the team screens list people: the avatar
// (a circle in the member's own colour with initials and the ready and host
// badges).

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

} // namespace qm

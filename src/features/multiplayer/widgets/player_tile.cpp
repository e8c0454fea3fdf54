/*
 * Builds one row of a player list from a room member. The constructor does the whole work once: it
 * lays out the avatar, the name with an optional host chip and the status line inside one inner
 * widget, then puts the trailing control beside it. The same text helpers feed both the visible
 * labels and the accessible label, so the two agree. There is no setter, so a changed member needs
 * a new tile.
 */
#include "features/multiplayer/widgets/player_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/multiplayer/engine/lobby_controller.h"
#include "features/multiplayer/widgets/player_avatar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kCheckCircleOutline{0xe92d};
constexpr AppIcon kRadioUnchecked{0xe836};

} // namespace

PlayerTile::PlayerTile(RoomMember member, bool isMe, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_member(std::move(member)), m_isMe(isMe)
{
    // The user id in the name lets one member's tile be found among its siblings.
    setObjectName(QStringLiteral("player_tile_") + m_member.userId());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);

    // The member's details get a widget of their own so that they can form one accessible node
    // without taking in the trailing control. It is created without a parent; adding it to the
    // row's layout below gives it one.
    auto* who = new QWidget;
    auto* whoRow = new QHBoxLayout(who);
    whoRow->setContentsMargins(0, 0, 0, 0);
    whoRow->setSpacing(12);
    whoRow->addWidget(new PlayerAvatar(m_member, PlayerAvatar::kDiameter, true), 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* name = new KitText(shownName(), TextRoles::titleMedium(), ColorRoles::ink());
    name->setObjectName(QStringLiteral("player_name"));
    name->setSingleLine(true);
    // The name takes its own width, giving way (cut with an ellipsis) only
    // when the row is short, so that the chip sits right after it.
    nameRow->addWidget(name, 0);
    if (m_member.role() == RoomRole::host) {
        // The role chip: ink on an 18 % tint of the host's yellow.
        auto* chip = new Pill(QStringLiteral("HOST"), ColorRoles::ink());
        chip->setObjectName(QStringLiteral("player_host_chip"));
        chip->setFill(ColorRoles::fixed(AppColors::withOpacity(AppColors::warning(), 0.18)));
        nameRow->addWidget(chip, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the name and chip stay together at the left.
    nameRow->addStretch(1);
    column->addLayout(nameRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    AppIcon icon = kRadioUnchecked;
    ColorRole iconColor = ColorRoles::inkMuted();
    // The tests run in the same order as in statusText, and the two must stay in step: a member
    // who is ready but has lost the connection gets the offline icon beside "Disconnected".
    if (!m_member.isConnected()) {
        icon = KitIcons::wifiOff;
        iconColor = ColorRoles::fixed(AppColors::error());
    } else if (LobbyController::countsAsReady(m_member)) {
        icon = kCheckCircleOutline;
        iconColor = ColorRoles::fixed(AppColors::success());
    }
    statusRow->addWidget(new KitIcon(icon, 14, iconColor), 0, Qt::AlignVCenter);
    auto* status = new KitText(statusText(m_member), TextRoles::bodySmall(), ColorRoles::inkMuted());
    status->setObjectName(QStringLiteral("player_status"));
    status->setSingleLine(true);
    statusRow->addWidget(status, 1);
    column->addLayout(statusRow);
    whoRow->addWidget(texts, 1, Qt::AlignVCenter);

    // The label is fixed here along with the visible texts, which fits a member that does not
    // change after construction.
    Accessibility::makeSingleNode(who, QAccessible::ListItem, accessibleLabel());
    row->addWidget(who, 1);
    // A null trailing control leaves the whole row to the member. Otherwise the layout makes the
    // control a child of this tile.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// Static, so the wording can be had without building a tile. Readiness comes from countsAsReady
// and not from a raw flag, the same test the avatar uses for its ring and badge.
QString PlayerTile::statusText(const RoomMember& member)
{
    if (!member.isConnected())
        return QStringLiteral("Disconnected");
    return LobbyController::countsAsReady(member) ? QStringLiteral("Ready") : QStringLiteral("Not ready");
}

QString PlayerTile::shownName() const
{
    return m_member.label() + (m_isMe ? QStringLiteral(" (you)") : QString());
}

// For a ready host looking at their own row this gives "Ana (you). Host. Ready."; for another
// member who is not ready, "Ben. Not ready."
QString PlayerTile::accessibleLabel() const
{
    return shownName() + QStringLiteral(". ") + (m_member.role() == RoomRole::host ? QStringLiteral("Host. ") : QString()) +
           statusText(m_member) + QStringLiteral(".");
}

} // namespace qm

/*
 * Builds the lobby's widgets once in the constructor, then brings them up to date in refresh()
 * from the room, members and signed-in user passed in. The player rows are made again when one of
 * their inputs differs from the copy kept from the last pass, while the roles panel is kept and
 * given the new members until the list empties or the host flag changes. Presses travel the other
 * way, through callbacks into the LobbyScreen, which later calls refresh() with the outcome. The
 * constructor leaves the problem and the player count blank, so a refresh() has to follow it.
 */
#include "features/multiplayer/screens/lobby_body.h"

#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "features/multiplayer/screens/lobby_footer.h"
#include "features/multiplayer/screens/lobby_game_mode_row.h"
#include "features/multiplayer/screens/lobby_screen.h"
#include "features/multiplayer/widgets/player_tile.h"
#include "features/multiplayer/widgets/room_code_view.h"
#include "features/multiplayer/widgets/team_roles_panel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kPersonAdd{0xe7fe};

} // namespace

LobbyBody::LobbyBody(LobbyScreen& screen, qm::ProviderContainer& container, const Room& room)
    : m_screen(&screen), m_container(&container), m_roomId(room.id())
{
    setObjectName(QStringLiteral("lobby_body"));
    auto* outer = columnOf(this);
    m_list = new StepColumn(720, QMarginsF(16, 16, 16, 32), 0);
    m_list->setObjectName(QStringLiteral("lobby_list"));
    outer->addWidget(m_list, 1);

    // The callback holds a QPointer instead of a plain pointer, so a press that arrives after the
    // screen is gone does nothing.
    QPointer<LobbyScreen> self = m_screen;
    // The problem, with the host's CHANGE.
    auto* problem = new QWidget;
    auto* problemColumn = columnOf(problem, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(new KitText(QStringLiteral("TODAY'S CHALLENGE"), TextRoles::sectionLabel(), ColorRoles::inkMuted()),
                    1, Qt::AlignVCenter);
    m_edit = textButton(QStringLiteral("CHANGE"), [self] {
        if (self)
            self->editProblem();
    });
    m_edit->setObjectName(QStringLiteral("lobby_edit_problem"));
    head->addWidget(m_edit, 0, Qt::AlignVCenter);
    problemColumn->addLayout(head);
    m_problem = new KitText({}, TextRoles::titleMedium(), ColorRoles::ink());
    m_problem->setObjectName(QStringLiteral("lobby_problem"));
    problemColumn->addWidget(m_problem);
    auto* problemCard = new AppCard(problem, AppCard::insetsAll(18));
    problemCard->setObjectName(QStringLiteral("lobby_problem_card"));
    m_list->addWidget(problemCard);
    m_list->addSpacing(16);

    m_gameMode = new LobbyGameModeRow(container, room);
    m_list->addWidget(m_gameMode);
    m_list->addSpacing(16);
    m_list->addWidget(new RoomCodeCard(container, room.code()));
    m_list->addSpacing(12);

    m_locked = new QWidget;
    m_locked->setObjectName(QStringLiteral("lobby_locked_note"));
    auto* lockedRow = rowOf(m_locked, 8);
    lockedRow->addWidget(new KitIcon(KitIcons::lock, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
    lockedRow->addWidget(new KitText(QStringLiteral("Room is locked — no new players can join."),
                                     TextRoles::bodySmall(), ColorRoles::inkMuted()),
                         1);
    m_list->addWidget(m_locked);
    m_list->addSpacing(16);

    m_playersLabel = new KitText({}, TextRoles::sectionLabel(), ColorRoles::inkMuted());
    m_playersLabel->setObjectName(QStringLiteral("lobby_players_label"));
    m_list->addWidget(m_playersLabel);
    m_list->addSpacing(8);
    auto* players = new QWidget;
    players->setObjectName(QStringLiteral("lobby_players"));
    m_playersColumn = columnOf(players);
    m_list->addWidget(players);
    m_list->addSpacing(16);
    // An empty slot that holds the place of the roles between the players and the waiting line;
    // showRoles() fills it once there are members.
    auto* rolesSlot = new QWidget;
    m_rolesColumn = columnOf(rolesSlot);
    m_list->addWidget(rolesSlot);
    m_list->addSpacing(16);
    m_waiting = new KitText(QStringLiteral("Waiting for the host to start."), TextRoles::bodyMedium(),
                            ColorRoles::inkMuted());
    m_waiting->setObjectName(QStringLiteral("lobby_waiting_host"));
    m_waiting->setAlignment(Qt::AlignHCenter);
    m_list->addWidget(m_waiting);
    m_list->addStretch(1);

    // Goes into the outer column and not into the list, so the footer stays in view while the list
    // scrolls.
    m_footer = new LobbyFooter(screen);
    outer->addWidget(m_footer);
}

void LobbyBody::refresh(const Room& room, const QList<RoomMember>& members, bool membersLoading,
                        const std::optional<AuthUser>& me, bool busy)
{
    // Without a signed-in user this is false, and the page takes its ordinary member's form: no
    // CHANGE, no remove buttons, and the waiting line shown.
    const bool isHost = me && room.isHost(me->id());
    m_edit->setVisible(isHost);
    // A problem made of spaces only counts as blank too. Colour and slant are set in both cases,
    // because the same label has to lose the placeholder's look when a problem arrives later.
    const bool blank = room.problem().trimmed().isEmpty();
    m_problem->setText(blank ? QStringLiteral("No problem set yet") : room.problem());
    m_problem->setColor(blank ? ColorRoles::inkMuted() : ColorRoles::ink());
    m_problem->setStyleAdjust([blank](TextStyle style) {
        style.italic = blank;
        return style;
    });
    m_gameMode->setRoom(room);
    m_locked->setVisible(room.isLocked());
    // Locked from the footer, the note appears under the room code, which may
    // stand at the list's foot: brought into view once the list is laid out.
    const bool newlyLocked = m_lockedShown.has_value() && !*m_lockedShown && room.isLocked();
    // Stored after the comparison, which needs the previous value. A room entered while already
    // locked has no previous value and does not scroll; going from false to true scrolls once, and
    // later refreshes of the locked room leave the user's position alone.
    m_lockedShown = room.isLocked();
    if (newlyLocked && m_locked->isVisible()) {
        // The note has only just been shown, so its layout may still be pending. Delivering the
        // waiting layout requests now gives the scroll below the note's real position.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_list->ensureWidgetVisible(m_locked, 0, 16);
    }
    m_playersLabel->setText(QStringLiteral("PLAYERS  ") + QString::number(members.size()) + QStringLiteral(" / ") +
                            QString::number(room.maxPlayers()));

    // The first test forces the first pass: an empty list that is not loading, with no user,
    // equals the initial values of the other fields, and the column would stay bare instead of
    // showing the empty view.
    const bool playersChanged = !m_playersShown || members != m_shownMembers || isHost != m_shownHost ||
                                membersLoading != m_shownLoading || (me ? me->id() : QString()) != m_shownMe;
    if (playersChanged)
        showPlayers(members, membersLoading, me, isHost);
    showRoles(members, isHost);
    m_waiting->setVisible(!isHost);
    m_footer->refresh(room, members, isHost, LobbyController::membershipOf(members, me), busy);
}

// Records its inputs before doing anything else, so the early returns for the spinner and the
// empty view also leave refresh() the right values to compare with.
void LobbyBody::showPlayers(const QList<RoomMember>& members, bool loading, const std::optional<AuthUser>& me,
                            bool isHost)
{
    m_playersShown = true;
    m_shownMembers = members;
    m_shownHost = isHost;
    m_shownLoading = loading;
    m_shownMe = me ? me->id() : QString();
    // takeAt() gives up the layout item but leaves the widget alive, so both are disposed of. The
    // widget is hidden at once, so that it does not linger beside the new rows, and deleted from
    // the event loop, so that a handler of its own still running is not cut off.
    while (QLayoutItem* item = m_playersColumn->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both conditions are needed: a reload with members already known keeps their rows, and an
    // empty list that has finished loading gets the invitation to share the code.
    if (members.isEmpty() && loading) {
        auto* spinner = new Spinner(28);
        spinner->setObjectName(QStringLiteral("lobby_players_loading"));
        spinner->setSpinning(true);
        m_playersColumn->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (members.isEmpty()) {
        auto* empty = new EmptyStateView(kPersonAdd, nullptr, QStringLiteral("Nobody here yet"),
                                         QStringLiteral("Share the room code and they will show up here."));
        empty->setObjectName(QStringLiteral("lobby_players_empty"));
        m_playersColumn->addWidget(empty);
        return;
    }
    QPointer<LobbyScreen> self = m_screen;
    for (const RoomMember& member : members) {
        const bool isMe = me && member.userId() == me->id();
        QWidget* trailing = nullptr;
        if (isHost && !isMe) {
            const QString name = member.label();
            // The callback takes its own copy of the member, because the list it comes from may be
            // replaced before the button is pressed. The host's own row gets no button.
            auto* kick = new IconButton(KitIcons::personRemove, QStringLiteral("Remove ") + name, [self, member] {
                if (self)
                    self->kick(member);
            }, 20);
            kick->setObjectName(QStringLiteral("lobby_kick_") + member.userId());
            kick->setToolTip(QStringLiteral("Remove ") + name);
            trailing = kick;
        }
        m_playersColumn->addWidget(new PlayerTile(member, isMe, trailing));
    }
}

// Whether roles can be edited is given to the panel at construction only, so a change of host
// needs a new panel, while a change of members is passed to the existing one.
void LobbyBody::showRoles(const QList<RoomMember>& members, bool isHost)
{
    if (m_roles && (members.isEmpty() || m_rolesEditable != isHost)) {
        m_roles->hide();
        m_roles->deleteLater();
        // Cleared at once, although the old panel lives until the event loop deletes it: the code
        // below takes a non-null pointer for a panel it can still use.
        m_roles = nullptr;
    }
    if (members.isEmpty())
        return;
    if (m_roles) {
        m_roles->setMembers(members);
        return;
    }
    m_roles = new TeamRolesPanel(*m_container, m_roomId, members, isHost);
    m_rolesEditable = isHost;
    m_rolesColumn->addWidget(m_roles);
}

} // namespace qm

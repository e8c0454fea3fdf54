#include "features/multiplayer/screens/lobby_screen.h"

#include "core/layout/max_width_box.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/palette_context.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_palette.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_edit_sheet.h"
#include "data/local/sprint_recipes.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/realtime/session_gateway.h"
#include "features/multiplayer/realtime/session_lookup.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/data/room_roles_provider.h"
#include "features/multiplayer/widgets/team_roles_panel.h"
#include "features/multiplayer/widgets/player_avatar.h"
#include "features/multiplayer/widgets/room_code_view.h"
#include "features/multiplayer/model/team_session_type.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kLockClosed{0xe897};
constexpr AppIcon kLockOpen{0xe898};
constexpr AppIcon kPersonAdd{0xe7fe};
constexpr int kMaxProblem = 240;

QString nameOf(const RoomMember& member)
{
    return member.displayName().trimmed().isEmpty() ? QStringLiteral("Player") : member.displayName();
}

std::optional<RoomMember> membershipOf(const QList<RoomMember>& members, const std::optional<AuthUser>& me)
{
    if (!me)
        return std::nullopt;
    for (const RoomMember& member : members) {
        if (member.userId() == me->id())
            return member;
    }
    return std::nullopt;
}

bool isHiddenFromMe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error.statusCode() == 403;
    } catch (...) {
        return false;
    }
}

QCoro::Task<> sendReady(qm::ProviderContainer* container, QString roomId, bool ready)
{
    co_await container->read(roomRepositoryProvider)->setReady(roomId, ready);
    co_await container->read(hapticServiceProvider)->submit();
}

// Writes the roles every client derives to the server before the session
// starts; only the changed ones are sent. It never fails: the start goes on.
// It owns what it reads, since the lobby may close while it waits.
QCoro::Task<> pinRoles(std::shared_ptr<SessionGateway> gateway, QString roomId, QList<RoomMember> members)
{
    try {
        const TeamRoleMap stored = co_await gateway->roomRoles(roomId);
        const TeamRoleMap effective = effectiveRoles(stored, members, roomId);
        TeamRoleAssignments changed;
        for (const auto& [role, holder] : effective.entries()) {
            if (stored.holder(role) != holder)
                changed.emplace_back(role, holder);
        }
        if (changed.empty())
            co_return;
        co_await gateway->setRoomRoles(roomId, changed);
    } catch (...) {
        qDebug().noquote() << "pin team roles failed:" << qm::errorText(std::current_exception());
    }
}

// The footer's top border line across the window; its controls keep to
// the list's readable width, centred under it.
class FooterBar : public QWidget {
public:
    static constexpr qreal kMaxWidth = 720;
    static QMarginsF insets() { return QMarginsF(16, 12, 16, 16); }

    FooterBar() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (layout())
            layout()->setContentsMargins(centeredPadding(insets(), width(), kMaxWidth).toMargins());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppPalette& palette = PaletteContext::palette(this);
        painter.fillRect(rect(), palette.background);
        painter.fillRect(QRect(0, 0, width(), 1), palette.border);
    }
};

// The type a room's session runs as: the one the room carries, else (a room
// made before rooms carried it) the one this device remembers for it, else
// standard.
TeamSessionType sessionTypeOf(const Room& room, const std::optional<QString>& remembered)
{
    return room.sessionType().isEmpty() ? TeamSessionTypeX::parse(remembered) : TeamSessionTypeX::ofRoom(room);
}

// The room's game mode, the same for every member.
class GameModeRow : public QWidget {
public:
    GameModeRow(qm::ProviderContainer& container, const Room& room)
        : m_room(room), m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
    {
        setObjectName(QStringLiteral("lobby_game_mode"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* texts = new QWidget;
        auto* column = columnOf(texts, 2);
        column->addWidget(new KitText(QStringLiteral("GAME MODE"), TextRoles::sectionLabel(), ColorRoles::inkMuted()));
        m_type = new KitText({}, TextRoles::titleSmall(), ColorRoles::ink());
        m_type->setObjectName(QStringLiteral("lobby_game_mode_type"));
        column->addWidget(m_type);
        row->addWidget(texts, 1);
        m_duration = new KitText({}, TextRoles::bodySmall(), ColorRoles::inkMuted());
        m_duration->setObjectName(QStringLiteral("lobby_game_mode_duration"));
        m_duration->setSingleLine(true);
        row->addWidget(m_duration, 0, Qt::AlignVCenter);
        m_ref.renderNow();
    }

    void setRoom(const Room& room)
    {
        if (room.sessionType() == m_room.sessionType())
            return;
        m_room = room;
        m_ref.renderNow();
    }

private:
    void render(qm::WidgetRef& ref)
    {
        const qm::AsyncValue<std::optional<QString>> stored = ref.watch(storedSessionTypeProvider(m_room.id()));
        const std::optional<QString>* remembered = stored.valueOrNull();
        const TeamSessionType type = sessionTypeOf(m_room, remembered ? *remembered : std::nullopt);
        const int cards = SprintRecipes::size(TeamSessionTypeX::recipe(type));
        const QString label = TeamSessionTypeX::label(type);
        const QString duration = TeamSessionTypeX::durationText(type);
        m_type->setText(label + QStringLiteral(" · ") + QString::number(cards) + QStringLiteral(" cards"));
        m_duration->setText(duration);
        Accessibility::makeSingleNode(this, QAccessible::StaticText,
                                      QStringLiteral("Game mode: ") + label + QStringLiteral(". ") +
                                          QString::number(cards) + QStringLiteral(" cards, ") + duration.toLower() +
                                          QStringLiteral("."));
    }

    Room m_room;
    KitText* m_type;
    KitText* m_duration;
    qm::WidgetRef m_ref;
};

} // namespace

// --- The body -------------------------------------------------------------------------

// The scrolling content over the footer, built once per room and brought up
// to date in place, so that a member getting ready keeps the scroll position
// and an open sheet keeps its panel.
class LobbyScreen::Body : public QWidget {
public:
    Body(LobbyScreen& screen, qm::ProviderContainer& container, const Room& room)
        : m_screen(&screen), m_container(&container), m_roomId(room.id())
    {
        setObjectName(QStringLiteral("lobby_body"));
        auto* outer = columnOf(this);
        m_list = new StepColumn(720, QMarginsF(16, 16, 16, 32), 0);
        m_list->setObjectName(QStringLiteral("lobby_list"));
        outer->addWidget(m_list, 1);

        QPointer<LobbyScreen> self(&screen);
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

        m_gameMode = new GameModeRow(container, room);
        m_list->addWidget(m_gameMode);
        m_list->addSpacing(16);
        m_list->addWidget(new RoomCodeCard(container, room.code()));
        m_list->addSpacing(12);

        m_locked = new QWidget;
        m_locked->setObjectName(QStringLiteral("lobby_locked_note"));
        auto* lockedRow = new QHBoxLayout(m_locked);
        lockedRow->setContentsMargins(0, 0, 0, 0);
        lockedRow->setSpacing(8);
        lockedRow->addWidget(new KitIcon(kLockClosed, 16, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
        lockedRow->addWidget(new KitText(QStringLiteral("Room is locked — no new players can join."),
                                         TextRoles::bodySmall(), ColorRoles::inkMuted()),
                             1);
        m_list->addWidget(m_locked);
        m_list->addSpacing(16);

        m_playersLabel = new KitText({}, TextRoles::sectionLabel(), ColorRoles::inkMuted());
        m_playersLabel->setObjectName(QStringLiteral("lobby_players_label"));
        m_list->addWidget(m_playersLabel);
        m_list->addSpacing(8);
        m_players = new QWidget;
        m_players->setObjectName(QStringLiteral("lobby_players"));
        m_playersColumn = columnOf(m_players);
        m_list->addWidget(m_players);
        m_list->addSpacing(16);
        m_rolesSlot = new QWidget;
        m_rolesColumn = columnOf(m_rolesSlot);
        m_list->addWidget(m_rolesSlot);
        m_list->addSpacing(16);
        m_waiting = new KitText(QStringLiteral("Waiting for the host to start."), TextRoles::bodyMedium(),
                                ColorRoles::inkMuted());
        m_waiting->setObjectName(QStringLiteral("lobby_waiting_host"));
        m_waiting->setAlignment(Qt::AlignHCenter);
        m_list->addWidget(m_waiting);
        m_list->addStretch(1);

        m_footer = new FooterBar;
        m_footer->setObjectName(QStringLiteral("lobby_footer"));
        m_footerColumn = columnOf(m_footer, 8, FooterBar::insets().toMargins());
        outer->addWidget(m_footer);
    }

    void update(const Room& room, const QList<RoomMember>& members, bool membersLoading,
                const std::optional<AuthUser>& me, bool busy)
    {
        const bool isHost = me && room.isHost(me->id());
        m_edit->setVisible(isHost);
        const bool blank = room.problem().trimmed().isEmpty();
        m_problem->setText(blank ? QStringLiteral("No problem set yet") : room.problem());
        m_problem->setColor(blank ? ColorRoles::inkMuted() : ColorRoles::ink());
        m_problem->setStyleAdjust([blank](TextStyle style) {
            style.italic = blank;
            return style;
        });
        m_gameMode->setRoom(room);
        m_locked->setVisible(room.isLocked());
        m_playersLabel->setText(QStringLiteral("PLAYERS  ") + QString::number(members.size()) + QStringLiteral(" / ") +
                                QString::number(room.maxPlayers()));

        const bool playersChanged = !m_playersShown || members != m_shownMembers || isHost != m_shownHost ||
                                    membersLoading != m_shownLoading || (me ? me->id() : QString()) != m_shownMe;
        if (playersChanged)
            showPlayers(members, membersLoading, me, isHost);

        if (members.isEmpty()) {
            if (m_roles) {
                m_roles->hide();
                m_roles->deleteLater();
                m_roles = nullptr;
            }
        } else if (!m_roles || m_rolesEditable != isHost) {
            if (m_roles) {
                m_roles->hide();
                m_roles->deleteLater();
            }
            m_roles = new TeamRolesPanel(*m_container, m_roomId, members, isHost);
            m_rolesEditable = isHost;
            m_rolesColumn->addWidget(m_roles);
        } else {
            m_roles->setMembers(members);
        }
        m_waiting->setVisible(!isHost);
        updateFooter(room, members, isHost, membershipOf(members, me), busy);
    }

private:
    void showPlayers(const QList<RoomMember>& members, bool loading, const std::optional<AuthUser>& me, bool isHost)
    {
        m_playersShown = true;
        m_shownMembers = members;
        m_shownHost = isHost;
        m_shownLoading = loading;
        m_shownMe = me ? me->id() : QString();
        while (QLayoutItem* item = m_playersColumn->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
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
        QPointer<LobbyScreen> self(m_screen);
        for (const RoomMember& member : members) {
            const bool isMe = me && member.userId() == me->id();
            QWidget* trailing = nullptr;
            if (isHost && !isMe) {
                const QString name = nameOf(member);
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

    void updateFooter(const Room& room, const QList<RoomMember>& members, bool isHost,
                      const std::optional<RoomMember>& mine, bool busy)
    {
        if (!m_footerBuilt || m_footerHost != isHost) {
            while (QLayoutItem* item = m_footerColumn->takeAt(0)) {
                if (QWidget* widget = item->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete item;
            }
            m_lock = nullptr;
            m_start = nullptr;
            m_hint = nullptr;
            m_ready = nullptr;
            QPointer<LobbyScreen> self(m_screen);
            if (isHost) {
                m_lock = new BusyButton(QStringLiteral("LOCK"), ButtonVariant::outlined, [self] {
                    if (self)
                        self->toggleLock();
                });
                m_lock->setObjectName(QStringLiteral("lobby_lock_button"));
                m_lock->spinner()->hide();
                m_footerColumn->addWidget(m_lock, 0, Qt::AlignHCenter);
                m_start = new BusyButton(QStringLiteral("START SESSION"), ButtonVariant::filled, [self] {
                    if (self)
                        self->start();
                });
                m_start->setObjectName(QStringLiteral("lobby_start_button"));
                m_start->spinner()->setFixedSize(20, 20);
                m_footerColumn->addWidget(m_start);
                m_hint = new KitText({}, TextRoles::bodySmall(), ColorRoles::inkMuted());
                m_hint->setObjectName(QStringLiteral("lobby_start_hint"));
                m_hint->setAlignment(Qt::AlignHCenter);
                m_footerColumn->addWidget(m_hint);
            } else {
                m_ready = new BusyButton(QStringLiteral("I'M READY"), ButtonVariant::filled, [self] {
                    if (self)
                        self->toggleReady();
                });
                m_ready->setObjectName(QStringLiteral("lobby_ready_button"));
                m_ready->spinner()->setFixedSize(20, 20);
                m_footerColumn->addWidget(m_ready);
            }
            m_footerBuilt = true;
            m_footerHost = isHost;
        }
        if (isHost) {
            m_lock->setLabel(room.isLocked() ? QStringLiteral("UNLOCK") : QStringLiteral("LOCK"));
            m_lock->setGlyph(room.isLocked() ? kLockOpen : kLockClosed);
            m_lock->setEnabled(!busy);
            // The start button alone shows the spinner of a running request.
            m_start->setBusy(busy);
            if (!busy)
                m_start->setEnabled(members.size() >= 2);
            m_hint->setText(LobbyScreen::startHint(members));
        } else {
            m_ready->setLabel(mine && mine->isReady() ? QStringLiteral("NOT READY") : QStringLiteral("I'M READY"));
            m_ready->setBusy(busy);
        }
    }

    LobbyScreen* m_screen;
    qm::ProviderContainer* m_container;
    QString m_roomId;
    StepColumn* m_list;
    KitButton* m_edit;
    KitText* m_problem;
    GameModeRow* m_gameMode;
    QWidget* m_locked;
    KitText* m_playersLabel;
    QWidget* m_players;
    QVBoxLayout* m_playersColumn;
    QWidget* m_rolesSlot;
    QVBoxLayout* m_rolesColumn;
    TeamRolesPanel* m_roles = nullptr;
    bool m_rolesEditable = false;
    KitText* m_waiting;
    QWidget* m_footer;
    QVBoxLayout* m_footerColumn;
    bool m_footerBuilt = false;
    bool m_footerHost = false;
    BusyButton* m_lock = nullptr;
    BusyButton* m_start = nullptr;
    KitText* m_hint = nullptr;
    BusyButton* m_ready = nullptr;

    bool m_playersShown = false;
    QList<RoomMember> m_shownMembers;
    bool m_shownHost = false;
    bool m_shownLoading = false;
    QString m_shownMe;
};

// --- LobbyScreen -----------------------------------------------------------------------

LobbyScreen::LobbyScreen(qm::ProviderContainer& container, QString roomId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_roomId(std::move(roomId))
    , m_scaffold(new PageScaffold(QStringLiteral("LOBBY"), PageScaffold::Leading::back))
    , m_slot(new QWidget)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("lobby_screen"));
    m_action.setOnBusyChanged([this] { busyChanged(); });
    setProperty("appPage", true);
    setAttribute(Qt::WA_StyledBackground);
    QPointer<LobbyScreen> self(this);
    m_scaffold->setOnLeading([self] {
        if (self)
            self->leave();
    });
    if (IconButton* back = m_scaffold->leadingButton()) {
        back->setToolTip(QStringLiteral("Leave room"));
        back->setAccessibleName(QStringLiteral("Leave room"));
    }
    auto* page = new QWidget;
    auto* column = columnOf(page);
    column->addWidget(new ConnectionBanner(container));
    columnOf(m_slot);
    column->addWidget(m_slot, 1);
    m_scaffold->setBody(page);
    columnOf(this)->addWidget(new ReducedMotionListener(container, m_scaffold, this));
    // The room stream passes on only a room that differs from the last one,
    // and the roles are not part of it: a reassignment would reach the other
    // members only with the room's next real change.
    qm::ProviderContainer* held = &container;
    m_roomEvents = container.read(realtimeRepositoryProvider)
                       ->roomTableEvents(m_roomId, QStringLiteral("rooms"))
                       .listen([held, roomId = m_roomId](const qm::Json&) { held->invalidate(roomRolesProvider(roomId)); },
                               [](std::exception_ptr) {});
    m_ref.renderNow();
}

LobbyScreen::~LobbyScreen() = default;

QString LobbyScreen::startHint(const QList<RoomMember>& members)
{
    if (members.size() < 2)
        return QStringLiteral("You need at least one more player.");
    if (everyoneReady(members))
        return QStringLiteral("Everyone is ready.");
    return QStringLiteral("Some players are not ready yet — you can start anyway.");
}

bool LobbyScreen::everyoneReady(const QList<RoomMember>& members)
{
    if (members.isEmpty())
        return false;
    return std::all_of(members.begin(), members.end(),
                       [](const RoomMember& member) { return member.isReady() || member.role() == RoomRole::host; });
}

void LobbyScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<Room> room = ref.watch(roomStreamProvider(m_roomId));
    const qm::AsyncValue<QList<RoomMember>> members = ref.watch(roomMembersStreamProvider(m_roomId));
    const qm::AsyncValue<std::optional<AuthUser>> user = ref.watch(currentUserProvider);
    QPointer<LobbyScreen> self(this);
    ref.listen(roomStreamProvider(m_roomId), [self](const qm::AsyncValue<Room>& value) {
        if (self)
            self->roomChanged(value);
    });
    const std::optional<AuthUser>* known = user.valueOrNull();
    m_me = known ? *known : std::nullopt;
    membersChanged(members, m_me);
    if (m_removed)
        return;

    if (const Room* latest = room.valueOrNull())
        m_room = *latest;
    const bool failed = room.hasError() && !room.isLoading();
    Shown next = Shown::loading;
    if (failed)
        next = Shown::error;
    else if (m_room)
        next = Shown::body;

    if (next != m_shown || next == Shown::error) {
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = nullptr;
        m_body = nullptr;
        m_shown = next;
        if (next == Shown::loading) {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("lobby_loading"));
            auto* spinner = new Spinner(32, holder);
            spinner->setSpinning(true);
            columnOf(holder)->addWidget(spinner, 0, Qt::AlignCenter);
            m_content = holder;
        } else if (next == Shown::error) {
            qm::ProviderContainer* container = m_container;
            const QString roomId = m_roomId;
            auto* error = new ErrorStateView(QStringLiteral("Could not load this room"), room.error(),
                                             [container, roomId] { container->invalidate(roomStreamProvider(roomId)); },
                                             QStringLiteral("TRY AGAIN"));
            error->setObjectName(QStringLiteral("lobby_error"));
            m_content = error;
        } else {
            m_body = new Body(*this, *m_container, *m_room);
            m_content = m_body;
        }
        m_slot->layout()->addWidget(m_content);
    }
    if (m_body) {
        m_members = members.valueOrNull() ? *members.valueOrNull() : QList<RoomMember>();
        m_body->update(*m_room, m_members, members.isLoading(), m_me, m_action.isBusy());
    }
}

void LobbyScreen::membersChanged(const qm::AsyncValue<QList<RoomMember>>& members, const std::optional<AuthUser>& me)
{
    if (m_removed || !me)
        return;
    const QList<RoomMember>* list = members.valueOrNull();
    const bool listed = list && membershipOf(*list, me).has_value();
    // The server no longer shows the room's members to me, or a fresh list
    // leaves me out after one that had me: the host removed me.
    const bool hidden = members.hasError() && isHiddenFromMe(members.error());
    if (listed && !members.hasError())
        m_wasMember = true;
    if (!m_wasMember || !(hidden || (list && !listed && !members.isLoading())))
        return;
    m_removed = true;
    sendBackToJoin();
}

QCoro::Task<> LobbyScreen::sendBackToJoin()
{
    QPointer<LobbyScreen> self(this);
    qm::ProviderContainer* container = m_container;
    try {
        co_await container->read(activeRoomStoreProvider)->clear();
    } catch (...) {
        qDebug().noquote() << "forget removed room failed:" << qm::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    qm::Router* router = AppNavigation::routerFor(self);
    if (!router)
        co_return;
    // The join screen over the team home, as after choosing JOIN there.
    router->go(AppRoutes::team);
    router->push(AppRoutes::teamJoin);
}

void LobbyScreen::roomChanged(const qm::AsyncValue<Room>& value)
{
    const Room* latest = value.valueOrNull();
    if (latest)
        m_room = *latest;
    if (m_room && m_room->status() == RoomStatus::active)
        joinActiveSession();
    m_container->invalidate(roomRolesProvider(m_roomId));
}

QCoro::Task<> LobbyScreen::joinActiveSession()
{
    if (m_joining)
        co_return;
    m_joining = true;
    QPointer<LobbyScreen> self(this);
    const std::shared_ptr<SessionLookup> lookup = m_container->read(sessionLookupProvider);
    try {
        const std::optional<GameSession> session = co_await lookup->forRoom(m_roomId);
        if (!self)
            co_return;
        if (!session) {
            m_joining = false;
            co_return;
        }
        AppNavigation::goTeamPlay(self, session->id());
    } catch (...) {
        qDebug().noquote() << "could not resolve the room session:" << qm::errorText(std::current_exception());
        if (self)
            m_joining = false;
    }
}

void LobbyScreen::busyChanged()
{
    if (m_body && m_room)
        m_body->update(*m_room, m_members, false, m_me, m_action.isBusy());
}

void LobbyScreen::showError(const QString& message)
{
    hideCurrentSnackBar(this);
    showSnackBar(this, message);
}

QCoro::Task<> LobbyScreen::leave()
{
    QPointer<LobbyScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const bool confirmed = co_await confirmDestructive(
        this, QStringLiteral("Leave this room?"),
        QStringLiteral("You can come back with the same room code while the session is still in the lobby."),
        QStringLiteral("LEAVE"), QStringLiteral("STAY"));
    if (!confirmed || !self)
        co_return;
    try {
        co_await container->read(roomRepositoryProvider)->leaveRoom(roomId);
    } catch (...) {
        qDebug().noquote() << "leave room failed:" << qm::errorText(std::current_exception());
    }
    try {
        co_await container->read(activeRoomStoreProvider)->clear();
    } catch (...) {
        qDebug().noquote() << "forget the room failed:" << qm::errorText(std::current_exception());
    }
    if (self)
        AppNavigation::goTeam(self);
}

QCoro::Task<> LobbyScreen::editProblem()
{
    if (!m_room)
        co_return;
    QPointer<LobbyScreen> self(this);
    const QString current = m_room->problem();
    const QString roomId = m_roomId;
    qm::ProviderContainer* container = m_container;
    TextEditSpec spec;
    spec.title = QStringLiteral("Change the problem");
    spec.placeholder = QStringLiteral("What is the team actually stuck on?");
    spec.text = current;
    spec.minLines = 3;
    spec.maxLines = 6;
    spec.maxLength = kMaxProblem;
    spec.trimmed = true;
    spec.cancellable = false;
    spec.fieldKey = QStringLiteral("lobby_problem_field");
    spec.saveKey = QStringLiteral("lobby_problem_save");
    const std::optional<QString> text = co_await TextEditSheet::edit(this, QStringLiteral("lobby_problem_sheet"), spec);
    if (!text || text->isEmpty() || *text == current || !self)
        co_return;
    const std::shared_ptr<RoomRepository> rooms = container->read(roomRepositoryProvider);
    const QString problem = *text;
    const std::function<QCoro::Task<>()> send = [rooms, roomId, problem] { return rooms->updateProblem(roomId, problem); };
    const FailureReport report = errorReport(QStringLiteral("Could not update the problem. Try again."));
    co_await runUserAction(this, QStringLiteral("update problem"), send, report);
}

QCoro::Task<> LobbyScreen::kick(RoomMember member)
{
    QPointer<LobbyScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const QString name = nameOf(member);
    const bool confirmed = co_await confirmDestructive(
        this, QStringLiteral("Remove ") + name + QStringLiteral("?"),
        QStringLiteral("They will be sent back to the join screen. They can rejoin with the room code unless you lock "
                       "the room."),
        QStringLiteral("REMOVE"), QStringLiteral("CANCEL"));
    if (!confirmed || !self)
        co_return;
    const std::shared_ptr<RoomRepository> rooms = container->read(roomRepositoryProvider);
    const QString userId = member.userId();
    const std::function<QCoro::Task<>()> send = [rooms, roomId, userId] { return rooms->kickPlayer(roomId, userId); };
    const FailureReport report = errorReport(QStringLiteral("Could not remove ") + name + QStringLiteral("."));
    co_await runUserAction(this, QStringLiteral("kick"), send, report);
}

FailureReport LobbyScreen::errorReport(QString message)
{
    // Reports run only while the screen exists.
    return [this, message = std::move(message)](const std::exception_ptr&) { showError(message); };
}

QCoro::Task<> LobbyScreen::toggleReady()
{
    const std::optional<RoomMember> mine = membershipOf(m_members, m_me);
    const bool ready = !(mine && mine->isReady());
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const std::function<QCoro::Task<>()> send = [container, roomId, ready] {
        return sendReady(container, roomId, ready);
    };
    const FailureReport report = errorReport(QStringLiteral("Could not update your status."));
    co_await m_action.run(QStringLiteral("set ready"), send, report);
}

QCoro::Task<> LobbyScreen::toggleLock()
{
    if (!m_room)
        co_return;
    const std::shared_ptr<RoomRepository> rooms = m_container->read(roomRepositoryProvider);
    const QString roomId = m_roomId;
    const bool lock = !m_room->isLocked();
    const std::function<QCoro::Task<>()> send = [rooms, roomId, lock] { return rooms->lockRoom(roomId, lock); };
    const FailureReport report = errorReport(QStringLiteral("Could not change the room lock."));
    co_await m_action.run(QStringLiteral("lock room"), send, report);
}

QCoro::Task<> LobbyScreen::start()
{
    const std::function<QCoro::Task<>()> begin = [this] { return startSession(); };
    const FailureReport report = [this](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& error) {
            showError(error.statusCode() == 403 ? QStringLiteral("Only the host can start the session.")
                                                : QStringLiteral("Could not start the session. Try again."));
        } catch (...) {
            showError(QStringLiteral("Could not start the session."));
        }
    };
    co_await m_action.run(QStringLiteral("start session"), begin, report);
}

QCoro::Task<> LobbyScreen::startSession()
{
    QPointer<LobbyScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const QList<RoomMember> members = m_members;
    const std::optional<Room> room = m_room;
    std::optional<QString> stored;
    try {
        stored = co_await container->read(activeRoomStoreProvider)->readSessionType(roomId);
    } catch (...) {
        // Unreadable counts as nothing stored: the standard type.
        qDebug().noquote() << "read session type failed:" << qm::errorText(std::current_exception());
    }
    // The type every member was shown.
    const TeamSessionType type = room ? sessionTypeOf(*room, stored) : TeamSessionTypeX::parse(stored);
    // Named first: temporaries inside a co_await expression are miscompiled.
    const std::shared_ptr<SessionGateway> gateway = container->read(sessionGatewayProvider);
    co_await pinRoles(gateway, roomId, members);
    const GameSession session =
        co_await container->read(teamSessionRepositoryProvider)->startSession(roomId, TeamSessionTypeX::recipe(type));
    if (!self)
        co_return;
    co_await container->read(hapticServiceProvider)->submit();
    if (!self)
        co_return;
    m_action.stayBusy();  // on the way to the session
    m_joining = true;  // the room's own change must not navigate a second time
    AppNavigation::goTeamPlay(self, session.id());
}

} // namespace qm

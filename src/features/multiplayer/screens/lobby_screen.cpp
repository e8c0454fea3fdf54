/*
 * Runs a lobby from its live data to the page that follows it. render() watches the room, members
 * and user, chooses between spinner, error view and LobbyBody, and feeds the body; the body's
 * controls call back into flows such as kick() and start(), which send their requests through the
 * LobbyController. Ready, lock and start share m_action, whose busy state returns to the buttons
 * through busyChanged(). Besides leave(), the screen is left on removal by the host, the end of
 * the room or a running session, with m_removed and m_joining holding off repeats.
 */
#include "features/multiplayer/screens/lobby_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_routes.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_page.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_edit_sheet.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/model/room_rules.h"
#include "features/multiplayer/screens/lobby_body.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/widgets/room_exit.h"

#include "qm/router.h"

#include <QPointer>

namespace qm {

namespace {

// The haptic follows only a completed change: if setReady() throws, the exception leaves from here
// and the haptic is skipped. The shared pointers are taken by value, so the coroutine keeps both
// objects alive while it waits.
QCoro::Task<> readyWithHaptic(std::shared_ptr<LobbyController> lobby, std::shared_ptr<HapticService> haptics, bool ready)
{
    co_await lobby->setReady(ready);
    co_await haptics->submit();
}

} // namespace

LobbyScreen::LobbyScreen(qm::ProviderContainer& container, QString roomId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_roomId(std::move(roomId))
    , m_lobby(std::make_shared<LobbyController>(container, m_roomId))
    , m_scaffold(new PageScaffold(QStringLiteral("LOBBY"), PageScaffold::Leading::back))
    , m_slot(new QWidget)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("lobby_screen"));
    // A request starting or ending changes none of the watched data, so without this hook the
    // buttons would not learn of it until the next render.
    m_action.setOnBusyChanged([this] { busyChanged(); });
    markAppPage(this);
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
    column->addWidget(connectionBannerAt(container, 720));
    columnOf(m_slot);
    column->addWidget(m_slot, 1);
    m_scaffold->setBody(page);
    columnOf(this)->addWidget(new ReducedMotionListener(container, m_scaffold, this));
    // Must come after the layout work above, because render() adds its content to the layout that
    // columnOf() gave m_slot.
    m_ref.renderNow();
}

LobbyScreen::~LobbyScreen() = default;

// Removal is checked first, then an ended room, and both return before the content is touched, so
// a lobby that is being left is not refreshed again.
void LobbyScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<Room> room = ref.watch(roomStreamProvider(m_roomId));
    const qm::AsyncValue<QList<RoomMember>> members = ref.watch(roomMembersStreamProvider(m_roomId));
    const qm::AsyncValue<std::optional<AuthUser>> user = ref.watch(currentUserProvider);
    QPointer<LobbyScreen> self(this);
    // Side effects of a room change, such as moving on to the session, belong to this listener;
    // the rest of render() turns the current values into what is shown.
    ref.listen(roomStreamProvider(m_roomId), [self](const qm::AsyncValue<Room>& value) {
        if (self)
            self->roomChanged(value);
    });
    const std::optional<AuthUser>* known = user.valueOrNull();
    m_me = known ? *known : std::nullopt;
    membersChanged(members, m_me);
    if (m_removed)
        return;

    // Keeps the last room received. A reload that has no value for a moment then leaves the lobby
    // standing instead of falling back to the spinner.
    if (const Room* latest = room.valueOrNull())
        m_room = *latest;
    if (m_room && (m_room->status() == RoomStatus::finished || m_room->status() == RoomStatus::closed)) {
        // A room whose session has ended is not a lobby any more: nothing may
        // start in it again, and the device stops offering it.
        if (!std::exchange(m_removed, true))
            leaveLostRoom(this, *m_container, QStringLiteral("This room's session has ended."));
        return;
    }
    // An error counts only when no reload is running. During a retry the screen shows the lobby if
    // a room was received earlier, otherwise the spinner.
    const bool failed = room.hasError() && !room.isLoading();
    Shown next = Shown::loading;
    if (failed)
        next = Shown::error;
    else if (m_room)
        next = Shown::body;

    // The body survives as long as the kind of content stays the same, which preserves its scroll
    // position. The error view is made anew on each failed pass, because it takes its error at
    // construction.
    if (next != m_shown || next == Shown::error) {
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = nullptr;
        // Points into the content being discarded, so it is cleared with it; busyChanged() relies
        // on a non-null m_body being usable.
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
            // The retry captures the container and the room id instead of the screen, which is all
            // that invalidating the provider needs.
            qm::ProviderContainer* container = m_container;
            const QString roomId = m_roomId;
            auto* error = new ErrorStateView(QStringLiteral("Could not load this room"), room.error(),
                                             [container, roomId] { container->invalidate(roomStreamProvider(roomId)); },
                                             QStringLiteral("TRY AGAIN"));
            error->setObjectName(QStringLiteral("lobby_error"));
            m_content = error;
        } else {
            m_body = new LobbyBody(*this, *m_container, *m_room);
            m_content = m_body;
        }
        m_slot->layout()->addWidget(m_content);
    }
    if (m_body) {
        // No value becomes an empty list, and the loading flag lets the body tell "not known yet"
        // from "nobody here". The list is also kept for toggleReady(), startSession() and
        // busyChanged(), which run between renders.
        m_members = members.valueOrNull() ? *members.valueOrNull() : QList<RoomMember>();
        m_body->refresh(*m_room, m_members, members.isLoading(), m_me, m_action.isBusy());
    }
}

void LobbyScreen::membersChanged(const qm::AsyncValue<QList<RoomMember>>& members, const std::optional<AuthUser>& me)
{
    if (m_removed || !m_lobby->removedBy(members, me))
        return;
    // Set before the coroutine starts, so a render that comes while it waits cannot send the user
    // back a second time.
    m_removed = true;
    sendBackToJoin();
}

// Waits for the controller to forget the room before navigating. The local shared pointer keeps
// the controller alive through the wait, and self tells whether the screen outlasted it.
QCoro::Task<> LobbyScreen::sendBackToJoin()
{
    QPointer<LobbyScreen> self(this);
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    co_await lobby->forget();
    if (!self)
        co_return;
    qm::Router* router = AppNavigation::routerFor(self);
    if (!router)
        co_return;
    // The join screen over the team home, as after choosing JOIN there.
    const QPointer<QWidget> window = self->window();
    // The window is fetched before this call, since changing the route may destroy the screen. The
    // message is shown on the window, so it stays up over the join page.
    router->go(AppRoutes::team);
    router->push(AppRoutes::teamJoin);
    if (window) {
        hideCurrentSnackBar(window);
        showSnackBar(window, QStringLiteral("The host removed you from this room."));
    }
}

void LobbyScreen::roomChanged(const qm::AsyncValue<Room>& value)
{
    const Room* latest = value.valueOrNull();
    // Stores the room here as well, so that the status test below sees the new value without
    // depending on render() having run.
    if (latest)
        m_room = *latest;
    if (m_room && m_room->status() == RoomStatus::active)
        joinActiveSession();
    m_lobby->roomChanged();
}

// Runs on each room update while the status is active. If three updates arrive during one lookup,
// the first sets m_joining and the other two return at once. Finding no session, or failing,
// clears the flag so that a later update tries again; after success it stays set, because the
// screen is being left.
QCoro::Task<> LobbyScreen::joinActiveSession()
{
    if (m_joining)
        co_return;
    m_joining = true;
    QPointer<LobbyScreen> self(this);
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    try {
        const std::optional<GameSession> session = co_await lobby->runningSession();
        if (!self)
            co_return;
        if (!session) {
            m_joining = false;
            co_return;
        }
        AppNavigation::goTeamPlay(self, session->id());
    } catch (...) {
        // roomChanged() starts this without awaiting it, so a failure has no caller to reach and
        // is logged here.
        logActionFailure(QStringLiteral("resolve the room session"), std::current_exception());
        if (self)
            m_joining = false;
    }
}

// Repeats the last refresh from the stored room, members and user with the new busy state. While
// the spinner or the error view is up there is no body to update.
void LobbyScreen::busyChanged()
{
    if (m_body && m_room)
        m_body->refresh(*m_room, m_members, false, m_me, m_action.isBusy());
}

QCoro::Task<> LobbyScreen::leave()
{
    QPointer<LobbyScreen> self(this);
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    const bool confirmed = co_await confirmDestructive(
        this, QStringLiteral("Leave this room?"),
        QStringLiteral("You can come back with the same room code while the session is still in the lobby."),
        QStringLiteral("LEAVE"), QStringLiteral("STAY"));
    // The question may stay open longer than the screen lives, so the answer alone is not enough
    // to go on.
    if (!confirmed || !self)
        co_return;
    // The page changes only after the controller has finished leaving; the local shared pointer
    // keeps it alive even if the screen goes first.
    co_await lobby->leave();
    if (self)
        AppNavigation::goTeam(self);
}

QCoro::Task<> LobbyScreen::editProblem()
{
    if (!m_room)
        co_return;
    QPointer<LobbyScreen> self(this);
    // Copied before the sheet opens, because an update can replace m_room while the user types.
    // The result is compared with the text the sheet started from, so an unedited one is not sent
    // over somebody's newer problem.
    const QString current = m_room->problem();
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    TextEditSpec spec;
    spec.title = QStringLiteral("Change the problem");
    spec.placeholder = QStringLiteral("What is the team actually stuck on?");
    spec.text = current;
    spec.minLines = 3;
    spec.maxLines = 6;
    spec.maxLength = RoomRules::kMaxProblem;
    spec.trimmed = true;
    spec.cancellable = false;
    spec.fieldKey = QStringLiteral("lobby_problem_field");
    spec.saveKey = QStringLiteral("lobby_problem_save");
    const std::optional<QString> text = co_await TextEditSheet::edit(this, QStringLiteral("lobby_problem_sheet"), spec);
    // A dismissed sheet, an empty text and an unchanged one all end here without a request.
    if (!text || text->isEmpty() || *text == current || !self)
        co_return;
    const QString problem = *text;
    const std::function<QCoro::Task<>()> send = [lobby, problem] { return lobby->updateProblem(problem); };
    const FailureReport report = snackBarReport(this, QStringLiteral("Could not update the problem. Try again."));
    // Runs outside m_action, so the footer's buttons do not turn busy meanwhile; kick() does the
    // same.
    co_await runUserAction(this, QStringLiteral("update problem"), send, report);
}

// Takes the member by value: the row that started this may be rebuilt while the question is open,
// and the name and id are still needed afterwards.
QCoro::Task<> LobbyScreen::kick(RoomMember member)
{
    QPointer<LobbyScreen> self(this);
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    const QString name = member.label();
    const bool confirmed = co_await confirmDestructive(
        this, QStringLiteral("Remove ") + name + QStringLiteral("?"),
        QStringLiteral("They will be sent back to the join screen. They can rejoin with the room code unless you lock "
                       "the room."),
        QStringLiteral("REMOVE"), QStringLiteral("CANCEL"));
    if (!confirmed || !self)
        co_return;
    const QString userId = member.userId();
    const std::function<QCoro::Task<>()> send = [lobby, userId] { return lobby->kick(userId); };
    const FailureReport report = snackBarReport(this, QStringLiteral("Could not remove ") + name + QStringLiteral("."));
    co_await runUserAction(this, QStringLiteral("kick"), send, report);
}

QCoro::Task<> LobbyScreen::toggleReady()
{
    const std::optional<RoomMember> mine = LobbyController::membershipOf(m_members, m_me);
    // Asks for the opposite of the current state. A ready member gives false; one who is not
    // ready, or has no entry in the list, gives true.
    const bool ready = !(mine && mine->isReady());
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    const std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    const std::function<QCoro::Task<>()> send = [lobby, haptics, ready] {
        return readyWithHaptic(lobby, haptics, ready);
    };
    const FailureReport report = snackBarReport(this, QStringLiteral("Could not update your status."));
    co_await m_action.run(QStringLiteral("set ready"), send, report);
}

QCoro::Task<> LobbyScreen::toggleLock()
{
    if (!m_room)
        co_return;
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    // The wanted state is settled at the press and captured by value, so a room update before the
    // request runs cannot turn a lock into an unlock.
    const bool lock = !m_room->isLocked();
    const std::function<QCoro::Task<>()> send = [lobby, lock] { return lobby->setLocked(lock); };
    const FailureReport report = snackBarReport(this, QStringLiteral("Could not change the room lock."));
    co_await m_action.run(QStringLiteral("lock room"), send, report);
}

QCoro::Task<> LobbyScreen::start()
{
    const std::function<QCoro::Task<>()> begin = [this] { return startSession(); };
    const FailureReport report = [this](const std::exception_ptr& failure) {
        QString message = QStringLiteral("Could not start the session.");
        try {
            // An exception_ptr does not reveal its type, so it is thrown again and sorted by the
            // handlers. Status 403 is the server refusing this user and gets its own words, while
            // other API errors invite another try.
            std::rethrow_exception(failure);
        } catch (const ApiError& error) {
            message = error.statusCode() == 403 ? QStringLiteral("Only the host can start the session.")
                                                : QStringLiteral("Could not start the session. Try again.");
        } catch (...) {
            // Not the server's refusal: the plain message.
        }
        showSnackBar(this, message);
    };
    co_await m_action.run(QStringLiteral("start session"), begin, report);
}

// The work behind start(), run by m_action. A failed request throws out of the first await and
// ends in start()'s message, so the haptic and the navigation happen only with a session in hand.
// Self is checked after each wait, since either can outlast the screen.
QCoro::Task<> LobbyScreen::startSession()
{
    QPointer<LobbyScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const std::shared_ptr<LobbyController> lobby = m_lobby;
    const GameSession session = co_await lobby->startSession(m_room, m_members);
    if (!self)
        co_return;
    co_await container->read(hapticServiceProvider)->submit();
    if (!self)
        co_return;
    // Both flags are set before navigating, while the screen is known to exist. Without the first,
    // the end of this coroutine would free the buttons during the change of page.
    m_action.stayBusy();  // on the way to the session
    m_joining = true;  // the room's own change must not navigate a second time
    AppNavigation::goTeamPlay(self, session.id());
}

} // namespace qm

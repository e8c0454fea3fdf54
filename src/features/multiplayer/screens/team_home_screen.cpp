/*
 * Builds the team entry page and keeps it in step with two provider values: the signed-in user and
 * the room the user may still be in. The constructor lays out a fixed frame with an empty slot,
 * and a render on each change of user fills that slot with a signed-out, signed-in, error or
 * loading view. The signed-in view holds a nested slot with its own subscription, so a change of
 * room rebuilds the resume card and leaves the rest alone. Taps lead on to other routes; resuming
 * an active room first awaits a session lookup, so that path has to cope with the screen being
 * gone by the time it ends.
 */
#include "features/multiplayer/screens/team_home_screen.h"

#include "core/layout/max_width_box.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_page.h"
#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/hero_illustration.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/realtime/session_lookup.h"
#include "features/multiplayer/widgets/connection_banner.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// Shared by the connection banner and the content columns, so both are given the same width limit.
constexpr qreal kHomeMaxWidth = 720;
constexpr qreal kDisabledOpacity = 0.6;
constexpr AppIcon kQrScanner{0xf206};
constexpr AppIcon kPlay{0xe037};
constexpr AppIcon kLogout{0xe9ba};

// What one action card shows and does. The first four fields are given in this order by the brace
// initialisers below; the last two can be left out, which gives an enabled, plain card.
struct ActionCardSpec {
    AppIcon icon;
    QString title;
    QString subtitle;
    std::function<void()> onTap;
    // Having a value is what disables the card: the text takes the place of the subtitle, the lock
    // replaces the icon and onTap is not passed on.
    std::optional<QString> disabledReason;
    bool highlighted = false;
};

// The screen's tappable row: icon tile, upper-case title, one line under it,
// chevron. A disabled card shows a lock and its reason, dimmed; the
// highlighted one is drawn in ink.
QWidget* actionCard(const ActionCardSpec& spec)
{
    const bool disabled = spec.disabledReason.has_value();
    // A disabled card is drawn at 60 %: each colour mixed with the page's,
    // the whole card in one tone (an opacity effect over the card and its
    // shadow drew it in two).
    const auto dimmed = [disabled](ColorRole color) -> ColorRole {
        if (!disabled)
            return color;
        // Returns a role, not a finished colour, so the mix is worked out from whichever palette
        // it is later given. With 0.6, a channel at 250 in the background and 50 in the colour
        // becomes 250 - 200 * 0.6 = 130.
        return [color](const AppPalette& p) { return lerpColor(p.background, color(p), kDisabledOpacity); };
    };
    // A highlighted card is filled with ink, so its text has to switch to the background colour to
    // stay readable; the muted text is the same colour at 75 %.
    const ColorRole text = dimmed(spec.highlighted ? ColorRoles::background() : ColorRoles::ink());
    const ColorRole muted = dimmed(spec.highlighted ? ColorRoles::withOpacity(ColorRoles::background(), 0.75)
                                                    : ColorRoles::inkMuted());
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* tile = new RoundedBox(spec.highlighted ? ColorRoles::withOpacity(ColorRoles::background(), 0.16)
                                                 : dimmed(ColorRoles::surfaceAlt()),
                                {}, 12);
    tile->setFixedSize(44, 44);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new KitIcon(disabled ? KitIcons::lock : spec.icon, 22, text, tile), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = columnOf(texts, 4);
    auto* title = new KitText(spec.title.toUpper(), TextRoles::titleSmall(), text);
    title->setStyleAdjust([](TextStyle s) { return s.withWeight(700).withLetterSpacing(1.2); });
    column->addWidget(title);
    // Chosen once and used for both the visible line and the accessible name, so a screen reader
    // hears the reason for a disabled card as well.
    const QString line = disabled ? *spec.disabledReason : spec.subtitle;
    auto* subtitle = new KitText(line, TextRoles::bodySmall(), muted);
    subtitle->setObjectName(QStringLiteral("action_card_subtitle"));
    column->addWidget(subtitle);
    row->addWidget(texts, 1);
    row->addWidget(new KitIcon(KitIcons::chevronRight, 22, muted, content), 0, Qt::AlignVCenter);

    // Highlighted is tested before disabled, so it decides the fill if both are set. An enabled
    // plain card leaves the role unset when it goes to AppCard.
    ColorRole fill;
    if (spec.highlighted)
        fill = ColorRoles::ink();
    else if (disabled)
        fill = dimmed(ColorRoles::surface());
    auto* card = new AppCard(content, AppCard::insetsSymmetric(18, 16), false, disabled ? std::function<void()>() : spec.onTap,
                             fill);
    // The press area is what takes the focus: it is the node read.
    QWidget* node = card->pressScale() ? static_cast<QWidget*>(card->pressScale()) : card;
    // The whole card reads as one button, for example "JOIN ROOM. Enter the room code or scan the
    // QR on the host's screen." The title is spoken as written in the spec, while the visible one
    // is upper-cased.
    Accessibility::makeSingleNode(node, QAccessible::Button, spec.title + QStringLiteral(". ") + line);
    if (disabled)
        card->setEnabled(false);
    return card;
}

QWidget* teamIllustration()
{
    auto* fallback = new DeckCoverStack({DeckId::see, DeckId::think, DeckId::build}, 64);
    auto* hero = new HeroIllustration(HeroIllustration::kTeam, fallback, 160);
    hero->setObjectName(QStringLiteral("team_illustration"));
    return hero;
}

// The common column of the signed-in and signed-out views; the key becomes its object name, which
// tells the two apart.
StepColumn* contentColumn(const QString& key)
{
    auto* list = new StepColumn(kHomeMaxWidth, QMarginsF(16, 8, 16, 48), 0);
    list->setObjectName(key);
    return list;
}

// One slot that shows what its build makes of the providers it watches,
// made anew on every change; nothing takes no room.
class WatchedSlot : public QWidget {
public:
    using Build = std::function<QWidget*(qm::WidgetRef&)>;
    // The layout has to exist before the first render, because render adds the built widget to it.
    // That is why renderNow is called in the body, after columnOf.
    WatchedSlot(qm::ProviderContainer& container, Build build)
        : m_build(std::move(build)), m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
    {
        columnOf(this);
        m_ref.renderNow();
    }

private:
    void render(qm::WidgetRef& ref)
    {
        QWidget* next = m_build(ref);
        if (m_content) {
            // deleteLater frees the old content only once control is back in the event loop.
            // Hiding it at once keeps it from being laid out beside its replacement until then.
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = next;
        if (m_content)
            layout()->addWidget(m_content);
        // The first render runs in the constructor, before the slot has a parent, and showing a
        // parentless widget would open it as a window of its own. Later renders have a parent, and
        // there show is needed to undo an earlier hide.
        if (!m_content)
            hide();
        else if (parentWidget())
            show();
    }

    Build m_build;
    QWidget* m_content = nullptr;
    // Declared last so that it is destroyed first: its subscriptions end while m_build and
    // m_content, which its callback uses, still exist.
    qm::WidgetRef m_ref;
};

} // namespace

// The container is kept as a plain pointer and not owned, so it must outlive the screen. The
// scaffold and the slot start without a parent and get one when they are placed in layouts below.
TeamHomeScreen::TeamHomeScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_scaffold(new PageScaffold(QStringLiteral("PLAY WITH TEAM"), PageScaffold::Leading::back))
    , m_slot(new QWidget)
    , m_signOut(nullptr)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("team_home_screen"));
    markAppPage(this);
    QPointer<TeamHomeScreen> self(this);
    m_signOut = new IconButton(kLogout, QStringLiteral("Sign out"), [self] {
        if (!self)
            return;
        // Not caught here: a failed sign-out leaves the user signed in.
        self->m_container->read(authRepositoryProvider)->signOut();
    });
    m_signOut->setObjectName(QStringLiteral("team_sign_out"));
    m_signOut->setToolTip(QStringLiteral("Sign out"));
    // Hidden until render finds a signed-in user, so it does not show while the sign-in state is
    // still unknown.
    m_signOut->hide();
    m_scaffold->addAction(m_signOut);
    auto* page = new QWidget;
    auto* column = columnOf(page);
    column->addWidget(connectionBannerAt(container, kHomeMaxWidth));
    columnOf(m_slot);
    column->addWidget(m_slot, 1);
    m_scaffold->setBody(page);
    columnOf(this)->addWidget(new ReducedMotionListener(container, m_scaffold, this));
    // Has to come last: render sets the visibility of m_signOut and fills m_slot, so both must be
    // created and laid out by now.
    m_ref.renderNow();
}

TeamHomeScreen::~TeamHomeScreen() = default;

// Runs each time the screen is shown, not just once. Invalidating the room provider makes the
// resume slot, if the signed-in view is up, evaluate its card again.
void TeamHomeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The room may have moved on while the screen was away (its session
    // finished): the resume card is read again rather than offered stale.
    m_container->invalidate(activeTeamRoomProvider);
    // The first route has nowhere to go back to: a close button goes home.
    qm::Router* router = AppNavigation::routerFor(this);
    // A missing router counts as no way back, so the leading button becomes a close button in that
    // case too.
    const bool canGoBack = router && router->canPop();
    IconButton* leading = m_scaffold->leadingButton();
    if (!leading || canGoBack)
        return;
    leading->setGlyph(AppIcons::close);
    leading->setObjectName(QStringLiteral("page_close"));
    leading->setAccessibleName(QStringLiteral("Close"));
    leading->setToolTip(QStringLiteral("Close"));
    QPointer<TeamHomeScreen> self(this);
    m_scaffold->setOnLeading([self] {
        if (self)
            AppNavigation::goHome(self);
    });
}

// Picks the body from the sign-in state. An unchanged state returns early and keeps the present
// widgets; otherwise the whole body is replaced.
void TeamHomeScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<std::optional<AuthUser>> user = ref.watch(currentUserProvider);
    if (m_shown && *m_shown == user)
        return;
    m_shown = user;
    // There are two levels here: a null pointer means no answer is known yet, while a pointer to
    // an empty optional means the answer is known and nobody is signed in.
    const std::optional<AuthUser>* known = user.valueOrNull();
    m_signOut->setVisible(known && known->has_value());
    QWidget* body = nullptr;
    // A known value is tested first, so a user already known stays on screen even while the
    // provider reloads or reports an error.
    if (known) {
        body = known->has_value() ? signedInView(**known) : signedOutView();
    } else if (user.hasError() && !user.isLoading()) {
        // The retry captures the container pointer and not the screen, so it needs no guard for
        // the screen's lifetime. Invalidating the provider asks for the user afresh, and the watch
        // in render picks up the outcome.
        body = new ErrorStateView(QStringLiteral("Could not check your sign-in"), user.error(),
                                  [container = m_container] { container->invalidate(currentUserProvider); },
                                  QStringLiteral("TRY AGAIN"));
        body->setObjectName(QStringLiteral("team_home_error"));
    } else {
        // Also reached when an earlier error is being retried, since the error branch asks that
        // nothing is loading; the spinner then stands in for the error view.
        body = new QWidget;
        body->setObjectName(QStringLiteral("team_home_loading"));
        auto* spinner = new Spinner(32, body);
        spinner->setSpinning(true);
        columnOf(body)->addWidget(spinner, 0, Qt::AlignCenter);
    }
    replaceChild(m_slot, body);
}

// Nothing here waits for the sign-in to finish: once currentUserProvider changes, render swaps
// this view for the signed-in one.
QWidget* TeamHomeScreen::signedOutView()
{
    StepColumn* list = contentColumn(QStringLiteral("team_signed_out"));
    list->addWidget(teamIllustration(), 0, Qt::AlignHCenter);
    list->addSpacing(16);
    auto* heading = new KitText(QStringLiteral("Thinking together needs a name"), TextRoles::headlineSmall(),
                                ColorRoles::ink());
    heading->setAlignment(Qt::AlignHCenter);
    list->addWidget(heading);
    list->addSpacing(8);
    auto* line = new KitText(QStringLiteral("Sign in with your email, or pick a nickname and join as a guest. Solo keeps "
                                            "working without either."),
                             TextRoles::bodyMedium(), ColorRoles::inkMuted());
    line->setAlignment(Qt::AlignHCenter);
    list->addWidget(line);
    list->addSpacing(24);
    QPointer<TeamHomeScreen> self(this);
    auto* signIn = filledButton(QStringLiteral("SIGN IN"), [self] {
        if (self)
            AppNavigation::pushSignIn(self);
    });
    signIn->setObjectName(QStringLiteral("team_sign_in"));
    signIn->setFullWidth(true);
    list->addWidget(signIn);
    list->addStretch(1);
    return list;
}

// The view is built from the user as it is now. A change of user, such as a guest signing in with
// an email, gives a new view through render.
QWidget* TeamHomeScreen::signedInView(const AuthUser& user)
{
    StepColumn* list = contentColumn(QStringLiteral("team_signed_in"));
    list->addWidget(teamIllustration(), 0, Qt::AlignHCenter);
    list->addSpacing(16);
    auto* playingAs = new KitText(QStringLiteral("Playing as ") + user.label(), TextRoles::titleLarge(), ColorRoles::ink());
    playingAs->setObjectName(QStringLiteral("team_playing_as"));
    playingAs->setAlignment(Qt::AlignHCenter);
    list->addWidget(playingAs);
    // A guest gets a fixed line and others their email. A user without an email gives an empty
    // string, and then the line is left out together with its 4 px gap.
    const QString identity = user.isGuest() ? QStringLiteral("Guest — you can join a room and play.")
                                            : user.email().value_or(QString());
    if (!identity.isEmpty()) {
        list->addSpacing(4);
        auto* line = new KitText(identity, TextRoles::bodyMedium(), ColorRoles::inkMuted());
        line->setObjectName(QStringLiteral("team_identity"));
        line->setAlignment(Qt::AlignHCenter);
        list->addWidget(line);
    }
    list->addSpacing(24);
    list->addWidget(resumeSection());

    QPointer<TeamHomeScreen> self(this);
    ActionCardSpec create{KitIcons::add, QStringLiteral("CREATE ROOM"),
                          QStringLiteral("Set the problem, invite your team, and host the session."), [self] {
                              if (self)
                                  AppNavigation::goTeamCreate(self);
                          }};
    // The tap handler is already in the spec, but a reason is enough to turn it off. Guests get
    // the sign-in link under the join card as their way to hosting.
    if (user.isGuest())
        create.disabledReason = QStringLiteral("Guests cannot create rooms. Sign in with your email to host a session.");
    QWidget* createCard = actionCard(create);
    createCard->setObjectName(QStringLiteral("team_create_card"));
    list->addWidget(createCard);
    list->addSpacing(12);
    QWidget* joinCard = actionCard({kQrScanner, QStringLiteral("JOIN ROOM"),
                                    QStringLiteral("Enter the room code or scan the QR on the host's screen."), [self] {
                                        if (self)
                                            AppNavigation::goTeamJoin(self);
                                    }});
    joinCard->setObjectName(QStringLiteral("team_join_card"));
    list->addWidget(joinCard);
    if (user.isGuest()) {
        list->addSpacing(12);
        auto* host = textButton(QStringLiteral("Sign in with email to host"), [self] {
            if (self)
                AppNavigation::pushSignIn(self);
        });
        host->setObjectName(QStringLiteral("team_guest_sign_in"));
        list->addWidget(host, 0, Qt::AlignHCenter);
    }
    list->addStretch(1);
    return list;
}

// The slot has its own subscription to the active room, so the resume card can come and go without
// rebuilding the view around it.
QWidget* TeamHomeScreen::resumeSection()
{
    QPointer<TeamHomeScreen> self(this);
    auto* slot = new WatchedSlot(*m_container, [self](qm::WidgetRef& ref) -> QWidget* {
        const qm::AsyncValue<std::optional<Room>> value = ref.watch(activeTeamRoomProvider);
        const std::optional<Room>* known = value.valueOrNull();
        // Loading and error count as no room even if an older value is still held, so after
        // showEvent invalidates the provider a stale card is not offered during the new read.
        if (value.isLoading() || value.hasError() || !known || !known->has_value())
            return nullptr;
        // Copied because the tap handler below keeps the room beyond this call, when the watched
        // value may have been replaced.
        const Room room = **known;
        const bool active = room.status() == RoomStatus::active;
        // With code AB12 and problem "Late buses" the line is "AB12 — Late buses"; a problem that
        // is empty or just spaces gives "Room AB12 is still going."
        const QString subtitle = room.problem().trimmed().isEmpty()
                                     ? QStringLiteral("Room ") + room.code() + QStringLiteral(" is still going.")
                                     : room.code() + QStringLiteral(" — ") + room.problem();
        ActionCardSpec spec{kPlay, active ? QStringLiteral("REJOIN SESSION") : QStringLiteral("RESUME SESSION"), subtitle,
                            [self, room, active] {
                                // The returned task is dropped on purpose of the tap handler: a
                                // QCoro task starts at once and runs on without being awaited.
                                if (self)
                                    self->resume(room, active);
                            }};
        spec.highlighted = true;
        auto* box = new QWidget;
        auto* column = columnOf(box);
        QWidget* card = actionCard(spec);
        card->setObjectName(QStringLiteral("team_resume_card"));
        column->addWidget(card);
        // The gap to the create card is inside the box, so it disappears with the card when there
        // is no room to resume.
        column->addSpacing(12);
        return box;
    });
    slot->setObjectName(QStringLiteral("team_resume_section"));
    return slot;
}

// Goes to the lobby for a room that was not active when its card was built, and otherwise to the
// running session. The room is taken by value because the coroutine still needs it after the wait,
// when the card that held it may be deleted.
QCoro::Task<> TeamHomeScreen::resume(Room room, bool wasActive)
{
    if (!wasActive) {
        AppNavigation::goTeamLobby(this, room.id());
        co_return;
    }
    // The screen can be deleted during the wait, so after the co_await the code goes through this
    // pointer and not through this.
    QPointer<TeamHomeScreen> self(this);
    std::optional<GameSession> session;
    try {
        const std::shared_ptr<SessionLookup> lookup = m_container->read(sessionLookupProvider);
        session = co_await lookup->forRoom(room.id());
    } catch (...) {
        // A failed lookup is logged and leaves session empty, so it ends the same way as a lookup
        // that finds nothing: in the room's lobby.
        qDebug().noquote() << "could not resolve the session to resume:" << qm::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (session)
        AppNavigation::goTeamPlay(self, session->id());
    else
        AppNavigation::goTeamLobby(self, room.id());
}

} // namespace qm

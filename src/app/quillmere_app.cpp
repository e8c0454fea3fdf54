#include "app/quillmere_app.h"

#include "app/after_first_frame.h"
#include "app/bootstrap.h"
#include "app/single_instance.h"
#include "app/splash_screen.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/font_warm_up.h"
#include "core/theme/media_settings.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/provider_scope.h"
#include "data/local/asset_locator.h"
#include "data/providers/preferences_provider.h"
#include "features/canvas/screens/canvas_screen.h"
#include "features/home/screens/home_screen.h"
#include "features/home/screens/ideas_screen.h"
#include "features/home/screens/opportunity_detail_screen.h"
#include "features/home/screens/profile_screen.h"
#include "features/multiplayer/screens/create_room_screen.h"
#include "features/multiplayer/screens/final_vote_screen.h"
#include "features/multiplayer/screens/join_room_screen.h"
#include "features/multiplayer/screens/lobby_screen.h"
#include "features/multiplayer/screens/reveal_screen.h"
#include "features/multiplayer/screens/sign_in_screen.h"
#include "features/multiplayer/screens/team_canvas_screen.h"
#include "features/multiplayer/screens/team_card_screen.h"
#include "features/multiplayer/screens/team_home_screen.h"
#include "features/multiplayer/screens/team_summary_screen.h"
#include "features/multiplayer/screens/vote_screen.h"
#include "features/multiplayer/widgets/team_check_in_section.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/retrieval/screens/recall_screen.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/screens/daily_screen.h"
#include "features/solo/screens/mode_select_screen.h"
#include "features/solo/screens/opportunity_canvas_screen.h"
#include "features/solo/screens/problem_setup_screen.h"
#include "features/solo/screens/summary_screen.h"

#include "qm/errors.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

const qm::StateProvider<std::shared_ptr<const AppScreens>> appScreensProvider(
    [](qm::Ref&) { return std::shared_ptr<const AppScreens>(); }, {.name = "appScreensProvider"});

const qm::Provider<std::shared_ptr<qm::Router>> appRouterProvider(
    [](qm::Ref& ref) {
        // Read, not watched: the router is made once and never rebuilt.
        const std::shared_ptr<const AppScreens> screens = ref.read(appScreensProvider);
        return std::make_shared<qm::Router>(appRouterConfig(screens ? *screens : AppScreens{}));
    },
    {.name = "appRouterProvider"});

namespace {

// The team check-in among home's sections: the team feature builds it, but
// sits below home and so cannot make the section itself.
HomeSection* teamCheckInSection(qm::ProviderContainer& container)
{
    return new HomeSection(container, QString::fromLatin1(TeamCheckInSection::kKey),
                           [&container](qm::WidgetRef& ref, QWidget*) { return TeamCheckInSection::build(ref, container); });
}

} // namespace

AppScreens standardScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.splash = [&container] { return new SplashScreen(container); };
    screens.onboarding = [&container] { return new OnboardingScreen(container); };
    screens.home = [&container] { return new HomeScreen(container, &teamCheckInSection); };
    screens.opportunityDetail = [&container](const QString& id) { return new OpportunityDetailScreen(container, id); };
    screens.modeSelect = [&container] { return new ModeSelectScreen(container); };
    screens.problemSetup = [&container](SoloMode mode) { return new ProblemSetupScreen(container, mode); };
    screens.summary = [&container](const QString& sessionId) { return new SummaryScreen(container, sessionId); };
    screens.dailyCard = [&container] { return new DailyCardScreen(container); };
    screens.recall = [&container](const QString& sessionId) { return new RecallScreen(container, sessionId); };
    screens.cardPlay = [&container](const QString& sessionId) { return new CardPlayScreen(container, sessionId); };
    screens.canvas = [&container](const QString& sessionId) { return new CanvasScreen(container, sessionId); };
    screens.opportunityCanvas = [&container](const QString& sessionId) {
        return new OpportunityCanvasScreen(container, sessionId);
    };
    screens.ideas = [&container] { return new IdeasScreen(container); };
    screens.profile = [&container] { return new ProfileScreen(container); };
    screens.signIn = [&container] { return new SignInScreen(container); };
    screens.teamHome = [&container] { return new TeamHomeScreen(container); };
    screens.createRoom = [&container] { return new CreateRoomScreen(container); };
    screens.joinRoom = [&container] { return new JoinRoomScreen(container); };
    screens.teamCanvas = [&container](const QString& id) { return new TeamCanvasScreen(container, id); };
    screens.reveal = [&container](const QString& cardId) { return new RevealScreen(container, cardId); };
    screens.vote = [&container](const QString& cardId) { return new VoteScreen(container, cardId); };
    screens.finalVote = [&container](const QString& sessionId) { return new FinalVoteScreen(container, sessionId); };
    screens.lobby = [&container](const QString& roomId) { return new LobbyScreen(container, roomId); };
    screens.teamCard = [&container](const QString& sessionId) { return new TeamCardScreen(container, sessionId); };
    screens.teamSummary = [&container](const QString& sessionId) { return new TeamSummaryScreen(container, sessionId); };
    // The screens of later subsystems join here as they land; until then
    // their routes show the not-found screen.
    return screens;
}

QuillmereApp::QuillmereApp(std::vector<qm::Override> overrides, qm::Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , m_container(std::make_unique<qm::ProviderContainer>(std::move(overrides), scheduler))
    , m_theme(new ThemeController(false, this))
    , m_appearance(new DesktopAppearance(this))
{
    setWindowTitle(QStringLiteral("Vesk"));
    setObjectName(QStringLiteral("quillmere_app"));
    setAttribute(Qt::WA_StyledBackground);
    // The kit's small views (entrances, press feedback, snack bars) find the
    // container through the root view.
    ProviderScope::attach(this, *m_container);
    // Every committed local write reaches the views that show it from here on.
    m_container->read(localWriteRefreshProvider);
    // The first frame is the splash's background alone, which no rule of
    // the style sheet reaches: the sheet is made and parsed, and the widgets
    // polished under it, once that frame is on screen (and after the
    // desktop's scheme is known, so that a dark desktop parses one sheet).
    m_theme->attach(this, ThemeController::StyleSheet::later);
    AfterFirstFrame::of(this).add(AfterFirstFrame::Step::styleSheet, [this] { m_theme->applyStyleSheet(); });
    applyAppearance(false);

    m_container->notifier(appScreensProvider).set(std::make_shared<const AppScreens>(standardScreens(*m_container)));
    m_router = m_container->read(appRouterProvider);
    AppNavigation::setApplicationRouter(m_router.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router->view());

    connect(m_appearance, &DesktopAppearance::changed, this, [this] { applyAppearance(true); });

    KeyboardSupport::install();
    Accessibility::setRole(this, QAccessible::Window);
    // The pages hold the controls; the frame around them is no Tab stop
    // (Escape still reaches the router through it).
    m_router->view()->setFocusPolicy(Qt::NoFocus);
    // Each new page (a route, a tab) starts at its first control, once it
    // is in place.
    connect(m_router.get(), &qm::Router::stackChanged, this, [this] {
        QMetaObject::invokeMethod(this, &QuillmereApp::focusCurrentPage, Qt::QueuedConnection);
    });
    for (int i = 0; i < 4; ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            qm::ShellNavigation* shell = m_router->shell();
            if (shell && !OverlayRoute::topOf(this) && i < shell->branchCount())
                shell->goBranch(i);
        });
    }
    m_saveGeometry.setSingleShot(true);
    m_saveGeometry.setInterval(400);
    connect(&m_saveGeometry, &QTimer::timeout, this, [this] {
        // Nothing waits on this write, and an exception may not leave a
        // timer: a folder that cannot be written only costs the next run the
        // window's place.
        try {
            m_container->read(preferencesProvider)
                ->setString(QLatin1String(kGeometryKey), QString::fromLatin1(saveGeometry().toBase64()));
        } catch (...) {
            qDebug().noquote() << "saving the window's place failed:" << qm::errorText(std::current_exception());
        }
    });
}

QuillmereApp::~QuillmereApp()
{
    // Pages go before the container whose providers they watch.
    if (m_router) {
        delete m_router->view();
        AppNavigation::setApplicationRouter(nullptr);
    }
}

void QuillmereApp::watchDesktop()
{
    m_appearance->watchSystem();
    applyAppearance(false);
}

QRect QuillmereApp::firstGeometry(const QRect& workArea)
{
    const int w = workArea.width() > 0 && workArea.width() < kLargestFirstSize.width() ? workArea.width()
                                                                                       : kLargestFirstSize.width();
    const int h = workArea.height() > 0 && workArea.height() < kLargestFirstSize.height()
        ? workArea.height()
        : kLargestFirstSize.height();
    const int x = std::max(0, workArea.left() + (workArea.width() - w) / 2);
    const int y = std::max(0, workArea.top() + (workArea.height() - h) / 2);
    return QRect(x, y, w, h);
}

void QuillmereApp::placeWindow()
{
    setMinimumSize(kMinimumSize);
    std::optional<QString> saved;
    try {
        saved = m_container->read(preferencesProvider)->getString(QLatin1String(kGeometryKey));
    } catch (...) {
        // The window opens where a first run's does; the settings load
        // reports the same failure through the splash.
        qDebug().noquote() << "reading the window's place failed:" << qm::errorText(std::current_exception());
    }
    if (!saved || !restoreGeometry(QByteArray::fromBase64(saved->toLatin1()))) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        setGeometry(firstGeometry(screen ? screen->availableGeometry() : QRect()));
    }
    m_placed = true;
}

void QuillmereApp::saveGeometrySoon()
{
    if (m_placed)
        m_saveGeometry.start();
}

void QuillmereApp::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveGeometrySoon();
}

void QuillmereApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    saveGeometrySoon();
}

void QuillmereApp::keyPressEvent(QKeyEvent* event)
{
    // Escape (and alt+Left, which arrives as Escape) that no page took:
    // the focus sits outside the pages, or on the window itself.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        KeyboardSupport::goBack(m_router->currentPage() ? m_router->currentPage() : this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuillmereApp::focusCurrentPage()
{
    QWidget* page = m_router->currentPage();
    if (!page || OverlayRoute::topOf(this))
        return;
    QWidget* focus = QApplication::focusWidget();
    // A page that placed the focus itself, or a tab the user is on, keeps it.
    if (focus && (page->isAncestorOf(focus) || focus->objectName().startsWith(QLatin1String("app_shell_"))))
        return;
    KeyboardSupport::focusFirstControl(page);
}

void QuillmereApp::applyAppearance(bool animate)
{
    m_theme->setDark(m_appearance->isDark(), animate);
    m_theme->setPlatformTextScale(m_appearance->textScale());
    m_container->notifier(mediaSettingsProvider)
        .set(MediaSettings{m_theme->textScale(), m_appearance->disableAnimations(), m_theme->isDark()});
}

int runQuillmereApp(QApplication& application)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A desktop window has no orientations to ask for.
    const QString fonts = QDir(AssetLocator::root()).filePath(QStringLiteral("fonts"));
    // Held until the application ends.
    const SingleInstanceLock instance(applicationSupportFolder());
    if (!instance.held()) {
        AppFonts::load(fonts);
        qDebug().noquote() << "start-up:" << AlreadyRunningNotice::kMessage;
        AlreadyRunningNotice notice;
        notice.show();
        application.exec();
        return 1;
    }
    QuillmereApp root;
    // The faces are registered once the first frame is painted, before the
    // splash shows any text: its first frame is the background alone. Their
    // engines are then made while the splash shows, not by the first screen.
    AfterFirstFrame& afterFirstFrame = AfterFirstFrame::of(&root);
    afterFirstFrame.add(AfterFirstFrame::Step::fonts, [fonts, &root] {
        AppFonts::load(fonts);
        warmUpFonts(&root);
    });
    // The splash looks the same in both themes, and the portal's answers
    // come in later turns anyway: the first frame does not wait for the
    // calls that ask for them.
    afterFirstFrame.add(AfterFirstFrame::Step::desktop, [&root] { root.watchDesktop(); });
    root.placeWindow();
    root.show();
    return application.exec();
}

} // namespace qm

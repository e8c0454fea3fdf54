#include "app/quillmere_app.h"

#include "app/bootstrap.h"
#include "app/single_instance.h"
#include "app/splash_screen.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/media_settings.h"
#include "core/theme/theme_controller.h"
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
#include "features/retrieval/recall_screen.h"
#include "features/solo/screens/card_play_screen.h"
#include "features/solo/screens/daily_screen.h"
#include "features/solo/screens/mode_select_screen.h"
#include "features/solo/screens/opportunity_canvas_screen.h"
#include "features/solo/screens/problem_setup_screen.h"
#include "features/solo/screens/summary_screen.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QVBoxLayout>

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

AppScreens standardScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.splash = [&container] { return new SplashScreen(container); };
    screens.onboarding = [&container] { return new OnboardingScreen(container); };
    screens.home = [&container] { return new HomeScreen(container, &TeamCheckInSection::create); };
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
    m_theme->attach(this);
    applyAppearance(false);

    m_container->notifier(appScreensProvider).set(std::make_shared<const AppScreens>(standardScreens(*m_container)));
    m_router = m_container->read(appRouterProvider);
    AppNavigation::setApplicationRouter(m_router.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router->view());

    connect(m_appearance, &DesktopAppearance::changed, this, [this] { applyAppearance(true); });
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
    AppFonts::load(QDir(AssetLocator::root()).filePath(QStringLiteral("fonts")));
    // Held until the application ends.
    const SingleInstanceLock instance(applicationSupportFolder());
    if (!instance.held()) {
        qDebug().noquote() << "start-up:" << AlreadyRunningNotice::kMessage;
        AlreadyRunningNotice notice;
        notice.show();
        application.exec();
        return 1;
    }
    QuillmereApp root;
    root.watchDesktop();
    root.resize(420, 760);
    root.show();
    return application.exec();
}

} // namespace qm

/*
 * Sets up a complete app environment in a temporary folder and drives its screens from a test. The
 * constructor opens the session and card stores and builds a container over them; a test then
 * seeds records and shows either a router in a plain window or the whole app. Only one of the two
 * is up at a time, and the accessors pick whichever it is. Both use the same stores, clock and
 * scheduler through one list of overrides. Actions here end by draining the event queue, so that a
 * test looks at a settled window.
 */
#include "support/screen_world.h"

#include "app/bootstrap.h"
#include "app/quillmere_app.h"

#include "core/motion/motion.h"
#include "core/routing/app_routes.h"
#include "core/services/settings_providers.h"
#include "core/widgets/provider_scope.h"
#include "core/widgets/view_finder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"

#include "qm/prefs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm::test {

namespace {

// The page has no parent yet, carries the key as its object name and shows its location as text,
// so a test can tell which route led to it.
QWidget* standIn(const char* key, const QString& location)
{
    auto* page = new QLabel(location);
    page->setObjectName(QString::fromLatin1(key));
    return page;
}

// A screen given by the test wins. The lambda keeps the key as a bare pointer, so keys must be
// string literals; the location is copied.
AppScreens::Plain standInPlain(AppScreens::Plain given, const char* key, QString location)
{
    if (given)
        return given;
    return [key, location] { return standIn(key, location); };
}

AppScreens::WithId standInWithId(AppScreens::WithId given, const char* key, QString pattern)
{
    if (given)
        return given;
    // The pattern is filled in only when the page is built, since the id is not known before.
    return [key, pattern](const QString& id) { return standIn(key, AppRoutes::fill(pattern, id)); };
}

// Fills every empty screen of the table with its stand-in.
AppScreens withStandIns(AppScreens s)
{
    s.splash = standInPlain(s.splash, "splash_page", AppRoutes::splash);
    s.onboarding = standInPlain(s.onboarding, "onboarding_page", AppRoutes::onboarding);
    s.modeSelect = standInPlain(s.modeSelect, "mode_select_page", AppRoutes::modes);
    // This screen takes a mode rather than nothing or an id, so neither helper fits it.
    if (!s.problemSetup)
        s.problemSetup = [](SoloMode mode) {
            return standIn("problem_setup_page", AppRoutes::pathProblem(mode));
        };
    s.dailyCard = standInPlain(s.dailyCard, "daily_card_page", AppRoutes::daily);
    s.recall = standInWithId(s.recall, "recall_page", AppRoutes::recall);
    s.cardPlay = standInWithId(s.cardPlay, "card_play_page", AppRoutes::play);
    s.canvas = standInWithId(s.canvas, "canvas_page", AppRoutes::canvas);
    s.opportunityCanvas =
        standInWithId(s.opportunityCanvas, "opportunity_canvas_page", AppRoutes::opportunityCanvas);
    s.summary = standInWithId(s.summary, "summary_page", AppRoutes::summary);
    s.signIn = standInPlain(s.signIn, "sign_in_page", AppRoutes::signIn);
    s.teamHome = standInPlain(s.teamHome, "team_home_page", AppRoutes::team);
    s.createRoom = standInPlain(s.createRoom, "create_room_page", AppRoutes::teamCreate);
    s.joinRoom = standInPlain(s.joinRoom, "join_room_page", AppRoutes::teamJoin);
    s.lobby = standInWithId(s.lobby, "lobby_page", AppRoutes::teamLobby);
    s.teamCard = standInWithId(s.teamCard, "team_card_page", AppRoutes::teamPlay);
    s.reveal = standInWithId(s.reveal, "reveal_page", AppRoutes::teamReveal);
    s.vote = standInWithId(s.vote, "vote_page", AppRoutes::teamVote);
    s.teamCanvas = standInWithId(s.teamCanvas, "team_canvas_page", AppRoutes::teamCanvas);
    s.finalVote = standInWithId(s.finalVote, "final_vote_page", AppRoutes::teamFinal);
    s.teamSummary = standInWithId(s.teamSummary, "team_summary_page", AppRoutes::teamSummary);
    s.home = standInPlain(s.home, "home_page", AppRoutes::home);
    s.ideas = standInPlain(s.ideas, "ideas_page", AppRoutes::ideas);
    s.opportunityDetail = standInWithId(s.opportunityDetail, "opportunity_detail_page", AppRoutes::ideas + QStringLiteral("/:id"));
    s.profile = standInPlain(s.profile, "profile_page", AppRoutes::profile);
    return s;
}

} // namespace

ScreenWorld::ScreenWorld(std::vector<qm::Override> extra)
    : m_clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0)))
    , m_haptics(std::make_shared<FakeHaptics>())
    , m_uuids(std::make_shared<SequenceUuidSource>())
    , m_extra(std::move(extra))
{
    EXPECT_TRUE(m_dir.isValid());
    // A global switch, put back to false by the destructor so that it does not leak into the next
    // test.
    Motion::reducedOverride = true;
    const QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("prefs"));
    dir.mkpath(QStringLiteral("boxes"));
    // The folders must exist before the store is opened on them, and both repositories are
    // initialised before a container can hand them out.
    openStore();
    qm::test::await(m_sessions->init());
    qm::test::await(m_cards->init());
    m_container = std::make_unique<qm::ProviderContainer>(overrides(), &m_scheduler);
    // The value is dropped: the provider is read for its effect on this container, and
    // restartApp() does the same for the container it makes.
    m_container->read(localWriteRefreshProvider);
}

ScreenWorld::~ScreenWorld()
{
    // Lets queued events land while the widgets they are meant for still exist.
    QApplication::processEvents();
    // Pages go before the router and the container whose providers they watch.
    m_app.reset();
    m_window.reset();
    m_router.reset();
    m_container.reset();
    settle();
    Motion::reducedOverride = false;
}

void ScreenWorld::openStore()
{
    const QDir dir(m_dir.path());
    // The wrapper stands between the tests and the file-backed repository, so seeding, reading
    // back and the app all go through the same object.
    m_sessions = std::make_shared<FlakySessionRepository>(
        std::make_shared<SessionRepositoryImpl>(dir.filePath(QStringLiteral("boxes")), m_clock));
    // Seeded so that every run deals the same cards.
    m_cards = std::make_shared<CardRepositoryImpl>(
        std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)), QRandomGenerator(20250307));
}

// Each call gives a new list over the same shared stores, clock and haptics, so what is seeded
// through the world is visible in the app's own container too.
std::vector<qm::Override> ScreenWorld::overrides() const
{
    const QString prefs = QDir(m_dir.path()).filePath(QStringLiteral("prefs"));
    // A bare pointer to the world's clock: the containers have to go before m_clock does.
    const qm::FakeClock* clock = m_clock.get();
    std::vector<qm::Override> overrides{
        clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock)),
        // Under the app's own announcing store, as in the running app.
        sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(m_sessions)),
        cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(m_cards)),
        uuidSourceProvider.overrideWithValue(std::shared_ptr<UuidSource>(m_uuids)),
        preferencesProvider.overrideWith([prefs, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, *clock); }),
        hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return true; }, m_haptics)),
    };
    // The test's own overrides are placed after the built-in ones.
    overrides.insert(overrides.end(), m_extra.begin(), m_extra.end());
    return overrides;
}

// The app makes a container of its own from the overrides. The world's container stays alive
// beside it, but container() answers with the app's from here on.
QuillmereApp& ScreenWorld::startApp(QSize size)
{
    m_window.reset();
    m_router.reset();
    m_app = std::make_unique<QuillmereApp>(overrides(), &m_scheduler);
    // Without a transition a page change is complete once the events have run, with no time to
    // wait out.
    m_app->router().setTransitionDuration(std::chrono::milliseconds(0));
    m_app->resize(size);
    m_app->show();
    settle();
    return *m_app;
}

QuillmereApp& ScreenWorld::restartApp()
{
    // Read before the app is destroyed; 420 by 900 is used when no app was running.
    const QSize size = m_app ? m_app->size() : QSize(420, 900);
    // Every holder of the store lets it go, so that its boxes unlock and the
    // next start opens them from the files alone.
    m_app.reset();
    m_window.reset();
    m_router.reset();
    m_container.reset();
    // Queued work may still hold a reference to the store, so it is run off before the last
    // references are dropped.
    settle();
    m_sessions.reset();
    m_cards.reset();
    openStore();
    // A new container is needed because the old one's overrides held the previous repositories.
    // The preferences are read again from the same folder.
    m_container = std::make_unique<qm::ProviderContainer>(overrides(), &m_scheduler);
    m_container->read(localWriteRefreshProvider);
    return startApp(size);
}

QWidget* ScreenWorld::window() const
{
    return m_app ? static_cast<QWidget*>(m_app.get()) : m_window.get();
}

// Provider state is separate in the two containers: a value set before startApp() in the world's
// container is not carried into the app's.
qm::ProviderContainer& ScreenWorld::container()
{
    return m_app ? m_app->container() : *m_container;
}

// Needs open() or startApp() first; before either there is no router to return.
qm::Router& ScreenWorld::router() const
{
    return m_app ? m_app->router() : *m_router;
}

// Like the other seeds, this writes straight to the repository beneath the app's announcing store.
// Seed before the page that reads the record is opened, since no announcement is made for it.
void ScreenWorld::seed(const SoloSession::Fields& session)
{
    qm::test::await(m_sessions->save(SoloSession(session)));
}

void ScreenWorld::seed(const Answer::Fields& answer)
{
    qm::test::await(m_sessions->saveAnswer(Answer(answer)));
}

void ScreenWorld::seed(const Insight::Fields& insight)
{
    qm::test::await(m_sessions->saveInsight(Insight(insight)));
}

void ScreenWorld::seed(const Opportunity::Fields& opportunity)
{
    qm::test::await(m_sessions->saveOpportunity(Opportunity(opportunity)));
}

QList<SoloSession> ScreenWorld::storedSessions()
{
    return qm::test::await(m_sessions->all());
}

void ScreenWorld::open(const QString& location, AppScreens screens, QSize size)
{
    qm::RouterConfig config = appRouterConfig(withStandIns(std::move(screens)));
    config.initialLocation = location;
    config.transition = std::chrono::milliseconds(0);
    m_app.reset();
    // The old window goes before the old router is replaced, as it contains that router's view.
    m_window.reset();
    m_router = std::make_unique<qm::Router>(std::move(config));
    m_window = std::make_unique<QWidget>();
    // Attached before the view is added, so that pages can find the container from the moment they
    // are in the window.
    ProviderScope::attach(m_window.get(), *m_container);
    m_window->resize(size);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router->view());
    m_window->show();
    settle();
}

void ScreenWorld::resize(QSize size)
{
    window()->resize(size);
    settle();
}

// One pass is often not enough, because handling an event can post others, such as a layout
// request after a page is added. The fixed count keeps a source of endless events from hanging the
// test.
void ScreenWorld::settle()
{
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
}

// Moves the scheduler's timers only; m_clock keeps its time.
void ScreenWorld::advance(std::chrono::milliseconds by)
{
    m_scheduler.advance(by);
    settle();
}

// The key is looked up anew on each try, so it may belong to a page that does not exist yet.
bool ScreenWorld::waitFor(const QString& key)
{
    return qm::test::runUntil([this, key] { return shows(key); });
}

bool ScreenWorld::wentTo(const QString& location)
{
    // The whole location has to match, ids included.
    return qm::test::runUntil([this, location] { return router().location() == location; });
}

QString ScreenWorld::location() const
{
    return router().location();
}

QWidget* ScreenWorld::page() const
{
    return router().currentPage();
}

QWidget* ScreenWorld::find(const QString& key) const
{
    // Searches the whole window, so views outside the current page are found as well.
    return ViewFinder::find(window(), key);
}

bool ScreenWorld::shows(const QString& key) const
{
    return ViewFinder::exists(window(), key);
}

// A failed assertion here leaves only this function; the test that called it runs on with the
// failure recorded.
void ScreenWorld::click(QWidget* view)
{
    ASSERT_NE(view, nullptr);
    // Only what has an area can be pressed: a view just added gets its
    // height in the layout pass that follows (an empty rect takes no click).
    const QString key = view->objectName();
    // Running events can delete the view, so its name is copied beforehand and the pointer clears
    // itself. The wait also ends when the view is gone, and the check after it reports that case
    // apart from a missing layout.
    const QPointer<QWidget> target(view);
    ASSERT_TRUE(qm::test::runUntil([&] { return !target || !target->rect().isEmpty(); }))
        << "'" << key.toStdString() << "' was never laid out";
    ASSERT_FALSE(target.isNull()) << "'" << key.toStdString() << "' went before it was laid out";
    // The point is in the view's own coordinates: a view of 100 by 40 is clicked at (49, 19).
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

} // namespace qm::test

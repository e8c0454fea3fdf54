/*
 * Checks the profile screen's header, thinking figures, calibration table, settings and failure
 * view against a real provider container with chosen overrides. A scene loads the settings, opens
 * the route and waits for the list; the tests then read widgets by key or operate them and watch
 * the settings state, the haptics or the route. Changes reach the screen asynchronously, so the
 * tests wait for a state or widget before they compare. Overrides have to be passed when the scene
 * is built, since its world is created with them.
 */
#include "home_world.h"

#include "core/services/settings_providers.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/profile_screen.h"

#include "qm/streams.h"

#include <QTimer>

namespace qm::test {
namespace {

// The factory keeps a reference to the world's container, so the world has to outlive the returned
// screens.
AppScreens profileScreens(HomeWorld& world)
{
    AppScreens screens;
    screens.profile = [&c = world.container()] { return new ProfileScreen(c); };
    return screens;
}

// Who is signed in, as the authentication state reports it.
qm::Override signedIn(std::optional<AuthUser> user)
{
    // The user is captured by value, so the override does not depend on the lifetime of the
    // caller's argument. The timer's lambda shares ownership of the controller, which keeps it
    // alive after this function returns and until the event has been added.
    return currentUserProvider.overrideWith([user](qm::Ref&) {
        auto controller = std::make_shared<qm::StreamController<std::optional<AuthUser>>>(qm::StreamMode::Broadcast);
        // Once the provider listens, as a restored sign-in would arrive.
        QTimer::singleShot(0, [controller, user] { controller->add(user); });
        return controller->stream();
    });
}

// The id is the same for each user, as the tests vary just the name, the address and the guest
// flag. A missing address is nullopt.
AuthUser user(const QString& name, std::optional<QString> email, bool guest)
{
    AuthUser::Fields f;
    f.id = QStringLiteral("u1");
    f.displayName = name;
    f.email = std::move(email);
    f.isGuest = guest;
    return AuthUser(f);
}

// Owns a world with its settings loaded. It is a plain class and not a fixture, so a test can
// build one per table row with other overrides.
class ProfileScene {
public:
    // The settings are loaded first, as the bootstrap does before any tab shows.
    explicit ProfileScene(std::vector<qm::Override> overrides = {}) : world(std::move(overrides))
    {
        qm::test::await(world.container().notifier(appSettingsProvider).load());
    }
    // Waits for the list, so it suits scenes whose statistics load. The failure test opens the
    // route itself, because there the error view comes first.
    void open()
    {
        world.open(QStringLiteral("/profile"), profileScreens(world));
        ASSERT_TRUE(world.waitFor(QStringLiteral("profile_list")));
        ScreenWorld::settle();
    }
    // The marker names the key that was not found, which tells a failed comparison apart from a
    // wrong text.
    QString text(const QString& key) const
    {
        auto* view = world.find<KitText>(key);
        return view ? view->text() : QStringLiteral("<missing %1>").arg(key);
    }
    // The quality rows use the same child names, so the search starts at the row and not at the
    // window.
    QString detail(const char* row) const
    {
        QWidget* found = world.find(QString::fromLatin1(row));
        return found ? found->findChild<KitText*>(QStringLiteral("quality_detail"))->text() : QStringLiteral("<none>");
    }
    // Same lookup as detail(), for the figure itself.
    QString value(const char* row) const
    {
        QWidget* found = world.find(QString::fromLatin1(row));
        return found ? found->findChild<KitText*>(QStringLiteral("quality_value"))->text() : QStringLiteral("<none>");
    }

    HomeWorld world;
};

// Each row pairs a user with the expected initial, name, account line and sign-in button.
TEST(ProfileIdentity, theHeaderNamesNobodyAGuestOrTheAccount)
{
    struct Row {
        const char* name;
        std::optional<AuthUser> who;
        QString initial;
        QString shown;
        QString line;
        bool signIn;
    };
    // The name noi gives the initial N, so the letter is upper-cased while the name stays as
    // typed. A name of two spaces counts as empty and becomes Player with P. The account line
    // prefers the address and falls back to Signed in; the button is offered to nobody and to
    // guests, not to accounts.
    const std::vector<Row> rows = {
        {"nobody", std::nullopt, QStringLiteral("?"), QStringLiteral("Guest"), QStringLiteral("Guest · solo play"),
         true},
        {"a guest with a nickname", user(QStringLiteral("noi"), std::nullopt, true), QStringLiteral("N"),
         QStringLiteral("noi"), QStringLiteral("Guest · solo play"), true},
        {"an account without a name", user(QStringLiteral("  "), QStringLiteral("a@b.co"), false),
         QStringLiteral("P"), QStringLiteral("Player"), QStringLiteral("a@b.co"), false},
        {"an account without an e-mail", user(QStringLiteral("Mai"), std::nullopt, false), QStringLiteral("M"),
         QStringLiteral("Mai"), QStringLiteral("Signed in"), false},
        // The initial is the first whole character: never half of a
        // surrogate pair, never a letter without its accent.
        {"a name starting with an emoji", user(QStringLiteral("🦊 fox"), std::nullopt, false),
         QStringLiteral("🦊"), QStringLiteral("🦊 fox"), QStringLiteral("Signed in"), false},
        {"a name starting with a combining sequence", user(QStringLiteral("e\u0301mile"), std::nullopt, false),
         QStringLiteral("E\u0301"), QStringLiteral("e\u0301mile"), QStringLiteral("Signed in"), false},
        {"a Thai name with its marks", user(QStringLiteral("นี้ดา"), std::nullopt, false),
         QStringLiteral("นี้"), QStringLiteral("นี้ดา"), QStringLiteral("Signed in"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row, because the override with the signed-in user is fixed at
        // construction.
        ProfileScene scene({signedIn(row.who)});
        scene.open();
        // The user arrives through a timer, so the list can already be up before the name is. The
        // remaining header checks are valid once the name matches.
        ASSERT_TRUE(qm::test::runUntil([&] { return scene.text(QStringLiteral("profile_name")) == row.shown; }));
        EXPECT_EQ(scene.text(QStringLiteral("profile_initial")), row.initial);
        EXPECT_EQ(scene.text(QStringLiteral("profile_account")), row.line);
        EXPECT_EQ(scene.world.shows(QStringLiteral("profile_sign_in")), row.signIn);
    }
}

TEST(ProfileIdentity, signInOpensTheSignInPage)
{
    ProfileScene scene({signedIn(std::nullopt)});
    scene.open();
    // The button depends on the sign-in state, so its presence is awaited before the pointer is
    // used.
    ASSERT_TRUE(scene.world.waitFor(QStringLiteral("profile_sign_in")));
    scene.world.find<KitButton>(QStringLiteral("profile_sign_in"))->click();
    EXPECT_TRUE(scene.world.wentTo(QStringLiteral("/auth/sign-in")));
}

TEST(ProfileQuality, theFourFiguresReadTheStatisticsWithTheirDetails)
{
    struct Row {
        const char* name;
        ThinkingStats stats;
        QString retestDetail;
    };
    // Skipped retests stay out of the total: with 3 rewritten, 2 skipped and 1 held, the detail
    // reads 1 of 3 and adds the 2 skipped at its end. With 0 skipped that ending is left out.
    const std::vector<Row> rows = {
        {"no skipped reviews",
         {.completedSessions = 2, .seeAnswers = 4, .seeConcrete = 3, .promptInsights = 2, .promptsReady = 1,
          .calibrationCounted = 5, .calibrationHits = 4, .recallNotSkipped = 3, .recallSkipped = 0, .recallHeld = 2},
         QStringLiteral("2 จาก 3 ครั้งที่เขียนใหม่")},
        {"two skipped", {.recallNotSkipped = 3, .recallSkipped = 2, .recallHeld = 1},
         QStringLiteral("1 จาก 3 ครั้งที่เขียนใหม่ · ข้ามไป 2 ครั้ง")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ThinkingStats stats = row.stats;
        // Replaces the computed statistics, so the figures depend on the row's numbers and not on
        // stored sessions.
        ProfileScene scene({thinkingStatsProvider.overrideWith(
            [stats](qm::Ref&) -> QCoro::Task<ThinkingStats> { co_return stats; })});
        scene.open();
        // The figures are compared with the labels of the statistics object, the details with
        // texts built here. The first row gives 3 of 4 answers and 4 of 5 check-ins; the second
        // leaves those counts at 0 and still expects a detail.
        EXPECT_EQ(scene.value("quality_see"), stats.seeConcreteLabel());
        EXPECT_EQ(scene.detail("quality_see"), QStringLiteral("%1 จาก %2 คำตอบ").arg(stats.seeConcrete).arg(stats.seeAnswers));
        EXPECT_EQ(scene.value("quality_prompts"), stats.promptsReadyLabel());
        EXPECT_EQ(scene.detail("quality_calibration"),
                  QStringLiteral("%1 จาก %2 check-in").arg(stats.calibrationHits).arg(stats.calibrationCounted));
        EXPECT_EQ(scene.detail("quality_retests"), row.retestDetail);
        QWidget* retests = scene.world.find(QStringLiteral("quality_retests"));
        // A screen reader is to meet the row as one node, so its name must carry the caption, the
        // figure and the detail together.
        EXPECT_TRUE(Accessibility::isSingleNode(retests));
        EXPECT_EQ(retests->accessibleName(), QStringLiteral("ดึงจากความจำแล้วยืนหรือคมขึ้น: ") + stats.retestsHeldLabel() +
                                                 QStringLiteral(". ") + row.retestDetail);
    }
    // Without an override the real provider runs on a world with no seeded sessions. An empty
    // ratio reads as a dash, while the prompts figure keeps its 0 / 0 form.
    ProfileScene first;
    first.open();
    EXPECT_EQ(first.value("quality_see"), QStringLiteral("—"));
    EXPECT_EQ(first.value("quality_prompts"), QStringLiteral("0 / 0"));
}

TEST(ProfileCalibration, eachBandReadsItsResultsAndOnlyDecidedBandsCarryAMessage)
{
    // After the two bounds come the results that worked, the decided results and the unclear ones.
    // The band from 50 to 69 therefore reads 1 of 1 with 1 unclear, and the one from 70 to 89
    // reads 1 of 4 with no unclear part. The outer bands have no results.
    const QList<CalibrationBand> bands{CalibrationBand(0, 49), CalibrationBand(50, 69, 1, 1, 1),
                                       CalibrationBand(70, 89, 1, 4, 0), CalibrationBand(90, 100)};
    ProfileScene scene({calibrationBandsProvider.overrideWith(
        [bands](qm::Ref&) -> QCoro::Task<QList<CalibrationBand>> { co_return bands; })});
    scene.open();
    ASSERT_TRUE(scene.world.waitFor(QStringLiteral("calibration_table")));
    EXPECT_EQ(scene.text(QStringLiteral("calibration_headline")), calibrationHeadline(bands));
    // The keys end in the lower bound of the band. With no results the first band shows a dash and
    // no message.
    EXPECT_EQ(scene.text(QStringLiteral("calibration_band_0")), QStringLiteral("—"));
    EXPECT_FALSE(scene.world.shows(QStringLiteral("calibration_message_0")));
    EXPECT_EQ(scene.text(QStringLiteral("calibration_band_50")), QStringLiteral("ได้ผล 1 จาก 1 · ไม่ชัด 1"));
    EXPECT_EQ(scene.text(QStringLiteral("calibration_message_50")), bands.at(1).message());
    EXPECT_EQ(scene.text(QStringLiteral("calibration_band_70")), QStringLiteral("ได้ผล 1 จาก 4"));
    // The message hidden from the table is still part of the accessible name, so a screen reader
    // hears why the band has no verdict.
    QWidget* row = scene.world.find(QStringLiteral("calibration_row_0"));
    EXPECT_EQ(row->accessibleName(),
              QStringLiteral("Confidence 0–49%: worked 0 of 0. ") + bands.at(0).message());
}

TEST(ProfileCalibration, untilTheBandsArriveTheTableIsABlankCard)
{
    // A load that fails stands in for bands that have not arrived: in both cases there is no value
    // to draw, and the placeholder stays.
    ProfileScene scene({calibrationBandsProvider.overrideWith([](qm::Ref&) -> QCoro::Task<QList<CalibrationBand>> {
        throw std::runtime_error("unreadable");
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call directly instead of travelling through the returned task.
        co_return QList<CalibrationBand>();
    })});
    scene.open();
    EXPECT_TRUE(scene.world.waitFor(QStringLiteral("calibration_placeholder")));
    EXPECT_FALSE(scene.world.shows(QStringLiteral("calibration_table")));
}

TEST(ProfileSettings, hapticsGiveOneClickWhenTurnedOnAndNoneWhenTurnedOff)
{
    ProfileScene scene;
    scene.open();
    auto& settings = scene.world.container();
    // The test relies on haptics being on at the start, so that the first click turns them off.
    ASSERT_TRUE(settings.read(appSettingsProvider).hapticsEnabled);
    scene.world.click(QStringLiteral("profile_haptics"));
    ASSERT_TRUE(qm::test::runUntil([&] { return !settings.read(appSettingsProvider).hapticsEnabled; }));
    // Gives a late haptic the chance to arrive; checking at once could pass before it was played.
    ScreenWorld::settle();
    EXPECT_TRUE(scene.world.haptics().played.empty());
    const auto shownOn = [&] {
        // Null for a moment while the card is made again.
        auto* toggle = scene.world.find<ToggleSwitch>(QStringLiteral("profile_haptics"));
        return toggle && toggle->isOn();
    };
    // A missing toggle also makes shownOn() false, so the presence of the widget is required
    // separately.
    EXPECT_TRUE(qm::test::runUntil([&] { return scene.world.shows(QStringLiteral("profile_haptics")) && !shownOn(); }));

    scene.world.click(QStringLiteral("profile_haptics"));
    // Waits for the haptic and not for the setting, since the two need not change in the same
    // step. The exact list below then allows one click and no more.
    ASSERT_TRUE(qm::test::runUntil([&] { return !scene.world.haptics().played.empty(); }));
    EXPECT_TRUE(settings.read(appSettingsProvider).hapticsEnabled);
    EXPECT_EQ(scene.world.haptics().played, std::vector<HapticFeedback>{HapticFeedback::selectionClick});
    EXPECT_TRUE(qm::test::runUntil(shownOn));
}

TEST(ProfileSettings, reduceMotionIsStoredAndShown)
{
    ProfileScene scene;
    scene.open();
    scene.world.click(QStringLiteral("profile_reduce_motion"));
    // The stored setting is checked first, then the switch, which may be absent briefly or lag
    // behind it.
    ASSERT_TRUE(qm::test::runUntil(
        [&] { return scene.world.container().read(appSettingsProvider).reducedMotion; }));
    EXPECT_TRUE(qm::test::runUntil([&] {
        auto* toggle = scene.world.find<ToggleSwitch>(QStringLiteral("profile_reduce_motion"));
        return toggle && toggle->isOn();
    }));
}

TEST(ProfileSettings, replayingTheOnboardingClearsTheFirstLaunchAndOpensIt)
{
    ProfileScene scene;
    // Marks the first launch as done beforehand; otherwise the final check would hold without the
    // tap having any effect.
    qm::test::await(scene.world.container().notifier(appSettingsProvider).completeFirstLaunch());
    scene.open();
    scene.world.click(QStringLiteral("profile_replay_onboarding"));
    EXPECT_TRUE(scene.world.wentTo(QStringLiteral("/onboarding")));
    EXPECT_FALSE(scene.world.container().read(appSettingsProvider).firstLaunchDone);
}

TEST(ProfileFailure, aFailedStatisticsLoadShowsTheErrorAndTheRetryReadsAgain)
{
    // Declared before the scene because the override keeps a reference to it, and locals are
    // destroyed in reverse order.
    int calls = 0;
    ProfileScene scene({thinkingStatsProvider.overrideWith([&calls](qm::Ref&) -> QCoro::Task<ThinkingStats> {
        // The first read fails and later ones succeed with empty statistics, so the list can
        // appear only after another read.
        if (++calls == 1)
            throw std::runtime_error("disk gone");
        co_return ThinkingStats();
    })});
    // Bypasses the scene's own open(), which would wait for a list that cannot appear before the
    // retry.
    scene.world.open(QStringLiteral("/profile"), profileScreens(scene.world));
    ASSERT_TRUE(scene.world.waitFor(QStringLiteral("profile_error")));
    auto* error = scene.world.find<ErrorStateView>(QStringLiteral("profile_error"));
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("Could not load your progress"));
    error->retryButton()->click();
    EXPECT_TRUE(scene.world.waitFor(QStringLiteral("profile_list")));
    // One failed read and one from the retry: the screen must not read again by itself.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace qm::test

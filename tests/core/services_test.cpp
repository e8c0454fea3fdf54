/*
 * Checks the saved settings, the haptic effects and the flick gesture with fakes and fixed
 * samples. The settings tests open a store on a temporary folder, hand it to a service through a
 * coroutine and block on each task with qm::test::await, so a write has finished or thrown before
 * the next line looks at its result. A second store opened on the same folder plays the next start
 * of the app. The flick tests feed timed samples first to the bare detector, then through a stream
 * to the listener.
 */
#include "core/services/app_settings.h"
#include "core/services/flick_detector.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_service.h"
#include "core/widgets/flick_listener.h"

#include "support/fake_haptics.h"

#include "qm/errors.h"
#include "qm/prefs.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

// A preferences folder of its own, and the stores opened on it ("runs").
class SettingsServiceTest : public ::testing::Test {
protected:
    // A subfolder and not the temporary folder itself, so that a test can delete it and put a
    // plain file in its place.
    QString folder() const { return m_dir.filePath(QStringLiteral("prefs")); }

    std::unique_ptr<qm::Prefs> openRun() { return std::make_unique<qm::Prefs>(folder(), m_clock); }

    // The store stays owned by the caller and has to outlive the service, so the tests declare
    // prefs first. The coroutine's captures live in the closure, not in the coroutine frame, so
    // the closure must stay alive while a fetch is running.
    SettingsService serviceOn(qm::Prefs* prefs, int* fetches = nullptr)
    {
        return SettingsService([prefs, fetches]() -> QCoro::Task<qm::Prefs*> {
            if (fetches)
                ++*fetches;
            co_return prefs;
        });
    }

    QTemporaryDir m_dir;
    qm::FakeClock m_clock;
};

TEST_F(SettingsServiceTest, firstRunWithEmptyPreferencesLoadsTheDefaults)
{
    auto prefs = openRun();
    SettingsService service = serviceOn(prefs.get());
    EXPECT_EQ(service.current(), AppSettings{});
    const AppSettings loaded = qm::test::await(service.load());
    // The fields stand in the order haptics enabled, reduced motion, first launch done, flick to
    // flip; the other brace lists in these tests follow it.
    EXPECT_EQ(loaded, (AppSettings{true, false, false, true}));
    EXPECT_EQ(service.current(), loaded);
}

TEST_F(SettingsServiceTest, completedFirstLaunchIsLoadedOnTheNextRun)
{
    {
        auto prefs = openRun();
        SettingsService service = serviceOn(prefs.get());
        qm::test::await(service.load());
        EXPECT_TRUE(qm::test::await(service.completeFirstLaunch()).firstLaunchDone);
    }
    auto prefs = openRun();
    SettingsService service = serviceOn(prefs.get());
    EXPECT_TRUE(qm::test::await(service.load()).firstLaunchDone);
}

struct WriteCase {
    const char* name;
    std::function<QCoro::Task<AppSettings>(SettingsService&)> write;
    AppSettings expected;
    QString key;
    bool stored;
};

TEST_F(SettingsServiceTest, eachWriteStoresItsKeyAndChangesOnlyItsField)
{
    const std::vector<WriteCase> cases = {
        {"completeFirstLaunch", [](SettingsService& s) { return s.completeFirstLaunch(); },
            AppSettings{true, false, true, true}, AppSettings::kFirstLaunchDoneKey, true},
        {"resetFirstLaunch", [](SettingsService& s) { return s.resetFirstLaunch(); },
            AppSettings{true, false, false, true}, AppSettings::kFirstLaunchDoneKey, false},
        {"setReducedMotion", [](SettingsService& s) { return s.setReducedMotion(true); },
            AppSettings{true, true, false, true}, AppSettings::kReducedMotionKey, true},
        {"setHapticsEnabled", [](SettingsService& s) { return s.setHapticsEnabled(false); },
            AppSettings{false, false, false, true}, AppSettings::kHapticsEnabledKey, false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty folder. Otherwise the reduced motion flag stored as true by the
        // third case would still be there for the fourth, whose expected record has it false.
        QDir(folder()).removeRecursively();
        auto prefs = openRun();
        SettingsService service = serviceOn(prefs.get());
        // No load() comes first: a write on a fresh service has to give a full record by itself.
        EXPECT_EQ(qm::test::await(c.write(service)), c.expected);
        EXPECT_EQ(service.current(), c.expected);
        EXPECT_EQ(prefs->getBool(c.key), c.stored);
        // The first store is still open, so the value must have reached the folder when the
        // awaited write finished, not when the store is closed.
        auto reread = openRun();
        EXPECT_EQ(reread->getBool(c.key), c.stored);
    }
}

TEST_F(SettingsServiceTest, storedFlagsAreReadBackAndFlickToFlipIsOnlyRead)
{
    auto prefs = openRun();
    prefs->setBool(AppSettings::kHapticsEnabledKey, false);
    prefs->setBool(AppSettings::kReducedMotionKey, true);
    prefs->setBool(AppSettings::kFlickToFlipKey, false);
    SettingsService service = serviceOn(prefs.get());
    // The third field was not stored and keeps its default; the other three are the opposite of
    // their defaults, so a flag that was not read would show.
    EXPECT_EQ(qm::test::await(service.load()), (AppSettings{false, true, false, false}));
}

TEST_F(SettingsServiceTest, thePreferencesStoreIsFetchedOnceAndKept)
{
    auto prefs = openRun();
    int fetches = 0;
    SettingsService service = serviceOn(prefs.get(), &fetches);
    EXPECT_EQ(fetches, 0);
    qm::test::await(service.load());
    qm::test::await(service.setReducedMotion(true));
    qm::test::await(service.setHapticsEnabled(false));
    EXPECT_EQ(fetches, 1);
}

TEST_F(SettingsServiceTest, aFailedStoreWriteFailsAndKeepsTheCurrentRecord)
{
    auto prefs = openRun();
    SettingsService service = serviceOn(prefs.get());
    qm::test::await(service.setReducedMotion(true));
    // The folder is replaced by a plain file: the next write cannot land.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(qm::test::await(service.setHapticsEnabled(false)), qm::IoError);
    // Reduced motion from the first write is kept and haptics is still true, so the failed write
    // leaves no trace in the record.
    EXPECT_EQ(service.current(), (AppSettings{true, true, false, true}));
}

TEST(AppSettingsTest, copyWithKeepsAbsentFields)
{
    const AppSettings base;
    EXPECT_EQ(base.copyWith(), base);
    EXPECT_EQ(base.copyWith(std::nullopt, true), (AppSettings{true, true, false, true}));
    // An explicit false is a new value, while std::nullopt means keep.
    EXPECT_EQ(base.copyWith(false, std::nullopt, true, false), (AppSettings{false, false, true, false}));
    EXPECT_NE(base, base.copyWith(std::nullopt, std::nullopt, std::nullopt, false));
}

TEST(HapticServiceTest, effectsRequestTheirFeedbackOnlyWhileEnabled)
{
    auto platform = std::make_shared<qm::test::FakeHaptics>();
    bool enabled = false;
    // The flag is captured by reference and asked for again at later effects, so one service sees
    // the switch below without being rebuilt.
    HapticService haptics([&] { return enabled; }, platform);
    qm::test::await(haptics.submit());
    qm::test::await(haptics.flip());
    qm::test::await(haptics.wild());
    qm::test::await(haptics.finalReveal());
    EXPECT_TRUE(platform->played.empty());

    // Turning haptics on takes effect at the next effect.
    enabled = true;
    qm::test::await(haptics.submit());
    EXPECT_EQ(platform->played, std::vector<HapticFeedback>{HapticFeedback::selectionClick});
    qm::test::await(haptics.flip());
    qm::test::await(haptics.wild());
    qm::test::await(haptics.finalReveal());
    EXPECT_EQ(platform->played, (std::vector<HapticFeedback>{HapticFeedback::selectionClick,
                                      HapticFeedback::lightImpact, HapticFeedback::mediumImpact,
                                      HapticFeedback::heavyImpact}));
}

TEST(HapticServiceTest, missingHandlerAndPlatformErrorsAreIgnoredOthersReachTheCaller)
{
    auto platform = std::make_shared<qm::test::FakeHaptics>();
    HapticService haptics([] { return true; }, platform);
    // A missing handler and a platform that refuses are swallowed by the service; the StateError
    // set last is neither kind and has to come out of the awaited task.
    platform->failWith = std::make_exception_ptr(MissingHapticHandler(QStringLiteral("no handler")));
    EXPECT_NO_THROW(qm::test::await(haptics.submit()));
    platform->failWith = std::make_exception_ptr(HapticPlatformError(QStringLiteral("refused")));
    EXPECT_NO_THROW(qm::test::await(haptics.flip()));
    platform->failWith = std::make_exception_ptr(qm::StateError(QStringLiteral("broken")));
    EXPECT_THROW(qm::test::await(haptics.wild()), qm::StateError);
}

TEST(HapticServiceTest, theDesktopLayerIsSilentAndAnswersAtOnce)
{
    HapticService haptics([] { return true; });
    EXPECT_TRUE(haptics.isEnabled());
    EXPECT_NO_THROW(qm::test::await(haptics.finalReveal()));
}

struct FlickCase {
    const char* name;
    std::vector<GyroscopeSample> samples;
    std::vector<bool> answers;
};

GyroscopeSample at(int ms, double x, double y, double z)
{
    return GyroscopeSample{std::chrono::milliseconds(ms), x, y, z};
}

class FlickDetectorTest : public ::testing::TestWithParam<FlickCase> {};

TEST_P(FlickDetectorTest, answersEachSample)
{
    FlickDetector detector;
    std::vector<bool> answers;
    for (const GyroscopeSample& sample : GetParam().samples)
        answers.push_back(detector.add(sample));
    EXPECT_EQ(answers, GetParam().answers);
}

// A flick is a strong swing on y followed in time by a return the other way. Swings of 6 and -7
// count, 4.9 does not; a return of 2.5 is enough, 2.4 is not; 450 ms after the swing is in time,
// 500 is not. With x at 4 beside y at 6, the swing is not dominant. A second swing the same way at
// 300 does not move the start, so a return at 500 is late. After the flick at 1000 the pair at
// 1500 and 1600 is ignored, while 2200 and 2300 count again.
INSTANTIATE_TEST_SUITE_P(Table, FlickDetectorTest,
    ::testing::Values(
        FlickCase{"swingAndReturn", {at(0, 0, 6, 1), at(200, 0, -3, 0)}, {false, true}},
        FlickCase{"returnAfterTheWindow", {at(0, 0, 6, 1), at(500, 0, -3, 0)}, {false, false}},
        FlickCase{"returnAtTheWindowsEdge", {at(0, 0, 6, 1), at(450, 0, -3, 0)}, {false, true}},
        FlickCase{"notDominant", {at(0, 4, 6, 0), at(200, 0, -3, 0)}, {false, false}},
        FlickCase{"tooWeak", {at(0, 0, 4.9, 0), at(200, 0, -3, 0)}, {false, false}},
        FlickCase{"weakReturn", {at(0, 0, 6, 0), at(200, 0, -2.4, 0)}, {false, false}},
        FlickCase{"leftSwingAndRightReturn", {at(0, 0, -7, 0), at(100, 0, 2.5, 0)}, {false, true}},
        FlickCase{"sameWayAgainDoesNotRestart",
            {at(0, 0, 6, 0), at(300, 0, 8, 0), at(500, 0, -3, 0)}, {false, false, false}},
        FlickCase{"coolDownAfterAFlick",
            {at(800, 0, 6, 0), at(1000, 0, -3, 0), at(1500, 0, 6, 0), at(1600, 0, -3, 0), at(2200, 0, 6, 0),
                at(2300, 0, -3, 0)},
            {false, true, false, false, false, true}}),
    [](const ::testing::TestParamInfo<FlickCase>& info) { return std::string(info.param.name); });

TEST(FlickListenerTest, callsOnFlickWhileEnabledAndStopsWhenDisabled)
{
    // Broadcast, because the counter and the FlickListener both listen to this source.
    qm::StreamController<GyroscopeSample> source(qm::StreamMode::Broadcast);
    // Counts every delivered sample, so the test knows when all have passed.
    int delivered = 0;
    qm::Subscription counter = source.stream().listen([&](const GyroscopeSample&) { ++delivered; });
    int flicks = 0;
    FlickListener listener(source.stream(), true, [&] { ++flicks; }, new QWidget);
    EXPECT_TRUE(listener.isListening());
    source.add(at(0, 0, 6, 0));
    source.add(at(100, 0, -3, 0));
    ASSERT_TRUE(qm::test::runUntil([&] { return flicks == 1; }));

    listener.setEnabledFlicks(false);
    EXPECT_FALSE(listener.isListening());
    source.add(at(2000, 0, 6, 0));
    source.add(at(2100, 0, -3, 0));
    // Turned on again: a fresh detector, no swing pending from before.
    listener.setEnabledFlicks(true);
    // A return with no swing before it. Had the swing at 2000 been kept, this sample, 200 ms
    // later, could complete it.
    source.add(at(2200, 0, -3, 0));
    source.add(at(4000, 0, 6, 0));
    source.add(at(4100, 0, -3, 0));
    // Seven samples were added, two, two and three. Waiting for the samples and not for a second
    // flick lets a wrongly counted one show up below.
    ASSERT_TRUE(qm::test::runUntil([&] { return delivered == 7; }));
    EXPECT_EQ(flicks, 2);
}

TEST(FlickListenerTest, anEmptyStreamNeverFlicks)
{
    int flicks = 0;
    FlickListener listener(qm::Stream<GyroscopeSample>(), true, [&] { ++flicks; }, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(flicks, 0);
}

} // namespace
} // namespace qm

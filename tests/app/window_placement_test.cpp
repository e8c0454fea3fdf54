// The root window's first size and place on the screen's work area, and the
// size and place the user left it in, kept for the next run.

#include "app/quillmere_app.h"
#include "data/providers/preferences_provider.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/task_wait.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(WindowPlacementTest, firstGeometry_fitsTheWorkAreaAndCentresInIt)
{
    struct Case {
        const char* what;
        QRect workArea;
        QRect expected;
    };
    const Case cases[] = {
        // 1920 x 1040 at 96 dpi: the largest first size, centred.
        {"a large work area", QRect(0, 0, 1920, 1040), QRect(320, 110, 1280, 820)},
        {"offset by the work area's corner", QRect(0, 40, 1920, 1040), QRect(320, 150, 1280, 820)},
        // The same monitor at 1.5: 1280 x 693 logical pixels.
        {"a work area just as wide", QRect(0, 0, 1280, 693), QRect(0, 0, 1280, 693)},
        {"a narrow work area", QRect(0, 0, 1000, 1040), QRect(0, 110, 1000, 820)},
        {"an empty work area", QRect(), QRect(0, 0, 1280, 820)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuillmereApp::firstGeometry(c.workArea), c.expected);
    }
}

class WindowMemoryTest : public ::testing::Test {
protected:
    std::unique_ptr<QuillmereApp> open()
    {
        const QString folder = m_prefs.path();
        qm::FakeClock* clock = &m_clock;
        auto app = std::make_unique<QuillmereApp>(
            std::vector<qm::Override>{preferencesProvider.overrideWith(
                [folder, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(folder, *clock); })},
            &m_scheduler);
        app->placeWindow();
        app->show();
        return app;
    }

    QTemporaryDir m_prefs;
    qm::FakeClock m_clock;
    qm::FakeScheduler m_scheduler;
};

TEST_F(WindowMemoryTest, firstRun_takesTheRunnersSize_andANextRunTheUsers)
{
    {
        auto app = open();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(app->geometry().size(),
                  QuillmereApp::firstGeometry(work).size().expandedTo(QuillmereApp::kMinimumSize));
        EXPECT_EQ(app->minimumSize(), QuillmereApp::kMinimumSize);
        // Narrower than the first size, and across the screen's width: the
        // test screen is lower than the window's minimum height, so only
        // the horizontal place and size are certain to come back unchanged.
        app->setGeometry(QRect(30, 0, 500, 700));
        const auto prefs = app->container().read(preferencesProvider);
        // Written once the moves and resizes settle.
        ASSERT_TRUE(qm::runUntil([&] { return prefs->getString(QLatin1String(QuillmereApp::kGeometryKey)).has_value(); }));
    }
    auto again = open();
    EXPECT_EQ(again->geometry().width(), 500);
    EXPECT_EQ(again->geometry().x(), 30);
}

// A write that fails (a full disk, a folder made read-only) may not leave
// the timer that makes it: one debug line, and the window goes on keeping
// its place once writes succeed again.
TEST_F(WindowMemoryTest, aFailedWrite_isOneDebugLineAndALaterMoveIsKeptAgain)
{
    auto app = open();
    const auto prefs = app->container().read(preferencesProvider);
    // Where the store takes its lock a folder stands: every write fails.
    const QString lock = prefs->filePath() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(lock));
    const QString failed = QStringLiteral("saving the window's place failed:");
    {
        LogCapture log;
        app->setGeometry(QRect(40, 0, 520, 700));
        ASSERT_TRUE(qm::runUntil([&] { return !log.startingWith(failed).isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(log.startingWith(failed).size(), 1);
        EXPECT_TRUE(log.startingWith(failed).first().contains(lock)) << log.lines().join('\n').toStdString();
    }
    EXPECT_FALSE(prefs->getString(QLatin1String(QuillmereApp::kGeometryKey)).has_value());

    ASSERT_TRUE(QDir(lock).removeRecursively());
    app->setGeometry(QRect(60, 0, 540, 700));
    ASSERT_TRUE(qm::runUntil([&] { return prefs->getString(QLatin1String(QuillmereApp::kGeometryKey)).has_value(); }));
    app.reset();
    auto again = open();
    EXPECT_EQ(again->geometry().width(), 540);
    EXPECT_EQ(again->geometry().x(), 60);
}

// Preferences that cannot be read at all: the window opens where a first
// run's does.
TEST_F(WindowMemoryTest, unreadablePreferences_openTheWindowAtItsFirstPlace)
{
    // A folder where the file should be: reading it fails.
    ASSERT_TRUE(QDir(m_prefs.path()).mkpath(QStringLiteral("preferences.json")));
    LogCapture log;
    const QString folder = m_prefs.path();
    qm::FakeClock* clock = &m_clock;
    QuillmereApp app(std::vector<qm::Override>{preferencesProvider.overrideWith(
                         [folder, clock](qm::Ref&) { return std::make_shared<qm::Prefs>(folder, *clock); })},
                     &m_scheduler);
    app.placeWindow();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(app.geometry().size(), QuillmereApp::firstGeometry(work).size().expandedTo(QuillmereApp::kMinimumSize));
    EXPECT_EQ(log.startingWith(QStringLiteral("reading the window's place failed:")).size(), 1) << log.lines().join('\n').toStdString();
}

TEST_F(WindowMemoryTest, windowCannotBeMadeSmallerThanItsMinimum)
{
    // The smallest screens in use: 800 x 600, less a 40 px panel.
    EXPECT_LE(QuillmereApp::kMinimumSize.width(), 800);
    EXPECT_LE(QuillmereApp::kMinimumSize.height(), 560);
    auto app = open();
    app->resize(300, 400);
    EXPECT_EQ(app->size(), QuillmereApp::kMinimumSize);
}

} // namespace
} // namespace qm::test

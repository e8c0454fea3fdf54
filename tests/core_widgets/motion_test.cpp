/*
 * Checks how entrance animations wait, run and finish, and how the reduced-motion switch cuts them
 * short. Motion::reducedOverride is one global flag: some tests write it directly, others change
 * the app setting and rely on the ReducedMotionListener round the page to copy it there. Delays
 * pass when a test calls scheduler().advance, so they cost no real time, while the rise itself is
 * waited out with runUntil. The page has to be shown before the scheduler is advanced.
 */
#include "support/kit_fixture.h"

#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/motion/reveal_in.h"

#include <QLabel>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

class MotionTest : public KitFixture {
protected:
    // Waits for the notifier's write to finish, then turns the event loop once, so a listener
    // already on screen has passed the new value to Motion::reducedOverride before the caller
    // checks it.
    void setReducedMotion(bool on)
    {
        qm::test::await(container().notifier(appSettingsProvider).setReducedMotion(on));
        QApplication::processEvents();
    }

    // A page wrapped in the listener, holding the entrances.
    ReducedMotionListener* page(std::vector<RevealIn*> items)
    {
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        // The layout makes each item a child of body, so a test may still delete one by itself; Qt
        // then takes it out of the layout. An empty list gives an empty page.
        for (RevealIn* item : items)
            column->addWidget(item);
        return new ReducedMotionListener(container(), body);
    }
};

TEST_F(MotionTest, reducedMotionSetting_showsEveryEntranceAtOnceWhateverItsDelay)
{
    // The setting is in place before the page exists;
    // aLaterSettingChangeLeavesAStartedEntranceAlone covers the opposite order.
    setReducedMotion(true);
    auto* late = new RevealIn(new QLabel(QStringLiteral("late")), 5000ms);
    auto* soon = RevealIn::staggered(new QLabel(QStringLiteral("soon")), 3);
    show(page({late, soon}));
    for (RevealIn* item : {late, soon}) {
        EXPECT_EQ(item->phase(), RevealIn::Phase::shown);
        EXPECT_DOUBLE_EQ(item->currentOpacity(), 1.0);
        EXPECT_DOUBLE_EQ(item->currentOffset(), 0.0);
    }
    // Neither the 5000 ms delay nor the staggered one may leave a timer behind.
    EXPECT_EQ(scheduler().pendingCount(), 0u);
}

TEST_F(MotionTest, reducedFollowsTheSettingElseThePlatformRequest)
{
    struct Case {
        bool setting;
        bool platform;
        bool reduced;
    };
    // The reduced column is setting OR platform: either request is enough, and a setting of false
    // does not overrule the platform.
    const std::vector<Case> cases{{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    auto* view = show(new QWidget());
    for (const Case& c : cases) {
        Motion::reducedOverride = c.setting;
        setPlatformDisablesAnimations(c.platform);
        EXPECT_EQ(Motion::reduced(view), c.reduced) << c.setting << c.platform;
        EXPECT_EQ(Motion::duration(view, 320ms), c.reduced ? 0ms : 320ms);
        // A fade is shortened rather than dropped: 80 ms when reduced, while a 320 ms movement
        // goes to 0.
        EXPECT_EQ(Motion::fade(view), c.reduced ? 80ms : 400ms);
    }
}

TEST_F(MotionTest, aViewOutsideAnyContainerFollowsTheSettingAlone)
{
    // Without a parent and not passed to show(), this widget has no container above it to ask for
    // the platform's request.
    QWidget loose;
    EXPECT_FALSE(Motion::reduced(&loose));
    Motion::reducedOverride = true;
    EXPECT_TRUE(Motion::reduced(&loose));
}

TEST_F(MotionTest, listenerWritesTheSettingAndRewritesItOnEveryChange)
{
    Motion::reducedOverride = true; // left over from an earlier screen
    // Showing the listener is enough to overwrite the stale flag; no change of the setting is
    // needed.
    auto* listener = show(page({}));
    EXPECT_FALSE(Motion::reducedOverride);
    setReducedMotion(true);
    EXPECT_TRUE(Motion::reducedOverride);
    EXPECT_EQ(Motion::duration(listener, 320ms), 0ms);
    setReducedMotion(false);
    EXPECT_FALSE(Motion::reducedOverride);
    EXPECT_EQ(Motion::duration(listener, 320ms), 320ms);
}

TEST_F(MotionTest, staggeredEntrancesStartAfter0_60And120Ms)
{
    std::vector<RevealIn*> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(RevealIn::staggered(new QLabel(QString::number(i)), i));
    show(page(items));
    for (RevealIn* item : items) {
        EXPECT_EQ(item->phase(), RevealIn::Phase::waiting);
        EXPECT_DOUBLE_EQ(item->currentOpacity(), 0.0);
        EXPECT_DOUBLE_EQ(item->currentOffset(), 16.0);
    }
    EXPECT_EQ(scheduler().pendingDelays(), (std::vector<std::chrono::milliseconds>{0ms, 60ms, 120ms}));
    // Even a delay of 0 waits for the scheduler, so the first entrance is still waiting until this
    // call.
    scheduler().advance(0ms);
    EXPECT_EQ(items[0]->phase(), RevealIn::Phase::entering);
    EXPECT_EQ(items[1]->phase(), RevealIn::Phase::waiting);
    // 59 ms and then 1 ms pin the boundary: the second entrance starts at 60 ms and not before.
    // The next 60 ms bring the total to 120, the third one's delay.
    scheduler().advance(59ms);
    EXPECT_EQ(items[1]->phase(), RevealIn::Phase::waiting);
    scheduler().advance(1ms);
    EXPECT_EQ(items[1]->phase(), RevealIn::Phase::entering);
    EXPECT_EQ(items[2]->phase(), RevealIn::Phase::waiting);
    scheduler().advance(60ms);
    EXPECT_EQ(items[2]->phase(), RevealIn::Phase::entering);
    for (RevealIn* item : items) {
        EXPECT_EQ(item->duration(), 320ms);
        EXPECT_EQ(item->offset(), 16);
    }
}

TEST_F(MotionTest, anEntranceRisesAndFadesInToItsPlace)
{
    auto* item = new RevealIn(new QLabel(QStringLiteral("x")), 0ms, 320ms, 24);
    show(page({item}));
    scheduler().advance(0ms);
    ASSERT_EQ(item->phase(), RevealIn::Phase::entering);
    // From here the event loop drives the rise, not scheduler().advance, so the test turns it
    // until the phase changes.
    ASSERT_TRUE(qm::test::runUntil([&] { return item->phase() == RevealIn::Phase::shown; }));
    EXPECT_DOUBLE_EQ(item->progress(), 1.0);
    EXPECT_DOUBLE_EQ(item->currentOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(item->currentOffset(), 0.0);
    // No graphics effect may stay on the widget once it is fully opaque.
    EXPECT_EQ(item->graphicsEffect(), nullptr);
}

TEST_F(MotionTest, anEntranceRemovedWithinItsDelayNeverStarts)
{
    auto* item = new RevealIn(new QLabel(QStringLiteral("gone")), 200ms);
    show(page({item}));
    EXPECT_EQ(scheduler().pendingCount(), 1u);
    delete item;
    EXPECT_EQ(scheduler().pendingCount(), 0u);
    scheduler().advance(500ms); // nothing fires, nothing fails
}

TEST_F(MotionTest, aLaterSettingChangeLeavesAStartedEntranceAlone)
{
    auto* item = new RevealIn(new QLabel(QStringLiteral("x")), 100ms);
    show(page({item}));
    // The entrance is already counting its 100 ms, so the change comes too late for it: it waits
    // out the delay and then enters as usual.
    setReducedMotion(true);
    EXPECT_EQ(item->phase(), RevealIn::Phase::waiting);
    scheduler().advance(100ms);
    EXPECT_EQ(item->phase(), RevealIn::Phase::entering);
}

} // namespace
} // namespace qm::test

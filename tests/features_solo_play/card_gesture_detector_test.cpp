// The playing card's gestures from pointer samples with chosen times.

#include "features/solo/play/card_gesture_detector.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Kind = CardGestureDetector::Kind;

// One pointer event on a horizontal line: play() fixes y at 100, so only x can move. The time t is
// absolute, not the gap since the sample before.
struct Sample {
    enum Type { press, move, release } type;
    qreal x;
    std::chrono::milliseconds t;
};

// Feeds the samples in order to a new detector, so no state passes between cases. Only a release
// yields a gesture, so a list without one returns the default Gesture.
CardGestureDetector::Gesture play(const std::vector<Sample>& samples)
{
    CardGestureDetector detector;
    CardGestureDetector::Gesture last;
    for (const Sample& s : samples) {
        switch (s.type) {
        case Sample::press: detector.press(QPointF(s.x, 100), s.t); break;
        case Sample::move: detector.move(QPointF(s.x, 100), s.t); break;
        case Sample::release: last = detector.release(QPointF(s.x, 100), s.t); break;
        }
    }
    return last;
}

TEST(CardGestureDetector, tellsTapsLongPressesAndSwipesApart)
{
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        Kind kind;
        // In px/s, negative to the left. It is compared for taps and long presses too, which must
        // report 0.
        qreal velocity;
    };
    // No case polls longPressDue(), so "held still" shows that release() itself reports a long
    // press nobody has asked about. "fast right" covers 100 px in 40 ms: 2500 px/s. In "slow drag"
    // the last 100 ms cover 20 px: 200 px/s, still a swipe, as the kind depends on distance and
    // not on speed.
    const std::vector<Case> cases{
        {"quick tap", {{Sample::press, 100, 0ms}, {Sample::release, 100, 90ms}}, Kind::tap, 0},
        {"jitter within the slop", {{Sample::press, 100, 0ms}, {Sample::move, 110, 40ms}, {Sample::release, 112, 80ms}},
         Kind::tap, 0},
        {"held still", {{Sample::press, 100, 0ms}, {Sample::release, 100, 600ms}}, Kind::longPress, 0},
        // 200 px over 100 ms to the left: -2000 px/s.
        {"fast left",
         {{Sample::press, 300, 0ms}, {Sample::move, 250, 25ms}, {Sample::move, 200, 50ms}, {Sample::move, 150, 75ms},
          {Sample::release, 100, 100ms}},
         Kind::swipe, -2000},
        {"fast right", {{Sample::press, 100, 0ms}, {Sample::move, 150, 20ms}, {Sample::release, 200, 40ms}},
         Kind::swipe, 2500},
        // Only the last 100 ms count: a fast start that stops is no fling.
        {"dragged then held",
         {{Sample::press, 300, 0ms}, {Sample::move, 100, 50ms}, {Sample::move, 100, 300ms},
          {Sample::release, 100, 320ms}},
         Kind::swipe, 0},
        {"slow drag", {{Sample::press, 100, 0ms}, {Sample::move, 120, 100ms}, {Sample::release, 140, 200ms}},
         Kind::swipe, 200},
        {"release without press", {{Sample::release, 100, 0ms}}, Kind::none, 0},
    };
    for (const Case& c : cases) {
        const CardGestureDetector::Gesture g = play(c.samples);
        EXPECT_EQ(g.kind, c.kind) << c.name;
        EXPECT_NEAR(g.velocity, c.velocity, 0.5) << c.name;
    }
}

TEST(CardGestureDetector, aLongPressIsReportedOnceWhileHeld)
{
    // One detector takes all three presses, and the second ends in no release before the third
    // begins.
    CardGestureDetector detector;
    detector.press(QPointF(10, 10), 1000ms);
    // The press came at 1000 ms, so 499 ms is too short and exactly 500 ms is enough.
    EXPECT_FALSE(detector.longPressDue(1499ms));
    EXPECT_TRUE(detector.longPressDue(1500ms));
    EXPECT_FALSE(detector.longPressDue(1600ms));
    // Its release is no tap.
    EXPECT_EQ(detector.release(QPointF(10, 10), 1700ms).kind, Kind::none);

    // Moving past the slop first makes it a drag: no long press.
    detector.press(QPointF(10, 10), 2000ms);
    // 30 px from the press, against the 12 px that still counts as a tap above.
    detector.move(QPointF(40, 10), 2100ms);
    EXPECT_TRUE(detector.isDragging());
    // Held for 600 ms, past the 500 ms limit, so only the drag holds the report back.
    EXPECT_FALSE(detector.longPressDue(2600ms));

    // A cancelled press reports nothing.
    detector.press(QPointF(10, 10), 3000ms);
    detector.cancel();
    // Also 600 ms after its press: only the cancel keeps this false.
    EXPECT_FALSE(detector.longPressDue(3600ms));
    EXPECT_EQ(detector.release(QPointF(10, 10), 3700ms).kind, Kind::none);
}

} // namespace
} // namespace qm

/*
 * Drives a press-to-shrink wrapper, and the card built on it, with synthetic pointer events and
 * checks scale, pressed state, taps and haptics. Each test shows a view through the fixture, sends
 * press, move and release to the wrapped child rather than to the wrapper, and then reads the
 * wrapper's state. Haptics are counted only after the event queue has run. Tests that need exact
 * scales turn on reduced motion before pressing, because otherwise the scale is animated.
 */
#include "support/kit_fixture.h"

#include "core/widgets/app_card.h"
#include "core/widgets/press_scale.h"

#include <QLabel>

namespace qm::test {
namespace {

class PressScaleTest : public KitFixture {
protected:
    // The child is fixed at 200 × 100, so the points used by the tests, up to x = 39, stay inside
    // it. A press is therefore lost through the distance moved, not through leaving the child.
    PressScale* area(std::function<void()> onTap = [] {})
    {
        auto* child = new QLabel(QStringLiteral("press me"));
        child->setFixedSize(200, 100);
        return show(new PressScale(child, std::move(onTap)));
    }
};

TEST_F(PressScaleTest, aPressThatWandersMoreThan18PxSpringsBackAndGivesNoHaptic)
{
    struct Case {
        qreal wander;
        bool stillPressed;
        std::size_t haptics;
    };
    // The limit itself still counts as a press: 18 keeps it and gives one haptic and one tap,
    // while 19 drops it and gives none of either.
    for (const Case& c : std::vector<Case>{{18, true, 1}, {19, false, 0}}) {
        // The fixture's record outlives a pass of the loop, so without clearing it the haptic of
        // the first case would be counted in the second.
        m_haptics->played.clear();
        int taps = 0;
        PressScale* view = area([&taps] { ++taps; });
        QWidget* child = view->child();
        press(child, QPointF(20, 20));
        EXPECT_TRUE(view->isPressed());
        // The press began at x = 20, so the pointer goes to 38 or 39, which is 18 or 19 away from
        // its start.
        move(child, QPointF(20 + c.wander, 20));
        EXPECT_EQ(view->isPressed(), c.stillPressed) << c.wander;
        move(child, QPointF(20, 20)); // coming back does not press again
        EXPECT_EQ(view->isPressed(), c.stillPressed) << c.wander;
        release(child, QPointF(20, 20));
        EXPECT_FALSE(view->isPressed());
        // Runs what the release may have queued before counting, so that a haptic sent late is
        // seen and a count of zero means something.
        QApplication::processEvents();
        EXPECT_EQ(hapticCount(), c.haptics) << c.wander;
        EXPECT_EQ(taps, c.stillPressed ? 1 : 0) << c.wander;
        if (c.haptics) {
            EXPECT_EQ(m_haptics->played.front(), HapticFeedback::selectionClick);
        }
        // The view's action holds a reference to this pass's tap counter, so the view must go
        // before the counter does.
        delete view;
    }
}

TEST_F(PressScaleTest, withHapticsOffAReleaseIsSilentButThePressStillAnimates)
{
    m_hapticsOn = false;
    PressScale* view = area();
    press(view->child(), QPointF(10, 10));
    EXPECT_TRUE(view->isPressed());
    // Motion is on here, so the scale takes time to reach 0.97. The wait accepts the last 0.0001
    // above it instead of demanding an exact value.
    ASSERT_TRUE(qm::test::runUntil([&] { return view->currentScale() <= 0.9701; }));
    release(view->child(), QPointF(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(hapticCount(), 0u);
}

TEST_F(PressScaleTest, underReducedMotionTheScaleJumps)
{
    Motion::reducedOverride = true;
    PressScale* view = area();
    press(view->child(), QPointF(10, 10));
    EXPECT_DOUBLE_EQ(view->currentScale(), 0.97);
    release(view->child(), QPointF(10, 10));
    EXPECT_DOUBLE_EQ(view->currentScale(), 1.0);
}

TEST_F(PressScaleTest, aCancelledPressLetsGo)
{
    PressScale* view = area();
    press(view->child(), QPointF(10, 10));
    // No release follows: hiding the view must end the press by itself, or it would come back
    // still shrunk.
    view->hide();
    EXPECT_FALSE(view->isPressed());
}

TEST_F(PressScaleTest, aTapOnATransparentPartRunsTheAction)
{
    int taps = 0;
    // A bare widget paints nothing of its own, so this tap works only if hits are decided by the
    // child's area and not by what is drawn.
    auto* child = new QWidget();
    child->setFixedSize(120, 60);
    show(new PressScale(child, [&taps] { ++taps; }));
    tap(child);
    EXPECT_EQ(taps, 1);
}

TEST_F(PressScaleTest, cardWithoutTapHasNoPressFeedbackAndNoRipple)
{
    auto* card = show(new AppCard(new QLabel(QStringLiteral("plain"))));
    EXPECT_FALSE(card->isTappable());
    // Without an action the card has no press wrapper at all, so callers must check for null
    // before reading its scale.
    EXPECT_EQ(card->pressScale(), nullptr);
    tap(card->child());
    EXPECT_FALSE(card->rippleVisible());
    QApplication::processEvents();
    EXPECT_EQ(hapticCount(), 0u);
}

TEST_F(PressScaleTest, tappableCardShrinksTo97PercentAndRunsItsActionOnce)
{
    Motion::reducedOverride = true; // the scale shows at once
    int taps = 0;
    auto* card = show(new AppCard(new QLabel(QStringLiteral("tap")), AppCard::insetsAll(20), false, [&] { ++taps; }));
    ASSERT_TRUE(card->isTappable());
    QWidget* child = card->child();
    press(child, QPointF(5, 5));
    EXPECT_DOUBLE_EQ(card->pressScale()->currentScale(), 0.97);
    EXPECT_TRUE(card->rippleVisible());
    release(child, QPointF(5, 5));
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(card->pressScale()->currentScale(), 1.0);
    QApplication::processEvents();
    EXPECT_EQ(hapticCount(), 1u);
}

TEST_F(PressScaleTest, cardFillsWithTheSurfaceUnlessGivenAColour)
{
    // These cards are never shown. Their fill can be read straight after construction and comes
    // from the light palette when no role is given.
    AppCard plain(new QLabel);
    EXPECT_EQ(plain.fillColor(), AppPalette::light().surface);
    AppCard coloured(new QLabel, AppCard::insetsAll(12), true, {}, ColorRoles::fixed(QColor(0x25, 0x63, 0xEB)));
    EXPECT_EQ(coloured.fillColor(), QColor(0x25, 0x63, 0xEB));
    EXPECT_TRUE(coloured.raised());
    EXPECT_EQ(coloured.insets(), AppCard::insetsAll(12));
}

} // namespace
} // namespace qm::test

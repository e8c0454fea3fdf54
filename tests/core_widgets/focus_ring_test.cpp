#include "support/kit_fixture.h"

#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/state_views.h"
#include "features/home/widgets/home_card.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace qm::test {
namespace {

bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A control as the user meets it; focusable gives the part that takes the
// focus (for a card, its press area).
struct ControlCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<QWidget*(QWidget*)> focusable = [](QWidget* w) { return w; };
};

std::vector<ControlCase> controlCases()
{
    return {
        {"filled button", [] { return filledButton(QStringLiteral("NEXT"), [] {}); }},
        {"outlined button", [] { return outlinedButton(QStringLiteral("LATER"), [] {}); }},
        {"text button", [] { return textButton(QStringLiteral("Skip"), [] {}); }},
        {"icon button", [] { return new IconButton(KitIcons::share, QStringLiteral("Share"), [] {}); }},
        {"selected chip", [] { return new ChoiceChip(QStringLiteral("Quick Flip"), true, [](bool) {}); }},
        {"action chip", [] { return new ActionChip(QStringLiteral("Add idea"), [] {}); }},
        {"home card",
         [] { return new HomeCard(KitIcons::add, QStringLiteral("Title"), QStringLiteral("Subtitle"), [] {}); },
         [](QWidget* card) { return static_cast<HomeCard*>(card)->accessibleNode(); }},
    };
}

class FocusRingTest : public KitFixture {
protected:
    // The control between two plain buttons, so that Tab and Backtab can
    // land on it, in an active window under the theme.
    void showBetweenButtons(QWidget* control, bool dark)
    {
        m_theme = std::make_unique<ThemeController>(dark);
        m_theme->attach(window());
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
        m_before = textButton(QStringLiteral("Before"), [] {});
        layout->addWidget(m_before);
        layout->addWidget(control, 1);
        layout->addWidget(textButton(QStringLiteral("After"), [] {}));
        show(row);
        QApplication::setActiveWindow(window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    // The ring's two bands at the top middle of the control's shape, read
    // from the control's own pixels: ink on the edge, the page background
    // just inside it.
    static bool ringPainted(QWidget* control)
    {
        const FocusRing* ring = FocusRing::of(control);
        if (!ring)
            return false;
        const QRectF shape = ring->shapePath().boundingRect();
        const QImage image = control->grab().toImage();
        const int x = int(shape.center().x());
        const int top = int(std::floor(shape.top()));
        const AppPalette& palette = PaletteContext::palette(control);
        return near(image.pixelColor(x, top + 1), palette.ink)
               && near(image.pixelColor(x, top + 3), palette.background);
    }

    // Moves the pointer off every control, so no hover shade is left.
    void parkPointer() { QTest::mouseMove(window(), QPoint(1, window()->height() - 2)); }

    std::unique_ptr<ThemeController> m_theme;
    QWidget* m_before = nullptr;
};

TEST_F(FocusRingTest, mousePressLeavesNoRingAndTabbingToTheControlDrawsOne)
{
    for (const bool dark : {false, true}) {
        for (const ControlCase& row : controlCases()) {
            SCOPED_TRACE(std::string(row.name) + (dark ? " dark" : " light"));
            QWidget* control = row.make();
            showBetweenButtons(control, dark);
            QWidget* target = row.focusable(control);

            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QRect(target->rect()).center());
            parkPointer();
            QApplication::processEvents();
            EXPECT_TRUE(target->hasFocus());
            EXPECT_FALSE(FocusRing::of(target)->isShowing());
            EXPECT_FALSE(ringPainted(target));

            // Away and back by the keyboard.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_FALSE(target->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            ASSERT_TRUE(target->hasFocus());
            EXPECT_TRUE(FocusRing::of(target)->isShowing());
            EXPECT_TRUE(ringPainted(target));

            // A press takes the ring away even though the focus stays.
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QRect(target->rect()).center());
            parkPointer();
            QApplication::processEvents();
            EXPECT_TRUE(target->hasFocus());
            EXPECT_FALSE(ringPainted(target));
            delete control->parentWidget();
        }
    }
}

// A ring that has never shown is no view of its control's: the control's
// polish and every move of its tree pass it by. It still goes with its
// control, shown or not.
TEST_F(FocusRingTest, aRingJoinsItsControlOnlyWhenFirstShownAndGoesWithIt)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown once" : "never shown");
        QWidget* control = filledButton(QStringLiteral("NEXT"), [] {});
        showBetweenButtons(control, false);
        QPointer<FocusRing> ring = FocusRing::of(control);
        ASSERT_NE(ring, nullptr);
        EXPECT_FALSE(control->isAncestorOf(ring));
        EXPECT_FALSE(ring->isShowing());
        if (shown) {
            m_before->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(window(), Qt::Key_Tab);
            ASSERT_TRUE(control->hasFocus());
            EXPECT_TRUE(ring->isShowing());
            EXPECT_EQ(ring->parentWidget(), control);
            EXPECT_EQ(ring->geometry(), control->rect());
        }
        delete control->parentWidget();
        EXPECT_EQ(ring, nullptr);
    }
}

TEST_F(FocusRingTest, keyboardUseAfterAClickBringsTheRingBack)
{
    auto* button = outlinedButton(QStringLiteral("LATER"), [] {});
    showBetweenButtons(button, false);
    QTest::mouseClick(button, Qt::LeftButton);
    parkPointer();
    EXPECT_FALSE(FocusRing::of(button)->isShowing());
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(FocusRing::of(button)->isShowing());
    EXPECT_TRUE(ringPainted(button));
}

TEST_F(FocusRingTest, focusGivenByThePageShowsNoRingUntilTheKeyboardIsUsed)
{
    auto* button = filledButton(QStringLiteral("NEXT"), [] {});
    showBetweenButtons(button, false);
    QTest::mouseClick(m_before, Qt::LeftButton);
    button->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_FALSE(ringPainted(button));
    QTest::keyClick(button, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Now a keyboard user: focus the page moves also shows.
    m_before->setFocus(Qt::OtherFocusReason);
    button->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(ringPainted(button));
}

// A pressed button that hides itself passes the focus on (Qt gives it as
// Tab): a mouse user sees no ring there, and a Tab afterwards shows one.
TEST_F(FocusRingTest, focusPassedOnByAPressedButtonThatHidesShowsNoRing)
{
    QPointer<KitButton> button;
    bool hadFocus = false;
    button = filledButton(QStringLiteral("FLIP"), [&button, &hadFocus] {
        hadFocus = button->hasFocus();
        button->hide();
    });
    showBetweenButtons(button, false);
    QTest::mouseClick(button, Qt::LeftButton);
    parkPointer();
    QApplication::processEvents();
    ASSERT_TRUE(button->isHidden());
    ASSERT_TRUE(hadFocus);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(FocusRing::of(next), nullptr);
    EXPECT_FALSE(FocusRing::of(next)->isShowing());
    EXPECT_FALSE(FocusRing::keyboardInUse());
    QTest::keyClick(next, Qt::Key_Backtab);
    QWidget* back = QApplication::focusWidget();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(FocusRing::of(back), nullptr);
    EXPECT_TRUE(FocusRing::of(back)->isShowing());
}

// The first control of a page holds the focus at rest: it keeps the colours
// of a control at rest, not a focus or hover shade.
TEST_F(FocusRingTest, aFocusedButtonAtRestKeepsItsRestColour)
{
    struct Row {
        bool dark;
        QColor fill;
    };
    for (const Row& row : {Row{false, QColor(0x1C, 0x19, 0x17)}, Row{true, QColor(0xFA, 0xFA, 0xF9)}}) {
        SCOPED_TRACE(row.dark ? "dark" : "light");
        auto* view = new ErrorStateView(QStringLiteral("Could not load your ideas"), QString(), [] {});
        showBetweenButtons(view, row.dark);
        QTest::mouseClick(m_before, Qt::LeftButton);
        parkPointer();
        auto* retry = view->findChild<KitButton*>();
        ASSERT_NE(retry, nullptr);
        retry->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(retry->hasFocus());
        const QImage image = retry->grab().toImage();
        EXPECT_EQ(image.pixelColor(20, retry->height() / 2), row.fill);
        EXPECT_EQ(image.pixelColor(retry->width() / 2, 3), row.fill);
        delete view->parentWidget();
    }
}

} // namespace
} // namespace qm::test

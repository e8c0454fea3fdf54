/*
 * Tests the page scaffold inside a real router, then the small views used on pages: titles,
 * buttons, chips, pills, progress bars and fitted text. In the router tests a page's pop guard
 * counts how often it is asked and answers with a flag the test flips, so both a refused and an
 * allowed return can be followed to the router's location. The other tests show one widget at a
 * time and check its size, its text, what it tells assistive technology and its clicks. Layout and
 * guards finish in the event loop, so tests turn it before they check those results.
 */
#include "support/kit_fixture.h"

#include "core/theme/app_colors.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/text_views.h"
#include "core/widgets/view_finder.h"

#include "qm/router.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// A router with a list page and a detail page built as a scaffold whose
// guard answers as the test says.
class PageScaffoldTest : public KitFixture {
protected:
    PageScaffoldTest()
    {
        qm::RouterConfig config;
        config.initialLocation = QStringLiteral("/list");
        // Without a transition, pages change with no animation to wait for.
        config.transition = 0ms;
        config.routes.emplace_back(qm::Route{QStringLiteral("/list"), QStringLiteral("list"),
                                             [](const qm::RouteState&) -> QWidget* { return new QLabel(QStringLiteral("list")); },
                                             {}});
        config.routes.emplace_back(qm::Route{QStringLiteral("/detail"), QStringLiteral("detail"),
                                             [this](const qm::RouteState&) -> QWidget* {
                                                 auto* page = new PageScaffold(QStringLiteral("Detail"));
                                                 page->setBody(new QLabel(QStringLiteral("body")));
                                                 // Counts each question and reads m_allow when it is
                                                 // asked, so a test can change the answer while the
                                                 // page is open.
                                                 page->setPopGuard([this]() -> QCoro::Task<bool> {
                                                     ++m_asked;
                                                     co_return m_allow;
                                                 });
                                                 return page;
                                             },
                                             {}});
        m_router = std::make_unique<qm::Router>(std::move(config));
        show(m_router->view());
    }

    // Members of this class are destroyed before those of the base, so left alone the router would
    // go before the window that shows its view. The page's guard also uses m_asked and m_allow,
    // which end with this class. Hence the order here: let waiting events finish, then drop the
    // window, then the router.
    ~PageScaffoldTest() override
    {
        QApplication::processEvents();
        m_window.reset();
        m_router.reset();
    }

    // Null while another kind of page is current, such as the list, which is a plain label.
    PageScaffold* detail() const { return qobject_cast<PageScaffold*>(m_router->currentPage()); }

    std::unique_ptr<qm::Router> m_router;
    bool m_allow = false;
    int m_asked = 0;
};

TEST_F(PageScaffoldTest, theLeadingButtonGoesBackOnlyWhenTheGuardAllows)
{
    // This task stays open as long as the page does and ends when the page is popped, so it is
    // awaited last.
    auto pushed = m_router->push(QStringLiteral("/detail"));
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(detail()->title(), QStringLiteral("Detail"));
    auto* back = qobject_cast<IconButton*>(ViewFinder::find(window(), QStringLiteral("page_back")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
    // A refusal shows in three ways: goBack answers false, the guard was asked once and the
    // location has not moved.
    EXPECT_FALSE(qm::test::await(detail()->goBack()));
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(m_router->location(), QStringLiteral("/detail"));
    m_allow = true;
    back->click();
    // The click starts the guard, which is a coroutine, so the location may change only some turns
    // of the event loop later.
    ASSERT_TRUE(qm::test::runUntil([this] { return m_router->location() == QStringLiteral("/list"); }));
    EXPECT_EQ(m_asked, 2);
    // Going back hands no value to the caller that pushed the page.
    EXPECT_EQ(qm::test::await(std::move(pushed)), std::nullopt);
}

TEST_F(PageScaffoldTest, aCustomLeadingActionReplacesGoingBack)
{
    int closes = 0;
    auto* page = show(new PageScaffold(QStringLiteral("Sheet-like"), PageScaffold::Leading::close));
    // With a handler set, the leading button runs it; the page is not in the router and has
    // nowhere to go back to.
    page->setOnLeading([&] { ++closes; });
    ASSERT_NE(page->leadingButton(), nullptr);
    EXPECT_EQ(page->leadingButton()->objectName(), QStringLiteral("page_close"));
    page->leadingButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(m_asked, 0);
}

using SmallViewsTest = KitFixture;

// On a narrow window the title has all the bar but the two equal sides,
// each as wide as the wider of the back button and the actions: centred,
// and not cut to a few letters.
TEST_F(SmallViewsTest, theAppBarTitleTakesAllButItsEqualSides)
{
    window()->resize(360, 640);
    auto* page = show(new PageScaffold(QStringLiteral("Your AI Opportunity Canvas"), PageScaffold::Leading::back));
    QApplication::processEvents();
    auto* title = ViewFinder::find<KitText>(page, QStringLiteral("page_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isElided()) << title->width();
    // The free space on each side of the title; a centred title has nearly the same on both.
    const int left = title->mapTo(page, QPoint(0, 0)).x();
    const int right = page->width() - (left + title->width());
    // The bar keeps 4 px at the left and 8 at the right.
    EXPECT_NEAR(left, right, 4);
    // Each side may take at most 48 + 12 = 60 px, so a page 360 px wide leaves the title at least
    // 240.
    EXPECT_GE(title->width(), page->width() - 2 * (48 + 12));
}

// The title is the page's heading while it has words; a bar without a title
// offers no nameless heading.
TEST_F(SmallViewsTest, theTitleIsAHeadingOnlyWhileItHasText)
{
    auto* page = show(new PageScaffold(QString(), PageScaffold::Leading::close));
    auto* title = ViewFinder::find<KitText>(page, QStringLiteral("page_title"));
    ASSERT_NE(title, nullptr);
    // The same accessible node is kept through both changes of title, so its role and state must
    // follow the text and not be fixed when it is made.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(title);
    EXPECT_NE(node->role(), QAccessible::Heading);
    EXPECT_TRUE(node->state().invisible);
    page->setTitle(QStringLiteral("CREATE ROOM"));
    EXPECT_EQ(node->role(), QAccessible::Heading);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("CREATE ROOM"));
    EXPECT_FALSE(node->state().invisible);
    // Emptying the title must take the heading role away again, not only leave it out at the
    // start.
    page->setTitle(QString());
    EXPECT_NE(node->role(), QAccessible::Heading);
}

// An action shown after the page was built (a host's button once the host is
// known) gets its whole width, and a click on it runs it.
TEST_F(SmallViewsTest, anActionShownLaterGetsItsWidthAndItsClicks)
{
    window()->resize(900, 640);
    auto* page = show(new PageScaffold(QStringLiteral("CANVAS"), PageScaffold::Leading::none));
    int clicks = 0;
    KitButton* action = textButton(QStringLiteral("FINAL VOTE"), [&] { ++clicks; });
    // Hidden explicitly before it is added, so that Qt does not show it together with its new
    // parent.
    action->hide();
    page->addAction(action);
    QApplication::processEvents();
    action->show();
    // The wider layout may need several turns of the event loop. On failure the message gives the
    // width reached and the width wanted.
    ASSERT_TRUE(qm::test::runUntil([&] { return action->width() >= action->sizeHint().width(); }))
        << action->width() << " of " << action->sizeHint().width();
    // A real mouse click at the button's centre depends on its geometry, which click() would not.
    QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(SmallViewsTest, iconButtonWithoutAnActionIsDisabledAndNamedForAssistiveTechnology)
{
    // Without a handler the button could do nothing, so it is disabled, but it keeps its name.
    IconButton idle(AppIcons::close, QStringLiteral("Close"));
    EXPECT_FALSE(idle.isEnabled());
    EXPECT_EQ(idle.accessibleName(), QStringLiteral("Close"));
    int presses = 0;
    IconButton live(AppIcons::close, QStringLiteral("Close"), [&] { ++presses; });
    live.click();
    EXPECT_EQ(presses, 1);
}

TEST_F(SmallViewsTest, actionChipRunsItsActionAndPillsShowTheirText)
{
    int pressed = 0;
    ActionChip chip(QStringLiteral("Add idea"), [&] { ++pressed; });
    chip.click();
    EXPECT_EQ(pressed, 1);
    // An empty handler disables the chip just as a missing one disables an icon button.
    EXPECT_FALSE(ActionChip(QStringLiteral("Idle"), {}).isEnabled());
    Pill pill(QStringLiteral("PARK"));
    EXPECT_EQ(pill.text(), QStringLiteral("PARK"));
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("PARK"));
}

// A pill in an accent colour on its own tint reads in either theme: the see
// deck's yellow and the park grey are darkened on the light page, the blue
// lightened in the dark; a pill on a fill of its own keeps its colour.
TEST_F(SmallViewsTest, aPillOnItsTintReadsInEitherTheme)
{
    // Two themes, three accents and two grounds make twelve contrast checks.
    for (bool dark : {false, true}) {
        ThemeController theme(dark);
        theme.attach(window());
        const AppPalette& palette = dark ? AppPalette::dark() : AppPalette::light();
        for (const QColor& accent : {QColor(0xF2, 0xB7, 0x05), QColor(0x78, 0x71, 0x6C), QColor(0x25, 0x63, 0xEB)}) {
            auto* pill = show(new Pill(QStringLiteral("SEE"), ColorRoles::fixed(accent)));
            // The pill's tint is its accent at 12 % over what lies behind it, so the text is
            // measured against that blend, once on the page's background and once on a surface.
            for (const QColor& behind : {palette.background, palette.surface})
                EXPECT_GE(AppColors::contrast(pill->textColor(),
                                              AppColors::over(AppColors::withOpacity(accent, 0.12), behind)),
                          AppColors::kTextContrast)
                    << dark << " " << accent.name().toStdString();
            // Once a fill is set the tint no longer applies, and the text has to return to the
            // exact accent.
            pill->setFill(ColorRoles::fixed(QColor(Qt::black)));
            EXPECT_EQ(pill->textColor(), accent);
            // Removed before the next accent, so pills do not pile up in the window.
            delete pill;
        }
    }
}

TEST_F(SmallViewsTest, segmentStripAndCountdownKeepTheirCounts)
{
    SegmentStrip strip(5, 2);
    EXPECT_EQ(strip.count(), 5);
    EXPECT_EQ(strip.filled(), 2);
    // A negative count is taken as 0 instead of being stored.
    strip.setCount(-1);
    EXPECT_EQ(strip.count(), 0);
    CountdownPill pill(3600);
    // 3600 seconds is one hour, so minutes and seconds are both written with two digits.
    EXPECT_EQ(pill.text(), QStringLiteral("1:00:00"));
}

TEST_F(SmallViewsTest, progressBarJumpsUnderReducedMotionAndMovesOtherwise)
{
    auto* bar = show(new LinearProgressBar(0.2));
    bar->setValue(0.8, Motion::duration(bar, 320ms));
    // Right after the call the bar has not arrived yet, while value() already gives the target.
    EXPECT_LT(bar->displayedValue(), 0.8);
    EXPECT_DOUBLE_EQ(bar->value(), 0.8);
    // Ends the movement at once, so the test need not wait out the 320 ms.
    bar->finish();
    EXPECT_DOUBLE_EQ(bar->displayedValue(), 0.8);
    Motion::reducedOverride = true;
    // The duration is now 0, so the bar shows 0.4 straight away without finish().
    bar->setValue(0.4, Motion::duration(bar, 320ms));
    EXPECT_DOUBLE_EQ(bar->displayedValue(), 0.4);
}

TEST_F(SmallViewsTest, fitTextInHeightModeStepsItsSizeDownToFit)
{
    // Thai puts no spaces between words, so this text also needs line breaks inside its long runs.
    const QString text = QStringLiteral("สิ่งที่คุณจะสร้างคืออะไร ลองเล่าให้จบในประโยคเดียว โดยห้ามใช้คำว่าแพลตฟอร์ม ระบบ หรือโซลูชัน");
    auto* box = show(new FitText(text, TextRoles::titleLarge(), ColorRoles::ink(), FitText::Mode::fitHeight));
    box->setFixedSize(160, 60);
    // The text is too long for 160 by 60 at full size, so the scale falls below 1.
    EXPECT_LT(box->fitScale(), 1.0);
    box->setFixedSize(1200, 400);
    // The scale recovers when the box grows, and it stops at 1.0 however much room there is.
    EXPECT_DOUBLE_EQ(box->fitScale(), 1.0);
}

TEST_F(SmallViewsTest, singleLineTextIsCutWithAnEllipsisAndKeepsItsWholeTextForAssistiveTechnology)
{
    auto* text = show(new KitText(QStringLiteral("A title far too long for its narrow row"), TextRoles::titleSmall()));
    text->setSingleLine(true);
    text->setFixedWidth(80);
    EXPECT_TRUE(text->isElided());
    EXPECT_EQ(text->visibleLines().size(), 1);
    // U+2026 is the single ellipsis character, not three full stops.
    EXPECT_TRUE(text->visibleLines().front().endsWith(QChar(0x2026)));
    // Cutting affects what is drawn; a screen reader still gets the whole title.
    EXPECT_EQ(text->accessibleName(), QStringLiteral("A title far too long for its narrow row"));
}

TEST_F(SmallViewsTest, userTextWithMarkupIsShownAsTyped)
{
    auto* text = show(new KitText(QStringLiteral("<b>bold</b> & <i>not</i>"), TextRoles::bodyMedium()));
    // Wide enough to keep the text on one line, so the list of visible lines holds exactly one
    // entry to compare.
    text->setFixedWidth(400);
    EXPECT_EQ(text->visibleLines(), QStringList{QStringLiteral("<b>bold</b> & <i>not</i>")});
}

} // namespace
} // namespace qm::test

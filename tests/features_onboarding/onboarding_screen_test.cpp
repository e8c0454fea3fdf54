/*
 * Drives the onboarding screen through its buttons, swipes and keys, and checks the pages, the
 * stored first-launch flag, the spoken texts, the motion and the layout. The fixture mounts the
 * screen on a router whose home page is a plain label, so leaving shows as a change of location.
 * One provider container and one preferences file serve both the screen and the checks. Tests
 * reach the inner pages by clicking through the earlier ones with motion reduced, and a switch in
 * the fixture makes the store fail on demand.
 */
#include "core/motion/motion.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/services/settings_providers.h"
#include "core/services/settings_service.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_view.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/progress.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/onboarding/onboarding_copy.h"
#include "features/onboarding/option_row.h"
#include "features/onboarding/question_slide.h"

#include "qm/errors.h"
#include "qm/prefs.h"
#include "qm/router.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

// The onboarding route and a home page on a router in a window of its own,
// the settings in a temporary preferences file.
class OnboardingTest : public ::testing::Test {
protected:
    // The preferences can be opened in the initialiser list because m_dir and m_clock are declared
    // before m_prefs.
    OnboardingTest() : m_prefs(std::make_unique<qm::Prefs>(m_dir.filePath(QStringLiteral("prefs")), m_clock))
    {
        // A static that goToPage switches on; set here and again in the destructor so that one
        // test's value does not reach the next.
        Motion::reducedOverride = false;
        qm::Prefs* prefs = m_prefs.get();
        // The address is captured, not the value: a test can flip m_storeFails after the container
        // was built.
        bool* failing = &m_storeFails;
        m_container = std::make_unique<qm::ProviderContainer>(std::vector<qm::Override>{
            settingsServiceProvider.overrideWithValue(
                std::make_shared<SettingsService>([prefs, failing]() -> QCoro::Task<qm::Prefs*> {
                    // Read on each call, so a retry after the flag is cleared gets the
                    // preferences. The lambda is a coroutine: the exception goes to whoever awaits
                    // the task and is not thrown at the call.
                    if (*failing)
                        throw qm::IoError(QStringLiteral("preferences are read-only"));
                    co_return prefs;
                })),
        });
        qm::RouterConfig config;
        config.initialLocation = QStringLiteral("/onboarding");
        config.transition = 0ms;
        config.routes.emplace_back(qm::Route{QStringLiteral("/onboarding"), QStringLiteral("onboarding"),
                                             [this](const qm::RouteState&) -> QWidget* {
                                                 return new OnboardingScreen(*m_container);
                                             },
                                             {}});
        config.routes.emplace_back(qm::Route{QStringLiteral("/"), QStringLiteral("home"),
                                             [](const qm::RouteState&) -> QWidget* {
                                                 return new QLabel(QStringLiteral("home"));
                                             },
                                             {}});
        m_router = std::make_unique<qm::Router>(std::move(config));
        m_window = std::make_unique<QWidget>();
        m_window->resize(420, 760);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the view a child of the window, which from then on deletes it.
        layout->addWidget(m_router->view());
        m_window->show();
        QApplication::processEvents();
    }

    // Queued events run while everything still exists, then the window goes, then the router. The
    // container and the preferences follow as members, in reverse order of declaration, after the
    // widgets that use them.
    ~OnboardingTest() override
    {
        QApplication::processEvents();
        m_window.reset();
        m_router.reset();
        Motion::reducedOverride = false;
    }

    // Null once the router shows another page, such as the home label, so it must not be followed
    // after wentHome() succeeds.
    OnboardingScreen* screen() const { return qobject_cast<OnboardingScreen*>(m_router->currentPage()); }

    // Takes the way of the user's setting, through the settings notifier, where goToPage sets the
    // static override instead.
    void setReducedMotion(bool on)
    {
        qm::test::await(m_container->notifier(appSettingsProvider).setReducedMotion(on));
        QApplication::processEvents();
    }

    // Turns pages with the bottom button, at once.
    void goToPage(int page)
    {
        // Stays on for the rest of the test, so later checks see finished animations. The loop
        // only goes forward: from page 2, goToPage(1) clicks nothing and fails the assertion. The
        // target must not lie beyond the last page, where the button finishes the onboarding
        // instead of turning.
        Motion::reducedOverride = true;
        while (screen()->page() < page)
            screen()->nextButton()->click();
        ASSERT_EQ(screen()->page(), page);
    }

    bool storedFirstLaunchDone() const
    {
        // A second Prefs on the same path reads what reached the disk, not what m_prefs holds in
        // memory. A key that was not written counts as false.
        qm::Prefs reread(m_dir.filePath(QStringLiteral("prefs")), m_clock);
        return reread.getBool(AppSettings::kFirstLaunchDoneKey).value_or(false);
    }

    bool wentHome()
    {
        // The location changes only after the store has answered, so events have to run until
        // then.
        return qm::test::runUntil([this] { return m_router->location() == QStringLiteral("/"); });
    }

    static QString accessibleName(QWidget* w)
    {
        // Asks Qt for the name as a screen reader would get it. Without an interface the name is
        // empty.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        return node ? node->text(QAccessible::Name) : QString();
    }

    // Declared first so that the folder is removed last, after the preferences that live in it.
    QTemporaryDir m_dir;
    qm::FakeClock m_clock;
    std::unique_ptr<qm::Prefs> m_prefs;
    bool m_storeFails = false;
    std::unique_ptr<qm::ProviderContainer> m_container;
    std::unique_ptr<qm::Router> m_router;
    std::unique_ptr<QWidget> m_window;
};

TEST_F(OnboardingTest, theFirstPageIsStepOneOfFiveWithNext)
{
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->page(), 0);
    // Pages count from 0 and steps from 1: page 0 of five fills 1 / 5 = 0.2.
    EXPECT_DOUBLE_EQ(screen()->progressBar()->value(), 0.2);
    EXPECT_EQ(screen()->stepText()->text(), QStringLiteral("STEP 1 OF 5"));
    EXPECT_EQ(screen()->nextButton()->label(), QStringLiteral("NEXT"));
    EXPECT_EQ(accessibleName(screen()->progressBar()), QStringLiteral("Step 1 of 5"));
    EXPECT_EQ(screen()->friction(), std::nullopt);
}

TEST_F(OnboardingTest, theLastPageIsAFullBarWithStartThinking)
{
    goToPage(4);
    EXPECT_DOUBLE_EQ(screen()->progressBar()->value(), 1.0);
    // value() is the target and displayedValue() what is drawn on the way there; they agree at
    // once because goToPage reduced the motion.
    EXPECT_DOUBLE_EQ(screen()->progressBar()->displayedValue(), 1.0);
    EXPECT_EQ(screen()->stepText()->text(), QStringLiteral("STEP 5 OF 5"));
    EXPECT_EQ(screen()->nextButton()->label(), QStringLiteral("START THINKING"));
    EXPECT_EQ(accessibleName(screen()->progressBar()), QStringLiteral("Step 5 of 5"));
}

TEST_F(OnboardingTest, skipOnAnyPageStoresTheFirstLaunchAndGoesHome)
{
    for (int page = 0; page < OnboardingScreen::kPages; ++page) {
        if (page > 0) {
            // The round before ended on the home page, where screen() is null, so the onboarding
            // has to be opened again.
            m_router->go(QStringLiteral("/onboarding"));
            QApplication::processEvents();
        }
        goToPage(page);
        screen()->skipButton()->click();
        ASSERT_TRUE(wentHome()) << page;
        EXPECT_TRUE(storedFirstLaunchDone()) << page;
        EXPECT_TRUE(m_container->read(appSettingsProvider).firstLaunchDone) << page;
    }
}

TEST_F(OnboardingTest, startThinkingOnTheLastPageFinishes)
{
    goToPage(4);
    screen()->nextButton()->click();
    ASSERT_TRUE(wentHome());
    EXPECT_TRUE(storedFirstLaunchDone());
}

TEST_F(OnboardingTest, aFailedStoreStaysOnTheScreenAndAnotherPressTriesAgain)
{
    m_storeFails = true;
    OnboardingScreen* onboarding = screen();
    // Awaited directly so that the failed attempt is over before the checks. The IoError has to be
    // dealt with inside finish(), or await would hand it on to the test.
    qm::test::await(onboarding->finish());
    QApplication::processEvents();
    EXPECT_EQ(m_router->location(), QStringLiteral("/onboarding"));
    // The same object, not only the same route: a rebuilt screen would lose the page reached and
    // the choice made.
    EXPECT_EQ(screen(), onboarding);
    EXPECT_FALSE(storedFirstLaunchDone());
    m_storeFails = false;
    onboarding->skipButton()->click();
    ASSERT_TRUE(wentHome());
    EXPECT_TRUE(storedFirstLaunchDone());
}

TEST_F(OnboardingTest, swipingToTheLastPageChangesTheButtonAsNextWould)
{
    // Without it a drag would leave the pager still settling when the next one begins.
    Motion::reducedOverride = true;
    PageView* pager = screen()->pager();
    for (int i = 0; i < 4; ++i) {
        pager->beginDrag();
        // At a width of 420 this is 252 px to the left, enough for the pager to settle on the next
        // page. Four such drags lead from page 0 to page 4.
        pager->dragBy(-pager->width() * 0.6);
        pager->endDrag();
    }
    EXPECT_EQ(screen()->page(), 4);
    EXPECT_EQ(screen()->nextButton()->label(), QStringLiteral("START THINKING"));
    EXPECT_EQ(screen()->stepText()->text(), QStringLiteral("STEP 5 OF 5"));
}

TEST_F(OnboardingTest, theChosenFrictionShowsTheSeeLineAndSurvivesPageTurnsButIsNeverStored)
{
    goToPage(1);
    QuestionSlide* question = screen()->questionSlide();
    EXPECT_DOUBLE_EQ(question->feedbackOpacity(), 0.0);
    EXPECT_TRUE(question->feedbackText()->text().isEmpty());
    // The press widget inside the option takes the focus and the keys, so the choice is made here
    // as from the keyboard.
    question->option(1)->pressScale()->setFocus();
    QTest::keyClick(question->option(1)->pressScale(), Qt::Key_Space);
    EXPECT_EQ(screen()->friction(), 1);
    EXPECT_TRUE(question->option(1)->isSelected());
    EXPECT_TRUE(question->option(1)->showsCheck());
    EXPECT_EQ(question->feedbackText()->text(), QStringLiteral("That's exactly the friction the SEE deck digs into."));
    EXPECT_DOUBLE_EQ(question->feedbackOpacity(), 1.0);
    // On to page 2 and back again: the screen holds the choice, and the option must still show it.
    screen()->nextButton()->click();
    screen()->pager()->jumpToPage(1);
    EXPECT_EQ(screen()->friction(), 1);
    EXPECT_TRUE(question->option(1)->isSelected());
    // Tapping the chosen one keeps it; another one moves the check.
    QTest::keyClick(question->option(1)->pressScale(), Qt::Key_Space);
    EXPECT_EQ(screen()->friction(), 1);
    // Index 3 is "Customer questions", whose first word is searched for in the file below.
    QTest::keyClick(question->option(3)->pressScale(), Qt::Key_Space);
    EXPECT_EQ(screen()->friction(), 3);
    EXPECT_FALSE(question->option(1)->showsCheck());
    EXPECT_TRUE(question->option(3)->showsCheck());
    // Nothing but nothing: the choice is in no preference.
    QFile file(m_prefs->filePath());
    // A file that cannot be opened counts as empty, since nothing need have been written by now.
    // Both the name of the value and the text of the chosen option are searched for.
    const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_FALSE(stored.contains("friction"));
    EXPECT_FALSE(stored.contains("Customer"));
}

TEST_F(OnboardingTest, optionsAreSelectableButtonsForAssistiveTechnology)
{
    goToPage(1);
    QuestionSlide* question = screen()->questionSlide();
    // In the order of the option indexes. Two labels hold an ampersand, which Qt takes for a
    // shortcut mark in button texts; the spoken name must keep it.
    const QStringList labels{QStringLiteral("Approvals & sign-offs"), QStringLiteral("Repetitive documents"),
                             QStringLiteral("Meetings & status updates"), QStringLiteral("Customer questions")};
    for (int i = 0; i < 4; ++i) {
        QWidget* node = question->option(i)->pressScale();
        EXPECT_EQ(accessibleName(node), labels[i]);
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(node);
        // One choice among four: a radio button, which says "selected".
        EXPECT_EQ(a11y->role(), QAccessible::RadioButton);
        EXPECT_TRUE(a11y->state().checkable);
        EXPECT_FALSE(a11y->state().checked);
    }
    QTest::keyClick(question->option(2)->pressScale(), Qt::Key_Space);
    // state() returns a snapshot, so it is asked for again after the key press.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(question->option(2)->pressScale())->state().checked);
}

TEST_F(OnboardingTest, underReducedMotionEverythingIsInPlaceAtOnce)
{
    setReducedMotion(true);
    // A fresh screen under the setting.
    m_router->go(QStringLiteral("/"));
    // Going home first makes the router build a new screen; the one from the constructor was made
    // before the setting changed.
    m_router->go(QStringLiteral("/onboarding"));
    QApplication::processEvents();
    for (RevealIn* item : screen()->pager()->page(0)->findChildren<RevealIn*>()) {
        EXPECT_EQ(item->phase(), RevealIn::Phase::shown);
        EXPECT_DOUBLE_EQ(item->currentOpacity(), 1.0);
    }
    screen()->nextButton()->click();
    // The page turn and the bar jump.
    EXPECT_DOUBLE_EQ(screen()->pager()->position(), 1.0);
    // The second of five steps is 2 / 5 = 0.4, drawn without passing through the values from 0.2
    // up.
    EXPECT_DOUBLE_EQ(screen()->progressBar()->displayedValue(), 0.4);
    for (RevealIn* item : screen()->pager()->page(1)->findChildren<RevealIn*>())
        EXPECT_EQ(item->phase(), RevealIn::Phase::shown);
    QuestionSlide* question = screen()->questionSlide();
    QTest::keyClick(question->option(0)->pressScale(), Qt::Key_Space);
    EXPECT_DOUBLE_EQ(question->option(0)->highlight(), 1.0);
    EXPECT_DOUBLE_EQ(question->feedbackOpacity(), 1.0);
}

TEST_F(OnboardingTest, withMotionThePageTurnAndTheBarAnimate)
{
    screen()->nextButton()->click();
    // The fixture starts with the override off, so the click animates. This check and the next run
    // before any event is processed and catch the turn under way.
    EXPECT_TRUE(screen()->pager()->isSettling());
    // The target is 0.4 already, but the drawn bar is still on its way from 0.2.
    EXPECT_LT(screen()->progressBar()->displayedValue(), 0.4);
    ASSERT_TRUE(qm::test::runUntil([this] { return !screen()->pager()->isSettling(); }));
    EXPECT_EQ(screen()->page(), 1);
}

TEST_F(OnboardingTest, statementPagesReadAsOneNodeWithTheirTitleAndBody)
{
    QWidget* first = screen()->pager()->page(0);
    EXPECT_TRUE(Accessibility::isSingleNode(first));
    // The name joins the slide number, the title and the body with full stops. This title ends in
    // one of its own, hence the two after "AI".
    EXPECT_EQ(accessibleName(first), QStringLiteral("Slide 1 of 5. Stop chasing AI.. AI is not the starting point. "
                                                    "The work you already do is."));
    QWidget* last = screen()->pager()->page(4);
    EXPECT_EQ(accessibleName(last),
              QStringLiteral("Slide 5 of 5. The golden rule. ") + OnboardingCopy::firstRule() + u' '
                  + OnboardingCopy::secondRule() + u' ' + OnboardingCopy::closingLine());
    // The name above is built from these same functions, so their texts are pinned separately.
    EXPECT_EQ(OnboardingCopy::firstRule(), QStringLiteral("อย่าเริ่มด้วยคำถามว่า \"เราจะใช้ AI ตัวไหนดี?\""));
    EXPECT_EQ(OnboardingCopy::secondRule(), QStringLiteral("ให้เริ่มด้วยคำถามว่า \"อะไรควรกลายเป็นสิ่งที่ทำได้?\""));
}

// NEXT keeps the focus while the pages turn under it: each page come into
// view is said, the question page by its question.
TEST_F(OnboardingTest, eachPageTurnedTo_isSaid)
{
    // Entry i belongs to page i + 1, since the opening page is not turned to. The names are read
    // before the first turn.
    const QString said[] = {
        QStringLiteral("Slide 2 of 5. What eats your week? ") + OnboardingCopy::questionBody,
        accessibleName(screen()->pager()->page(2)),
        accessibleName(screen()->pager()->page(3)),
        accessibleName(screen()->pager()->page(4)),
    };
    for (int page = 1; page <= 4; ++page) {
        goToPage(page);
        ASSERT_TRUE(qm::test::runUntil([&] { return screen()->page() == page; }));
        EXPECT_EQ(Accessibility::lastAnnouncement(screen()), said[page - 1]) << "page " << page;
    }
    // Rules out a match of two empty strings, which is what accessibleName gives for a page
    // without an interface.
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("Slide 3 of 5. ")));
}

TEST_F(OnboardingTest, theScreenIsHeldTo640PxOnWideWindowsOnly)
{
    struct Case {
        int window;
        int width;
    };
    // The limit sets in at 1100: there the pager is 640 wide, while at 1099 it still takes the
    // whole window.
    for (const Case& c : std::vector<Case>{{1100, 640}, {1400, 640}, {1099, 1099}, {420, 420}}) {
        m_window->resize(c.window, 800);
        QApplication::processEvents();
        EXPECT_EQ(screen()->pager()->width(), c.width) << c.window;
    }
}

// A short window: the card stack shrinks to fit, what still does not fit
// scrolls, and no part of a page lies over another.
TEST_F(OnboardingTest, aShortWindowFitsEveryPageWithoutOverlap)
{
    m_window->resize(420, 560);
    QApplication::processEvents();
    for (int page = 0; page < OnboardingScreen::kPages; ++page) {
        SCOPED_TRACE(page);
        goToPage(page);
        QApplication::processEvents();
        QWidget* slide = screen()->pager()->page(page);
        ASSERT_NE(slide, nullptr);
        // Both points are mapped to the window, since positions within different widgets could not
        // be compared. The slide may touch the lower edge of the step text but not start above it.
        EXPECT_GE(slide->mapTo(m_window.get(), QPoint(0, 0)).y(),
                  screen()->stepText()->mapTo(m_window.get(), QPoint(0, screen()->stepText()->height())).y());
        auto* scroll = slide->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* content = scroll->widget();
        std::vector<QRect> parts;
        // Direct children only: a nested widget lies inside its parent and would count as an
        // overlap.
        for (QWidget* part : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisible())
                parts.push_back(part->geometry());
        }
        // With fewer than two parts the loop below would compare nothing and pass.
        ASSERT_GE(parts.size(), 2u);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Takes each pair once. Rectangles that only touch do not intersect: one over rows 0
            // to 9 and another from row 10 pass.
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].intersects(parts[j])) << i << " and " << j;
        }
        // Whatever lies below the visible part can be scrolled to.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(),
                  std::max(0, content->height() - scroll->viewport()->height()));
        if (auto* stack = slide->findChild<QWidget*>(QStringLiteral("onboarding_card_stack"))) {
            // The stack gives way: the title and the body are seen whole
            // without scrolling.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
            auto* body = slide->findChild<KitText*>(QStringLiteral("onboarding_body"));
            ASSERT_NE(body, nullptr);
            // The body's lower edge in viewport coordinates; a value above the viewport's height
            // would mean that its end is hidden.
            EXPECT_LE(body->mapTo(scroll->viewport(), QPoint(0, body->height())).y(), scroll->viewport()->height());
        }
    }
}

// The turned back cards reach past the front card's box; each is drawn whole,
// never cut at the edge of the view that paints it.
TEST_F(OnboardingTest, theTurnedBackCardsAreNotCut)
{
    setReducedMotion(true);
    ASSERT_NE(screen(), nullptr);
    QWidget& window = *m_window;
    QList<QWidget*> backs;
    for (QWidget* back : window.findChildren<QWidget*>(QStringLiteral("onboarding_back_card")))
        if (back->isVisible())
            backs.append(back);
    // Checked before the loop, so that a renamed or hidden card fails here instead of going
    // untested.
    ASSERT_EQ(backs.size(), 2);
    for (QWidget* back : backs) {
        QImage image(back->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // No flags: the default ones would add the children and the window background, which fills
        // the image to its edges. What is left is the card's own painting.
        back->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        int painted = 0;
        int onTheEdge = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                ++painted;
                // Paint in the outermost row or column means that the shape runs up to the border
                // and may go on beyond it. Faint pixels count too, as only alpha 0 is skipped.
                if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1)
                    ++onTheEdge;
            }
        // A card that painted nothing would have nothing on the edge either.
        EXPECT_GT(painted, 0);
        EXPECT_EQ(onTheEdge, 0) << "cut at " << back->width() << " x " << back->height();
    }
}

} // namespace
} // namespace qm

/*
 * Checks the frame around a step-by-step form: progress bar and text, a page that can be swapped,
 * an error line, and next and back buttons that only call their owner. The owner sets the step
 * first and the page second, because the announcement of a new page begins with the progress text.
 * Old pages are hidden at once and deleted later through the event loop. Several tests count
 * announcements before and after a change, so that silence can be checked as well as speech.
 */
#include "support/kit_fixture.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/stepper_frame.h"
#include "core/widgets/text_views.h"

#include "qm/task_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace qm::test {
namespace stepper_frame_test {

using StepperFrameTest = KitFixture;

// The callbacks keep the two pointers and write through them on each click, so the counters must
// live as long as the frame is used. Tests that don't count moves pass the same counter for both.
StepperFrame::Spec spec(int* nexts, int* backs, StepperFrame::Buttons buttons = StepperFrame::Buttons::stacked)
{
    StepperFrame::Spec s;
    // The keys become the object names of the bar, the progress text, the error line and the two
    // buttons, in this order. Changing it would put names on the wrong parts.
    s.keys = {QStringLiteral("bar"), QStringLiteral("progress"), QStringLiteral("error"), QStringLiteral("next"),
              QStringLiteral("back")};
    s.onNext = [nexts] { ++*nexts; };
    s.onBack = [backs] { ++*backs; };
    s.buttons = buttons;
    return s;
}

// A page of two text fields named after the page.
QWidget* page(const QString& name)
{
    auto* view = new QWidget();
    QVBoxLayout* column = columnOf(view);
    // The first field is created and added before the second, and the expected tab orders rely on
    // that.
    for (const char* suffix : {"_a", "_b"}) {
        auto* field = new QLineEdit(view);
        field->setObjectName(name + QLatin1String(suffix));
        column->addWidget(field);
    }
    return view;
}

// The names of the shown views Tab stops at, in the window's order.
QStringList tabStops(QWidget* window)
{
    QStringList names;
    // Qt's focus chain is a ring, so the walk ends when it comes back to the window it started
    // from.
    for (QWidget* view = window->nextInFocusChain(); view != window; view = view->nextInFocusChain()) {
        // Containers that refuse Tab, views hidden inside the window and nameless helpers are
        // skipped. What is left is what the keyboard user meets and a test can name.
        if ((view->focusPolicy() & Qt::TabFocus) && view->isVisibleTo(window) && !view->objectName().isEmpty())
            names << view->objectName();
    }
    return names;
}

TEST_F(StepperFrameTest, theButtonsRunTheOwnersMovesAndBearTheirKeys)
{
    int nexts = 0;
    int backs = 0;
    auto* frame = show(new StepperFrame(spec(&nexts, &backs)));
    EXPECT_EQ(frame->nextButton()->objectName(), QStringLiteral("next"));
    EXPECT_EQ(frame->backButton()->objectName(), QStringLiteral("back"));
    EXPECT_EQ(frame->progressBar()->objectName(), QStringLiteral("bar"));
    EXPECT_EQ(frame->progressText()->objectName(), QStringLiteral("progress"));
    EXPECT_EQ(frame->errorLine()->objectName(), QStringLiteral("error"));

    // Next is pressed twice and back once, so callbacks connected the wrong way round would give
    // different counts.
    frame->nextButton()->click();
    frame->nextButton()->click();
    frame->backButton()->click();
    EXPECT_EQ(nexts, 2);
    EXPECT_EQ(backs, 1);

    frame->setNextLabel(QStringLiteral("บันทึก"));
    frame->setBackLabel(QStringLiteral("Back to the decision"));
    EXPECT_EQ(frame->nextButton()->label(), QStringLiteral("บันทึก"));
    EXPECT_EQ(frame->backButton()->label(), QStringLiteral("Back to the decision"));
    frame->setBackShown(false);
    // Visibility is asked relative to the window: would the button show if the window did? The
    // answer then doesn't depend on the window's own state.
    EXPECT_FALSE(frame->backButton()->isVisibleTo(window()));
    EXPECT_TRUE(frame->nextButton()->isVisibleTo(window()));
}

TEST_F(StepperFrameTest, theProgressCountsTheStepsAndFillsWhenOffTheCount)
{
    int unused = 0;
    auto* frame = show(new StepperFrame(spec(&unused, &unused)));
    struct Case {
        int step;
        int total;
        qreal value;
        QString text;
    };
    // The value is step / total, so 3 of 10 gives 0.3. With a total of 0 the bar is simply full,
    // while the text still shows the numbers as given.
    for (const Case& c : std::vector<Case>{{1, 4, 0.25, QStringLiteral("1/4")},
                                           {3, 10, 0.3, QStringLiteral("3/10")},
                                           {5, 5, 1.0, QStringLiteral("5/5")},
                                           // An empty count still draws without dividing by zero.
                                           {1, 0, 1.0, QStringLiteral("1/0")}}) {
        frame->showStep(c.step, c.total);
        EXPECT_DOUBLE_EQ(frame->progressBar()->value(), c.value) << c.step << "/" << c.total;
        EXPECT_EQ(frame->progressText()->text(), c.text);
    }
    // The last case left the bar at 1.0. Going back to 1 of 4, which is 0.25, makes sure that the
    // full bar checked next was set by the call under test.
    frame->showStep(1, 4);
    frame->showOffCount(QStringLiteral("แก้ไข"));
    EXPECT_DOUBLE_EQ(frame->progressBar()->value(), 1.0);
    EXPECT_EQ(frame->progressText()->text(), QStringLiteral("แก้ไข"));
}

TEST_F(StepperFrameTest, aNewPageTakesTheOldOnesPlaceAndTabReadsItBeforeTheButtons)
{
    // The page's own way back, before the form.
    auto* above = show(new QLineEdit());
    above->setObjectName(QStringLiteral("above"));
    // Both button arrangements must give the same tab order, next before back, however the two are
    // placed on screen.
    for (const StepperFrame::Buttons buttons : {StepperFrame::Buttons::stacked, StepperFrame::Buttons::sideBySide}) {
        int unused = 0;
        auto* frame = show(new StepperFrame(spec(&unused, &unused, buttons)));
        // A QPointer turns null when its widget is deleted, so the test can ask about the old page
        // without touching freed memory.
        QPointer<QWidget> first = page(QStringLiteral("one"));
        frame->setPage(first);
        EXPECT_EQ(tabStops(window()), (QStringList{"above", "one_a", "one_b", "next", "back"}));

        QWidget* second = page(QStringLiteral("two"));
        frame->setPage(second);
        EXPECT_EQ(frame->page(), second);
        // The old page is already out of sight here but not yet deleted, so no event loop is
        // needed for the swap to show.
        EXPECT_FALSE(first->isVisibleTo(window()));
        // Deferred deletions are not carried out by a plain processEvents at this level, so they
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(tabStops(window()), (QStringList{"above", "two_a", "two_b", "next", "back"}));

        // A null page is allowed: it empties the place, and Tab goes from the field above straight
        // to the buttons.
        frame->setPage(nullptr);
        EXPECT_EQ(frame->page(), nullptr);
        EXPECT_EQ(tabStops(window()), (QStringList{"above", "next", "back"}));
        // The next pass uses the same object names, and a frame left behind would add its buttons
        // to the window's tab stops.
        delete frame;
    }
}

TEST_F(StepperFrameTest, aNewPageIsSaidWithWhereTheFormStands_andTakesTheFocus)
{
    int unused = 0;
    auto* frame = show(new StepperFrame(spec(&unused, &unused)));
    window()->activateWindow();
    // A widget gains keyboard focus only in an active window, and activation arrives from the
    // window system later, so it is awaited.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    frame->showStep(2, 7);
    auto* asked = page(QStringLiteral("owner"));
    // The cast is valid because page() gives its view a vertical column. Index 0 puts the question
    // above the two fields.
    static_cast<QVBoxLayout*>(asked->layout())
        ->insertWidget(0, new KitText(QStringLiteral("ใครเป็นเจ้าของงานนี้?"), TextRoles::titleSmall(), ColorRoles::ink()));
    frame->setPage(asked);
    EXPECT_EQ(Accessibility::lastAnnouncement(frame), QStringLiteral("2/7. ใครเป็นเจ้าของงานนี้?"));
    auto* field = asked->findChild<QLineEdit*>(QStringLiteral("owner_a"));
    // The announcement can be read straight after the swap, but the focus is polled for, as it may
    // arrive after some events.
    EXPECT_TRUE(qm::runUntil([&] { return field->hasFocus(); }));
}

// One announcement per change: a page rebuilt with the same words (its data
// refreshed after a save) says nothing, and a page swapped in while the
// frame is out of sight (its screen left) says nothing either.
TEST_F(StepperFrameTest, aPageRebuiltWithTheSameWordsOrOutOfSight_isNotSaidAgain)
{
    int unused = 0;
    auto* frame = show(new StepperFrame(spec(&unused, &unused)));
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // Each call builds a new widget with the same words, so the frame can recognise the repeat
    // only by what it says and not by its pointer.
    const auto reviewPage = [] {
        QWidget* view = page(QStringLiteral("review"));
        static_cast<QVBoxLayout*>(view->layout())
            ->insertWidget(0, new KitText(QStringLiteral("ทบทวนก่อนบันทึก"), TextRoles::titleSmall(), ColorRoles::ink()));
        return view;
    };
    frame->showStep(7, 7);
    frame->setPage(reviewPage());
    EXPECT_EQ(Accessibility::lastAnnouncement(frame), QStringLiteral("7/7. ทบทวนก่อนบันทึก"));
    // Taken after the first announcement, this is the count that both later swaps must leave
    // unchanged.
    const int said = Accessibility::announcementCount(frame);
    QApplication::processEvents();

    frame->setPage(reviewPage());
    QApplication::processEvents();
    EXPECT_EQ(Accessibility::announcementCount(frame), said);

    // Step and page both change here, so the words would be new. The silence can only come from
    // the frame being hidden.
    frame->hide();
    frame->showStep(6, 7);
    frame->setPage(page(QStringLiteral("metric")));
    QApplication::processEvents();
    EXPECT_EQ(Accessibility::announcementCount(frame), said);
}

// A question in a row with its value, and a note under it: the question is
// what the page asks.
TEST_F(StepperFrameTest, aPageIsSaidByItsQuestion_alsoWhenItStandsInARow)
{
    int unused = 0;
    auto* frame = show(new StepperFrame(spec(&unused, &unused)));
    frame->showStep(3, 3);
    auto* asked = new QWidget();
    QVBoxLayout* column = columnOf(asked);
    auto* head = new QWidget(asked);
    // The question sits one level deeper than the note, so a search through the page's direct
    // children would find the note first and announce that.
    rowOf(head)->addWidget(new KitText(QStringLiteral("มั่นใจแค่ไหนว่าจะได้ผล?"), TextRoles::titleMedium(), ColorRoles::ink(), head));
    column->addWidget(head);
    column->addWidget(new KitText(QStringLiteral("ถึงวันเช็กผล จะเห็นตัวเลขนี้"), TextRoles::bodySmall(), ColorRoles::inkMuted(), asked));
    frame->setPage(asked);
    EXPECT_EQ(Accessibility::lastAnnouncement(frame), QStringLiteral("3/3. มั่นใจแค่ไหนว่าจะได้ผล?"));
}

TEST_F(StepperFrameTest, busyTurnsOffTheButtonsAndThePageUntilItEnds)
{
    int nexts = 0;
    int unused = 0;
    auto* frame = show(new StepperFrame(spec(&nexts, &unused)));
    QWidget* shown = page(QStringLiteral("one"));
    frame->setPage(shown);
    auto* field = shown->findChild<QLineEdit*>(QStringLiteral("one_a"));

    frame->setBusy(true);
    EXPECT_FALSE(frame->nextButton()->isEnabled());
    EXPECT_FALSE(frame->backButton()->isEnabled());
    // Busy is set on the frame, not on the field. The field reports the change because a Qt widget
    // is disabled along with its parent.
    EXPECT_FALSE(field->isEnabled());
    // click() does nothing on a disabled button, so a second press during a save can't move the
    // form on twice.
    frame->nextButton()->click();
    EXPECT_EQ(nexts, 0);

    frame->setBusy(false);
    EXPECT_TRUE(frame->nextButton()->isEnabled());
    EXPECT_TRUE(frame->backButton()->isEnabled());
    // The field was never disabled by itself, so it becomes usable again once busy ends.
    EXPECT_TRUE(field->isEnabled());
}

TEST_F(StepperFrameTest, theErrorLineShowsOnlyWithAMessageAndCanBeSaidAgain)
{
    int unused = 0;
    auto* frame = show(new StepperFrame(spec(&unused, &unused)));
    EXPECT_FALSE(frame->errorLine()->isVisibleTo(window()));

    frame->setError(QStringLiteral("ใส่ตัวชี้วัดก่อน"));
    EXPECT_TRUE(frame->errorLine()->isVisibleTo(window()));
    EXPECT_EQ(frame->errorLine()->text(), QStringLiteral("ใส่ตัวชี้วัดก่อน"));

    // The same message blocking a later press is said once more.
    QApplication::processEvents();
    // Read after the queue has run, so an announcement still pending from setError can't be
    // mistaken for the one made next.
    const int before = Accessibility::announcementCount(frame);
    frame->announceError();
    // Repeating is wanted here, unlike for pages: the same words raise the count by exactly one
    // each time this is called.
    EXPECT_EQ(Accessibility::announcementCount(frame), before + 1);
    EXPECT_EQ(Accessibility::lastAnnouncement(frame), QStringLiteral("ใส่ตัวชี้วัดก่อน"));

    frame->setError(std::nullopt);
    EXPECT_FALSE(frame->errorLine()->isVisibleTo(window()));
    const int cleared = Accessibility::announcementCount(frame);
    // With the message cleared there is nothing to say, so the call is harmless and the count
    // stays where it was.
    frame->announceError();
    EXPECT_EQ(Accessibility::announcementCount(frame), cleared);
}

TEST_F(StepperFrameTest, aTitleCarriesTheProgressTextAndTheControlsHideTogether)
{
    int unused = 0;
    StepperFrame::Spec s = spec(&unused, &unused);
    auto* title = new KitText(QStringLiteral("Next action"), TextRoles::headlineSmall());
    auto* intro = new KitText(QStringLiteral("intro"), TextRoles::bodyMedium());
    // The title and intro are put into the spec before the frame is built, since the frame places
    // them while it is being constructed.
    s.title = title;
    s.intro = intro;
    auto* frame = show(new StepperFrame(s));
    frame->resize(400, 600);
    QApplication::processEvents();
    // The text ends the title's row; the bar and then the intro lie under it.
    EXPECT_TRUE(frame->isAncestorOf(title));
    // Compares the vertical centres of the two texts, not their tops, because a headline and a
    // progress text differ in height. One pixel is allowed for rounding.
    EXPECT_NEAR(frame->progressText()->mapTo(frame, QPoint()).y() + frame->progressText()->height() / 2.0,
                title->mapTo(frame, QPoint()).y() + title->height() / 2.0, 1);
    // The parts may lie in nested containers, so every position is mapped to the frame before it
    // is compared.
    EXPECT_GT(frame->progressText()->mapTo(frame, QPoint()).x(), title->mapTo(frame, QPoint()).x());
    EXPECT_GT(frame->progressBar()->mapTo(frame, QPoint()).y(), title->mapTo(frame, QPoint()).y());
    EXPECT_GT(intro->mapTo(frame, QPoint()).y(), frame->progressBar()->mapTo(frame, QPoint()).y());

    // One call hides the progress bar, the progress text and both buttons, and a second call
    // brings them back, so the owner need not track them one by one.
    frame->setControlsShown(false);
    EXPECT_FALSE(frame->progressBar()->isVisibleTo(window()));
    EXPECT_FALSE(frame->progressText()->isVisibleTo(window()));
    EXPECT_FALSE(frame->nextButton()->isVisibleTo(window()));
    EXPECT_FALSE(frame->backButton()->isVisibleTo(window()));
    frame->setControlsShown(true);
    EXPECT_TRUE(frame->progressBar()->isVisibleTo(window()));
    EXPECT_TRUE(frame->nextButton()->isVisibleTo(window()));
}

} // namespace stepper_frame_test
} // namespace qm::test

/*
 * Exercises sheets, dialogs, the date picker and snack bars as a user would, with clicks, Escape,
 * taps beside the panel and drags, and checks the value each one answers with. Opening an overlay
 * gives a task and puts the route on top at once; the test acts on it and then awaits the task,
 * which ends when the route closes or is deleted. Overlays dismissed without a choice answer
 * nullopt, or false for confirmDestructive. Widgets are found by object name through ViewFinder,
 * which looks in the top overlay when there is one. Snack bars run on the fixture's scheduler, so
 * their time passes when a test advances it.
 */
#include "support/kit_fixture.h"

#include "core/widgets/alert_dialog.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/view_finder.h"

#include "qm/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

class OverlaysTest : public KitFixture {
protected:
    OverlaysTest()
    {
        // Set before anything is shown, so that tests can look at an overlay straight after
        // opening it without waiting for an animation.
        Motion::reducedOverride = true; // overlays open and close at once
        m_page = show(new QWidget());
    }

    // Looked up afresh on each call, so it follows overlays as they open and close; null when none
    // is open.
    OverlayRoute* top() const { return OverlayRoute::topOf(window()); }

    // Sends the key to the route itself, whichever child has the focus. A failed ASSERT here
    // leaves this helper but not the test that called it.
    void pressEscape()
    {
        ASSERT_NE(top(), nullptr);
        QTest::keyClick(top(), Qt::Key_Escape);
    }

    void tapScrim()
    {
        // The route may be deleted while it handles the tap. QPointer turns null then, so the
        // checks below do not read a dangling pointer.
        QPointer<OverlayRoute> route = top();
        ASSERT_NE(route, nullptr);
        press(route, QPointF(3, 3));
        // The press alone must not dismiss the route; it has to survive until the release.
        ASSERT_NE(route, nullptr);
        release(route, QPointF(3, 3));
    }

    // A sheet whose content closes it with "picked" when its button is pressed.
    QCoro::Task<OverlayRoute::Result> openPickerSheet()
    {
        // The button's handler keeps a reference to the route, so it must not run after the route
        // is gone. Here the button sits inside that route's own sheet.
        return showModalBottomSheet(m_page, [](BottomSheetRoute& route) -> QWidget* {
            auto* content = new QWidget();
            auto* column = new QVBoxLayout(content);
            auto* pick = filledButton(QStringLiteral("PICK"), [&route] { route.close(QStringLiteral("picked")); });
            pick->setObjectName(QStringLiteral("sheet_pick"));
            column->addWidget(pick);
            return content;
        });
    }

    // The widget every overlay here is opened from. The constructor sets it, and it has to outlive
    // the overlays of the test.
    QWidget* m_page;
};

TEST_F(OverlaysTest, sheetReturnsTheValueItsContentClosesWith)
{
    // The task is kept rather than awaited at once: awaiting it here would block before the button
    // could be pressed.
    auto result = openPickerSheet();
    ASSERT_NE(top(), nullptr);
    auto* pick = ViewFinder::find<KitButton>(window(), QStringLiteral("sheet_pick"));
    ASSERT_NE(pick, nullptr);
    pick->click();
    // A QCoro task can be moved but not copied, so it is handed over with std::move and must not
    // be used again.
    const OverlayRoute::Result value = qm::test::await(std::move(result));
    EXPECT_EQ(overlayValue<QString>(value), QStringLiteral("picked"));
    EXPECT_EQ(top(), nullptr);
}

TEST_F(OverlaysTest, sheetOfTextAlone_holdsTheFocusOnItsPanelReadingAllItsText)
{
    auto result = showModalBottomSheet(m_page, [](BottomSheetRoute&) -> QWidget* {
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        column->addWidget(new KitText(QStringLiteral("How to answer"), TextRoles::titleMedium(), ColorRoles::ink()));
        column->addWidget(new KitText(QStringLiteral("Answer from a real event."), TextRoles::bodySmall(),
                                      ColorRoles::ink()));
        return content;
    });
    OverlayRoute* route = top();
    ASSERT_NE(route, nullptr);
    QWidget* panel = route->panel();
    ASSERT_NE(panel, nullptr);
    // The panel, named and described by its text, not the nameless route.
    EXPECT_TRUE(panel->hasFocus());
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("How to answer"));
    // The name is the first text alone, while the description joins all texts with a line break,
    // the first one included.
    EXPECT_EQ(panel->accessibleDescription(), QStringLiteral("How to answer\nAnswer from a real event."));
    pressEscape();
    EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt);
}

TEST_F(OverlaysTest, sheetDismissedByEscapeOrTheScrimReturnsNone)
{
    // A new sheet is opened for each way of dismissing it, and the printed flag tells which one
    // failed.
    for (const bool escape : {true, false}) {
        auto result = openPickerSheet();
        if (escape)
            pressEscape();
        else
            tapScrim();
        EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt) << escape;
        EXPECT_EQ(top(), nullptr);
    }
}

TEST_F(OverlaysTest, sheetDraggedDownPastAThirdIsDismissedShortOfItSpringsBack)
{
    auto result = openPickerSheet();
    auto* sheet = static_cast<BottomSheetRoute*>(top());
    ASSERT_NE(sheet->dragHandle(), nullptr);
    // The limit is a third of the panel's height. For a panel 300 px high, h / 4 is 75 and stays
    // under 100, while h / 2 is 150 and passes it.
    const qreal h = sheet->panel()->height();
    sheet->dragBy(h / 4);
    sheet->releaseDrag();
    QApplication::processEvents();
    EXPECT_EQ(top(), sheet);
    // The offset has to be back at 0, or the next drag would add to the first and no longer test h
    // / 2 alone.
    EXPECT_EQ(sheet->dragOffset(), 0);
    sheet->dragBy(h / 2);
    sheet->releaseDrag();
    EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt);
}

TEST_F(OverlaysTest, sheetContentWithAPopGuardRefusesToCloseUntilItAllows)
{
    bool allow = false;
    int asked = 0;
    // The guard refers to allow and asked in this test's frame, so the sheet has to close before
    // the test returns; the last await sees to that.
    auto result = showModalBottomSheet(m_page, [&](BottomSheetRoute&) -> QWidget* {
        auto* content = new QLabel(QStringLiteral("unsaved"));
        new qm::PopGuard(content, std::function<bool()>([&] {
            ++asked;
            return allow;
        }));
        return content;
    });
    OverlayRoute* sheet = top();
    pressEscape();
    tapScrim();
    QApplication::processEvents();
    // Escape and the scrim ask the guard once each, which makes 2. A single request must not ask
    // twice.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(top(), sheet);
    // A refused close must not leave the route half closed, or the later Escape could not dismiss
    // it.
    EXPECT_FALSE(sheet->isClosing());
    // The guard reads the flag anew at each request, so the same sheet can now be closed without
    // being rebuilt.
    allow = true;
    pressEscape();
    EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt);
}

TEST_F(OverlaysTest, dialogRefusingToCloseStaysOpenAndItsActionsStillAnswer)
{
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Discard the draft?");
    spec.message = QStringLiteral("Your notes are not saved.");
    // The last value of each action is what the dialog answers with when it is pressed: 1 for
    // keep, 2 for discard.
    spec.actions = {{QStringLiteral("dialog_keep"), QStringLiteral("KEEP"), ButtonVariant::text, 1},
                    {QStringLiteral("dialog_discard"), QStringLiteral("DISCARD"), ButtonVariant::filled, 2}};
    int asked = 0;
    // This guard is a coroutine and refuses every time, so Escape and the scrim cannot close the
    // dialog at any point in this test.
    spec.closeGuard = [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    auto result = showAlertDialog(m_page, std::move(spec));
    OverlayRoute* dialog = top();
    pressEscape();
    tapScrim();
    QApplication::processEvents();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(top(), dialog);
    auto* discard = ViewFinder::find<KitButton>(window(), QStringLiteral("dialog_discard"));
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->label(), QStringLiteral("DISCARD"));
    // The guard still says no, so the 2 can arrive only because an action's answer is not held up
    // by it.
    discard->click();
    EXPECT_EQ(overlayValue<int>(qm::test::await(std::move(result))), 2);
}

TEST_F(OverlaysTest, dialogShowsAnyContentBetweenMessageAndActions)
{
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Rename");
    auto* field = new QLabel(QStringLiteral("content"));
    field->setObjectName(QStringLiteral("dialog_content"));
    spec.content = field;
    // The fixed value is left empty and a function gives the answer instead. It reads the label's
    // text, so the test expects "content" back.
    spec.actions = {{QStringLiteral("dialog_ok"), QStringLiteral("OK"), ButtonVariant::text, {},
                     [field] { return QVariant(field->text()); }}};
    auto result = showAlertDialog(m_page, std::move(spec));
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("dialog_content")), field);
    ViewFinder::find<KitButton>(window(), QStringLiteral("dialog_ok"))->click();
    EXPECT_EQ(overlayValue<QString>(qm::test::await(std::move(result))), QStringLiteral("content"));
}

TEST_F(OverlaysTest, dialogActionsShareOneRowWhenTheyFitElseStackInOrder)
{
    // Builds a new spec on each call, because showAlertDialog takes it by move and both widths
    // need a dialog of their own.
    const auto open = [this] {
        AlertDialogSpec spec;
        spec.title = QStringLiteral("Leave now?");
        spec.actions = {{QStringLiteral("a_stay"), QStringLiteral("Keep going"), ButtonVariant::text, 0},
                        {QStringLiteral("a_park"), QStringLiteral("Park this idea for a while"), ButtonVariant::text, 1},
                        {QStringLiteral("a_later"), QStringLiteral("Do it later"), ButtonVariant::filled, 2}};
        return showAlertDialog(m_page, std::move(spec));
    };
    // These rectangles are in the coordinates of each button's parent, so comparing them makes
    // sense only while the three buttons share one parent.
    const auto button = [this](const char* key) {
        return ViewFinder::find<KitButton>(window(), QString::fromLatin1(key))->geometry();
    };
    // At 900 px the three labels fit side by side; at 340 px they do not and have to stack. Both
    // layouts keep the order stay, park, later.
    for (const int width : {900, 340}) {
        window()->resize(width, 700);
        auto result = open();
        // The buttons have their final geometry only after the layout has run in the event loop.
        QApplication::processEvents();
        const QRect stay = button("a_stay");
        const QRect park = button("a_park");
        const QRect later = button("a_later");
        if (width == 900) {
            EXPECT_EQ(stay.center().y(), later.center().y());
            EXPECT_LT(stay.right(), park.left());
            EXPECT_LT(park.right(), later.left());
        } else {
            EXPECT_LT(stay.bottom(), park.top());
            EXPECT_LT(park.bottom(), later.top());
            // Stacked at the end of the box.
            EXPECT_EQ(stay.right(), later.right());
        }
        // Holds for both widths: the last button must not stick out of the row that contains it.
        EXPECT_LE(later.right(), ViewFinder::find(window(), QStringLiteral("dialog_actions"))->width());
        // Answers the dialog before the next width, so that the next lookup by key does not meet
        // an old one.
        ViewFinder::find<KitButton>(window(), QStringLiteral("a_later"))->click();
        EXPECT_EQ(overlayValue<int>(qm::test::await(std::move(result))), 2);
    }
}

TEST_F(OverlaysTest, confirmDestructiveIsTrueOnlyForTheConfirmAction)
{
    enum class Answer { confirm, cancel, escape, scrim };
    struct Case {
        Answer answer;
        bool result;
    };
    // Every way out other than the confirm button counts as a refusal, so closing the dialog by
    // accident cannot set off the destructive step.
    for (const Case& c : std::vector<Case>{{Answer::confirm, true}, {Answer::cancel, false}, {Answer::escape, false},
                                           {Answer::scrim, false}}) {
        auto result = confirmDestructive(m_page, QStringLiteral("Leave this room?"), QStringLiteral("You can rejoin."),
                                         QStringLiteral("LEAVE"), QStringLiteral("STAY"));
        auto* cancel = ViewFinder::find<KitButton>(window(), ConfirmDestructiveKeys::cancel);
        auto* confirm = ViewFinder::find<KitButton>(window(), ConfirmDestructiveKeys::confirm);
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(confirm, nullptr);
        // Checks that the two labels are not swapped: LEAVE is passed before STAY, and the filled
        // style belongs to the confirming button.
        EXPECT_EQ(cancel->label(), QStringLiteral("STAY"));
        EXPECT_EQ(cancel->variant(), ButtonVariant::text);
        EXPECT_EQ(confirm->label(), QStringLiteral("LEAVE"));
        EXPECT_EQ(confirm->variant(), ButtonVariant::filled);
        switch (c.answer) {
        case Answer::confirm: confirm->click(); break;
        case Answer::cancel: cancel->click(); break;
        case Answer::escape: pressEscape(); break;
        case Answer::scrim: tapScrim(); break;
        }
        EXPECT_EQ(qm::test::await(std::move(result)), c.result) << int(c.answer);
    }
}

TEST_F(OverlaysTest, anOverlayWhoseWindowGoesAwayAnswersNone)
{
    auto result = confirmDestructive(m_page, QStringLiteral("Reveal now?"), QString(), QStringLiteral("REVEAL"),
                                     QStringLiteral("WAIT"));
    // Deletes the route without closing it, as happens when its window is destroyed. The waiting
    // task still has to finish, with false, instead of hanging.
    delete top();
    EXPECT_FALSE(qm::test::await(std::move(result)));
}

TEST_F(OverlaysTest, datePickerReturnsThePickedDayOrNone)
{
    const QDate first(2025, 3, 9);
    const QDate last(2026, 3, 10);
    {
        // The day between first and last is the one selected at the start, here 17 March.
        auto result = showDatePickerDialog(m_page, first, QDate(2025, 3, 17), last, QDate(2025, 3, 10));
        auto* calendar = ViewFinder::find<CalendarView>(window(), QStringLiteral("date_picker_calendar"));
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 17));
        // Each day's button is named after its ISO date, so the test can pick 20 March without
        // knowing where it lies in the grid.
        auto* day = qobject_cast<QAbstractButton*>(ViewFinder::find(window(), QStringLiteral("date_picker_day_2025-03-20")));
        ASSERT_NE(day, nullptr);
        day->click();
        // The click selects the day but leaves the dialog open; the date is returned only when OK
        // is pressed.
        EXPECT_EQ(CalendarView::headerText(calendar->selectedDate()), QStringLiteral("Thu, Mar 20"));
        ViewFinder::find<KitButton>(window(), QStringLiteral("date_picker_ok"))->click();
        EXPECT_EQ(qm::test::await(std::move(result)), QDate(2025, 3, 20));
    }
    {
        // 17 March is selected when the dialog opens, yet Cancel must answer nullopt and not that
        // day. Escape does the same below.
        auto result = showDatePickerDialog(m_page, first, QDate(2025, 3, 17), last);
        ViewFinder::find<KitButton>(window(), QStringLiteral("date_picker_cancel"))->click();
        EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt);
    }
    {
        auto result = showDatePickerDialog(m_page, first, QDate(2025, 3, 17), last);
        pressEscape();
        EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt);
    }
}

// The month's grid spans the calendar's width: a Saturday ends where the
// calendar does, not in a narrow block in the middle of a wide dialog.
TEST_F(OverlaysTest, datePickerGridFillsTheDialog)
{
    window()->resize(1000, 760);
    QApplication::processEvents();
    auto result = showDatePickerDialog(m_page, QDate(2025, 3, 1), QDate(2025, 3, 17), QDate(2025, 12, 31));
    auto* calendar = ViewFinder::find<CalendarView>(window(), QStringLiteral("date_picker_calendar"));
    ASSERT_NE(calendar, nullptr);
    // The grid's columns get their widths in the layout pass, so the positions below are read
    // after it.
    QApplication::processEvents();
    // 2 to 8 March 2025 is a whole week from Sunday to Saturday, so these two days stand in the
    // first and last columns.
    auto* sunday = ViewFinder::find(window(), QStringLiteral("date_picker_day_2025-03-02"));
    auto* saturday = ViewFinder::find(window(), QStringLiteral("date_picker_day_2025-03-08"));
    ASSERT_NE(sunday, nullptr);
    ASSERT_NE(saturday, nullptr);
    // 7 * 40 + 80 is 360 px. In a narrower dialog the smallest grid might nearly fill the width by
    // itself, and the edge checks would prove little.
    EXPECT_GT(calendar->width(), 7 * 40 + 80) << "the dialog is wider than the smallest grid";
    // Both edges are measured in the calendar's own coordinates, with 2 px of slack on each side
    // for rounding.
    EXPECT_LE(sunday->mapTo(calendar, QPoint(0, 0)).x(), 2);
    EXPECT_GE(saturday->mapTo(calendar, QPoint(saturday->width(), 0)).x(), calendar->width() - 2);
    pressEscape();
    EXPECT_EQ(qm::test::await(std::move(result)), std::nullopt);
}

TEST_F(OverlaysTest, datePickerKeepsToItsRange)
{
    const QDate first(2025, 3, 9);
    const QDate last(2025, 4, 2);
    // An initial day before the first one starts the picker on the first.
    CalendarView early(first, QDate(2025, 2, 1), last);
    EXPECT_EQ(early.selectedDate(), first);
    // March holds the first allowed day, so there is no earlier month to show; April is still
    // reachable because the range ends on 2 April.
    EXPECT_FALSE(early.canGoBack());
    EXPECT_TRUE(early.canGoForward());
    // 8 March is one day before the range, so the selection has to remain on 9 March.
    early.setSelectedDate(QDate(2025, 3, 8));
    EXPECT_EQ(early.selectedDate(), first);
    early.showMonth(QDate(2025, 4, 1));
    // April holds the last day, so the picker stops there.
    EXPECT_FALSE(early.canGoForward());
    CalendarView late(first, QDate(2025, 5, 1), last);
    // A start day after the range is pulled back to its end: 1 May becomes 2 April.
    EXPECT_EQ(late.selectedDate(), last);
}

TEST_F(OverlaysTest, findingByKeySearchesOnlyTheTopOverlay)
{
    auto* under = new QLabel(QStringLiteral("under"), m_page);
    under->setObjectName(QStringLiteral("shared_key"));
    // A child added to a parent that is already visible stays hidden until it is shown.
    under->show();
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("shared_key")), under);
    auto result = showModalBottomSheet(m_page, [](BottomSheetRoute&) -> QWidget* {
        auto* label = new QLabel(QStringLiteral("over"));
        label->setObjectName(QStringLiteral("shared_key"));
        return label;
    });
    // Two widgets now carry the same key; the one in the sheet has to win while the sheet is open.
    QWidget* found = ViewFinder::find(window(), QStringLiteral("shared_key"));
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, under);
    EXPECT_EQ(OverlayRoute::of(found), top());
    pressEscape();
    // The sheet has to be gone before the search can reach the page again, so its task is awaited
    // even though the answer is not used.
    qm::test::await(std::move(result));
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("shared_key")), under);
}

TEST_F(OverlaysTest, snackBarReplacesTheOneShown)
{
    // The scheduler is not advanced in this test, so the 2000 ms do not run out and being replaced
    // is the only reason the bar can close for.
    SnackBar* first = showSnackBar(m_page, QStringLiteral("Card saved"), 2000ms);
    ASSERT_NE(first, nullptr);
    // Taken while the first bar is still up, because the pointer may dangle once the second bar
    // has replaced it.
    auto firstClosed = first->closed();
    SnackBar* second = showSnackBar(m_page, QStringLiteral("Card removed from saved"));
    EXPECT_EQ(qm::test::await(std::move(firstClosed)), SnackBarClosedReason::replaced);
    EXPECT_EQ(SnackBarHost::of(m_page)->current(), second);
    const QList<QWidget*> bars = ViewFinder::findAll(window(), QStringLiteral("snack_bar"));
    // The replaced bar must be gone from the window, not just covered by the new one.
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(static_cast<SnackBar*>(bars.front())->text(), QStringLiteral("Card removed from saved"));
}

TEST_F(OverlaysTest, snackBarClosesAfterItsDuration)
{
    SnackBar* bar = showSnackBar(m_page, QStringLiteral("Insight saved"));
    auto closed = bar->closed();
    // With no duration given the bar lasts 4000 ms: it is still there at 3999 and closes with the
    // next millisecond.
    scheduler().advance(3999ms);
    EXPECT_EQ(SnackBarHost::of(m_page)->current(), bar);
    scheduler().advance(1ms);
    EXPECT_EQ(qm::test::await(std::move(closed)), SnackBarClosedReason::timeout);
    EXPECT_EQ(SnackBarHost::of(m_page)->current(), nullptr);
}

TEST_F(OverlaysTest, snackBarActionRunsOnceAndClosesIt)
{
    int undone = 0;
    SnackBarSpec spec;
    spec.text = QStringLiteral("Removed");
    spec.actionLabel = QStringLiteral("UNDO");
    spec.onAction = [&] { ++undone; };
    SnackBar* bar = showSnackBar(m_page, spec);
    ASSERT_NE(bar->actionButton(), nullptr);
    // Asked for before the click, since the click closes the bar.
    auto closed = bar->closed();
    bar->actionButton()->click();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(qm::test::await(std::move(closed)), SnackBarClosedReason::action);
    hideCurrentSnackBar(m_page); // nothing shown: nothing happens
}

TEST_F(OverlaysTest, snackBarFloatsClearOfEveryMarkedBottomBarShown_elseSitsAtTheBottom)
{
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes up the spare height and pushes the bottom bar to the foot of the page.
    column->addStretch();
    // A screen's action bar: a full-width button in a padded row.
    auto* bottomBar = new QWidget(m_page);
    auto* row = new QHBoxLayout(bottomBar);
    row->setContentsMargins(16, 12, 16, 16);
    auto* next = filledButton(QStringLiteral("NEXT CARD"), [] {}, bottomBar);
    row->addWidget(next);
    column->addWidget(bottomBar);
    QApplication::processEvents();
    // Turns a widget's rectangle into window coordinates, the same ones the snack bar's geometry
    // is compared in.
    const auto inWindow = [this](const QWidget* view) { return QRect(view->mapTo(window(), QPoint(0, 0)), view->size()); };
    const int barTop = inWindow(bottomBar).top();
    ASSERT_GT(barTop, 0);

    // Unmarked, the bar sits at the window's foot, over the button.
    SnackBar* plain = showSnackBar(m_page, QStringLiteral("Copied to clipboard"));
    // QRect::bottom() is one less than the real edge, hence the + 1. In a window 700 px high, the
    // bar's edge is at 684 and bottom() gives 683.
    EXPECT_EQ(plain->geometry().bottom() + 1, window()->height() - 16);
    EXPECT_TRUE(plain->geometry().intersects(inWindow(next)));

    // Marking the bottom bar moves the snack bar already on screen at once, without a turn of the
    // event loop. One shown later starts in the raised place.
    keepSnackBarsAbove(bottomBar);
    EXPECT_EQ(plain->geometry().bottom() + 1, barTop - 16);
    SnackBarSpec spec;
    spec.text = QStringLiteral("Saved to Ideas");
    spec.actionLabel = QStringLiteral("VIEW");
    SnackBar* clear = showSnackBar(m_page, spec);
    EXPECT_EQ(clear->geometry().bottom() + 1, barTop - 16);
    EXPECT_FALSE(clear->geometry().intersects(inWindow(bottomBar)));
    EXPECT_FALSE(clear->geometry().intersects(inWindow(next)));

    // It follows the bar as the bar grows, a bar built anew, and goes back
    // down when no marked bar is shown.
    bottomBar->setFixedHeight(200);
    // The new height reaches the layout, and the snack bar after it, only when events are handled.
    QApplication::processEvents();
    EXPECT_EQ(clear->geometry().bottom() + 1, inWindow(bottomBar).top() - 16);
    // The new bar is marked before the layout takes it in and before the old one is deleted, so
    // for a moment two bars are marked.
    auto* rebuilt = new QWidget(m_page);
    rebuilt->setFixedHeight(300);
    keepSnackBarsAbove(rebuilt);
    column->addWidget(rebuilt);
    delete bottomBar;
    QApplication::processEvents();
    EXPECT_EQ(clear->geometry().bottom() + 1, inWindow(rebuilt).top() - 16);
    // Hiding a marked bar lets the snack bar drop to the foot, but the mark stays: showing the bar
    // again lifts it with no second call.
    rebuilt->hide();
    QApplication::processEvents();
    EXPECT_EQ(clear->geometry().bottom() + 1, window()->height() - 16);
    rebuilt->show();
    QApplication::processEvents();
    EXPECT_EQ(clear->geometry().bottom() + 1, inWindow(rebuilt).top() - 16);
    // A deleted bar must no longer count, or the snack bar would keep to the place of a widget
    // that is gone.
    delete rebuilt;
    QApplication::processEvents();
    EXPECT_EQ(clear->geometry().bottom() + 1, window()->height() - 16);
}

TEST_F(OverlaysTest, snackBarTextStaysPlain)
{
    SnackBar* bar = showSnackBar(m_page, QStringLiteral("<b>Copied</b> & done"));
    // The tags and the ampersand come back unchanged, neither read as markup nor escaped.
    EXPECT_EQ(bar->text(), QStringLiteral("<b>Copied</b> & done"));
}

} // namespace
} // namespace qm::test

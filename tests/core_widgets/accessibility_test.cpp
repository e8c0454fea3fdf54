/*
 * Checks what screen readers get from the core widgets: the role, name, value, state and actions
 * on their QAccessible nodes, and the spoken announcements. A typical test builds a widget, shows
 * it through the fixture, then reads its node with nodeOf or drives it with act, and compares the
 * result with the widget's own state or with what its callback received. The announcement tests
 * read a running count and the last spoken text, which carry over from one widget to another. They
 * also depend on event loop turns: messages made in one turn are joined, and processEvents starts
 * a new one.
 */
#include "support/kit_fixture.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/text_views.h"

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>


namespace qm::test {
namespace {

// Uses EXPECT rather than ASSERT because ASSERT returns without a value and so only compiles in a
// void function. A missing node is therefore recorded as a failure, and the null still goes back
// to the caller.
QAccessibleInterface* nodeOf(QWidget* w)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
    EXPECT_NE(node, nullptr);
    return node;
}

// Performs an action the way assistive technology does, through the node's action interface, with
// no mouse or key event. The action must be on offer first, and the failure text lists the names
// that were. A failed ASSERT here leaves only this helper: the calling test goes on, so callers
// check the effect of the action themselves.
void act(QWidget* w, const QString& action)
{
    QAccessibleInterface* node = nodeOf(w);
    ASSERT_TRUE(node->actionInterface());
    ASSERT_TRUE(node->actionInterface()->actionNames().contains(action))
        << action.toStdString() << " among " << node->actionInterface()->actionNames().join(u',').toStdString()
        << " of role " << int(node->role()) << " enabled " << w->isEnabled();
    node->actionInterface()->doAction(action);
}

// Adds nothing to the fixture; the subclass gives these tests a suite name of their own.
class AccessibilityTest : public KitFixture {};

TEST_F(AccessibilityTest, buttons_readTheirRoleNameAndState)
{
    auto* plain = show(filledButton(QStringLiteral("NEXT"), [] {}));
    auto* icon = show(new IconButton(KitIcons::share, QStringLiteral("Share"), [] {}));
    auto* chip = show(new ChoiceChip(QStringLiteral("Fact"), true, [](bool) {}));
    // Index 1 starts selected, so the table below expects "Register" checked and "Sign in" not.
    auto* segments = show(new SegmentedButton(QStringLiteral("Sign in"), QStringLiteral("Register"), 1, [](int) {}));

    // One row for each node to read. The segmented button is checked through its two segments,
    // since each of them is a node with its own name and checked state.
    struct Case {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
        bool checked;
    };
    const Case cases[] = {
        {plain, QAccessible::Button, "NEXT", false},
        {icon, QAccessible::Button, "Share", false},
        {chip, QAccessible::RadioButton, "Fact", true},
        {segments->segment(0), QAccessible::RadioButton, "Sign in", false},
        {segments->segment(1), QAccessible::RadioButton, "Register", true},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure in this pass, as the checks below are the same lines
        // for every row.
        SCOPED_TRACE(c.name);
        QAccessibleInterface* node = nodeOf(c.widget);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(node->state().checked, c.checked);
    }
}

TEST_F(AccessibilityTest, disabledButton_saysWhyWhileDisabled)
{
    auto* create = show(filledButton(QStringLiteral("CREATE ACCOUNT"), [] {}));
    // The reason is given while the button is still enabled. It becomes the description when the
    // button is disabled and is gone again once it is enabled, so the caller need not clear it.
    Accessibility::setDisabledReason(create, QStringLiteral("Enter a valid email and a password of at least 8 characters."));
    create->setEnabled(false);
    EXPECT_EQ(nodeOf(create)->text(QAccessible::Description),
              QStringLiteral("Enter a valid email and a password of at least 8 characters."));
    create->setEnabled(true);
    EXPECT_TRUE(nodeOf(create)->text(QAccessible::Description).isEmpty());
}

TEST_F(AccessibilityTest, pressAndToggle_doWhatAClickDoes)
{
    // The owner decides the selection: a toggle that only flipped the look
    // would leave two segments selected.
    int chosen = 0;
    // Declared apart from its creation so that the callback can capture it by reference and reach
    // the finished widget. The pointer is null until show returns, so the callback may only run
    // after that.
    SegmentedButton* segments = nullptr;
    segments = show(new SegmentedButton(QStringLiteral("A"), QStringLiteral("B"), 0, [&](int index) {
        chosen = index;
        segments->setSelected(index);
    }));
    // Segment 0 starts selected and chosen starts at 0, so a 1 can only come from the callback.
    // The two checks on the segments then prove that the selection moved instead of being added
    // to.
    act(segments->segment(1), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(segments->segment(1)->isChecked());
    EXPECT_FALSE(segments->segment(0)->isChecked());

    int taps = 0;
    // Here the press area is itself the single node. The counter is shared with the card below, so
    // it reads 1 after this press and 2 after that one.
    auto* area = show(new PressScale(new QLabel(QStringLiteral("Card")), [&taps] { ++taps; }));
    Accessibility::makeSingleNode(area, QAccessible::Button, QStringLiteral("Create room"));
    act(area, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);

    // A single node drawn around a press area of its own.
    auto* card = new QWidget;
    // The press handler sits on this child, while the node and its action belong to the card.
    // Pressing the card's node must reach the handler inside it.
    auto* inner = new PressScale(new QLabel(QStringLiteral("Join")), [&taps] { ++taps; }, PressScale::kDefaultScale, card);
    Q_UNUSED(inner)
    show(card);
    Accessibility::makeSingleNode(card, QAccessible::Button, QStringLiteral("Join room"));
    act(card, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 2);
}

// One Space on a choice chip is one change of its state: the chip does not
// toggle itself before its owner decides, which a screen reader would read
// as "selected", "not selected", "selected".
TEST_F(AccessibilityTest, choiceChipsSpace_changesItsStateOnce)
{
    struct Row {
        const char* name;
        bool startsSelected;
        bool ownerSelects; // what the owner makes of the press
        // How many times the checked state may change for one Space. A chip that flipped itself
        // first would fail the last row: from true to false by itself, then back to true by its
        // owner, which is 2 changes instead of 0.
        int changes;
    };
    const Row rows[] = {
        {"picked", false, true, 1},
        {"unpicked", true, false, 1},
        {"kept by its owner", true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChoiceChip* chip = nullptr;
        QList<bool> asked;
        chip = new ChoiceChip(QStringLiteral("Fact"), row.startsSelected, [&](bool wanted) {
            asked << wanted;
            chip->setSelected(row.ownerSelects);
        });
        show(chip);
        chip->setFocus(Qt::TabFocusReason);
        // Each change of the checked state is one state event on the bus.
        int changes = 0;
        // Connected after the chip is built and shown, so only changes caused by the key press are
        // counted.
        QObject::connect(chip, &QAbstractButton::toggled, chip, [&changes] { ++changes; });
        QTest::keyClick(chip, Qt::Key_Space);
        // The callback gets the state the press asks for, the opposite of the starting one, and
        // gets it exactly once. For the row that starts selected and stays so, it is asked for
        // false and the owner still answers true.
        EXPECT_EQ(asked, QList<bool>{!row.startsSelected});
        EXPECT_EQ(chip->isSelected(), row.ownerSelects);
        EXPECT_EQ(changes, row.changes);
        // The callbacks hold references to locals of this loop pass, so the chip must go before
        // they do.
        delete chip;
    }
}

TEST_F(AccessibilityTest, slider_isASliderWithItsValue)
{
    // Starts outside the slider's range, so a callback that never ran cannot pass for a reported
    // value.
    int reported = -1;
    auto* slider = show(new PercentSlider(70));
    slider->setOnChanged([&reported](int v) { reported = v; });
    slider->setAccessibleName(QStringLiteral("Confidence"));
    QAccessibleInterface* node = nodeOf(slider);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Confidence"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("70%"));
    QAccessibleValueInterface* value = node->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 70);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    // Setting the value through the node must do what a user's move does: change the slider and
    // tell its owner. Changing only one of the two would leave the screen and the stored answer
    // apart.
    value->setCurrentValue(40);
    EXPECT_EQ(reported, 40);
    EXPECT_EQ(slider->value(), 40);
}

TEST_F(AccessibilityTest, untouchedSlider_readsNotSetUntilMoved_notTheMiddleItRestsAt)
{
    // Built without a value, unlike the slider above. The resting position of 50 is only where it
    // is drawn, and a reader must not present it as an answer.
    auto* slider = show(new PercentSlider());
    slider->setAccessibleName(QStringLiteral("How sure are you this will work?"));
    QAccessibleInterface* node = nodeOf(slider);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("not set"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("not set"));
    EXPECT_EQ(slider->position(), 50); // drawn at rest, yet no value

    slider->setFocus();
    // One arrow key moves by ten from the resting position: 50 becomes 60. The same node is read
    // before and after, so its texts must follow the slider and not be fixed when the node is
    // made.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("60%"));
    EXPECT_TRUE(node->text(QAccessible::Description).isEmpty());
    ASSERT_TRUE(node->valueInterface());
    EXPECT_EQ(node->valueInterface()->currentValue().toInt(), 60);

    // Moved back to the middle, it has a value: fifty is said as chosen.
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("50%"));
    EXPECT_TRUE(node->text(QAccessible::Description).isEmpty());
}

TEST_F(AccessibilityTest, dateField_isAButtonReadingItsDay)
{
    auto* field = show(new DateField(QStringLiteral("Pick a date"), [] { return DateField::Range{}; }));
    field->setAccessibleName(QStringLiteral("Due date"));
    // The day is read as the node's value and the name stays "Due date", so a reader says both
    // what the field is and what it holds.
    field->setDate(QDate(2026, 12, 1));
    QAccessibleInterface* node = nodeOf(field);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Due date"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("1 Dec 2026"));
    EXPECT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST_F(AccessibilityTest, calendarDays_readTheirWeekday_andTheSelectedOne)
{
    // The second date is the selected one: December 3 is checked at the start, and its month is
    // the one whose days are found below although the range begins in November.
    auto* calendar = show(new CalendarView(QDate(2026, 11, 1), QDate(2026, 12, 3), QDate(2027, 1, 31)));
    auto* first = calendar->findChild<QWidget*>(QStringLiteral("date_picker_day_2026-12-01"));
    auto* third = calendar->findChild<QWidget*>(QStringLiteral("date_picker_day_2026-12-03"));
    // findChild gives null when no child has that object name, so this stops the test before the
    // nodes are read.
    ASSERT_TRUE(first && third);
    EXPECT_EQ(nodeOf(first)->text(QAccessible::Name), QStringLiteral("Tuesday, December 1, 2026"));
    EXPECT_EQ(nodeOf(first)->role(), QAccessible::RadioButton);
    EXPECT_FALSE(nodeOf(first)->state().checked);
    EXPECT_TRUE(nodeOf(third)->state().checked);
    // Selecting another day must move the checked state: December 1 gains it and December 3 loses
    // it.
    calendar->setSelectedDate(QDate(2026, 12, 1));
    EXPECT_TRUE(nodeOf(first)->state().checked);
    EXPECT_FALSE(nodeOf(third)->state().checked);
}

TEST_F(AccessibilityTest, fields_areNamedByTheirLabels)
{
    KeyboardSupport::install();
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->addWidget(new KitText(QStringLiteral("Email")));
    // The label above must win over the field's own text: the expected name is "Email", not the
    // sample address.
    auto* email = new LineField(QStringLiteral("you@example.com"));
    column->addWidget(email);
    // A field in a row with its button, labelled above the row.
    column->addWidget(new KitText(QStringLiteral("The problem")));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    // The field's neighbour in its own layout is a button, so its name has to come from the label
    // above the row that holds it.
    auto* problem = new GrowingTextField;
    rowLayout->addWidget(problem);
    rowLayout->addWidget(textButton(QStringLiteral("Clear"), [] {}));
    column->addWidget(row);
    // What comes before this field is the row, not a label, so the name falls back to the
    // placeholder. It must not pick up "The problem" from further up.
    auto* bare = new GrowingTextField;
    bare->setPlaceholderText(QStringLiteral("What did you notice?"));
    column->addWidget(bare);
    auto* named = new LineField(QStringLiteral("Code"));
    // A name set by hand wins over both the field's own text and anything placed above it.
    named->setAccessibleName(QStringLiteral("Room code"));
    column->addWidget(named);
    show(form);

    EXPECT_EQ(nodeOf(email)->text(QAccessible::Name), QStringLiteral("Email"));
    EXPECT_EQ(nodeOf(problem)->text(QAccessible::Name), QStringLiteral("The problem"));
    EXPECT_EQ(nodeOf(bare)->text(QAccessible::Name), QStringLiteral("What did you notice?"));
    EXPECT_EQ(nodeOf(named)->text(QAccessible::Name), QStringLiteral("Room code"));
}

TEST_F(AccessibilityTest, focusRings_areNotInTheTree)
{
    auto* button = show(filledButton(QStringLiteral("NEXT"), [] {}));
    // The ring must exist first, or a child count of zero would prove nothing.
    ASSERT_TRUE(FocusRing::of(button));
    EXPECT_EQ(nodeOf(button)->childCount(), 0);
}

TEST_F(AccessibilityTest, announcements_areSaidOnce_notAgainForARebuiltRegion)
{
    const QString entering = QStringLiteral("Entering IMAGINE. BREAK THE RULES.");
    // Builds the banner anew on each call, with its words set before it becomes live and before it
    // is shown.
    auto region = [&] {
        auto* banner = new QWidget;
        Accessibility::makeSingleNode(banner, QAccessible::StaticText, entering);
        Accessibility::setLiveRegion(banner);
        return show(banner);
    };
    QWidget* first = region();
    ASSERT_EQ(Accessibility::lastAnnouncement(first), entering);
    // The count does not belong to the widget passed in: it is read here through the first banner
    // and compared later through its replacement and through another widget. It must start at zero
    // for the 1 below to hold.
    const int said = Accessibility::announcementCount(first);
    EXPECT_EQ(said, 1);

    // The screen rebuilds: a new banner with the same words takes its place.
    delete first;
    QWidget* rebuilt = region();
    EXPECT_EQ(Accessibility::announcementCount(rebuilt), said);
    // A region and its screen saying the same thing at once.
    Accessibility::announce(rebuilt, QStringLiteral("Card 2 of 6"));
    Accessibility::announce(rebuilt, QStringLiteral("Card 2 of 6"));
    EXPECT_EQ(Accessibility::announcementCount(rebuilt), said + 1);

    // The same error made twice is said twice.
    QApplication::processEvents();
    auto* line = show(new ValidationLine);
    line->setMessage(QStringLiteral("Pick a decision first."));
    // Clearing the line adds nothing to the count, but it makes the second error a new one.
    // Together with the card message that gives the total: one for the card, one for each showing
    // of the error, so said + 3.
    line->setMessage(std::nullopt);
    QApplication::processEvents();
    line->setMessage(QStringLiteral("Pick a decision first."));
    EXPECT_EQ(Accessibility::announcementCount(line), said + 3);
}

TEST_F(AccessibilityTest, rebuiltRegionOfAKey_isNotSaidAgain_whateverWasSaidBetween)
{
    auto count = [&](const QString& words) {
        auto* progress = new QWidget;
        // The object name is the key that lets a rebuilt widget be known as the same region. The
        // notice below has a different one, so the two are remembered apart.
        progress->setObjectName(QStringLiteral("submitted_progress"));
        Accessibility::makeSingleNode(progress, QAccessible::StatusBar, words);
        Accessibility::setLiveRegion(progress);
        return show(progress);
    };
    auto timer = [&](const QString& words) {
        auto* notice = new QWidget;
        notice->setObjectName(QStringLiteral("team_timer_expired"));
        Accessibility::makeSingleNode(notice, QAccessible::StaticText, words);
        Accessibility::setLiveRegion(notice);
        return show(notice);
    };
    QWidget* progress = count(QStringLiteral("Players submitted: 0 of 2"));
    QWidget* notice = timer(QStringLiteral("หมดเวลาแนะนำแล้ว"));
    // One for the count and one for the notice. The value covers both, although only one widget is
    // passed in.
    const int said = Accessibility::announcementCount(progress);
    EXPECT_EQ(said, 2);
    // The status is rebuilt again and again: the count and the notice, each
    // with its words unchanged.
    for (int i = 0; i < 4; ++i) {
        delete progress;
        delete notice;
        progress = count(QStringLiteral("Players submitted: 0 of 2"));
        notice = timer(QStringLiteral("หมดเวลาแนะนำแล้ว"));
    }
    EXPECT_EQ(Accessibility::announcementCount(progress), said);
    // A new count is said, once.
    delete progress;
    progress = count(QStringLiteral("Players submitted: 1 of 2"));
    EXPECT_EQ(Accessibility::announcementCount(progress), said + 1);
    EXPECT_EQ(Accessibility::lastAnnouncement(progress), QStringLiteral("Players submitted: 1 of 2"));
}

TEST_F(AccessibilityTest, differentMessagesAtOnce_areReadTogether_aSourcesNewerWordsReplaceItsOlder)
{
    auto* screen = show(new QWidget);
    // A child added to a parent that is already visible stays hidden until it is shown, so the
    // notice is silent until tie->show() below.
    auto* tie = new QWidget(screen);
    tie->setObjectName(QStringLiteral("vote_tie_notice"));
    Accessibility::makeSingleNode(tie, QAccessible::AlertMessage, QStringLiteral("2 insights tied."));
    Accessibility::setLiveRegion(tie);
    // The new phase's name and its notice, in one turn: neither is lost.
    Accessibility::announce(screen, QStringLiteral("Vote result"));
    tie->show();
    EXPECT_EQ(Accessibility::lastAnnouncement(screen), QStringLiteral("Vote result 2 insights tied."));
    // The screen's newer words take the place of its older ones at the front, and the notice from
    // the other source stays behind them.
    Accessibility::announce(screen, QStringLiteral("Voting closed"));
    EXPECT_EQ(Accessibility::lastAnnouncement(screen), QStringLiteral("Voting closed 2 insights tied."));
    // The next turn starts afresh.
    QApplication::processEvents();
    // Had the last turn carried over, this would read "Canvas 2 insights tied."
    Accessibility::announce(screen, QStringLiteral("Canvas"));
    EXPECT_EQ(Accessibility::lastAnnouncement(screen), QStringLiteral("Canvas"));
}

TEST_F(AccessibilityTest, announcement_leavesTheTreeOnceTheUserActsAgain)
{
    auto* view = show(filledButton(QStringLiteral("NEXT"), [] {}));
    Accessibility::announce(view, QStringLiteral("Connecting…. Hang on a moment."));
    // Found by object name under the window rather than under the button that asked for the
    // announcement.
    auto* announcer = window()->findChild<QWidget*>(QStringLiteral("accessibility_announcer"));
    ASSERT_TRUE(announcer);
    EXPECT_TRUE(announcer->isVisible());
    // The key press itself must hide the announcer, with no new message needed. The same widget is
    // shown again for the next message, so it has to be kept and hidden, not deleted.
    QTest::keyClick(view, Qt::Key_F20);
    EXPECT_FALSE(announcer->isVisible());
    QApplication::processEvents();
    Accessibility::announce(view, QStringLiteral("Connected."));
    EXPECT_TRUE(announcer->isVisible());
    EXPECT_EQ(Accessibility::lastAnnouncement(view), QStringLiteral("Connected."));
}

TEST_F(AccessibilityTest, liveRegions_andToasts_areAnnounced)
{
    // Needs no setLiveRegion call here: a new message on the line is announced by itself.
    auto* line = show(new ValidationLine);
    line->setMessage(QStringLiteral("Pick a decision first."));
    EXPECT_EQ(Accessibility::lastAnnouncement(line), QStringLiteral("Pick a decision first."));
    line->setMessage(QStringLiteral("Name one owner."));
    EXPECT_EQ(Accessibility::lastAnnouncement(line), QStringLiteral("Name one owner."));

    auto* banner = show(new QWidget);
    Accessibility::makeSingleNode(banner, QAccessible::AlertMessage, QStringLiteral("Online"));
    Accessibility::setLiveRegion(banner);
    // The banner is already visible and live, so here the change of label is what triggers the
    // announcement, not showing the widget.
    Accessibility::setLabel(banner, QStringLiteral("Reconnecting. Your answers are kept."));
    EXPECT_EQ(Accessibility::lastAnnouncement(banner), QStringLiteral("Reconnecting. Your answers are kept."));

    auto* announcer = window()->findChild<QWidget*>(QStringLiteral("accessibility_announcer"));
    ASSERT_TRUE(announcer);
    // A notification, shown: what the bus hands to screen readers.
    EXPECT_EQ(nodeOf(announcer)->role(), QAccessible::Notification);
    EXPECT_FALSE(nodeOf(announcer)->state().invisible);

    // A quiet label is read when asked for; the widget's own name, whose
    // change is what gets sent, stays as it was.
    auto* timer = show(new QWidget);
    // Starts with an empty name, so the text read from the node below can only come from the quiet
    // label.
    Accessibility::makeSingleNode(timer, QAccessible::StaticText, QString());
    Accessibility::setQuietLabel(timer, QStringLiteral("Suggested time remaining 0:41"));
    EXPECT_EQ(nodeOf(timer)->text(QAccessible::Name), QStringLiteral("Suggested time remaining 0:41"));
    EXPECT_TRUE(timer->accessibleName().isEmpty());
}

} // namespace
} // namespace qm::test

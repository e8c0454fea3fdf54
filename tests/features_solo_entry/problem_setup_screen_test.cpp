// The problem setup driven by its keys on a real store: what the new session
// is about, DEAL THE CARDS and Skip alike, one session for quick double
// presses, a failed start and its retry, and the recall on the way in.

#include "entry_world.h"

#include <QTest>
#include "core/routing/app_router.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/state_views.h"
#include "features/solo/screens/problem_setup_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm::test {
namespace problem_setup_screen_test {

// Checks first how area and text become one problem, as a plain function without a world, and then
// drives the form in a real store. The fixture puts the real setup screen into the route, types
// and picks by key, presses DEAL THE CARDS or Skip and reads the outcome from the location and the
// one stored session. Held writes show the form while it is busy, and a failed write shows the
// error form and the way back from it.
const QString kFirst = QStringLiteral("00000000-0000-4000-8000-000000000001");

// The two inputs of composeProblem and its result. An area of nullopt means that no chip is
// picked.
struct ComposeCase {
    const char* name;
    QString text;
    std::optional<QString> area;
    QString problem;
};

class ComposeProblem : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeProblem, areaInFrontOfTheTrimmedText)
{
    EXPECT_EQ(ProblemSetupScreen::composeProblem(GetParam().text, GetParam().area), GetParam().problem);
}

// The separator appears only between two parts that are both there: blank text with "Customer
// Service" gives the area alone, and blank text without an area gives an empty problem.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeProblem,
    ::testing::Values(
        ComposeCase{"nothing", QString(), std::nullopt, QString()},
        ComposeCase{"blankText", QStringLiteral("  \n "), std::nullopt, QString()},
        ComposeCase{"textAlone", QStringLiteral("  ทีมขายตอบลีดช้า \n"), std::nullopt, QStringLiteral("ทีมขายตอบลีดช้า")},
        ComposeCase{"areaAndText", QStringLiteral("   close the books faster  "), QStringLiteral("Finance"),
                    QStringLiteral("Finance · close the books faster")},
        ComposeCase{"areaAlone", QStringLiteral("   "), QStringLiteral("Customer Service"),
                    QStringLiteral("Customer Service")}),
    [](const ::testing::TestParamInfo<ComposeCase>& info) { return std::string(info.param.name); });

class ProblemSetup : public ::testing::Test {
protected:
    EntryWorld world;

    // Puts the setup screen into the route; the mode it receives has been read from the location's
    // query by then. The lambda holds the fixture, whose world must be there whenever the route is
    // built. The assertion ends only this helper, not the test that called it.
    void open(const QString& location = QStringLiteral("/problem?mode=deep_session"))
    {
        AppScreens screens;
        screens.problemSetup = [this](SoloMode mode) { return new ProblemSetupScreen(world.container(), mode); };
        world.open(location, QSize(420, 900), screens);
        ASSERT_NE(screen(), nullptr);
    }
    ProblemSetupScreen* screen() const { return qobject_cast<ProblemSetupScreen*>(world.page()); }
    // Looked up on each call and not kept, as the form gives way to the error view and comes back
    // within a test.
    GrowingTextField* field() const { return world.find<GrowingTextField>(QStringLiteral("problem_field")); }
    ChoiceChip* chip(const char* key) const { return world.find<ChoiceChip>(QString::fromLatin1(key)); }
    KitButton* button(const char* key) const { return world.find<KitButton>(QString::fromLatin1(key)); }
    void type(const QString& text)
    {
        ASSERT_NE(field(), nullptr);
        field()->setFocus();
        // Key presses for Latin text; other scripts arrive as an input method would commit them.
        const bool latin = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // One character from 0x80 up sends the whole text the second way: "something vague" is
        // typed key by key, while "Sales ตาม Lead ไม่ทัน" is inserted in one piece.
        if (latin)
            QTest::keyClicks(field(), text);
        else
            field()->insertPlainText(text);
    }
    // Uses EXPECT because gtest's fatal assertions need a function returning void. The blank
    // session returned for an empty store lets the caller fail on its own checks instead of
    // reading the first element of an empty list.
    SoloSession onlySession()
    {
        const QList<SoloSession> stored = world.storedSessions();
        EXPECT_EQ(stored.size(), 1);
        return stored.isEmpty() ? SoloSession(SoloSession::Fields{}) : stored.constFirst();
    }
};

TEST_F(ProblemSetup, titledWithTheModeFromTheQuery_guidedSprintWhenMissingOrUnknown)
{
    struct Row {
        QString location;
        QString title;
    };
    const Row rows[] = {
        {QStringLiteral("/problem?mode=deep_session"), QStringLiteral("Deep Session")},
        {QStringLiteral("/problem?mode=quick_flip"), QStringLiteral("Quick Flip")},
        {QStringLiteral("/problem"), QStringLiteral("Guided Sprint")},
        {QStringLiteral("/problem?mode=nonsense"), QStringLiteral("Guided Sprint")},
    };
    // Opens each location in the same world, so the checks after the loop see the page of the last
    // row, the one with the unknown mode.
    for (const Row& row : rows) {
        open(row.location);
        EXPECT_EQ(screen()->scaffold()->title(), row.title) << row.location.toStdString();
        EXPECT_TRUE(world.shows(QStringLiteral("problem_skip")));
        EXPECT_TRUE(world.shows(QStringLiteral("golden_rule")));
        EXPECT_EQ(button("deal_button")->label(), QStringLiteral("DEAL THE CARDS"));
    }
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Describe a real problem…"));
    // The chip's key is made from the area's name: "Customer Service" becomes
    // "area_customer_service". Renaming an area therefore changes its key too.
    for (const QString& area : ProblemSetupScreen::areas())
        EXPECT_TRUE(world.shows(QStringLiteral("area_") + area.toLower().replace(u' ', u'_'))) << area.toStdString();
}

// The page opens where the problem is typed, not on Skip in its bar.
TEST_F(ProblemSetup, opensOnTheProblemField_notOnSkip)
{
    KeyboardSupport::install();
    open(QStringLiteral("/problem"));
    // Asks for the control that comes first for the keyboard. Skip sits in the app bar above the
    // field and would be the answer if position alone decided.
    QWidget* first = KeyboardSupport::firstControl(screen());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("problem_field")) << first->metaObject()->className();
}

TEST_F(ProblemSetup, dealWithNothingTyped_createsTheModesSessionWithAnEmptyProblem_andPlays)
{
    open();
    button("deal_button")->click();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirst));
    const SoloSession session = onlySession();
    EXPECT_EQ(session.mode(), SoloMode::deepSession);
    EXPECT_EQ(session.problem(), QString());
    // Compares the whole list, so a second click felt on the way into the session would fail as
    // well.
    EXPECT_EQ(world.haptics().played, std::vector<HapticFeedback>{HapticFeedback::selectionClick});
}

TEST_F(ProblemSetup, skipWithNothingTyped_alsoDealsWithAnEmptyProblem)
{
    open(QStringLiteral("/problem?mode=guided_sprint"));
    button("problem_skip")->click();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirst));
    // The mode comes from the query here too; Skip leaves out the typing, not the choice of mode.
    EXPECT_EQ(onlySession().mode(), SoloMode::guidedSprint);
    EXPECT_EQ(onlySession().problem(), QString());
}

TEST_F(ProblemSetup, skipStartsWithWhatIsTypedAndPicked_asDealDoes)
{
    open();
    // The spaces at both ends must be gone from the stored problem, and the area must stand in
    // front although it is picked after the typing.
    type(QStringLiteral("   close the books faster  "));
    chip("area_finance")->click();
    button("problem_skip")->click();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirst));
    EXPECT_EQ(onlySession().problem(), QStringLiteral("Finance · close the books faster"));
}

TEST_F(ProblemSetup, aDueRecallComesBeforeTheFirstCard)
{
    // Seeded before the page opens. The old session has its own id, so the new one is still
    // kFirst.
    world.seedDueRecall();
    open();
    type(QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    button("deal_button")->click();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/recall/") + kFirst));
}

TEST_F(ProblemSetup, anExampleReplacesTheTypedText_theAreaStays_andChipsMoveOrClear)
{
    open();
    type(QStringLiteral("something vague"));
    chip("area_sales")->click();
    EntryWorld::click(world.find(QStringLiteral("problem_example_1")));
    EXPECT_EQ(field()->text(), QStringLiteral("ทีมใช้เวลาหาข้อมูลสัญญานานเกินไป"));
    // The caret ends up behind the example, ready for more typing. Both sides count UTF-16 units,
    // so Thai vowel and tone marks count one by one.
    EXPECT_EQ(field()->textCursor().position(), field()->text().size());
    EXPECT_EQ(screen()->area(), QStringLiteral("Sales"));
    EXPECT_TRUE(chip("area_sales")->isSelected());

    // At most one area is picked: choosing HR lets go of Sales.
    chip("area_hr")->click();
    EXPECT_EQ(screen()->area(), QStringLiteral("HR"));
    EXPECT_FALSE(chip("area_sales")->isSelected());
    EXPECT_TRUE(chip("area_hr")->isSelected());

    // Pressing the picked chip again clears it, so the area goes back to nullopt and not to the
    // one picked before.
    chip("area_hr")->click();
    EXPECT_EQ(screen()->area(), std::nullopt);
    EXPECT_FALSE(chip("area_hr")->isSelected());
    // With the area cleared the problem is the bare text, without a name or separator in front.
    EXPECT_EQ(screen()->problem(), QStringLiteral("ทีมใช้เวลาหาข้อมูลสัญญานานเกินไป"));
}

TEST_F(ProblemSetup, whileDealing_secondPressesDoNothing_andTheFormTakesNoInput)
{
    open();
    type(QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    world.sessions().holdWrites();
    // Two presses in a row, before anything had time to run.
    button("deal_button")->click();
    // No event loop runs between these presses, so the form must mark itself as dealing within the
    // first click. A mark set only after the first wait would let the second press and Skip start
    // sessions of their own.
    button("deal_button")->click();
    button("problem_skip")->click();
    EntryWorld::settle();
    ASSERT_TRUE(screen()->isDealing());
    // Looked up as a BusyButton, as the fixture's helper returns the plain KitButton, to read the
    // busy state that sets it apart from the other, merely disabled controls.
    auto* deal = world.find<BusyButton>(QStringLiteral("deal_button"));
    EXPECT_TRUE(deal->isBusy());
    EXPECT_FALSE(button("problem_skip")->isEnabled());
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_FALSE(chip("area_other")->isEnabled());
    EXPECT_FALSE(world.find(QStringLiteral("problem_example_0"))->isEnabled());
    chip("area_other")->click();
    EntryWorld::click(world.find(QStringLiteral("problem_example_0")));
    // Goes past the disabled controls, so start() itself has to turn down a second call.
    screen()->start();
    EXPECT_EQ(screen()->area(), std::nullopt);
    EXPECT_EQ(field()->text(), QStringLiteral("Sales ตาม Lead ไม่ทัน"));

    world.sessions().releaseWrites();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirst));
    EXPECT_EQ(onlySession().problem(), QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    // One haptic for four attempts, so the refused ones have to return before the feedback is
    // played.
    EXPECT_EQ(world.haptics().played.size(), 1u);
}

TEST_F(ProblemSetup, aFailedStartShowsTheErrorForm_tryAgainKeepsTheTextAndArea)
{
    open();
    type(QStringLiteral("month-end takes too long"));
    chip("area_finance")->click();
    // Set after the form is filled in, so the failure falls on the session's write.
    world.sessions().failWrite();
    button("deal_button")->click();
    ASSERT_TRUE(qm::test::runUntil([&] { return world.shows(QStringLiteral("problem_error")); }));
    EXPECT_EQ(world.location(), QStringLiteral("/problem?mode=deep_session"));
    auto* error = world.find<ErrorStateView>(QStringLiteral("problem_error"));
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("Could not start the session"));
    ASSERT_NE(error->errorLine(), nullptr);
    EXPECT_TRUE(error->errorLine()->text().contains(QStringLiteral("disk full")));
    EXPECT_EQ(error->retryButton()->label(), QStringLiteral("TRY AGAIN"));
    EXPECT_EQ(screen()->scaffold()->title(), QStringLiteral("Deep Session"));
    // The error view takes the place of the whole form, Skip included, while the title keeps the
    // mode.
    EXPECT_FALSE(world.shows(QStringLiteral("problem_skip")));
    EXPECT_FALSE(screen()->isDealing());

    // Retry returns to the form and does not start the session again; what was typed and picked
    // has to outlast the error view.
    error->retryButton()->click();
    EntryWorld::settle();
    EXPECT_FALSE(world.shows(QStringLiteral("problem_error")));
    EXPECT_TRUE(world.shows(QStringLiteral("problem_skip")));
    EXPECT_EQ(field()->text(), QStringLiteral("month-end takes too long"));
    EXPECT_TRUE(chip("area_finance")->isSelected());
    EXPECT_TRUE(button("deal_button")->isEnabled());

    button("deal_button")->click();
    // Takes the id from the store, as the failed start may have used up kFirst.
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + world.storedSessions().constFirst().id()));
}

} // namespace problem_setup_screen_test
} // namespace qm::test

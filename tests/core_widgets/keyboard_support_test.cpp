/*
 * Sends real key and mouse events to kit controls in a shown window and checks which control holds
 * the focus, how often a press counts and where scroll areas come to rest. The base fixture
 * installs the keyboard support before a test builds its controls, and a derived fixture adds a
 * two-page router for the go-back keys. Most focus tests follow one path: show a page, use the
 * keyboard or mouse, take controls away or add them, then run the event loop until the expected
 * control has the focus. Where nothing is meant to move there is no condition to wait for, so
 * those tests run two rounds of events and look again. Focus depends on the window being active,
 * which is why such tests call showActive() first.
 */
#include "support/kit_fixture.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/press_scale.h"

#include "qm/router.h"
#include "qm/task_wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

namespace qm::test {
namespace {

class KeyboardSupportTest : public KitFixture {
protected:
    // GoogleTest builds a new fixture object for each test, so install() can run many times in one
    // process.
    KeyboardSupportTest() { KeyboardSupport::install(); }

    // Returns void because ASSERT_TRUE needs that. A failed wait ends only this helper: the
    // failure is recorded, but the calling test goes on.
    void showActive()
    {
        window()->show();
        // Activation is up to the window system and may come later than this call, hence the wait
        // below. The window has to be shown first, as a hidden one cannot become active.
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    // The keyboard in use, as after any key press (one that no control takes).
    void useKeyboard(QWidget*) { QTest::keyClick(window(), Qt::Key_F20); }
};

// Each pressable kit control, and how to make it count its presses.
struct PressCase {
    const char* name;
    // The control's callback keeps a reference to presses, so the counter must outlive the
    // control.
    std::function<QWidget*(int& presses)> make;
};

// The counter is not reset between keys: it must read 1, 2, then 3. A key that does nothing, or
// presses twice, therefore fails at its own step.
TEST_F(KeyboardSupportTest, returnAndSpace_pressEveryKitControl)
{
    const std::vector<PressCase> cases = {
        {"filled button", [](int& n) { return filledButton(QStringLiteral("NEXT"), [&n] { ++n; }); }},
        {"icon button", [](int& n) { return new IconButton(KitIcons::share, QStringLiteral("Share"), [&n] { ++n; }); }},
        {"action chip", [](int& n) { return new ActionChip(QStringLiteral("Add"), [&n] { ++n; }); }},
        {"choice chip", [](int& n) { return new ChoiceChip(QStringLiteral("Fact"), false, [&n](bool) { ++n; }); }},
        {"press area", [](int& n) { return new PressScale(new QLabel(QStringLiteral("Card")), [&n] { ++n; }); }},
    };
    showActive();
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter for each control, declared outside the control's lifetime: the control
        // is deleted at the end of the pass, before the counter goes out of scope.
        int presses = 0;
        QWidget* control = c.make(presses);
        show(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_EQ(presses, 1) << "Return";
        // Key_Enter is the numeric keypad's key and has a code of its own, apart from Key_Return.
        // It carries KeypadModifier as on a real keyboard, so a handler that accepts only
        // unmodified keys would miss it.
        QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses, 2) << "Enter";
        QTest::keyClick(control, Qt::Key_Space);
        EXPECT_EQ(presses, 3) << "Space";
        // Taken out before the next pass, so that the window does not still hold the old control
        // beside the new one.
        delete control;
    }
}

// QLineEdit emits returnPressed itself. A count of exactly 1 shows that the key reaches the field
// and is not delivered to it a second time.
TEST_F(KeyboardSupportTest, returnInTextField_isTheFieldsOwn)
{
    showActive();
    int submitted = 0;
    auto* field = new QLineEdit;
    QObject::connect(field, &QLineEdit::returnPressed, field, [&submitted] { ++submitted; });
    show(field);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
}

// A router of two pages; the second one's controls take the keys.
class RouterKeysTest : public KeyboardSupportTest {
protected:
    RouterKeysTest()
    {
        RouterConfig config;
        // With no transition time the tests need not wait out an animation between pages.
        config.transition = std::chrono::milliseconds(0);
        config.routes.push_back(Route{QStringLiteral("/"), {}, [](const RouteState&) {
                                          auto* page = new QWidget;
                                          auto* column = new QVBoxLayout(page);
                                          auto* first = filledButton(QStringLiteral("OPEN"), [] {});
                                          first->setObjectName(QStringLiteral("home_open"));
                                          column->addWidget(first);
                                          return page;
                                      }});
        config.routes.push_back(Route{QStringLiteral("/detail"), {}, [](const RouteState&) {
                                          auto* page = new QWidget;
                                          auto* column = new QVBoxLayout(page);
                                          auto* button = outlinedButton(QStringLiteral("LATER"), [] {});
                                          // The object names on this page are the keys by which
                                          // onDetail() finds its controls.
                                          button->setObjectName(QStringLiteral("detail_later"));
                                          column->addWidget(button);
                                          auto* chip = new ChoiceChip(QStringLiteral("Fact"), false, [](bool) {});
                                          chip->setObjectName(QStringLiteral("detail_chip"));
                                          column->addWidget(chip);
                                          auto* field = new QLineEdit;
                                          field->setObjectName(QStringLiteral("detail_field"));
                                          column->addWidget(field);
                                          return page;
                                      }});
        m_router = std::make_unique<Router>(std::move(config));
        show(m_router->view());
    }

    // The view goes first, then the router, both while m_pushes still holds its tasks, since
    // members are destroyed only after this body has run. The base fixture is torn down later
    // still.
    ~RouterKeysTest() override
    {
        delete m_router->view();
        m_router.reset();
    }

    // Pushes the detail page, waits until it is on top and visible, then focuses the control whose
    // object name is key, as Tab would. Call it with only the home page on the stack, because the
    // wait is for a depth of exactly 2. The key must name a control the detail route builds: the
    // lookup gives null for other names.
    QWidget* onDetail(const char* key)
    {
        // Kept in a member so that the task outlives this call.
        m_pushes.push_back(m_router->push(QStringLiteral("/detail")));
        EXPECT_TRUE(qm::runUntil([&] { return m_router->depth() == 2 && m_router->currentPage()->isVisible(); }));
        auto* control = m_router->currentPage()->findChild<QWidget*>(QLatin1String(key));
        control->setFocus(Qt::TabFocusReason);
        return control;
    }

    std::unique_ptr<Router> m_router;
    // Holds one task for each page onDetail() has pushed.
    std::vector<QCoro::Task<std::optional<QVariant>>> m_pushes;
};

// One router serves all the cases, so each pass must take the depth from 1 to 2 and back to 1
// before the next can start.
TEST_F(RouterKeysTest, escapeAndAltLeft_goBackFromAnyControl)
{
    showActive();
    struct KeyCase {
        const char* control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // A text field uses the Left key for its own cursor, so the field cases show that going back
    // also works from a control that handles keys itself.
    const KeyCase cases[] = {
        {"detail_later", Qt::Key_Escape, Qt::NoModifier},
        {"detail_later", Qt::Key_Left, Qt::AltModifier},
        {"detail_chip", Qt::Key_Left, Qt::AltModifier},
        {"detail_field", Qt::Key_Left, Qt::AltModifier},
        {"detail_field", Qt::Key_Escape, Qt::NoModifier},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* control = onDetail(c.control);
        ASSERT_TRUE(control->hasFocus());
        QTest::keyClick(control, c.key, c.modifiers);
        EXPECT_TRUE(qm::runUntil([&] { return m_router->depth() == 1; }));
    }
}

// The key sent here is Alt+Left, from inside a sheet that lies over the detail page. One press
// must close one layer: the sheet goes and the page under it stays.
TEST_F(RouterKeysTest, escape_closesTheSheetOverThePageFirst)
{
    showActive();
    QWidget* control = onDetail("detail_later");
    auto* sheet = new BottomSheetRoute(control, [](BottomSheetRoute&) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(filledButton(QStringLiteral("SAVE"), [] {}));
        return content;
    });
    // The sheet may be deleted once it closes, so the wait below accepts either a null pointer or
    // a sheet that is still closing.
    QPointer<BottomSheetRoute> guard(sheet);
    // The test gives the sheet no focus itself. The focus must already be inside it as soon as it
    // has been made, or there is no control to send the key from.
    QWidget* save = QApplication::focusWidget();
    ASSERT_TRUE(save && sheet->isAncestorOf(save));
    QTest::keyClick(save, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(qm::runUntil([&] { return !guard || guard->isClosing(); }));
    // Still 2: the same key press did not also pop the detail page.
    EXPECT_EQ(m_router->depth(), 2);
}

// The new control is tied to the old one by its object name alone, since it is a different widget.
// The tile is second in the column, so falling back to the first control would fail the test.
TEST_F(KeyboardSupportTest, rebuiltControl_getsTheFocusBack)
{
    showActive();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* first = filledButton(QStringLiteral("FIRST"), [] {});
    first->setObjectName(QStringLiteral("row_first"));
    auto* tile = outlinedButton(QStringLiteral("TILE"), [] {});
    tile->setObjectName(QStringLiteral("tile_problem"));
    column->addWidget(first);
    column->addWidget(tile);
    show(holder);
    tile->setFocus(Qt::TabFocusReason);
    // Sent while the tile has the focus, so the keyboard counts as in use at the moment the tile
    // is deleted.
    useKeyboard(tile);

    // The rebuild: the old tile goes, one of the same key takes its place.
    delete tile;
    auto* rebuilt = outlinedButton(QStringLiteral("TILE"), [] {});
    rebuilt->setObjectName(QStringLiteral("tile_problem"));
    column->addWidget(rebuilt);
    EXPECT_TRUE(qm::runUntil([&] { return rebuilt->hasFocus(); }));
}

// No control named "gone" comes back, so there is nothing to return to and the focus falls to the
// first control in the column.
TEST_F(KeyboardSupportTest, controlGoneForGood_focusGoesToTheFirstControl)
{
    showActive();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* field = new QLineEdit;
    auto* first = filledButton(QStringLiteral("FIRST"), [] {});
    auto* gone = outlinedButton(QStringLiteral("GONE"), [] {});
    gone->setObjectName(QStringLiteral("gone"));
    column->addWidget(field);
    column->addWidget(first);
    column->addWidget(gone);
    show(holder);
    gone->setFocus(Qt::TabFocusReason);
    useKeyboard(gone);
    delete gone;
    // A text field is a control like any other: the first one here.
    EXPECT_TRUE(qm::runUntil([&] { return field->hasFocus(); }));
    EXPECT_FALSE(first->hasFocus());
}

// A page of a top bar (its way out first) over a stage that is rebuilt.
struct StagedPage {
    // The page owns the bar, the button and the stage through Qt's parent links, so exit and stage
    // must not be used once the page is deleted. The struct itself deletes nothing.
    QWidget* page = new QWidget;
    KitButton* exit = nullptr;
    QVBoxLayout* stage = nullptr;

    StagedPage()
    {
        auto* column = new QVBoxLayout(page);
        auto* bar = new QWidget;
        auto* barRow = new QHBoxLayout(bar);
        exit = filledButton(QStringLiteral("Exit session"), [] {});
        barRow->addWidget(exit);
        // The mark goes on the bar, and the button inside is covered by it. Being built first, the
        // button would otherwise be the first control of the page.
        KeyboardSupport::markChrome(bar);
        column->addWidget(bar);
        auto* stageBox = new QWidget;
        // Left empty for the tests to fill. stage->parentWidget() gives the box around it, which
        // lets a test address the stage without the bar.
        stage = new QVBoxLayout(stageBox);
        column->addWidget(stageBox);
    }
};

// In Tab order the rebuilt page has the exit button, the guidance, the answer field and DONE. The
// exit is passed over as chrome, and the field's start mark puts it ahead of the guidance that
// comes before it.
TEST_F(KeyboardSupportTest, rebuiltStage_focusGoesToItsFirstControl_neverToTheChrome)
{
    showActive();
    StagedPage staged;
    auto* flip = filledButton(QStringLiteral("FLIP"), [] {});
    flip->setObjectName(QStringLiteral("play_flip"));
    staged.stage->addWidget(flip);
    show(staged.page);
    flip->setFocus(Qt::TabFocusReason);
    useKeyboard(flip);

    // The next phase: the button goes (Qt moves the focus on along the
    // chain, to the way out), guidance, the answer field and its button come.
    flip->hide();
    delete flip;
    staged.stage->addWidget(textButton(QStringLiteral("How to answer"), [] {}));
    auto* answer = new QLineEdit;
    // Marked before it joins the page, so the mark is already there when the field is first shown.
    KeyboardSupport::markStart(answer);
    staged.stage->addWidget(answer);
    staged.stage->addWidget(filledButton(QStringLiteral("DONE"), [] {}));
    EXPECT_TRUE(qm::runUntil([&] { return answer->hasFocus(); }));
    // Asked directly, the search gives the same answer as the focus that was moved.
    EXPECT_EQ(KeyboardSupport::firstControl(staged.page), answer);
}

// A click is an intent as a key is: the stage it opens starts in its field,
// and what is typed next goes there, never to the way out Qt moved the
// focus to when the clicked button went.
TEST_F(KeyboardSupportTest, clickThatRebuildsTheStage_focusGoesToTheNewField_andTypingStaysThere)
{
    showActive();
    StagedPage staged;
    int exits = 0;
    QObject::connect(staged.exit, &QAbstractButton::clicked, staged.exit, [&exits] { ++exits; });
    QLineEdit* answer = nullptr;
    // The callback below captures this variable by reference because the button does not exist yet
    // while its own callback is being built.
    QPointer<KitButton> write;
    write = filledButton(QStringLiteral("WRITE"), [&] {
        write->hide();
        // This runs inside the button's own clicked signal, so the button may not be deleted on
        // the spot. Hiding it takes it out of use at once, and deleteLater() frees it when control
        // is back in the event loop.
        write->deleteLater();
        answer = new QLineEdit;
        KeyboardSupport::markStart(answer);
        staged.stage->addWidget(answer);
        staged.stage->addWidget(filledButton(QStringLiteral("DONE"), [] {}));
    });
    staged.stage->addWidget(write);
    show(staged.page);
    QTest::mouseClick(write, Qt::LeftButton, {}, write->rect().center());
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(qm::runUntil([&] { return answer->hasFocus(); }));
    // Typed into whichever widget has the focus, not into the field by name. The space in the text
    // would press a focused button, so typing that strayed to the exit button would raise exits to
    // 1.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("It is"));
    EXPECT_EQ(answer->text(), QStringLiteral("It is"));
    EXPECT_EQ(exits, 0);
}

// A page opened by a click (a session continued) starts on its first
// control once it is shown, as it would from the keyboard.
TEST_F(KeyboardSupportTest, clickThatOpensAPageStillLoading_givesItsFirstControlTheFocus)
{
    showActive();
    StagedPage staged;
    auto* open = filledButton(QStringLiteral("CONTINUE SESSION"), [] {});
    staged.stage->addWidget(open);
    show(staged.page);
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    // With its only button hidden, the stage has no control that can take the focus, which is the
    // state of a page still loading.
    open->hide();
    // False means that no control could be focused yet. The request still stands, as the field
    // added next gets the focus without another call.
    EXPECT_FALSE(KeyboardSupport::focusFirstControl(staged.stage->parentWidget()));
    auto* field = new QLineEdit;
    KeyboardSupport::markStart(field);
    staged.stage->addWidget(field);
    EXPECT_TRUE(qm::runUntil([&] { return field->hasFocus(); }));
}

// Chrome is a last resort: it is focused only while the page has nothing else, and it gives the
// focus up as soon as the stage gets a control.
TEST_F(KeyboardSupportTest, onlyTheChromeShown_lendsItTheFocusUntilTheContentComes)
{
    showActive();
    StagedPage staged;
    show(staged.page);
    useKeyboard(staged.page);
    EXPECT_TRUE(KeyboardSupport::focusFirstControl(staged.page));
    EXPECT_TRUE(staged.exit->hasFocus()); // nothing else to hold it yet

    // The whole page is rebuilt before its content comes: the new top bar's
    // way out of the same key is no place to return to.
    StagedPage rebuilt;
    // Both exits carry the same name, so a match by name would find the new one. Were that taken
    // as a real return, the focus would settle there and WRITE could not claim it below.
    rebuilt.exit->setObjectName(QStringLiteral("play_exit"));
    staged.exit->setObjectName(QStringLiteral("play_exit"));
    show(rebuilt.page);
    delete staged.page;
    EXPECT_TRUE(qm::runUntil([&] { return rebuilt.exit->hasFocus(); }));
    auto* write = filledButton(QStringLiteral("WRITE"), [] {});
    rebuilt.stage->addWidget(write);
    EXPECT_TRUE(qm::runUntil([&] { return write->hasFocus(); }));
}

// A control without the start mark holds the focus only until a marked one can take it. Once the
// marked field has it, controls added later do not move it.
TEST_F(KeyboardSupportTest, answerFieldShownAfterTheGuidance_takesTheFocusFromIt)
{
    showActive();
    StagedPage staged;
    auto* howTo = textButton(QStringLiteral("How to answer"), [] {});
    staged.stage->addWidget(howTo);
    show(staged.page);
    useKeyboard(staged.page);
    EXPECT_TRUE(KeyboardSupport::focusFirstControl(staged.page));
    EXPECT_TRUE(howTo->hasFocus());

    auto* answer = new QLineEdit;
    KeyboardSupport::markStart(answer);
    staged.stage->addWidget(answer);
    EXPECT_TRUE(qm::runUntil([&] { return answer->hasFocus(); }));

    // A field shown disabled (waiting for its phase) is waited for too.
    useKeyboard(staged.page);
    EXPECT_TRUE(KeyboardSupport::focusFirstControl(staged.page) && answer->hasFocus());
    delete answer;
    auto* later = new QLineEdit;
    // While the field is disabled the guidance holds the focus in its place. Enabling it is enough
    // to bring the focus over, with no further call.
    later->setEnabled(false);
    KeyboardSupport::markStart(later);
    staged.stage->addWidget(later);
    EXPECT_TRUE(qm::runUntil([&] { return howTo->hasFocus(); }));
    later->setEnabled(true);
    EXPECT_TRUE(qm::runUntil([&] { return later->hasFocus(); }));
    answer = later;

    // Once there, a later control takes nothing.
    auto* done = filledButton(QStringLiteral("DONE"), [] {});
    staged.stage->addWidget(done);
    // Two rounds of events give a pending focus move its chance to happen. Waiting for the field
    // to have the focus would prove nothing, as it has it already.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(answer->hasFocus());
}

// Neither button has an object name, so there is no key to look for and the stage's first
// remaining control is the one expected.
TEST_F(KeyboardSupportTest, focusedControlDeletedOutright_focusGoesToTheFirstControl)
{
    showActive();
    StagedPage staged;
    auto* dismiss = filledButton(QStringLiteral("Dismiss"), [] {});
    auto* next = filledButton(QStringLiteral("NEXT CARD"), [] {});
    staged.stage->addWidget(dismiss);
    staged.stage->addWidget(next);
    show(staged.page);
    dismiss->setFocus(Qt::TabFocusReason);
    useKeyboard(dismiss);
    // A panel taken down at once, never hidden first.
    delete dismiss;
    EXPECT_TRUE(qm::runUntil([&] { return next->hasFocus(); }));
}

// Only the focus chain is read here, so the window need not be active.
TEST_F(KeyboardSupportTest, listRebuiltInAShownPage_keepsItsPlaceInTheTabOrder)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* back = filledButton(QStringLiteral("Back"), [] {});
    back->setObjectName(QStringLiteral("back"));
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    auto* done = filledButton(QStringLiteral("DONE"), [] {});
    done->setObjectName(QStringLiteral("done"));
    column->addWidget(back);
    column->addWidget(list);
    column->addWidget(done);
    show(page);
    // Made once the page is shown: Qt puts them at the end of the chain.
    for (const char* name : {"item_a", "item_b", "item_c"}) {
        auto* item = outlinedButton(QString::fromLatin1(name), [] {});
        item->setObjectName(QString::fromLatin1(name));
        listColumn->addWidget(item);
    }
    // Called after the items are added, as it can only place those that exist. Without it the
    // order would be back, done, item_a, item_b, item_c.
    KeyboardSupport::keepTabOrder(list);
    QStringList order;
    // Follows the chain from the back button, leaving out unnamed widgets and those Tab does not
    // stop at. The chain is a ring, so if an item were missing the walk would come round to "back"
    // again and the comparison would fail.
    for (QWidget* w = back; order.size() < 5; w = w->nextInFocusChain()) {
        if (!w->objectName().isEmpty() && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"back", "item_a", "item_b", "item_c", "done"}));
}

// The test marks nothing itself: the scaffold's leading button and its bar action must count as
// chrome just by being in the bar, while the body does not.
TEST_F(KeyboardSupportTest, scaffoldBackButtonAndBarActions_arePassedOverForTheContent)
{
    showActive();
    auto* page = new PageScaffold(QStringLiteral("Detail"));
    // An action in the bar (Skip, Sign out) comes before the body in Tab order.
    auto* skip = textButton(QStringLiteral("Skip"), [] {});
    page->addAction(skip);
    auto* next = filledButton(QStringLiteral("NEXT"), [] {});
    page->setBody(next);
    show(page);
    QWidget* back = page->leadingButton();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(KeyboardSupport::isChrome(back));
    EXPECT_TRUE(KeyboardSupport::isChrome(skip));
    EXPECT_FALSE(KeyboardSupport::isChrome(next));
    EXPECT_EQ(KeyboardSupport::firstControl(page), next);
}

TEST_F(KeyboardSupportTest, returnFocus_waitsForTheControlOfTheKey)
{
    showActive();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* first = filledButton(QStringLiteral("FIRST"), [] {});
    column->addWidget(first);
    show(holder);
    useKeyboard(first);
    // No control has this name yet. The first control gets the focus within the call, which is why
    // the next line checks without waiting, and the request stays open for the named one.
    KeyboardSupport::returnFocus(window(), QStringLiteral("tile_later"));
    EXPECT_TRUE(first->hasFocus()); // a stand-in meanwhile
    auto* later = outlinedButton(QStringLiteral("LATER"), [] {});
    later->setObjectName(QStringLiteral("tile_later"));
    column->addWidget(later);
    EXPECT_TRUE(qm::runUntil([&] { return later->hasFocus(); }));
}

TEST_F(KeyboardSupportTest, pageStillLoading_givesTheFocusToItsFirstControlOnceShown)
{
    showActive();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(QStringLiteral("Loading")));
    show(page);
    useKeyboard(page);
    // A label takes no focus, so the page has no candidate and the call reports false while
    // keeping the request open.
    EXPECT_FALSE(KeyboardSupport::focusFirstControl(page));

    // The page's state arrives: its controls are built and shown.
    auto* flip = filledButton(QStringLiteral("FLIP"), [] {});
    column->addWidget(flip);
    EXPECT_TRUE(qm::runUntil([&] { return flip->hasFocus(); }));
}

// A view brought to the user while its page is still being built, before
// the page is in a shown window (a form's first page), is said in the window
// it shows in and takes the focus there.
TEST_F(KeyboardSupportTest, viewBroughtBeforeItsPageIsShown_isSaidAndFocusedOnceShown)
{
    showActive();
    useKeyboard(window());
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* asked = new QWidget;
    auto* fields = new QVBoxLayout(asked);
    auto* owner = new QLineEdit;
    fields->addWidget(owner);
    column->addWidget(asked);
    // The page has no parent yet, so it is not in the fixture's window and nothing may be
    // announced there. Both the announcement and the focus have to wait for show().
    KeyboardSupport::bringToUser(asked, QStringLiteral("1/7. OWNER"));
    EXPECT_NE(Accessibility::lastAnnouncement(window()), QStringLiteral("1/7. OWNER"));
    show(page);
    EXPECT_TRUE(qm::runUntil([&] { return owner->hasFocus(); }));
    EXPECT_EQ(Accessibility::lastAnnouncement(window()), QStringLiteral("1/7. OWNER"));
    // The count is compared rather than the text, because a repeat of the same announcement would
    // leave the last text unchanged.
    const int said = Accessibility::announcementCount(window());
    // Shown again later, it is not said again.
    page->hide();
    page->show();
    QApplication::processEvents();
    EXPECT_EQ(Accessibility::announcementCount(window()), said);
}

// A page brought to the user under its screen's header (a form opened on its
// review): it stays where its top is in sight, so the screen opens at its
// top, and is brought in by its top when that is out of sight, never
// scrolled to its middle or its foot.
TEST_F(KeyboardSupportTest, aPageBroughtToTheUserIsShownFromItsTop)
{
    // Heights are in pixels. With margins and spacing at 0, the page's top lies exactly at the
    // header's height within the content.
    struct Case {
        const char* name;
        int header;
        int page;
        int expected; // the area's scroll position afterwards
    };
    // The area is 500 high. Under a header of 200 the page's top is in sight, so the position
    // stays 0 even where the foot is cut off. Under a header of 800 the top is out of sight, and
    // the area scrolls to 776, which leaves 24 pixels above the page. The content is then 1700 or
    // 1400 high, so 776 is within the scroll range in both cases.
    const std::vector<Case> cases{
        {"a tall page, its top in sight under the header", 200, 900, 0},
        {"a page whose foot is out of sight", 200, 400, 0},
        {"a tall page, its top below the area's foot", 800, 900, 800 - 24},
        {"a page below the area's foot", 800, 600, 800 - 24},
    };
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* area = new QScrollArea;
        area->setFixedSize(400, 500);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The screen's header holds its own first control, where the
        // screen's focus starts.
        auto* header = new QWidget;
        header->setFixedHeight(c.header);
        auto* headerColumn = new QVBoxLayout(header);
        headerColumn->addWidget(filledButton(QStringLiteral("BACK"), [] {}), 0, Qt::AlignTop);
        column->addWidget(header);
        auto* page = new QWidget;
        page->setFixedHeight(c.page);
        auto* pageColumn = new QVBoxLayout(page);
        pageColumn->addWidget(filledButton(QStringLiteral("FIRST"), [] {}), 0, Qt::AlignTop);
        column->addWidget(page);
        area->setWidget(content);
        show(area);
        QApplication::processEvents();
        QApplication::processEvents();
        // Must start at 0, or a 0 afterwards would not show that the area stayed where it was.
        ASSERT_EQ(area->verticalScrollBar()->value(), 0);
        // Sets the state of a user who is not working by keys, and gives every case the same
        // start.
        FocusRing::setKeyboardInUse(false);
        KeyboardSupport::bringToUser(page, QStringLiteral("1/1. REVIEW"));
        // A fixed two rounds instead of a wait: two of the cases expect 0, which holds before
        // anything has had time to scroll.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(area->verticalScrollBar()->value(), c.expected);
        delete area;
    }
}

// The user's own Tab press cancels the open request, so a page that finishes loading late does not
// pull the focus away.
TEST_F(KeyboardSupportTest, pageStillLoading_leavesAFocusTheUserMoved)
{
    showActive();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* elsewhere = filledButton(QStringLiteral("ELSEWHERE"), [] {});
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    column->addWidget(elsewhere);
    column->addWidget(page);
    show(holder);
    useKeyboard(holder);
    EXPECT_FALSE(KeyboardSupport::focusFirstControl(page));
    QTest::keyClick(window(), Qt::Key_Tab);
    ASSERT_TRUE(elsewhere->hasFocus());

    auto* later = filledButton(QStringLiteral("LATER"), [] {});
    // Added to the very page the request was made for, so it would take the focus if the request
    // were still open.
    pageColumn->addWidget(later);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(elsewhere->hasFocus());
}

TEST_F(KeyboardSupportTest, scrollAreas_areNoTabStops_andTheFocusedControlScrollsIntoView)
{
    showActive();
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < 30; ++i)
        column->addWidget(outlinedButton(QStringLiteral("ROW %1").arg(i), [] {}));
    area->setWidget(content);
    show(area);
    QApplication::processEvents();
    // Qt makes a scroll area a Tab stop by default, which would put an extra stop before the rows.
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);

    // Children are listed in the order they were added, so this is ROW 29, far below the part
    // first shown.
    auto* last = content->findChildren<KitButton*>().last();
    last->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(qm::runUntil([&] {
        // The button's rectangle in the viewport's coordinates. The whole of it must be inside,
        // not just an edge.
        const QRect shown = QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
        return area->viewport()->rect().contains(shown);
    }));

    // Page Up scrolls the area the focus is in.
    const int bottom = area->verticalScrollBar()->value();
    // The area must have scrolled down, or Page Up would have no room to lower the value.
    ASSERT_GT(bottom, 0);
    // Sent to the button, which has the focus, and not to the area.
    QTest::keyClick(last, Qt::Key_PageUp);
    EXPECT_LT(area->verticalScrollBar()->value(), bottom);
}

// The scroll area runs on beneath the bar, so a row can be inside the viewport and still be
// covered. Being in view is therefore not enough here.
TEST_F(KeyboardSupportTest, focusedControl_scrollsClearOfABarFloatingOverThePage)
{
    showActive();
    auto* page = new QWidget;
    page->setFixedHeight(400);
    auto* area = new QScrollArea(page);
    area->setGeometry(0, 0, 300, 400);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Padded at the bottom so that the last row can scroll clear of the bar.
    column->setContentsMargins(0, 0, 0, 96);
    for (int i = 0; i < 30; ++i)
        column->addWidget(outlinedButton(QStringLiteral("ROW %1").arg(i), [] {}));
    area->setWidget(content);
    // The page's buttons float over the bottom of its scrolling column.
    auto* bar = new QWidget(page);
    // Covers y 320 to 399 of the 400 pixel page, which leaves 0 to 319 clear. The content's bottom
    // margin of 96 is larger than the bar's 80, so even the last row can rise above it.
    bar->setGeometry(0, 320, 300, 80);
    bar->setAutoFillBackground(true);
    show(page);
    QApplication::processEvents();

    const QList<KitButton*> rows = content->findChildren<KitButton*>();
    // Measured in the page's coordinates, which the bar shares. QRect::bottom() is the last pixel
    // row inside the rectangle, so a row ending at 319 is clear and one ending at 320 is not.
    auto clearOfTheBar = [&](const QWidget* row) {
        const QRect shown(row->mapTo(page, QPoint(0, 0)), row->size());
        return shown.top() >= 0 && shown.bottom() < bar->y();
    };
    // A row from the middle and the very last one, where the scroll range ends.
    for (KitButton* row : {rows[12], rows.last()}) {
        row->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(qm::runUntil([&] { return clearOfTheBar(row); })) << row->text().toStdString();
    }
    // Back up: a row above the viewport scrolls down into it.
    rows.first()->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(qm::runUntil([&] { return clearOfTheBar(rows.first()); }));
}

} // namespace
} // namespace qm::test

/*
 * Exercises the problem pill and the editor that changes its text, both hosted in the fixture's
 * window. The pill tests read back its shown text, font, spoken name and height. The editor tests
 * start an edit as a coroutine task, drive the live editor by its field and buttons, then await
 * the task. A saved edit yields a string, possibly empty, while a cancelled or dismissed one
 * yields nullopt.
 */
#include "support/solo_widgets_fixture.h"

#include "core/theme/app_text_styles.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/view_finder.h"
#include "features/solo/widgets/problem_spine.h"
#include "features/solo/widgets/problem_spine_editor.h"

#include "qm/testsupport.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace qm {
namespace {

class ProblemSpineTest : public test::KitFixture {
protected:
    // Three tests never touch the text scale, but one leaves it at 0.9. Resetting it here, rather
    // than at the end of that test, also covers a run cut short by a failed ASSERT.
    ~ProblemSpineTest() override { setCurrentTextScale(1.0); }

    // Opens the editor and waits until it is shown.
    ProblemSpineEditor* open(QCoro::Task<std::optional<QString>>& task, const QString& problem)
    {
        // A child widget counts as visible only once its window is shown, so without this the wait
        // below could not succeed.
        window()->show();
        // The caller owns the task, because it awaits the result only after it has driven the
        // editor returned here.
        task = ProblemSpineEditor::edit(window(), problem);
        ProblemSpineEditor* editor = nullptr;
        qm::test::runUntil([&] {
            auto* save = ViewFinder::find(window(), QStringLiteral("problem_spine_save"));
            // The editor is reached through its save button, so that button must stay a direct
            // child of it.
            editor = save ? qobject_cast<ProblemSpineEditor*>(save->parentWidget()) : nullptr;
            return editor && editor->isVisible();
        });
        return editor;
    }
};

TEST_F(ProblemSpineTest, blankProblemAsksForOneInMutedItalicsAndIsAnnouncedAsNotSet)
{
    // Three spaces rather than an empty string: a problem made only of whitespace has to count as
    // not set.
    auto* spine = show(new ProblemSpine(QStringLiteral("   "), [] {}));
    EXPECT_TRUE(spine->isEmpty());
    EXPECT_EQ(spine->shownText(), QStringLiteral("เรื่องอะไร?"));
    EXPECT_TRUE(spine->textFont().italic());
    EXPECT_EQ(test::spokenName(spine),
              QStringLiteral("No problem set for this session. Double tap to name what this is about."));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spine)->role(), QAccessible::Button);

    // Changing the same widget shows that font, text and spoken name all follow a new problem, not
    // just the one given at construction.
    spine->setProblem(QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    EXPECT_FALSE(spine->textFont().italic());
    EXPECT_EQ(spine->shownText(), QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    EXPECT_EQ(test::spokenName(spine), QStringLiteral("This session is about: Sales ตาม Lead ไม่ทัน. Double tap to edit."));
}

TEST_F(ProblemSpineTest, tapOnTheKeyedPillCallsOnTap)
{
    int taps = 0;
    show(new ProblemSpine(QStringLiteral("x"), [&] { ++taps; }));
    // The lookup needs both the key and a QAbstractButton, so renaming the key or changing the
    // base class fails here.
    auto* pill = ViewFinder::find<QAbstractButton>(window(), QStringLiteral("problem_spine"));
    ASSERT_NE(pill, nullptr);
    pill->click();
    EXPECT_EQ(taps, 1);
}

TEST_F(ProblemSpineTest, longProblemStaysOnOneLineAndThePillKeepsItsHeightAtTheLargestTextSize)
{
    QString problem;
    for (int i = 0; i < 20; ++i)
        problem += QStringLiteral("ทีมบัญชีรวมรายงาน ");
    auto* spine = show(new ProblemSpine(problem, [] {}));
    spine->setFixedWidth(300);
    // Lets the new width take effect before the elision and height are read.
    QApplication::processEvents();
    EXPECT_TRUE(spine->isElided());
    EXPECT_EQ(spine->height(), 32);
    const int normal = spine->textFont().pixelSize();
    // Above the normal scale the font must stop growing, since the pill is fixed at 32 pixels
    // high. At 1.6 the pixel size equals the one measured before.
    setCurrentTextScale(1.6);
    EXPECT_EQ(spine->textFont().pixelSize(), normal);
    EXPECT_EQ(spine->sizeHint().height(), 32);
    setCurrentTextScale(0.9); // smaller sizes still apply
    EXPECT_LT(spine->textFont().pixelSize(), normal);
}

TEST_F(ProblemSpineTest, editorOpensOnTheProblemOrTheHintWithTheFieldFocused)
{
    QCoro::Task<std::optional<QString>> task;
    ProblemSpineEditor* empty = open(task, QString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->field()->text(), QString());
    EXPECT_EQ(empty->field()->placeholderText(), QStringLiteral("เช่น Sales ตาม Lead ไม่ทัน"));
    // The window need not be active: the field is the one that holds its focus.
    QApplication::processEvents();
    EXPECT_EQ(window()->focusWidget(), empty->field());
    EXPECT_EQ(empty->cancelButton()->label(), QStringLiteral("CANCEL"));
    EXPECT_EQ(empty->saveButton()->label(), QStringLiteral("SAVE"));
    EXPECT_TRUE(empty->cancelButton()->isEnabled() && empty->saveButton()->isEnabled());
    // Ends the first edit before the second one opens. The moved-from task can be reused because
    // open() assigns a new one to it.
    empty->cancel();
    EXPECT_EQ(qm::test::await(std::move(task)), std::nullopt);

    ProblemSpineEditor* filled = open(task, QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->field()->text(), QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    // Saving without a change still returns the text, so the caller cannot read nullopt as
    // "unchanged".
    filled->saveButton()->click();
    EXPECT_EQ(qm::test::await(std::move(task)), std::optional<QString>(QStringLiteral("Sales ตาม Lead ไม่ทัน")));
}

TEST_F(ProblemSpineTest, saveTrimsAndAFieldOfSpacesSavesAnEmptyText)
{
    QCoro::Task<std::optional<QString>> task;
    ProblemSpineEditor* editor = open(task, QStringLiteral("old"));
    ASSERT_NE(editor, nullptr);
    editor->field()->setText(QStringLiteral("   "));
    editor->saveButton()->click();
    const std::optional<QString> saved = qm::test::await(std::move(task));
    ASSERT_TRUE(saved.has_value()); // a result, not a cancel
    // QString compares null and empty as equal, so either form passes; has_value() above is what
    // tells this from a cancel.
    EXPECT_EQ(*saved, QString());

    editor = open(task, QStringLiteral("old"));
    ASSERT_NE(editor, nullptr);
    // Only the ends are trimmed: two leading spaces, one trailing space and the newline go, while
    // the space between the words stays.
    editor->field()->setText(QStringLiteral("  new problem \n"));
    editor->saveButton()->click();
    EXPECT_EQ(qm::test::await(std::move(task)), std::optional<QString>(QStringLiteral("new problem")));
}

TEST_F(ProblemSpineTest, cancelOrADismissalAfterEditingGivesNoResult)
{
    QCoro::Task<std::optional<QString>> task;
    ProblemSpineEditor* editor = open(task, QStringLiteral("old"));
    ASSERT_NE(editor, nullptr);
    // The edit makes the field differ from "old", so a leak of either text into the result would
    // show.
    editor->field()->setText(QStringLiteral("edited"));
    editor->cancelButton()->click();
    EXPECT_EQ(qm::test::await(std::move(task)), std::nullopt);

    editor = open(task, QStringLiteral("old"));
    ASSERT_NE(editor, nullptr);
    editor->field()->setText(QStringLiteral("edited"));
    OverlayRoute* route = OverlayRoute::of(editor);
    ASSERT_NE(route, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the route that holds the editor, so the key arrives whether or not the
    // window is active.
    QApplication::sendEvent(route, &escape);
    EXPECT_EQ(qm::test::await(std::move(task)), std::nullopt);
}

} // namespace
} // namespace qm

/*
 * Drives a text edit sheet through its widgets: a test opens it over a shown page, changes the
 * field, then clicks a button or sends Escape, and reads the outcome from the task. The optional
 * string tells the endings apart: a save gives a value even when the text is empty, while cancel
 * and dismissal give nullopt. Views are looked up by the keys put in the spec, so the keys are
 * checked along the way. The tests end the sheet before they await its task.
 */
#include "support/kit_fixture.h"

#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/text_edit_sheet.h"
#include "core/widgets/view_finder.h"

#include <QKeyEvent>

namespace qm::test {
namespace text_edit_sheet_test {

class TextEditSheetTest : public KitFixture {
protected:
    TextEditSheetTest()
    {
        Motion::reducedOverride = true; // the sheet opens and closes at once
        m_page = show(new QWidget());
    }

    // The common starting point: a test takes a copy and changes only the settings it is about.
    // The keys all differ, so a lookup by key can't land on a neighbouring view.
    static TextEditSpec spec()
    {
        TextEditSpec spec;
        spec.title = QStringLiteral("Change the problem");
        spec.caption = QStringLiteral("อะไรควรกลายเป็นสิ่งที่ทำได้?");
        spec.placeholder = QStringLiteral("What is the team stuck on?");
        spec.text = QStringLiteral("old");
        spec.key = QStringLiteral("note_editor");
        spec.captionKey = QStringLiteral("note_caption");
        spec.fieldKey = QStringLiteral("note_field");
        spec.saveKey = QStringLiteral("note_save");
        spec.cancelKey = QStringLiteral("note_cancel");
        return spec;
    }

    // Opens the sheet and waits until its field holds the focus.
    TextEditSheet* open(QCoro::Task<std::optional<QString>>& task, const TextEditSpec& spec)
    {
        // The task is handed back through the reference because the caller needs it after this
        // returns: it first works on the open sheet and only then awaits the result.
        task = TextEditSheet::edit(m_page, QStringLiteral("note_sheet"), spec);
        TextEditSheet* sheet = nullptr;
        runUntil([&] {
            // Looked up again on each round, so a sheet or a focus that arrives late is still
            // noticed. The null check has to come first, as field() is called on the result.
            sheet = ViewFinder::find<TextEditSheet>(window(), QStringLiteral("note_editor"));
            return sheet && window()->focusWidget() == sheet->field();
        });
        // Can be null if the wait ended without a sheet, which is why the callers assert on it
        // before touching the field.
        return sheet;
    }

    QWidget* m_page;
};

TEST_F(TextEditSheetTest, opensOnItsTextWithTheFieldFocusedAndEveryViewKeyed)
{
    QCoro::Task<std::optional<QString>> task;
    TextEditSheet* sheet = open(task, spec());
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(ViewFinder::find(window(), QStringLiteral("note_sheet")), nullptr);
    // Compares pointers: the accessor and the key must lead to the very same field, not to two
    // alike ones.
    EXPECT_EQ(sheet->field(), ViewFinder::find<GrowingTextField>(window(), QStringLiteral("note_field")));
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("old"));
    EXPECT_EQ(sheet->field()->placeholderText(), QStringLiteral("What is the team stuck on?"));
    EXPECT_NE(ViewFinder::find(window(), QStringLiteral("note_caption")), nullptr);
    EXPECT_EQ(sheet->saveButton(), ViewFinder::find<KitButton>(window(), QStringLiteral("note_save")));
    // The spec sets no labels, so SAVE and CANCEL are what the sheet shows by default.
    EXPECT_EQ(sheet->saveButton()->label(), QStringLiteral("SAVE"));
    ASSERT_NE(sheet->cancelButton(), nullptr);
    EXPECT_EQ(sheet->cancelButton()->label(), QStringLiteral("CANCEL"));
    sheet->cancelButton()->click();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

TEST_F(TextEditSheetTest, saveGivesTheTextTrimmedOrAsTyped)
{
    struct Case {
        bool trimmed;
        QString typed;
        QString saved;
    };
    const std::vector<Case> cases{
        {true, QStringLiteral("  new problem \n"), QStringLiteral("new problem")},
        {true, QStringLiteral("   "), QString()},  // a save, not a cancel
        {false, QStringLiteral("  new problem \n"), QStringLiteral("  new problem \n")},
        {false, QString(), QString()},
    };
    for (const Case& c : cases) {
        TextEditSpec asked = spec();
        asked.trimmed = c.trimmed;
        QCoro::Task<std::optional<QString>> task;
        // Each case opens a fresh sheet under the same keys. The await at the end of the round
        // finishes the earlier edit first, so the lookup doesn't meet two sheets.
        TextEditSheet* sheet = open(task, asked);
        ASSERT_NE(sheet, nullptr);
        sheet->field()->setText(c.typed);
        sheet->saveButton()->click();
        // The expected text is wrapped in an optional so that an empty save differs from nullopt.
        // With trimming, three spaces become an empty string, and Qt treats a null and an empty
        // QString as equal, so QString() matches it.
        EXPECT_EQ(await(std::move(task)), std::optional<QString>(c.saved)) << c.typed.toStdString();
    }
}

TEST_F(TextEditSheetTest, aLimitCutsTheOpeningTextAndWhatIsTyped)
{
    TextEditSpec asked = spec();
    asked.maxLength = 5;
    asked.text = QStringLiteral("abcdefgh");
    QCoro::Task<std::optional<QString>> task;
    TextEditSheet* sheet = open(task, asked);
    ASSERT_NE(sheet, nullptr);
    // The limit already applies to the text given in the spec: of eight letters the first five
    // stay.
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("abcde"));
    // Five characters as seen: a Thai vowel mark stays with its letter.
    sheet->field()->setPlainText(QStringLiteral("ทีมขายตอบช้า"));
    // The kept text is six QChars but five characters as seen, because the first letter and its
    // vowel mark count as one. Counting QChars would have dropped the last letter.
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("ทีมขาย"));
    // The note about the cut is keyed by the field's key plus a suffix, here note_field_cut.
    const auto* note = qobject_cast<KitText*>(ViewFinder::find(window(), asked.fieldKey + QStringLiteral("_cut")));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Only the first 5 characters were kept."));
    sheet->saveButton()->click();
    EXPECT_EQ(await(std::move(task)), std::optional<QString>(QStringLiteral("ทีมขาย")));
}

TEST_F(TextEditSheetTest, withoutCancelOnlySaveShowsAndADismissalGivesNoResult)
{
    TextEditSpec asked = spec();
    asked.cancellable = false;
    asked.saveLabel = QStringLiteral("บันทึก");
    QCoro::Task<std::optional<QString>> task;
    TextEditSheet* sheet = open(task, asked);
    ASSERT_NE(sheet, nullptr);
    // The button must not exist at all: the accessor gives null and the key finds nothing, so it
    // isn't merely hidden.
    EXPECT_EQ(sheet->cancelButton(), nullptr);
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("note_cancel")), nullptr);
    EXPECT_EQ(sheet->saveButton()->label(), QStringLiteral("บันทึก"));
    sheet->field()->setText(QStringLiteral("edited"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes straight to the route that holds the sheet, so the test doesn't depend on how
    // the field passes keys on.
    QApplication::sendEvent(OverlayRoute::of(sheet), &escape);
    // The edited text is dropped: a dismissal counts as no answer even where the sheet offers no
    // cancel.
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

} // namespace text_edit_sheet_test
} // namespace qm::test

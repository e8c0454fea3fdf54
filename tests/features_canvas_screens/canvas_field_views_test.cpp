// The canvas field tile and its editor on their own, as the canvas screens
// and the team canvas use them.
#include "support/screen_world.h"

#include "core/theme/app_palette.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/view_finder.h"
#include "features/canvas/widgets/canvas_field_editor.h"
#include "features/canvas/widgets/canvas_field_tile.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace qm::test {
namespace {

// The fixed title stands for the card's question and turns up again in the accessible name of a
// snippet chip.
CanvasSource source(const QString& text, DeckId deck = DeckId::see, bool insight = false)
{
    return CanvasSource{text, QStringLiteral("Where does the time go?"), deck, insight};
}

// Whether a tile is empty is judged on the trimmed value, but a filled value is shown with its
// spaces kept. That is why the last accessible name has extra spaces around "Read → Score".
TEST(CanvasFieldTileTest, blankValuesReadAsEmptyAndFilledOnesAreShownAsGiven)
{
    struct Case {
        const char* name;
        QString value;
        bool empty;
        QString shown;
        QString accessible;
    };
    const Case cases[] = {
        {"blank", QString(), true, QStringLiteral("Not filled in yet"),
         QStringLiteral("AI ROLE, empty. Double tap to fill it in.")},
        {"spacesOnly", QStringLiteral("   \n "), true, QStringLiteral("Not filled in yet"),
         QStringLiteral("AI ROLE, empty. Double tap to fill it in.")},
        {"surroundingSpaces", QStringLiteral("  Read → Score  "), false, QStringLiteral("  Read → Score  "),
         QStringLiteral("AI ROLE.   Read → Score  . Double tap to edit.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window, so the counter outlives the tile whose callback refers to
        // it.
        int taps = 0;
        QWidget window;
        // The layout hands the tile to the window, which deletes it at the end of each pass.
        auto* tile = new CanvasFieldTile(6, QStringLiteral("aiRole"), QStringLiteral("AI ROLE"), c.value, [&] { ++taps; });
        (new QVBoxLayout(&window))->addWidget(tile);
        window.resize(360, 200);
        window.show();
        EXPECT_EQ(tile->objectName(), QStringLiteral("canvas_field_aiRole"));
        EXPECT_EQ(tile->isEmpty(), c.empty);
        EXPECT_EQ(tile->valueLabel()->text(), c.shown);
        EXPECT_EQ(tile->valueLabel()->style().italic, c.empty);
        EXPECT_EQ(tile->valueLabel()->color(), c.empty ? AppPalette::light().inkMuted : AppPalette::light().ink);
        // The outer parentheses are needed: the preprocessor would take the comma inside the
        // braces for one between macro arguments.
        EXPECT_EQ(tile->editIcon()->icon(), (c.empty ? KitIcons::add : AppIcon{KitIcons::edit.codepoint, true}));
        EXPECT_EQ(tile->borderWidth(), c.empty ? 1.0 : 1.5);
        EXPECT_EQ(tile->borderColor(), c.empty ? AppPalette::light().border : AppPalette::light().ink);
        EXPECT_EQ(tile->accessibleName(), c.accessible);
        EXPECT_EQ(tile->numberLabel()->text(), QStringLiteral("06"));
        ScreenWorld::click(tile);
        EXPECT_EQ(taps, 1);
    }
}

TEST(CanvasFieldTileTest, numbersHaveTwoDigitsAndKeysTheFieldKey)
{
    // Numbers below ten get a leading zero, and two-digit ones stay as they are.
    EXPECT_EQ(CanvasFieldTile::numberText(7), QStringLiteral("07"));
    EXPECT_EQ(CanvasFieldTile::numberText(12), QStringLiteral("12"));
    // An empty callback is enough here, since this tile is never tapped.
    const CanvasFieldTile tile(11, QStringLiteral("successMetric"), QStringLiteral("SUCCESS METRIC"), QString(), {});
    EXPECT_EQ(tile.objectName(), QStringLiteral("canvas_field_successMetric"));
}

TEST(CanvasFieldEditorTest, appendingDropsTrailingWhiteSpaceAndAddsOneLineBreak)
{
    struct Case {
        QString current;
        QString expected;
    };
    // Only the end of the current text is cut: "first", two spaces and line breaks become "first",
    // one break and the snippet, while a leading indent survives. A blank text gives the bare
    // snippet, with no empty line above it.
    const Case cases[] = {
        {QString(), QStringLiteral("snippet")},
        {QStringLiteral("  \n"), QStringLiteral("snippet")},
        {QStringLiteral("first"), QStringLiteral("first\nsnippet")},
        {QStringLiteral("first  \n\n "), QStringLiteral("first\nsnippet")},
        {QStringLiteral("  indented"), QStringLiteral("  indented\nsnippet")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanvasFieldEditor::appended(c.current, QStringLiteral("snippet")), c.expected) << c.current.toStdString();
}

TEST(CanvasFieldEditorTest, showsAtMostFourSnippetsAndNoListWithoutAny)
{
    QList<CanvasSource> six;
    // Six sources against a limit of four: the first four are kept in their given order, so chip 0
    // carries "answer 0".
    for (int i = 0; i < 6; ++i)
        six.push_back(source(QStringLiteral("answer %1").arg(i), DeckId::build, i == 0));
    CanvasFieldEditor withSources(QStringLiteral("SOLUTION"), QStringLiteral("What would you actually build?"),
                                  QString(), six);
    ASSERT_EQ(withSources.sourceChips().size(), 4);
    EXPECT_NE(withSources.findChild<QWidget*>(QStringLiteral("canvas_sources")), nullptr);
    EXPECT_EQ(withSources.sourceChips()[0]->accessibleName(),
              QStringLiteral("From your BUILD answer to Where does the time go?: answer 0. Double tap to add it to this "
                             "field."));
    EXPECT_EQ(withSources.field()->placeholderText(), QStringLiteral("What would you actually build?"));

    // Without sources or a hint the editor leaves those widgets out altogether instead of showing
    // them empty, so the lookups by name find nothing.
    CanvasFieldEditor bare(QStringLiteral("SOLUTION"), QString(), QStringLiteral("kept"), {});
    EXPECT_TRUE(bare.sourceChips().isEmpty());
    EXPECT_EQ(bare.findChild<QWidget*>(QStringLiteral("canvas_sources")), nullptr);
    EXPECT_EQ(bare.findChild<QWidget*>(QStringLiteral("canvas_field_hint")), nullptr);
    EXPECT_TRUE(bare.field()->placeholderText().isEmpty());
    EXPECT_EQ(bare.field()->text(), QStringLiteral("kept"));
}

// Runs the editor as its callers do, in a sheet over a window, and records how it closed. The
// window must be shown before a sheet opens on it.
class CanvasFieldSheetTest : public ::testing::Test {
protected:
    CanvasFieldSheetTest()
    {
        window.resize(420, 800);
        window.show();
    }
    // Opens the editor in a sheet and lets it rise.
    void open(QString value, QList<CanvasSource> sources)
    {
        // A test may open the sheet twice, so the outcome of the first round must not pass for
        // that of the second.
        result.reset();
        done = false;
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would die with the temporary lambda at the
        // first suspension.
        [](CanvasFieldSheetTest* self, QString value, QList<CanvasSource> sources) -> QCoro::Task<> {
            // Suspends until the sheet closes, so result and done are set later, while the test
            // runs the event loop.
            self->result = co_await CanvasFieldEditor::edit(&self->window, QStringLiteral("USER"),
                                                            QStringLiteral("Whose day gets better if you fix it?"),
                                                            value, sources);
            self->done = true;
        }(this, std::move(value), std::move(sources));
        // A failed ASSERT leaves open() alone, not the test that called it.
        ASSERT_TRUE(qm::test::runUntil([this] { return editor() != nullptr; }));
        ScreenWorld::settle();
    }
    // Null while no sheet is up, which open() uses to wait. The cast is there because the finder
    // takes a non-const widget.
    CanvasFieldEditor* editor() const
    {
        return ViewFinder::find<CanvasFieldEditor>(const_cast<QWidget*>(&window), QStringLiteral("canvas_field_editor"));
    }

    QWidget window;
    // No value means cancelled, an empty string means saved with nothing in it.
    std::optional<QString> result;
    // Needed beside result, because a cancelled sheet leaves result just as it was before closing.
    bool done = false;
};

TEST_F(CanvasFieldSheetTest, snippetTapsAppendAndSaveReturnsTheTextAsTyped)
{
    open(QStringLiteral("Sales reps  \n"), {source(QStringLiteral("Reps answer 40 leads a day"))});
    CanvasFieldEditor* sheet = editor();
    ASSERT_EQ(sheet->sourceChips().size(), 1);
    ScreenWorld::click(sheet->sourceChips()[0]);
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("Sales reps\nReps answer 40 leads a day"));
    // The cursor moves behind the added snippet with nothing selected, so typing goes on from
    // there and cannot overwrite it.
    EXPECT_EQ(sheet->field()->textCursor().position(), sheet->field()->text().size());
    EXPECT_FALSE(sheet->field()->textCursor().hasSelection());
    EXPECT_FALSE(done); // nothing is saved before SAVE
    // The typed space must come back in the result: the editor does not trim, that is left to the
    // controller's setField.
    QTest::keyClicks(sheet->field(), QStringLiteral(" "));
    ScreenWorld::click(sheet->saveButton());
    ASSERT_TRUE(qm::test::runUntil([this] { return done; }));
    EXPECT_EQ(result, QStringLiteral("Sales reps\nReps answer 40 leads a day "));
}

TEST_F(CanvasFieldSheetTest, anEmptiedFieldSavesAnEmptyTextAndCancelSavesNothing)
{
    open(QStringLiteral("Sales reps"), {});
    editor()->field()->setText(QString());
    ScreenWorld::click(editor()->saveButton());
    ASSERT_TRUE(qm::test::runUntil([this] { return done; }));
    ASSERT_TRUE(result.has_value());
    // Emptying a field is a real edit: the caller gets an empty text to save, not the missing
    // value a cancel gives.
    EXPECT_EQ(*result, QString());

    open(QStringLiteral("Sales reps"), {});
    editor()->field()->setText(QStringLiteral("changed"));
    ScreenWorld::click(editor()->cancelButton());
    ASSERT_TRUE(qm::test::runUntil([this] { return done; }));
    EXPECT_FALSE(result.has_value());
}

} // namespace
} // namespace qm::test

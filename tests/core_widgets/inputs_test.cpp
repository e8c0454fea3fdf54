/*
 * Checks the kit's input controls: slider, text fields, date field, chips, segmented button, busy
 * button and progress views. Most tests follow one pattern: show a control, record what its
 * callback reports, act on it by key, mouse or clipboard, then compare the control's state with
 * the record. Text fields clean and limit what they are given by any route, typed, pasted,
 * inserted or set, before they report it. Chips and segments only ask for a change, and their
 * owner confirms it with setSelected. Sizes are read after the event loop has turned wherever the
 * layout must settle first.
 */
#include "support/kit_fixture.h"

#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/view_finder.h"
#include "domain/models/solo_mode.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

using InputsTest = KitFixture;

TEST_F(InputsTest, untouchedSliderRestsAt50WithNoValueUntilMoved)
{
    auto* slider = show(new PercentSlider());
    slider->setFixedWidth(220);
    std::vector<int> changes;
    slider->setOnChanged([&](int v) { changes.push_back(v); });
    // The thumb's place and the value are kept apart: the slider shows 50 but has no value, so an
    // untouched slider can be told from one set to 50.
    EXPECT_EQ(slider->value(), std::nullopt);
    EXPECT_FALSE(slider->isTouched());
    EXPECT_EQ(slider->position(), 50);
    EXPECT_EQ(slider->valueLabel(), QStringLiteral("50%"));
    // The key moves one division on from the resting place, 50 to 60, and the slider now has a
    // value.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(changes, std::vector<int>{60});
    EXPECT_EQ(slider->valueLabel(), QStringLiteral("60%"));
}

TEST_F(InputsTest, sliderSnapsToItsTenDivisions)
{
    auto* slider = show(new PercentSlider());
    slider->setFixedWidth(220); // a 200 px track from 10 to 210
    EXPECT_EQ(slider->valueAt(10), 0);
    EXPECT_EQ(slider->valueAt(110), 50);
    // 121 is 111 px along the 200 px track, or 55.5 percent, and the nearest of the tens is 60.
    EXPECT_EQ(slider->valueAt(121), 60);
    // A point past the end of the track is held to 100.
    EXPECT_EQ(slider->valueAt(500), 100);
    // The value is taken on the press, before any move or release: 20 px along the track is 10
    // percent.
    press(slider, QPointF(30, 40));
    EXPECT_EQ(slider->value(), 10);
    EXPECT_TRUE(slider->isDragging());
    release(slider, QPointF(30, 40));
    EXPECT_FALSE(slider->isDragging());
}

TEST_F(InputsTest, growingFieldGrowsFromItsMinimumToItsMaximumLines)
{
    // The two numbers are the minimum and maximum lines. Between them the height follows the text.
    auto* field = show(new GrowingTextField(2, 4));
    field->setFixedWidth(300);
    const int two = field->heightForLines(2);
    const int four = field->heightForLines(4);
    EXPECT_EQ(field->height(), two);
    field->setText(QStringLiteral("a\nb\nc"));
    // Three lines, as laid out (no more than a line's height short of four).
    EXPECT_GE(field->height(), field->heightForLines(3));
    EXPECT_LT(field->height(), four);
    // A scroll range of 0 means that no part of the text is out of view.
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    // Six lines are more than the maximum, so the height stops at four.
    field->setText(QStringLiteral("a\nb\nc\nd\ne\nf"));
    EXPECT_EQ(field->height(), four);
    field->setText(QString());
    EXPECT_EQ(field->height(), two);
}

// A long draft set at once, with Thai lines (a taller face) and lines that
// wrap, past what the field first showed: the field grows to hold it all, so
// nothing needs scrolling, and grows again with each line added.
TEST_F(InputsTest, growingFieldHoldsEveryLineOfALongDraftUntilItsMaximum)
{
    QStringList sections;
    for (int i = 0; i < 6; ++i) {
        sections.append(QStringLiteral("# Section %1\nปัญหา: ทีมขายตอบลีดใหม่ช้า ลูกค้าหนีไปหาคู่แข่ง\n"
                                       "A line long enough to wrap at this width, twice over if need be.")
                            .arg(i));
    }
    sections.append(QStringLiteral("# Done when\nReply time under 1 day for 80% of new leads"));
    const QString draft = sections.join(QStringLiteral("\n\n"));
    // The narrower the field, the more often the same draft wraps, so each width asks for a
    // different height.
    for (const int width : {240, 360, 860}) {
        SCOPED_TRACE(width);
        // The maximum of 60 lines is far above what the draft needs, so the growth seen here is
        // not stopped by it.
        auto* field = show(new GrowingTextField(8, 60));
        field->setFixedWidth(width);
        // Lets the new width take effect before the text is set, so the lines wrap at the width
        // under test.
        QCoreApplication::processEvents();
        field->setText(draft);
        QCoreApplication::processEvents();
        const int held = field->height();
        EXPECT_GT(held, field->heightForLines(8));
        EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
        field->setText(draft + QStringLiteral("\nหนึ่งบรรทัดเพิ่ม"));
        QCoreApplication::processEvents();
        // One more line must raise the height at once. A height worked out from a stale layout
        // would stay as it was and leave something to scroll.
        EXPECT_GT(field->height(), held);
        EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
        delete field;
    }
}

// A one-line field whose hint wraps shows the hint whole while it is empty,
// and shrinks back once the text takes one line.
TEST_F(InputsTest, emptyGrowingFieldIsAsTallAsItsWrappedHint)
{
    auto* field = show(new GrowingTextField(1, 3));
    field->setPlaceholderText(QStringLiteral("เช่น ลูกค้าอาจไม่ได้รอเพราะอนุมัติ แต่เพราะเอกสารไม่ครบ"));
    field->setFixedWidth(220);
    QCoreApplication::processEvents();
    // With no text the wrapped hint sets the height, still within the maximum of three lines.
    EXPECT_GE(field->height(), field->heightForLines(2));
    EXPECT_LE(field->height(), field->heightForLines(3));
    field->setText(QStringLiteral("สั้น"));
    // One Thai line, as tall as its face stands.
    EXPECT_GE(field->height(), field->heightForLines(1));
    EXPECT_LT(field->height(), field->heightForLines(2));
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    // At this width the hint fits on one line, so the empty field goes back to its minimum.
    field->setFixedWidth(2000);
    field->setText(QString());
    EXPECT_EQ(field->height(), field->heightForLines(1));
}

TEST_F(InputsTest, lineFieldSubmitsItsTextOnReturn)
{
    auto* field = show(new LineField(QStringLiteral("Room code")));
    QString submitted;
    field->setOnSubmitted([&](const QString& text) { submitted = text; });
    QTest::keyClicks(field, QStringLiteral("ABC123"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("ABC123"));
    // The error state is kept in a dynamic property named "error", which is what can be read back.
    setFieldError(field, true);
    EXPECT_TRUE(field->property("error").toBool());
}


TEST_F(InputsTest, aTrailingButtonIsTheTabStopAfterItsFieldAndSpacePressesIt)
{
    auto* field = show(new LineField());
    field->setObjectName(QStringLiteral("password"));
    QAction* toggle = field->addTrailingButton();
    toggle->setText(QStringLiteral("Show password"));
    int pressed = 0;
    QObject::connect(toggle, &QAction::triggered, [&pressed] { ++pressed; });
    auto* after = show(new LineField());
    // Focus moves between widgets only in an active window, so the Tab presses below need this
    // wait.
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));

    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    // The focus is read from the application rather than from a known widget, because the field
    // makes the button itself and hands back only its action.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr) << "the Tab after the field went to "
                               << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                               : "nothing");
    EXPECT_EQ(button->parentWidget(), field);
    // The button's accessible name comes from the text of the action.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Show password"));
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
    // The second Tab leaves the button for the next field, so the button is one stop between the
    // two and does not hold the focus.
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
}
TEST_F(InputsTest, lineFieldTakesWhateverReachesItAsOneLine)
{
    auto* field = show(new LineField(QStringLiteral("Email")));
    std::vector<QString> changes;
    field->setOnChanged([&](const QString& text) { changes.push_back(text); });
    QGuiApplication::clipboard()->setText(QStringLiteral("ann@example.com\r\n"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The pasted line's own break at its end is not part of it.
    EXPECT_EQ(field->text(), QStringLiteral("ann@example.com"));
    // The paste is reported once, already cleaned: the raw text with its break does not reach the
    // callback.
    EXPECT_EQ(changes, std::vector<QString>{QStringLiteral("ann@example.com")});
    // In the middle, the cursor ends after what went in.
    field->setText(QStringLiteral("ad"));
    field->setCursorPosition(1);
    // The cursor stands between a and d. CR LF turns into one space, so three characters go in and
    // the cursor moves from 1 to 4.
    field->insert(QStringLiteral("b\r\nc"));
    EXPECT_EQ(field->text(), QStringLiteral("ab cd"));
    EXPECT_EQ(field->cursorPosition(), 4);
    field->setText(QStringLiteral("one\ntwo\r\nthree\rfour"));
    EXPECT_EQ(field->text(), QStringLiteral("one two three four"));
    // Every other line and paragraph separator is a line break too.
    field->setText(QStringLiteral("a\u2028b\u2029c\x0b""d\x0c""e") + QChar(0x85) + QStringLiteral("f"));
    // The literal above is split after \x0b and \x0c because the d and e that follow are hex
    // digits and would be read as part of the escape.
    EXPECT_EQ(field->text(), QStringLiteral("a b c d e f"));
    // Only one break at the end goes: a password keeps the rest as typed.
    for (const QString& end : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\u2029")}) {
        field->setText(QStringLiteral(" pass word ") + end);
        EXPECT_EQ(field->text(), QStringLiteral(" pass word "));
    }
    // Of the two breaks the last is dropped and the first turns into a space.
    field->setText(QStringLiteral("pw\n\n"));
    EXPECT_EQ(field->text(), QStringLiteral("pw "));
}

TEST_F(InputsTest, aLimitedLineFieldCutsWhatGoesBeyondAndSaysSo)
{
    auto* field = show(new LineField(QStringLiteral("Name")));
    std::vector<bool> cuts;
    // The callback gets true when something was cut and false when the text is within the limit.
    field->setLimit(5, [&](bool cut) { cuts.push_back(cut); });
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abc"));
    // Typing below the limit may report false any number of times, so the check is only that true
    // was not among the reports.
    EXPECT_TRUE(std::find(cuts.begin(), cuts.end(), true) == cuts.end());
    cuts.clear();

    QGuiApplication::clipboard()->setText(QStringLiteral("defgh"));
    // The field holds "abc", so two more characters fit: "de" goes in and "fgh" is cut.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("abcde"));
    EXPECT_EQ(cuts, std::vector<bool>{true});
    // Full already: the text stays and the field says so again.
    cuts.clear();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("abcde"));
    EXPECT_EQ(cuts, std::vector<bool>{true});
    // Below the limit again, the note may go.
    cuts.clear();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("abcd"));
    EXPECT_EQ(cuts, std::vector<bool>{false});

    // What is cut is the end of what was added, not the text after it.
    cuts.clear();
    field->setCursorPosition(1);
    // With "abcd" in the field there is room for one more character, so X stays and YZ goes. The
    // "bcd" after the cursor is kept, and the cursor stops after X.
    field->insert(QStringLiteral("XYZ"));
    EXPECT_EQ(field->text(), QStringLiteral("aXbcd"));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(cuts, std::vector<bool>{true});
    // A CR LF counts as the one space it becomes.
    cuts.clear();
    // Six characters come in, but the break counts as one, so "ab cd" is exactly 5 and nothing is
    // cut.
    field->setText(QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(field->text(), QStringLiteral("ab cd"));
    EXPECT_TRUE(std::find(cuts.begin(), cuts.end(), true) == cuts.end());
    EXPECT_EQ(cutNoteText(40), QStringLiteral("Only the first 40 characters were kept."));
}

// What a user sees as one character counts as one and is never cut in half:
// an emoji, its skin tone, a family joined by ZWJ, a Thai letter and its marks.
TEST_F(InputsTest, aLimitCountsCharactersAsTheUserSeesThem)
{
    const QString thumb = QStringLiteral("👍");
    const QString family = QStringLiteral("👨‍👩‍👧");
    // 23 letters leave room for exactly one more character under the limit of 24 set below.
    const QString n23(23, u'n');
    struct Case {
        QString pasted;
        QString kept;
        bool cut;
    };
    // The cases pair a last character that just fits with one too many. Counting QChars would fail
    // here: 12 thumbs are already 24 of them and must stay whole, while 25 thumbs are cut to 24,
    // which is 48. In the Thai pair the second letter goes together with its mark.
    const std::vector<Case> cases{
        {n23 + thumb, n23 + thumb, false},
        {n23 + QStringLiteral("👍🏽"), n23 + QStringLiteral("👍🏽"), false},
        {n23 + family, n23 + family, false},
        {n23 + QStringLiteral("ก่ำ"), n23 + QStringLiteral("ก่ำ"), false},
        {n23 + u'n' + thumb, n23 + u'n', true},
        {n23 + thumb + thumb, n23 + thumb, true},
        {n23 + family + family, n23 + family, true},
        {n23 + QStringLiteral("กข่"), n23 + QStringLiteral("ก"), true},
        {thumb.repeated(12), thumb.repeated(12), false},
        {thumb.repeated(25), thumb.repeated(24), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        auto* field = show(new LineField(QStringLiteral("Nickname")));
        std::vector<bool> cuts;
        field->setLimit(24, [&](bool cut) { cuts.push_back(cut); });
        field->setFocus();
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.kept);
        // The number of reports is left open. What matters is whether a cut was among them.
        EXPECT_EQ(std::find(cuts.begin(), cuts.end(), true) != cuts.end(), c.cut);
        // Ties the field to graphemeCount: the kept text has the count of what was pasted, or 24
        // if that was more.
        EXPECT_EQ(graphemeCount(field->text()), std::min(24, graphemeCount(c.pasted)));
        delete field;
    }
    // A mark typed onto the last letter joins it: nothing is cut.
    auto* field = show(new LineField(QStringLiteral("Name")));
    // A limit may be set without a callback.
    field->setLimit(3, nullptr);
    field->setText(QStringLiteral("abก"));
    // The field is full at three characters. The mark adds a QChar but no character, so it is let
    // in.
    field->insert(QStringLiteral("่"));
    EXPECT_EQ(field->text(), QStringLiteral("abก่"));
    // 23 letters, the family and the thumb make 25 characters. The first 24 end with the whole
    // family, joiners included.
    EXPECT_EQ(firstGraphemes(n23 + family + thumb, 24), n23 + family);
    EXPECT_EQ(firstGraphemes(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(graphemeCount(QString()), 0);
}

TEST_F(InputsTest, aLimitedGrowingFieldCutsTheEndOfWhatWasAddedAndSaysSo)
{
    auto* field = show(new GrowingTextField(2, 4));
    std::vector<bool> cuts;
    std::vector<QString> changes;
    field->setOnChanged([&](const QString& text) { changes.push_back(text); });
    // Sets the limit and returns the note that tells of a cut, named by the key and hidden until
    // something is cut.
    KitText* note = limitWithNote(field, 5, QStringLiteral("problem_cut"));
    // Puts the note beside the field, so it belongs to the same widget tree and goes with it.
    note->setParent(field->parentWidget());
    EXPECT_EQ(note->objectName(), QStringLiteral("problem_cut"));
    EXPECT_EQ(note->text(), cutNoteText(5));
    EXPECT_TRUE(note->isHidden());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(1);
    field->setTextCursor(cursor);
    // "ab" leaves room for three of the five characters added at the cursor: X, the thumb and Y
    // stay, the family and Z go, and b keeps its place after them.
    field->insertPlainText(QStringLiteral("X👍Y👨‍👩‍👧Z"));
    EXPECT_EQ(field->text(), QStringLiteral("aX👍Yb"));
    // Cursor positions count QChars, not characters: the thumb takes two, so the cursor is at 5
    // after four characters.
    EXPECT_EQ(field->textCursor().position(), QStringLiteral("aX👍Y").size());
    EXPECT_EQ(changes.back(), QStringLiteral("aX👍Yb"));
    EXPECT_FALSE(note->isHidden());
    // Removes the Y before the cursor. Four characters are below the limit, so the note hides
    // again.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("aX👍b"));
    EXPECT_TRUE(note->isHidden());
    // A text set from outside is kept to the limit too.
    field->setText(QStringLiteral("ก่ข้ค๊ง็จ์ฉ"));
    // Six letters came in, five of them with a mark. The first five stay with their marks and the
    // sixth is cut.
    EXPECT_EQ(field->text(), QStringLiteral("ก่ข้ค๊ง็จ์"));
}

TEST_F(InputsTest, dateFieldTakesThePickedDayAndIgnoresACancel)
{
    Motion::reducedOverride = true;
    int ranges = 0;
    // The range is asked for at each pick rather than once at construction, so it can follow a day
    // that changes; the count of 2 at the end shows this.
    auto* field = show(new DateField(QStringLiteral("Pick a due date"), [&] {
        ++ranges;
        return DateField::Range{QDate(2025, 3, 9), QDate(2025, 3, 17), QDate(2026, 3, 10), std::nullopt};
    }));
    std::vector<QDate> picked;
    field->setOnPicked([&](QDate d) { picked.push_back(d); });
    EXPECT_EQ(field->shownText(), QStringLiteral("Pick a due date"));

    auto cancelled = field->pick();
    // The picker is already open when pick() returns, so its button can be pressed before the
    // result is awaited. Awaiting first would wait for a press that has not been made.
    ViewFinder::find<KitButton>(window(), QStringLiteral("date_picker_cancel"))->click();
    qm::test::await(std::move(cancelled));
    EXPECT_EQ(field->date(), std::nullopt);
    EXPECT_TRUE(picked.empty());

    auto chosen = field->pick();
    // OK is pressed without choosing a day, so the result is the day the picker opened on, the
    // 17th from the range.
    ViewFinder::find<KitButton>(window(), QStringLiteral("date_picker_ok"))->click();
    qm::test::await(std::move(chosen));
    EXPECT_EQ(field->date(), QDate(2025, 3, 17));
    EXPECT_EQ(picked, std::vector<QDate>{QDate(2025, 3, 17)});
    EXPECT_EQ(field->shownText(), QStringLiteral("17 Mar 2025"));
    EXPECT_EQ(ranges, 2);
}

TEST_F(InputsTest, choiceChipKeyJoinsPrefixAndValueName)
{
    std::vector<bool> asked;
    // The object name joins the prefix and the name of the enum value: "mode_" and deepSession
    // give "mode_deepSession".
    auto* chip = show(ChoiceChip::forValue(QStringLiteral("mode_"), SoloMode::deepSession, QStringLiteral("Deep Session"),
                                           false, [&](bool s) { asked.push_back(s); }));
    EXPECT_EQ(chip->objectName(), QStringLiteral("mode_deepSession"));
    chip->click();
    // The owner decides: the chip asks and waits to be told.
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(chip->isSelected());
    chip->setSelected(true);
    EXPECT_TRUE(chip->isSelected());
}

TEST_F(InputsTest, inputChipDeletesByItsMarkOrTheKeyboard)
{
    int deleted = 0;
    auto* chip = show(new InputChip(QStringLiteral("Finance"), [&] { ++deleted; }));
    // The mark and the Backspace key both run the same callback, once each.
    chip->pressDelete();
    QTest::keyClick(chip, Qt::Key_Backspace);
    EXPECT_EQ(deleted, 2);
}

// Spaced letters pull a Thai word apart: a chip sets a Thai label without
// them, as the kit's text does; a Latin label keeps the style's spacing.
TEST_F(InputsTest, aChipSetsAThaiLabelWithoutLetterSpacing)
{
    auto* row = new QWidget();
    auto* flow = new FlowLayout(row, 8, 8);
    const QString thai = QStringLiteral("ยืนเหมือนเดิม");
    const QString latin = QStringLiteral("Operations");
    auto* thaiChip = new ChoiceChip(thai, false, [](bool) {}, row);
    auto* latinChip = new ChoiceChip(latin, false, [](bool) {}, row);
    flow->addWidget(thaiChip);
    flow->addWidget(latinChip);
    show(row);
    const TextStyle label = PaletteContext::theme(thaiChip).chip.label;
    // If the style had no spacing, both labels would measure the same with or without it and the
    // test would prove nothing.
    ASSERT_GT(label.letterSpacing, 0);
    const auto labelWidth = [](const ChoiceChip* chip, const TextStyle& style) {
        return QFontMetricsF(style.font()).horizontalAdvance(chip->label());
    };
    // Takes the label's own width off the chip's. If the Thai chip kept the spacing, the rest
    // would come out wider than the Latin chip's by that spacing times the letters.
    const int thaiPadding = thaiChip->sizeHint().width() - int(std::ceil(labelWidth(thaiChip, label.withLetterSpacing(0))));
    const int latinPadding = latinChip->sizeHint().width() - int(std::ceil(labelWidth(latinChip, label)));
    // Both chips are their label and the same padding.
    EXPECT_NEAR(thaiPadding, latinPadding, 1);
}

TEST_F(InputsTest, aChipTooWideForItsRowWrapsOntoAtMostItsLinesAndCutsTheLast)
{
    const QString longLabel = QStringLiteral(
        "the customers will wait a whole day for the first answer as long as somebody tells them when it comes, "
        "and nobody on the team minds checking the queue twice a day either");
    auto* row = new QWidget();
    row->setFixedWidth(240);
    auto* flow = new FlowLayout(row, 8, 8);
    auto* wrapped = new ChoiceChip(longLabel, false, [](bool) {}, row);
    // This chip may use three lines. The second, with the same label, keeps the default, and the
    // third may use three but needs one.
    wrapped->setMaxLines(3);
    auto* single = new ChoiceChip(longLabel, false, [](bool) {}, row);
    auto* small = new ChoiceChip(QStringLiteral("none"), false, [](bool) {}, row);
    small->setMaxLines(3);
    flow->addWidget(wrapped);
    flow->addWidget(single);
    flow->addWidget(small);
    show(row);
    QApplication::processEvents();

    EXPECT_EQ(wrapped->width(), 240);
    const QStringList lines = wrapped->visibleLines();
    ASSERT_EQ(lines.size(), 3);
    // The ellipsis on the last line shows that the label went on past the third line.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_GT(wrapped->height(), single->height());
    // The height the flow gave the chip agrees with what the chip asks for at this width.
    EXPECT_EQ(wrapped->height(), wrapped->heightForWidth(240));
    // One line unless asked; a label that fits stays one line.
    EXPECT_EQ(single->visibleLines().size(), 1);
    EXPECT_EQ(small->visibleLines(), QStringList{QStringLiteral("none")});
    EXPECT_EQ(small->height(), single->height());
    // The runs stack without overlapping.
    EXPECT_LE(wrapped->geometry().bottom(), single->geometry().top());
}

TEST_F(InputsTest, segmentedButtonReportsTheOtherSegment)
{
    std::vector<int> changes;
    auto* segments = show(new SegmentedButton(QStringLiteral("Fact"), QStringLiteral("Assumption"), 0,
                                              [&](int i) { changes.push_back(i); }));
    // Pressing the segment already selected reports nothing, so only the press on the other one is
    // recorded.
    segments->segment(0)->click();
    segments->segment(1)->click();
    EXPECT_EQ(changes, std::vector<int>{1});
    // The press alone does not move the selection. It stays on segment 0 until setSelected(1).
    EXPECT_TRUE(segments->segment(0)->isChecked());
    segments->setSelected(1);
    EXPECT_TRUE(segments->segment(1)->isChecked());
    EXPECT_FALSE(segments->segment(0)->isChecked());
}

TEST_F(InputsTest, segmentedButtonThatAllowsEmptyUnselectsOnASecondPress)
{
    std::vector<int> changes;
    // Declared before the control is made, so that the callback can capture it by reference. The
    // callback uses it only on a click, after the assignment.
    SegmentedButton* segments = nullptr;
    segments = show(new SegmentedButton(QStringLiteral("Fact"), QStringLiteral("Assumption"), 0, [&](int i) {
        changes.push_back(i);
        // Plays the owner's part and accepts each change. Without this, a second press would not
        // find its segment selected.
        segments->setSelected(i);
    }));
    // Must come before setSelected(-1), which is ignored while an empty selection is not allowed,
    // as the end of this test shows.
    segments->setAllowsEmpty(true);
    segments->setSelected(-1);
    EXPECT_EQ(segments->selected(), -1);
    EXPECT_FALSE(segments->segment(0)->isChecked());
    EXPECT_FALSE(segments->segment(1)->isChecked());
    // The first press selects 1, the second clears it and reports -1, and the press on the other
    // segment then reports 0.
    segments->segment(1)->click();
    segments->segment(1)->click();
    segments->segment(0)->click();
    EXPECT_EQ(changes, (std::vector<int>{1, -1, 0}));
    EXPECT_TRUE(segments->segment(0)->isChecked());
    // Without the option the selection cannot become empty.
    segments->setAllowsEmpty(false);
    segments->setSelected(-1);
    EXPECT_EQ(segments->selected(), 0);
}

TEST_F(InputsTest, busyButtonShowsASpinnerAndRefusesPresses)
{
    int presses = 0;
    auto* button = show(new BusyButton(QStringLiteral("START SESSION"), ButtonVariant::filled, [&] { ++presses; }));
    tap(button);
    EXPECT_EQ(presses, 1);
    button->setBusy(true);
    EXPECT_TRUE(button->spinner()->isVisible());
    // The spinner takes the place of the label while busy. The button still remembers the label
    // and puts it back afterwards.
    EXPECT_TRUE(button->text().isEmpty());
    // A tap while busy is dropped, not held for later: the count is still 1.
    tap(button);
    EXPECT_EQ(presses, 1);
    button->setBusy(false);
    EXPECT_FALSE(button->spinner()->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("START SESSION"));
}

TEST_F(InputsTest, buttonsShowAmpersandsAsTyped)
{
    KitButton button(QStringLiteral("Approvals & sign-offs"), ButtonVariant::outlined);
    EXPECT_EQ(button.label(), QStringLiteral("Approvals & sign-offs"));
    // Qt reads a single ampersand in a button's text as a shortcut mark and does not paint it, so
    // the text doubles it while label() returns what was typed.
    EXPECT_EQ(button.text(), QStringLiteral("Approvals && sign-offs"));
    EXPECT_FALSE(button.isEnabled()); // no action
}

TEST_F(InputsTest, progressViewsKeepTheirValues)
{
    LinearProgressBar bar(0.2);
    // A value above 1 is held to 1.
    bar.setValue(1.4);
    EXPECT_DOUBLE_EQ(bar.value(), 1.0);
    EXPECT_DOUBLE_EQ(bar.displayedValue(), 1.0);
    CountdownPill pill(75);
    // 75 seconds are one minute and 15 seconds.
    EXPECT_EQ(pill.text(), QStringLiteral("1:15"));
    EXPECT_FALSE(pill.isWarning());
    pill.setSeconds(9);
    EXPECT_TRUE(pill.isWarning());
    // A count that has run past zero is shown as 0:00, with no minus sign.
    pill.setSeconds(-3);
    EXPECT_EQ(pill.text(), QStringLiteral("0:00"));
}

} // namespace
} // namespace qm::test

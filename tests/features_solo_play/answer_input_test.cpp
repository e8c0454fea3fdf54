// The answer input's forms on fixture cards: what each shows and the answer
// text each reports.

#include "features/cards/answer_input.h"
#include "features/cards/sort_bucket.h"
#include "features/cards/sort_input.h"

#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/overlay_route.h"
#include "support/solo_widgets_fixture.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

using namespace qm;
using qm::test::makeCard;

namespace {

// Builds the same think card each time, with a fixed id, number and texts, so two cards made here
// differ only in the parsed interaction config and the card type. The type matters to tests that
// read the field's hint.
ThinkingCard configured(const char* config, CardType type = CardType::question)
{
    ThinkingCard::Fields f;
    f.id = QStringLiteral("think_04");
    f.deck = DeckId::think;
    f.number = 4;
    f.title = QStringLiteral("Sort it");
    f.questionTh = QStringLiteral("งานไหนคนทำ งานไหน AI ทำ?");
    f.type = type;
    f.interactionConfig = qm::Json::parse(config);
    return ThinkingCard(f);
}

// Collects the text of KitText and Chip descendants, leaving out root itself. The result keeps the
// order findChildren gives, and the pool test compares that whole list, heading first.
QStringList texts(QWidget* root)
{
    QStringList out;
    for (QWidget* view : root->findChildren<QWidget*>()) {
        // Visibility is judged relative to root, so a widget counts as long as neither it nor a
        // parent below root is hidden, even when root's own window is not on screen.
        if (!view->isVisibleTo(root))
            continue;
        if (auto* text = qobject_cast<KitText*>(view))
            out.append(text->text());
        else if (auto* chip = qobject_cast<Chip*>(view))
            out.append(chip->label());
    }
    return out;
}

// Finds the first descendant that has this object name, is a W and is not hidden below root. A
// null result therefore means absent, hidden or of another type; tests use it to show that
// something is not offered, and the type alone can tell two kinds of widget with one name apart.
template <typename W = QWidget>
W* key(QWidget* root, const QString& name)
{
    for (W* found : root->findChildren<W*>(name)) {
        if (found->isVisibleTo(root))
            return found;
    }
    return nullptr;
}

class AnswerInputTest : public qm::test::KitFixture {
protected:
    // The callback appends to the fixture's list, so all inputs built within one test report into
    // the same emitted list, and a test with several inputs sees their answers mixed in order of
    // arrival.
    AnswerInput* input(const ThinkingCard& card, const QString& answer = {}, bool enabled = true)
    {
        return show(new AnswerInput(card, answer, [this](const QString& text) { emitted.append(text); }, enabled));
    }

    // A drop of a pool item on a bucket box, sent to the box as the platform would.
    bool drop(SortInput* form, QWidget* bucket, const QString& item, const QString& from = SortAnswer::kPool)
    {
        // The payload comes from form while the events go to bucket, and the two need not belong
        // together: passing another form's box is how the foreign data case is made. The from
        // argument is the place the item claims to leave, the pool by default.
        QMimeData data;
        data.setData(SortInput::kMimeType, form->dragPayload(item, from));
        const QPoint at = bucket->rect().center();
        // The enter has to come first, because QApplication hands a drop to the widget that
        // accepted the enter before it. If the box refuses the enter, the drop reaches no widget
        // and the result is false.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bucket, &enter);
        QDropEvent dropped(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bucket, &dropped);
        // Lets queued work run before the caller looks at the form again. Callers look boxes up by
        // name again after a move instead of keeping old pointers.
        QApplication::processEvents();
        return dropped.isAccepted();
    }

    // Answers reported so far, oldest first. Nothing clears it within a test, so expected lists
    // and sizes are totals since the test began.
    QStringList emitted;
};

// The kind is matched by exact, case-sensitive text: "Choice" and the number 7 both end in the
// plain text form, as does a config without an input. Of the forms listed, choice with options and
// sort have no answer field.
TEST_F(AnswerInputTest, formFollowsTheInputKindExactly)
{
    struct Case {
        const char* config;
        AnswerInput::Form form;
        bool hasField;
    };
    const Case cases[] = {
        {R"({})", AnswerInput::Form::text, true},
        {R"({"input":"text"})", AnswerInput::Form::text, true},
        {R"({"input":"Choice","options":["a","b"]})", AnswerInput::Form::text, true},
        {R"({"input":7})", AnswerInput::Form::text, true},
        {R"({"input":"choice","options":["a","b"]})", AnswerInput::Form::choice, false},
        {R"({"input":"drag"})", AnswerInput::Form::sort, false},
        {R"({"input":"write_check","options":["ask"]})", AnswerInput::Form::writeCheck, true},
        {R"({"input":"drawing"})", AnswerInput::Form::drawing, true},
        {R"({"input":"voice"})", AnswerInput::Form::voice, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        AnswerInput* view = input(configured(c.config));
        EXPECT_EQ(view->form(), c.form);
        EXPECT_EQ(view->answerField() != nullptr, c.hasField);
        delete view;
    }
}

TEST_F(AnswerInputTest, textFieldHintsByCardTypeAndReportsEveryEditUntrimmed)
{
    // Wild and question share the general hint; the other four types have their own.
    const std::pair<CardType, const char*> hints[] = {
        {CardType::challenge, "Argue against your own idea…"}, {CardType::reflection, "What does this make you notice?"},
        {CardType::action, "What will you actually do?"},      {CardType::pitch, "Pitch it in three sentences…"},
        {CardType::wild, "Write what you think…"},            {CardType::question, "Write what you think…"},
    };
    for (const auto& [type, hint] : hints) {
        AnswerInput* view = input(makeCard(DeckId::see, 1, type));
        EXPECT_EQ(view->answerField()->placeholderText(), QString::fromUtf8(hint));
        delete view;
    }
    AnswerInput* view = input(makeCard(DeckId::see, 1), QStringLiteral("ร่าง"));
    EXPECT_EQ(view->answerField()->text(), QStringLiteral("ร่าง"));
    // One setPlainText gives exactly one report, and the spaces around the word are still in it,
    // so trimming is left to whoever receives the answer.
    view->answerField()->setPlainText(QStringLiteral("  สองวัน  "));
    EXPECT_EQ(emitted, QStringList{QStringLiteral("  สองวัน  ")});
    EXPECT_GE(view->answerField()->minLines(), 5);
}

// Options are unusable in three ways here: a string in place of a list, a list holding only an
// empty string and null, and no list at all. The card is a challenge, yet the hint is the general
// one and not "Argue against your own idea…", so this fallback does not follow the card type.
TEST_F(AnswerInputTest, choiceWithoutUsableOptionsFallsBackToFreeText)
{
    for (const char* config : {R"({"input":"choice","options":"a, b"})", R"({"input":"choice","options":["",null]})",
                               R"({"input":"choice"})"}) {
        SCOPED_TRACE(config);
        AnswerInput* view = input(configured(config, CardType::challenge));
        ASSERT_NE(view->answerField(), nullptr);
        EXPECT_EQ(view->answerField()->placeholderText(), QStringLiteral("Write what you think…"));
        EXPECT_EQ(key(view, QStringLiteral("answer_option_0")), nullptr);
        view->answerField()->setPlainText(QStringLiteral("x"));
        delete view;
    }
    // One "x" per config: the fallback field reports its edits just as the plain text form does.
    EXPECT_EQ(emitted, (QStringList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")}));
}

TEST_F(AnswerInputTest, choiceReportsTheTappedOptionAndSelectsByExactText)
{
    // The first and third options have the same text, so they can be told apart by index but not
    // by the answer they report. The starting answer "data" differs from both in case.
    AnswerInput* view = input(configured(R"({"input":"choice","options":["Data","Rules","Data"]})"),
                              QStringLiteral("data"));
    auto* first = key<QAbstractButton>(view, QStringLiteral("answer_option_0"));
    auto* second = key<QAbstractButton>(view, QStringLiteral("answer_option_1"));
    auto* third = key<QAbstractButton>(view, QStringLiteral("answer_option_2"));
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(texts(view).contains(QStringLiteral("Pick the one closest to the truth.")));
    tap(first);
    EXPECT_EQ(emitted, QStringList{QStringLiteral("Data")});
    EXPECT_EQ(hapticCount(), 1u);
    EXPECT_EQ(view->answer(), QStringLiteral("Data"));
    // Tapping again sends the same text again.
    tap(third);
    // The third option's text already is the answer, yet the tap is reported and gives a haptic:
    // two taps, two reports. The disabled tap below must leave both counts at two.
    EXPECT_EQ(emitted, (QStringList{QStringLiteral("Data"), QStringLiteral("Data")}));

    // Disabled: taps do nothing.
    view->setInputEnabled(false);
    tap(second);
    EXPECT_EQ(emitted.size(), 2);
    EXPECT_EQ(hapticCount(), 2u);
}

TEST_F(AnswerInputTest, choiceSelectionFollowsTheAnswerGiven)
{
    AnswerInput* view = input(configured(R"({"input":"choice","options":["Data","Rules","Data"]})"),
                              QStringLiteral("data"));
    // An answer equal to no option selects none.
    const QImage before = key(view, QStringLiteral("answer_option_0"))->grab().toImage();
    // Six pixels in from the right edge at mid height, meant to hit the fill and not the label.
    // Colours are compared between options at the same point and not with fixed values, so the
    // test holds for whichever palette is in use.
    const QPoint edge(before.width() - 6, before.height() / 2);
    EXPECT_EQ(before.pixelColor(edge), key(view, QStringLiteral("answer_option_1"))->grab().toImage().pixelColor(edge));
    view->setAnswer(QStringLiteral("Data"));
    const QImage selected = key(view, QStringLiteral("answer_option_0"))->grab().toImage();
    const QImage twin = key(view, QStringLiteral("answer_option_2"))->grab().toImage();
    const QImage other = key(view, QStringLiteral("answer_option_1"))->grab().toImage();
    // Both identical options are drawn selected (ink fill), the other in the surface colour.
    const QPoint inside(selected.width() - 6, selected.height() / 2);
    EXPECT_EQ(selected.pixelColor(inside), twin.pixelColor(inside));
    EXPECT_NE(selected.pixelColor(inside), other.pixelColor(inside));
    // Setting the answer from outside changes the selection without reporting it back; only a tap
    // reports.
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(AnswerInputTest, sortStartsWithConfiguredItemsUnsortedAndEmitsOnlyOnMoves)
{
    AnswerInput* view = input(configured(R"({"input":"drag","items":["X","Y","Z"]})"));
    SortInput* sort = view->sortInput();
    ASSERT_NE(sort, nullptr);
    QWidget* pool = key(view, QStringLiteral("sort_pool"));
    ASSERT_NE(pool, nullptr);
    // The whole list is compared, so the heading must come first and the items must keep their
    // configured order. The config names no buckets, which is why the two boxes below are HUMAN
    // and AI.
    EXPECT_EQ(texts(pool), (QStringList{QStringLiteral("UNSORTED"), QStringLiteral("X"), QStringLiteral("Y"),
                                        QStringLiteral("Z")}));
    for (const char* bucket : {"sort_bucket_0", "sort_bucket_1"}) {
        QWidget* box = key(view, QString::fromLatin1(bucket));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(texts(box).contains(QStringLiteral("Drop items here")));
        EXPECT_GE(box->height(), 96);
    }
    EXPECT_TRUE(texts(key(view, QStringLiteral("sort_bucket_0"))).contains(QStringLiteral("HUMAN")));
    EXPECT_TRUE(texts(key(view, QStringLiteral("sort_bucket_1"))).contains(QStringLiteral("AI")));

    // Adding: blanks are refused and the field keeps them; an item joins the pool and is not emitted.
    sort->addField()->setText(QStringLiteral("   "));
    key<QAbstractButton>(view, QStringLiteral("sort_add_button"))->click();
    EXPECT_EQ(sort->addField()->text(), QStringLiteral("   "));
    sort->addField()->setText(QStringLiteral(" W "));
    // Return adds the item just as the button does. The typed " W " shows up as "W", so the text
    // is trimmed before it joins the pool, and the field is emptied only because the item was
    // taken.
    QTest::keyClick(sort->addField(), Qt::Key_Return);
    EXPECT_EQ(sort->addField()->text(), QString());
    QApplication::processEvents();
    EXPECT_TRUE(texts(key(view, QStringLiteral("sort_pool"))).contains(QStringLiteral("W")));
    EXPECT_TRUE(emitted.isEmpty());

    // Drops: bucket order, not move order.
    EXPECT_TRUE(drop(sort, key(view, QStringLiteral("sort_bucket_1")), QStringLiteral("X")));
    EXPECT_EQ(emitted.last(), QStringLiteral("AI: X"));
    EXPECT_TRUE(drop(sort, key(view, QStringLiteral("sort_bucket_0")), QStringLiteral("Y")));
    EXPECT_EQ(emitted.last(), QStringLiteral("HUMAN: Y\nAI: X"));
    // A placed item's delete mark returns it to the pool.
    auto* placed = key<InputChip>(view, QStringLiteral("sort_placed_0_0"));
    ASSERT_NE(placed, nullptr);
    // Taking Y out empties HUMAN, so its line disappears from the answer and the box shows its
    // placeholder again.
    placed->pressDelete();
    QApplication::processEvents();
    EXPECT_EQ(emitted.last(), QStringLiteral("AI: X"));
    EXPECT_TRUE(texts(key(view, QStringLiteral("sort_bucket_0"))).contains(QStringLiteral("Drop items here")));
}

TEST_F(AnswerInputTest, sortDropFramesTheHoveredBoxAndIgnoresStaleOrForeignData)
{
    AnswerInput* view = input(configured(R"({"input":"drag","buckets":["Now","Later"],"items":["X"]})"));
    SortInput* sort = view->sortInput();
    auto* box = key<SortBucket>(view, QStringLiteral("sort_bucket_0"));
    ASSERT_NE(box, nullptr);
    QMimeData data;
    // The form makes its own payload, so the test does not depend on how the data is laid out.
    data.setData(SortInput::kMimeType, sort->dragPayload(QStringLiteral("X"), SortAnswer::kPool));
    QDragEnterEvent enter(box->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(box->isHovering());
    const QImage hovered = box->grab().toImage();
    // One pixel below the top edge, at the middle of the width, lies on the frame, which is drawn
    // in the ink colour while a drag hovers.
    EXPECT_EQ(hovered.pixelColor(hovered.width() / 2, 1), PaletteContext::palette(box).ink);
    QDragLeaveEvent leave;
    QApplication::sendEvent(box, &leave);
    EXPECT_FALSE(box->isHovering());

    // Data not of this form, and an item no longer where it came from, move nothing.
    AnswerInput* other = input(configured(R"({"input":"drag","items":["X"]})"));
    EXPECT_FALSE(drop(other->sortInput(), box, QStringLiteral("X")));
    // X is still in the pool, so a payload saying it leaves "Later" is out of date and is refused.
    // The same item with the right origin is accepted just below, which shows that the origin made
    // the difference.
    EXPECT_FALSE(drop(sort, box, QStringLiteral("X"), QStringLiteral("Later")));
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_TRUE(drop(sort, box, QStringLiteral("X")));
    EXPECT_EQ(emitted, QStringList{QStringLiteral("Now: X")});
    // The drop must end the hover as a leave does, or the box would stay framed.
    EXPECT_FALSE(key<SortBucket>(view, QStringLiteral("sort_bucket_0"))->isHovering());
}

TEST_F(AnswerInputTest, sortWithSameTextPlacedAndUnsortedKeepsThePlacedItem)
{
    // The stored answer puts X in HUMAN, and typing X then adds a second one to the pool. The drop
    // names the pool as origin, so only that copy moves and the answer ends with X in both
    // buckets. Removing by text alone would take the placed one too.
    AnswerInput* view = input(configured(R"({"input":"drag","items":["X"]})"), QStringLiteral("HUMAN: X"));
    SortInput* sort = view->sortInput();
    sort->addField()->setText(QStringLiteral("X"));
    sort->addTyped();
    QApplication::processEvents();
    EXPECT_TRUE(drop(sort, key(view, QStringLiteral("sort_bucket_1")), QStringLiteral("X")));
    EXPECT_EQ(emitted.last(), QStringLiteral("HUMAN: X\nAI: X"));
    EXPECT_TRUE(texts(key(view, QStringLiteral("sort_bucket_0"))).contains(QStringLiteral("X")));
}

TEST_F(AnswerInputTest, sortTapOpensTheBucketMenuAndAPickMovesTheItem)
{
    AnswerInput* view = input(configured(R"({"input":"drag","items":["X","Y"]})"));
    auto* item = key<QAbstractButton>(view, QStringLiteral("sort_item_1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->accessibleName(), QStringLiteral("Y. Double tap to choose a bucket, or drag it."));
    tap(item);
    QApplication::processEvents();
    OverlayRoute* route = OverlayRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    // The number in a menu entry's name is the bucket's index, the same as in the box names, so
    // entry 1 is AI.
    auto* ai = route->findChild<KitButton*>(QStringLiteral("sort_menu_1"));
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->label(), QStringLiteral("AI"));
    ai->click();
    // The move may be reported only after the click has returned, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(qm::test::runUntil([&] { return !emitted.isEmpty(); }));
    EXPECT_EQ(emitted, QStringList{QStringLiteral("AI: Y")});
    // Where it went is said, and the placed item reads its bucket.
    EXPECT_EQ(Accessibility::lastAnnouncement(view), QStringLiteral("Y moved to AI"));
    // Placed items are named by bucket index and then position within the bucket: 1_0 is the first
    // item in AI.
    auto* placed = key<InputChip>(view, QStringLiteral("sort_placed_1_0"));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(placed)->text(QAccessible::Name), QStringLiteral("Y, in AI"));

    // Closing the menu otherwise moves nothing.
    tap(key<QAbstractButton>(view, QStringLiteral("sort_item_0")));
    QApplication::processEvents();
    ASSERT_TRUE(qm::test::runUntil([&] { return OverlayRoute::topOf(window()) != nullptr; }));
    // Closed without a pick, so the count must stay at the one answer from moving Y.
    OverlayRoute::topOf(window())->close();
    ASSERT_TRUE(qm::test::runUntil([&] { return OverlayRoute::topOf(window()) == nullptr; }));
    EXPECT_EQ(emitted.size(), 1);

    key<InputChip>(view, QStringLiteral("sort_placed_1_0"))->pressDelete();
    QApplication::processEvents();
    EXPECT_EQ(Accessibility::lastAnnouncement(view), QStringLiteral("Y moved back to unsorted"));
}

TEST_F(AnswerInputTest, sortDisabledRefusesEveryChange)
{
    AnswerInput* view = input(configured(R"({"input":"drag","items":["X"]})"), QStringLiteral("AI: Y"), false);
    // The stored answer placed Y and leaves X out of the pool.
    EXPECT_EQ(key(view, QStringLiteral("sort_pool")), nullptr);
    // The form was built disabled. Switching it on and off again also covers the change at run
    // time, which has to end in the same refusing state.
    view->setInputEnabled(true);
    view->setInputEnabled(false);
    SortInput* sort = view->sortInput();
    EXPECT_FALSE(sort->addField()->isEnabled());
    EXPECT_FALSE(key(view, QStringLiteral("sort_add_button"))->isEnabled());
    // The name stays the same while the type changes: a disabled form shows the placed item as a
    // Chip, an enabled one as an InputChip. Looking up both types tells them apart.
    EXPECT_EQ(key<InputChip>(view, QStringLiteral("sort_placed_1_0")), nullptr); // no delete mark
    ASSERT_NE(key<Chip>(view, QStringLiteral("sort_placed_1_0")), nullptr);
    QMimeData data;
    // A disabled form still hands out a payload with a true origin, since Y is in AI. The refusal
    // therefore has to come from the box, already at the enter.
    data.setData(SortInput::kMimeType, sort->dragPayload(QStringLiteral("Y"), QStringLiteral("AI")));
    auto* box = key(view, QStringLiteral("sort_bucket_0"));
    QDragEnterEvent enter(box->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(drop(sort, box, QStringLiteral("Y"), QStringLiteral("AI")));
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(AnswerInputTest, sortKeepsItsPlacementsWhileItLivesAndAFreshOneParsesAgain)
{
    const ThinkingCard card = configured(R"({"input":"drag","items":["X"]})");
    AnswerInput* view = input(card);
    view->setAnswer(QStringLiteral("AI: Q")); // not parsed again
    // The pool still holds X, so the later answer did not touch the placements. This keeps a form
    // from being rebuilt by the answers it reports itself.
    EXPECT_EQ(view->sortInput()->placements().pool(), QStringList{QStringLiteral("X")});
    AnswerInput* fresh = input(card, QStringLiteral("AI: Q"));
    // A newly built form reads the stored answer, and Q is kept although the config does not list
    // it.
    EXPECT_EQ(fresh->sortInput()->placements().itemsIn(QStringLiteral("AI")), QStringList{QStringLiteral("Q")});
}

TEST(NamedOptions, wordStartsAndThaiAlternatives)
{
    const QStringList options{QStringLiteral("ask"), QStringLiteral("Draft"), QStringLiteral("c++"),
                              QStringLiteral("ลูกค้า")};
    // Matched to the options by index, with alternatives split by a bar; an empty entry means the
    // option has none. Both alternatives of "ask" occur in the Thai answer below, yet the option
    // is named once.
    const QStringList thai{QStringLiteral("ถาม | สอบถาม"), QString(), QString(), QString()};
    struct Case {
        const char* answer;
        QStringList named;
    };
    // A match must start at a word boundary but need not end at one: "asked" names ask, while the
    // same letters inside "task" do not. Case is ignored, and the result gives the options in
    // their own spelling and list order, so "DRAFT first, then ask" yields ask before Draft.
    const Case cases[] = {
        {"I asked them", {QStringLiteral("ask")}},
        {"one task left", {}},
        {"DRAFT first, then ask", {QStringLiteral("ask"), QStringLiteral("Draft")}},
        {"we write c++ here", {QStringLiteral("c++")}},
        // A Thai alternative counts anywhere, inside a longer word too.
        {"จะสอบถามลูกค้าก่อน", {QStringLiteral("ask")}},
        // Thai letters are no ASCII word characters: no boundary before a Thai option.
        {"คุยกับลูกค้า", {}},
        {"x ลูกค้า", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(namedOptions(QString::fromUtf8(c.answer), options, thai), c.named);
    }
}

TEST_F(AnswerInputTest, writeCheckShowsTheSummaryAndChipsForANonBlankAnswer)
{
    // The Thai list is shorter than the options, so "draft" has no alternative and can be named
    // only by its own word.
    AnswerInput* view = input(
        configured(R"({"input":"write_check","options":["ask","draft"],"options_th":["ถาม"]})", CardType::action));
    EXPECT_EQ(view->answerField()->placeholderText(), QStringLiteral("What will you actually do?"));
    EXPECT_EQ(key(view, QStringLiteral("write_check_summary")), nullptr);
    view->answerField()->setPlainText(QStringLiteral("   "));
    EXPECT_EQ(key(view, QStringLiteral("write_check_summary")), nullptr);
    // The answer is not blank but names nothing, as "task" only contains "ask". The summary must
    // then appear with its nothing-found text, unlike for blank input, where there is none.
    view->answerField()->setPlainText(QStringLiteral("one task"));
    QApplication::processEvents();
    auto* summary = key<KitText>(view, QStringLiteral("write_check_summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("เช็ค: ยังไม่มีข้อไหนในนี้ — ลองเขียนเป็นกริยา"));
    // Names one option each way: the Thai alternative at the start stands for "ask", and "draft"
    // is matched as written, which makes the count 2.
    view->answerField()->setPlainText(QStringLiteral("ถามหัวหน้า แล้ว draft"));
    QApplication::processEvents();
    summary = key<KitText>(view, QStringLiteral("write_check_summary"));
    EXPECT_EQ(summary->text(), QStringLiteral("เช็ค: คุณเขียนถึง 2 ข้อ"));
    EXPECT_EQ(qm::test::spokenName(key(view, QStringLiteral("write_check_chip_0"))), QStringLiteral("ask, named"));
    EXPECT_EQ(qm::test::spokenName(key(view, QStringLiteral("write_check_chip_1"))), QStringLiteral("draft, named"));
    EXPECT_EQ(emitted.last(), QStringLiteral("ถามหัวหน้า แล้ว draft"));

    // Without options there is nothing to check against, so even a non-blank answer shows no
    // summary.
    AnswerInput* bare = input(configured(R"({"input":"write_check"})"), QStringLiteral("ask"));
    EXPECT_EQ(key(bare, QStringLiteral("write_check_summary")), nullptr);
}

TEST_F(AnswerInputTest, writeCheckChipsKeepEachOptionOnOneLineNamedOrNot)
{
    // Named chips carry a check mark before the word; neither kind may break it.
    const char* config =
        R"({"input":"write_check","options":["read","extract","sort","rank","compare","draft","check","notify","ดึงข้อมูล"]})";
    struct Case {
        const char* answer;
        int width;
    };
    // The same answer runs at two widths, because a narrower view forces the chips into other
    // rows. The last case names nothing, which covers the chips without a check mark.
    const std::vector<Case> cases{
        {"read each lead, rank it, check the top one", 368},
        {"read each lead, rank it, check the top one", 250},
        {"extract, compare, draft, notify, sort and ดึงข้อมูล", 368},
        {"nothing named here", 368},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        AnswerInput* view = input(configured(config), QString::fromUtf8(c.answer));
        // The height is taken from the view's own heightForWidth, so the rows get the room they
        // ask for at this width and the chips are not squeezed by the test.
        view->resize(c.width, view->heightForWidth(c.width));
        QApplication::processEvents();
        for (int i = 0; i < 9; ++i) {
            QWidget* chip = key(view, QStringLiteral("write_check_chip_%1").arg(i));
            ASSERT_NE(chip, nullptr);
            auto* label = chip->findChild<KitText*>();
            ASSERT_NE(label, nullptr);
            // A single visible line equal to the full text rules out both wrapping and cut-off
            // text. The check below then makes sure that the label does not run past the chip's
            // right edge.
            EXPECT_EQ(label->visibleLines(), QStringList{label->text()}) << "chip " << i << " at " << label->width();
            EXPECT_LE(label->geometry().right(), chip->width());
        }
    }
}

// Both forms show a notice and still take a typed answer through their own field. The two inputs
// share the emitted list, but only the voice one is edited, so exactly one report is expected.
TEST_F(AnswerInputTest, drawingAndVoiceExplainThemselvesAndTakeText)
{
    AnswerInput* drawing = input(configured(R"({"input":"drawing"})"));
    EXPECT_EQ(qm::test::spokenName(key(drawing, QStringLiteral("answer_unavailable"))),
              QStringLiteral("Drawing is coming soon. Sketch it on paper if you like — then describe it here in words."));
    EXPECT_EQ(drawing->answerField()->placeholderText(), QStringLiteral("Describe your sketch…"));
    AnswerInput* voice = input(configured(R"({"input":"voice"})"));
    EXPECT_EQ(qm::test::spokenName(key(voice, QStringLiteral("answer_unavailable"))),
              QStringLiteral("Voice notes are coming soon. Say it out loud first, then type the short version."));
    EXPECT_EQ(voice->answerField()->placeholderText(), QStringLiteral("Type what you would have said…"));
    voice->answerField()->setPlainText(QStringLiteral("พูดว่า"));
    EXPECT_EQ(emitted, QStringList{QStringLiteral("พูดว่า")});
}

} // namespace

/*
 * Checks the question field and the example shown beside an answer, both driven through a window
 * that KitFixture supplies. questionField picks the kind of field from its line counts and reports
 * new text through one callback, whether typed or set. ExampleReveal takes its state at
 * construction: unrevealed it offers a button and a hint that follow setAnswerBlank, revealed it
 * holds a card instead. The keys passed in become object names, and the tests find the parts by
 * them.
 */
#include "support/kit_fixture.h"

#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/example_reveal.h"

#include <QTest>

namespace qm::test {
namespace example_reveal_test {

using ExampleRevealTest = KitFixture;

TEST_F(ExampleRevealTest, aOneLineQuestionTakesALineAndALongerOneAFieldThatGrows)
{
    QStringList changes;
    const auto onChanged = [&changes](const QString& text) { changes << text; };

    // A minimum and maximum of 1 and 1 give a LineField, 2 and 3 a GrowingTextField; qobject_cast
    // yields null if the other kind came back.
    auto* line = qobject_cast<LineField*>(show(questionField(QStringLiteral("One name"), QStringLiteral("Nok"), 1, 1,
                                                             onChanged)));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Nok"));
    EXPECT_EQ(line->placeholderText(), QStringLiteral("One name"));
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("!"));
    // last() must not be called on an empty list, so this stops the test first.
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last(), QStringLiteral("Nok!"));

    auto* area = qobject_cast<GrowingTextField*>(
        show(questionField(QStringLiteral("What will you try?"), QStringLiteral("Score leads"), 2, 3, onChanged)));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("Score leads"));
    EXPECT_EQ(area->placeholderText(), QStringLiteral("What will you try?"));
    // Text set from code reaches onChanged just as typed text does. The list still holds the line
    // field's entries, so the last entry is the one to compare.
    area->setText(QStringLiteral("Score 20 leads"));
    EXPECT_EQ(changes.last(), QStringLiteral("Score 20 leads"));
}

TEST_F(ExampleRevealTest, theButtonWaitsForAnAnswerAndRevealsOnPress)
{
    int reveals = 0;
    auto* example = show(new ExampleReveal({.example = QStringLiteral("Export 500 leads"),
                                            .revealed = false,
                                            .writeFirst = QStringLiteral("เขียนของคุณก่อน แล้วค่อยเทียบ"),
                                            .onReveal = [&reveals] { ++reveals; },
                                            .cardKey = QStringLiteral("card"),
                                            .buttonKey = QStringLiteral("show"),
                                            .writeFirstKey = QStringLiteral("hint")}));
    auto* button = example->findChild<KitButton*>(QStringLiteral("show"));
    auto* hint = example->findChild<KitText*>(QStringLiteral("hint"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(button->label(), QStringLiteral("ดูตัวอย่าง"));
    EXPECT_EQ(hint->text(), QStringLiteral("เขียนของคุณก่อน แล้วค่อยเทียบ"));
    // Before the reveal the card is not merely hidden: findChild would find a hidden one too.
    EXPECT_EQ(example->findChild<AppCard*>(QStringLiteral("card")), nullptr);

    example->setAnswerBlank(true);
    EXPECT_FALSE(button->isEnabled());
    // isVisibleTo asks whether the hint would show if the window did, so the result does not hang
    // on the window's own state.
    EXPECT_TRUE(hint->isVisibleTo(window()));
    // click() on a disabled button does nothing, so the count stays at 0.
    button->click();
    EXPECT_EQ(reveals, 0);

    example->setAnswerBlank(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(hint->isVisibleTo(window()));
    button->click();
    EXPECT_EQ(reveals, 1);
}

TEST_F(ExampleRevealTest, aRevealedExampleIsACardWithNoButtonWhateverTheAnswer)
{
    auto* example = show(new ExampleReveal({.example = QStringLiteral("Export 500 leads"),
                                            .revealed = true,
                                            .writeFirst = QStringLiteral("เขียนของคุณก่อน แล้วค่อยเทียบ"),
                                            .onReveal = {},
                                            .cardKey = QStringLiteral("card"),
                                            .buttonKey = QStringLiteral("show"),
                                            .writeFirstKey = QStringLiteral("hint")}));
    auto* card = example->findChild<AppCard*>(QStringLiteral("card"));
    ASSERT_NE(card, nullptr);
    QStringList texts;
    // The text inside the card has no key of its own, so all the card's texts are gathered and
    // searched.
    for (KitText* text : card->findChildren<KitText*>())
        texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("ตัวอย่าง: Export 500 leads"))) << texts.join(u'|').toStdString();
    // A cleared answer does not take the example away.
    example->setAnswerBlank(true);
    EXPECT_TRUE(card->isVisibleTo(window()));
    EXPECT_EQ(example->findChild<KitButton*>(QStringLiteral("show")), nullptr);
}

} // namespace example_reveal_test
} // namespace qm::test

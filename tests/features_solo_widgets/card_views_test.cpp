/*
 * Checks both sides of a card as real widgets: which lines the face creates, how it is worded for
 * a screen reader, how a long question shrinks, and which colours and shadows each side takes. The
 * tests build a CardFace from a makeCard record, or a CardBack from a deck, pass it to the
 * fixture's show and read the result through the widget's accessors. An absent line is reported as
 * a null pointer, so its presence has to be settled before it is read. Tests that loop over
 * widgets delete each one at the end of its pass.
 */
#include "support/solo_widgets_fixture.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/scale_down_box.h"
#include "features/cards/advisory_timer.h"
#include "features/cards/card_back.h"
#include "features/cards/card_face.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

using test::makeCard;
using test::withAlpha;

class CardViewsTest : public test::KitFixture {};

TEST_F(CardViewsTest, footerShowsTheWildTaglineOnlyOnAWildCardThatAsksForIt)
{
    struct Case {
        CardType type;
        bool showTagline;
        bool taglineShown;
    };
    // The tagline needs both conditions at once: a wild card without the flag and a question card
    // with it each show none. The level line stays in every case.
    const Case cases[] = {
        {CardType::question, true, false},
        {CardType::question, false, false},
        {CardType::wild, false, false},
        {CardType::wild, true, true},
    };
    for (const Case& c : cases) {
        auto* face = show(new CardFace(makeCard(DeckId::imagine, 3, c.type, QStringLiteral("x"), QStringLiteral("y"),
                                                std::nullopt, CardLevel::design),
                                       c.showTagline));
        // Folds both inputs into one number, type times ten plus the flag, so a failure tells
        // which case it came from.
        SCOPED_TRACE(int(c.type) * 10 + c.showTagline);
        EXPECT_EQ(face->levelText()->text(), QStringLiteral("DESIGN"));
        ASSERT_EQ(face->taglineText() != nullptr, c.taglineShown);
        if (c.taglineShown) {
            EXPECT_EQ(face->taglineText()->text(), QStringLiteral("BREAK THE RULES."));
        }
        // Deleting a widget also takes it out of its parent, so the next case starts without this
        // face in the window.
        delete face;
    }
}

TEST_F(CardViewsTest, emptyTitleAndMissingOrEmptyEnglishQuestionShowNoLine)
{
    auto* bare = show(new CardFace(makeCard(DeckId::see, 1, CardType::question, QString(), QStringLiteral("ถาม?"),
                                            std::nullopt),
                                   false));
    EXPECT_EQ(bare->titleText(), nullptr);
    EXPECT_EQ(bare->englishText(), nullptr);
    // The English question is an optional that holds an empty string here, unlike the std::nullopt
    // above; both must leave the line out.
    auto* emptyEnglish = show(new CardFace(
        makeCard(DeckId::see, 2, CardType::question, QStringLiteral("Real event"), QStringLiteral("ถาม?"), QString()),
        false));
    EXPECT_EQ(emptyEnglish->englishText(), nullptr);
    ASSERT_NE(emptyEnglish->titleText(), nullptr);
    EXPECT_EQ(emptyEnglish->titleText()->text(), QStringLiteral("REAL EVENT"));
    auto* full = show(new CardFace(makeCard(DeckId::see, 3), false));
    ASSERT_NE(full->englishText(), nullptr);
    EXPECT_EQ(full->englishText()->text(), QStringLiteral("Which capability does it need?"));
    EXPECT_EQ(full->questionText()->text(), QStringLiteral("งานนี้ต้องการความสามารถอะไร?"));
}

TEST_F(CardViewsTest, numberIsPaddedToTwoDigitsInTheHeaderAndTheSpokenLabel)
{
    struct Case {
        int number;
        QString shown;
    };
    for (const Case& c : {Case{7, QStringLiteral("07")}, Case{12, QStringLiteral("12")}}) {
        auto* face = show(new CardFace(makeCard(DeckId::think, c.number), false));
        EXPECT_EQ(face->numberText()->text(), c.shown);
        // The name carries the deck, padded number, title and level; the question is exposed apart
        // from it, as the value.
        EXPECT_EQ(test::spokenName(face),
                  QStringLiteral("THINK card ") + c.shown + QStringLiteral(", Capability first. Level EXPLORE."));
        EXPECT_EQ(test::spokenValue(face), QStringLiteral("งานนี้ต้องการความสามารถอะไร?"));
        EXPECT_TRUE(Accessibility::isSingleNode(face));
        delete face;
    }
}

TEST_F(CardViewsTest, longThaiQuestionIsShrunkUniformlyToFit260NeverClippedAndShortOneKeepsItsSize)
{
    QString longQuestion;
    for (int i = 0; i < 14; ++i)
        longQuestion += QStringLiteral("เล่าเหตุการณ์ล่าสุดที่งานนี้ติดขัด ใครรอใคร รอนานเท่าไหร่ ");
    auto* longFace = show(new CardFace(
        makeCard(DeckId::see, 4, CardType::question, QStringLiteral("t"), longQuestion.trimmed(), std::nullopt), false));
    auto* shortFace = show(new CardFace(makeCard(DeckId::see, 5), false));
    // Heights depend on wrapping, so the window gets a fixed size and pending layout events run
    // before anything is measured.
    window()->resize(420, 1400);
    QApplication::processEvents();

    ScaleDownBox* box = longFace->questionBox();
    // Measured at the box's own width, because the height of wrapped text only has meaning for a
    // given width.
    const int natural = longFace->questionText()->heightForWidth(box->width());
    // Guards the premise: a text that already fitted would keep scale 1, and the checks below
    // would show nothing about shrinking.
    ASSERT_GT(natural, 260);
    EXPECT_LE(box->height(), 260);
    // The scale is the limit over the natural height: a text 520 high would be drawn at 0.5.
    EXPECT_NEAR(box->scale(), 260.0 / natural, 1e-9);
    // Laid out at the full width, every line whole: shrunk, not cut or re-wrapped.
    EXPECT_EQ(longFace->questionText()->width(), box->width());
    EXPECT_EQ(longFace->questionText()->height(), natural);
    EXPECT_FALSE(longFace->questionText()->isElided());
    // The style stays the headline style; only the drawing is smaller.
    EXPECT_EQ(longFace->questionText()->style().size, shortFace->questionText()->style().size);

    // A text within the limit is not enlarged, and its box takes the text's own height instead of
    // a fixed 260.
    EXPECT_DOUBLE_EQ(shortFace->questionBox()->scale(), 1.0);
    EXPECT_EQ(shortFace->questionBox()->height(), shortFace->questionText()->height());
}

TEST_F(CardViewsTest, wildCardIsDrawnInItsDeckColourAndPlainCardsOnTheSurface)
{
    const QColor imagine = DeckStyle::of(DeckId::imagine).color;
    auto* wild = show(new CardFace(makeCard(DeckId::imagine, 9, CardType::wild), true));
    auto* plain = show(new CardFace(makeCard(DeckId::imagine, 10), true));
    const AppPalette& palette = AppPalette::light();

    EXPECT_EQ(wild->fillColor(), imagine);
    EXPECT_EQ(wild->borderWidth(), 2);
    EXPECT_EQ(wild->borderColor(), imagine);
    EXPECT_EQ(wild->shadows(), (std::vector<Shadow>{Shadow{withAlpha(imagine, 0.28), QPointF(0, 8), 32}}));
    const QColor on = AppColors::onColor(imagine);
    EXPECT_EQ(wild->questionText()->color(), on);
    EXPECT_EQ(wild->numberText()->color(), on);
    // The quiet lines are the foreground faded, no further than reads as text.
    for (const KitText* quiet : {wild->titleText(), wild->englishText(), wild->levelText(), wild->taglineText()}) {
        ASSERT_NE(quiet, nullptr);
        SCOPED_TRACE(quiet->text().toStdString());
        // rgb() leaves alpha out, so this compares the colour alone; the fading is checked through
        // alphaF next.
        EXPECT_EQ(quiet->color().rgb(), on.rgb());
        EXPECT_LT(quiet->color().alphaF(), 1.0);
        // A translucent colour has no contrast of its own, so it is first blended over the deck
        // fill and the result is measured against that fill.
        EXPECT_GE(AppColors::contrast(AppColors::over(quiet->color(), imagine), imagine), AppColors::kTextContrast);
    }

    EXPECT_EQ(plain->fillColor(), palette.surface);
    EXPECT_EQ(plain->borderWidth(), 1);
    EXPECT_EQ(plain->borderColor(), palette.border);
    EXPECT_EQ(plain->shadows(), (std::vector<Shadow>{Shadow{withAlpha(palette.ink, 0.08), QPointF(0, 8), 20}}));
    EXPECT_EQ(plain->numberText()->color(), imagine);
    EXPECT_EQ(plain->questionText()->color(), palette.ink);
    EXPECT_EQ(plain->titleText()->color(), palette.inkMuted);
}

TEST_F(CardViewsTest, timerGivenToTheFaceSitsInItsHeader)
{
    // Built without a parent; handing it to the face puts it in the face's widget tree, so it is
    // destroyed along with the face.
    auto* timer = new AdvisoryTimer(45, false, Qt::red);
    auto* face = show(new CardFace(makeCard(DeckId::build, 2), false, timer));
    EXPECT_EQ(face->timer(), timer);
    EXPECT_TRUE(face->isAncestorOf(timer));
    EXPECT_TRUE(timer->isVisible());
    // In the header row, right of the number.
    const QPoint number = face->numberText()->mapTo(face, QPoint(0, 0));
    // Both positions are mapped into the face's coordinates, as x() alone is relative to each
    // widget's own parent.
    EXPECT_GT(timer->mapTo(face, QPoint(0, 0)).x(), number.x());
}

TEST_F(CardViewsTest, backShowsTheDeckAndIsReadAsFaceDown)
{
    for (const DeckStyle& style : DeckStyle::all()) {
        auto* back = show(new CardBack(style.deck));
        EXPECT_EQ(back->shownLabel(), style.label);
        EXPECT_EQ(test::spokenName(back), style.label + QStringLiteral(" card, face down."));
        EXPECT_EQ(back->shadows(), (std::vector<Shadow>{Shadow{withAlpha(style.color, 0.30), QPointF(0, 8), 28}}));
        // The tagline reads as text on the fill, or is the foreground itself
        // where nothing fainter does.
        const auto texts = back->findChildren<KitText*>();
        // The tagline is picked out by its wording among the back's text children, so finding none
        // must stop the test before the iterator is read.
        const auto tagline = std::find_if(texts.begin(), texts.end(),
                                          [&style](const KitText* t) { return t->text() == style.tagline; });
        ASSERT_NE(tagline, texts.end());
        const QColor seen = AppColors::over((*tagline)->color(), style.color);
        if ((*tagline)->color() != AppColors::onColor(style.color))
            EXPECT_GE(AppColors::contrast(seen, style.color), AppColors::kTextContrast) << style.label.toStdString();
        delete back;
    }
    // The team screens pass an empty label: the deck's own stays.
    auto* team = show(new CardBack(DeckId::prove, QString()));
    EXPECT_EQ(test::spokenName(team), QStringLiteral("PROVE card, face down."));
}

} // namespace
} // namespace qm

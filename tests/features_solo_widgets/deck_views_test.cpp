/*
 * Checks the widgets that show where a session stands in its run of decks and what carries over
 * between cards: the progress arc, the banner on entering a deck, the handoff of earlier answers
 * and the note repeating the previous one. The arc's wording, stages and progress come from static
 * functions tested without a window; the widgets are shown through the fixture and read back
 * through accessors, spoken names and ViewFinder keys. All four widgets share one rule: with
 * nothing to show, they hide themselves.
 */
#include "support/solo_widgets_fixture.h"

#include "core/motion/motion.h"
#include "core/motion/reveal_in.h"
#include "core/theme/app_palette.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/view_finder.h"
#include "features/cards/deck_interstitial.h"
#include "features/solo/widgets/deck_arc.h"
#include "features/solo/widgets/deck_handoff.h"
#include "features/solo/widgets/previous_answer_note.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using D = DeckId;

class DeckViewsTest : public test::KitFixture {};

// Six cards but five stages, since BUILD is dealt twice, so card position and stage number can be
// told apart.
const std::vector<DeckId> kQuickFlip{D::see, D::think, D::imagine, D::build, D::build, D::prove};

TEST(DeckArcLabelTest, labelNamesTheStagesAndWhereTheCurrentCardStands)
{
    struct Case {
        std::vector<DeckId> decks;
        int index;
        QString label;
    };
    // The percentage counts the current card as done, (index + 1) over the number of cards: index
    // 2 of six gives 3/6, or 50, and index 0 of three gives 33. An index before the first or past
    // the last card leaves only the list of stages.
    const Case cases[] = {
        {{D::see, D::see}, 1,
         QStringLiteral("Session stages: SEE. You are in SEE: Find what is worth changing. Stage 1 of 1, 100 percent "
                        "through the session.")},
        {kQuickFlip, 2,
         QStringLiteral("Session stages: SEE, THINK, IMAGINE, BUILD, PROVE. You are in IMAGINE: Break the rules and "
                        "rethink it. Stage 3 of 5, 50 percent through the session.")},
        // Stages follow the fixed deck order, whatever the deal's order.
        {{D::prove, D::see, D::prove}, 0,
         QStringLiteral("Session stages: SEE, PROVE. You are in PROVE: Attack the idea before reality does. Stage 2 "
                        "of 2, 33 percent through the session.")},
        // Halves round away from zero: 3 of 8 is 37.5.
        {{D::think, D::think, D::think, D::think, D::think, D::think, D::think, D::think}, 2,
         QStringLiteral("Session stages: THINK. You are in THINK: Where can AI actually help. Stage 1 of 1, 38 "
                        "percent through the session.")},
        {kQuickFlip, 6, QStringLiteral("Session stages: SEE, THINK, IMAGINE, BUILD, PROVE.")},
        {kQuickFlip, -1, QStringLiteral("Session stages: SEE, THINK, IMAGINE, BUILD, PROVE.")},
        {{}, 0, QStringLiteral("Session stages: .")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeckArc::semanticLabel(c.decks, c.index), c.label) << c.index;
    EXPECT_EQ(DeckArc::stages(kQuickFlip), (std::vector<DeckId>{D::see, D::think, D::imagine, D::build, D::prove}));
    // With no cards there is nothing to divide by, and the result is 0 whatever the index.
    EXPECT_DOUBLE_EQ(DeckArc::progress({}, 3), 0.0);
    // Index 9 would give 10/6, so the result is capped at 1.
    EXPECT_DOUBLE_EQ(DeckArc::progress(kQuickFlip, 9), 1.0);
}

TEST_F(DeckViewsTest, arcColoursDoneCurrentAndComingSegmentsAndIsOneKeyedNode)
{
    auto* arc = show(new DeckArc(kQuickFlip, 2));
    // Looked up while this is the only arc the test has shown, so the key cannot match one of the
    // later arcs.
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("deck_progress")), arc);
    EXPECT_EQ(test::spokenName(arc), DeckArc::semanticLabel(kQuickFlip, 2));
    const AppPalette& palette = AppPalette::light();
    // Segments follow cards, not stages: with index 2, cards 0 and 1 are done, card 2 wears its
    // deck's colour and card 3 is still to come.
    EXPECT_EQ(arc->segmentColor(0), test::withAlpha(palette.ink, 0.35));
    EXPECT_EQ(arc->segmentColor(1), test::withAlpha(palette.ink, 0.35));
    EXPECT_EQ(arc->segmentColor(2), DeckStyle::of(D::imagine).color);
    EXPECT_EQ(arc->segmentColor(3), palette.border);
    EXPECT_EQ(arc->height(), 4);

    // One past the last card: no segment is current and all six are drawn as done.
    auto* past = show(new DeckArc(kQuickFlip, 6));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(past->segmentColor(i), test::withAlpha(palette.ink, 0.35));

    auto* none = show(new DeckArc({}, 0));
    EXPECT_FALSE(none->isVisible());
}

TEST_F(DeckViewsTest, interstitialShowsOnlyForImagineAndProveAndTakesNoSpaceOtherwise)
{
    for (DeckId deck : {D::see, D::think, D::build}) {
        auto* none = show(new DeckInterstitial(deck));
        EXPECT_FALSE(none->isShown());
        EXPECT_FALSE(none->isVisible());
        // The rule line and the banner must agree: a deck without a line has no banner.
        EXPECT_EQ(deckRuleLine(deck), std::nullopt);
    }
    auto* imagine = show(new DeckInterstitial(D::imagine));
    auto* prove = show(new DeckInterstitial(D::prove, true));
    ASSERT_TRUE(imagine->isShown() && prove->isShown());
    EXPECT_EQ(test::spokenName(imagine->banner()), QStringLiteral("Entering IMAGINE. BREAK THE RULES."));
    EXPECT_EQ(test::spokenName(prove->banner()), QStringLiteral("Entering PROVE. DON'T FALL IN LOVE WITH YOUR IDEA."));
    // Read as text; the window's announcer says it as it enters.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(prove->banner())->role(), QAccessible::StaticText);
    EXPECT_EQ(Accessibility::lastAnnouncement(prove->banner()), test::spokenName(prove->banner()));
    EXPECT_EQ(imagine->entrance()->duration(), std::chrono::milliseconds(320));
    EXPECT_EQ(imagine->entrance()->offset(), 16);
    EXPECT_EQ(imagine->entrance()->delay(), std::chrono::milliseconds(0));
    // The team screen's flag: not entering the deck shows nothing.
    auto* notEntering = show(new DeckInterstitial(D::imagine, false));
    EXPECT_FALSE(notEntering->isShown());
}

TEST_F(DeckViewsTest, interstitialUnderReducedMotionAppearsAtOnce)
{
    // Set before the banner is built, so that its entrance starts out in the final state; the
    // checks then follow without waiting for a duration to pass.
    Motion::reducedOverride = true;
    auto* banner = show(new DeckInterstitial(D::prove));
    EXPECT_EQ(banner->entrance()->phase(), RevealIn::Phase::shown);
    EXPECT_DOUBLE_EQ(banner->entrance()->currentOpacity(), 1.0);
}

TEST_F(DeckViewsTest, handoffShowsTheCarriedLinesInOrderWithTheirGlyphs)
{
    auto* none = show(new DeckHandoff(D::see, D::think, {}));
    EXPECT_FALSE(none->isVisible());

    auto* one = show(new DeckHandoff(D::see, D::think, {CarriedAnswer{QStringLiteral("only line"), false}}));
    // The name gives the deck being left, not the one being entered.
    EXPECT_EQ(test::spokenName(one), QStringLiteral("Carried over from SEE: only line"));
    EXPECT_EQ(one->lines().size(), 1u);

    auto* two = show(new DeckHandoff(D::imagine, D::build,
                                     {CarriedAnswer{QStringLiteral("pinned note"), true},
                                      CarriedAnswer{QStringLiteral("an answer"), false}}));
    EXPECT_EQ(ViewFinder::findAll(window(), QStringLiteral("deck_handoff")).size(), 2); // the empty one is hidden
    // Lines are joined with a full stop and a space, in the order given.
    EXPECT_EQ(test::spokenName(two), QStringLiteral("Carried over from IMAGINE: pinned note. an answer"));
    ASSERT_EQ(two->lines().size(), 2u);
    EXPECT_EQ(two->lines()[0]->text(), QStringLiteral("pinned note"));
    EXPECT_EQ(two->lines()[1]->text(), QStringLiteral("an answer"));
    EXPECT_NE(two->lineIcon(0), two->lineIcon(1));
    EXPECT_EQ(two->lineIcon(0), (AppIcon{0xf10d}));  // push-pin before the insight
    EXPECT_EQ(two->lineIcon(1), (AppIcon{0xe244}));  // quotation mark before the answer
    EXPECT_EQ(two->lines()[0]->maxLines(), 3);
}

TEST_F(DeckViewsTest, previousAnswerNoteShowsTheAnswerAsGivenInTwoLinesAtMost)
{
    // Spaces and a newline alone count as no answer, although the string is not empty.
    auto* blank = show(new PreviousAnswerNote(QStringLiteral("   \n ")));
    EXPECT_FALSE(blank->isShown());
    EXPECT_FALSE(blank->isVisible());

    QString longAnswer;
    for (int i = 0; i < 30; ++i)
        longAnswer += QStringLiteral("ลูกค้าอนุมัติเอกสารช้า ");
    // The leading spaces make any trimming show up in the comparison below.
    longAnswer = QStringLiteral("  ") + longAnswer;
    auto* note = show(new PreviousAnswerNote(longAnswer));
    EXPECT_EQ(ViewFinder::find(window(), QStringLiteral("previous_answer_note")), note);
    ASSERT_TRUE(note->isShown());
    EXPECT_EQ(note->answerText()->text(), longAnswer); // not trimmed
    EXPECT_EQ(note->answerText()->maxLines(), 2);
    // Eliding affects only what is drawn: text() above and the spoken name below still hold the
    // whole answer.
    EXPECT_TRUE(note->answerText()->isElided());
    EXPECT_EQ(note->answerText()->visibleLines().size(), 2);
    EXPECT_EQ(test::spokenName(note), QStringLiteral("A moment ago you wrote: ") + longAnswer);
}

} // namespace
} // namespace qm

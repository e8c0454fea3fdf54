/*
 * Pins down the layout of a fan of deck covers from three sides. The first two tests ask the
 * static functions for covers and box size and compare them with fixed numbers, for one deck and
 * for five. The last builds the widget itself and checks that its size is the box plus the reach,
 * and that every cover, once turned, lies inside it.
 */
#include "support/kit_fixture.h"

#include "core/widgets/deck_cover_stack.h"

#include <QTransform>

#include <cmath>

namespace qm::test {
namespace {

TEST(DeckCoverStackTest, oneDeckIsOneUprightFullColourCoverWithItsIcon)
{
    const auto covers = DeckCoverStack::covers({DeckId::build}, 60);
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0].deck, DeckId::build);
    EXPECT_DOUBLE_EQ(covers[0].angle, 0.0);
    EXPECT_DOUBLE_EQ(covers[0].opacity, 1.0);
    EXPECT_TRUE(covers[0].showsIcon);
    EXPECT_DOUBLE_EQ(covers[0].rect.width(), 0.72 * 60);
    EXPECT_DOUBLE_EQ(covers[0].rect.height(), 60);
    const QSizeF box = DeckCoverStack::boxSize(1, 60);
    EXPECT_DOUBLE_EQ(box.width(), 0.72 * 60 + 16);
    EXPECT_DOUBLE_EQ(box.height(), 72);
    // Centred, not moved down.
    EXPECT_DOUBLE_EQ(covers[0].rect.center().x(), box.width() / 2);
    EXPECT_DOUBLE_EQ(covers[0].rect.center().y(), box.height() / 2);
}

// At height 76 a cover is 0.72 * 76 = 54.72 wide. Four steps of 14 between five centres and 16 of
// room give 54.72 + 56 + 16 = 126.72.
TEST(DeckCoverStackTest, fiveDecksFanOutWithTheOuterCoversTurned036Radians)
{
    const std::vector<DeckId> decks{DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::prove};
    const QSizeF box = DeckCoverStack::boxSize(5, 76);
    EXPECT_NEAR(box.width(), 126.72, 1e-9);
    EXPECT_DOUBLE_EQ(box.height(), 88);
    const auto covers = DeckCoverStack::covers(decks, 76);
    ASSERT_EQ(covers.size(), 5u);
    EXPECT_NEAR(covers.front().angle, -0.36, 1e-12);
    EXPECT_NEAR(covers.back().angle, 0.36, 1e-12);
    const qreal centre = box.width() / 2;
    for (std::size_t i = 0; i < covers.size(); ++i) {
        // Steps from the middle cover, -2 to 2, so the centres run from 63.36 - 28 = 35.36 to
        // 63.36 + 28 = 91.36. The last deck is the top cover: it alone keeps full opacity, the
        // icon and the unlowered centre.
        const qreal d = qreal(i) - 2;
        const bool top = i == 4;
        EXPECT_EQ(covers[i].deck, decks[i]);
        EXPECT_NEAR(covers[i].rect.center().x(), centre + d * 14, 1e-9);
        EXPECT_NEAR(covers[i].rect.center().y(), box.height() / 2 + (top ? 0 : 4), 1e-9);
        EXPECT_EQ(covers[i].showsIcon, top);
        EXPECT_DOUBLE_EQ(covers[i].opacity, top ? 1.0 : 0.55);
        EXPECT_DOUBLE_EQ(covers[i].shadowOpacity, top ? 0.16 : 0.08);
    }
}

TEST(DeckCoverStackTest, theViewHoldsItsBoxAndEveryTurnedCoverWhole)
{
    struct Case {
        const char* name;
        std::vector<DeckId> decks;
        qreal height;
    };
    const std::vector<Case> cases{
        {"one upright cover", {DeckId::build}, 60},
        {"the empty ideas fan", {DeckId::see, DeckId::imagine, DeckId::think}, 64},
        {"the onboarding fan", {DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::prove}, 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckCoverStack stack(c.decks, c.height);
        const QSizeF box = DeckCoverStack::boxSize(int(c.decks.size()), c.height);
        const QMarginsF reach = DeckCoverStack::reach(c.decks, c.height);
        EXPECT_EQ(stack.sizeHint(), stack.size());
        // Widget sizes are whole pixels, so fractions round up: one cover at height 60 needs 59.2
        // by 72 and gets 60 by 72.
        EXPECT_EQ(stack.size(), QSize(int(std::ceil(box.width() + reach.left() + reach.right())),
                                      int(std::ceil(box.height() + reach.top() + reach.bottom()))));
        EXPECT_GE(stack.width(), box.width());
        EXPECT_GE(stack.height(), box.height());
        // Each cover's turned corners, the box placed inside the reach.
        const QPointF origin(reach.left(), reach.top());
        for (const DeckCoverStack::Cover& cover : DeckCoverStack::covers(c.decks, c.height)) {
            // QTransform applies the last call first: the centre moves to the origin, the cover
            // turns there, then it moves back.
            QTransform turn;
            turn.translate(cover.rect.center().x(), cover.rect.center().y());
            turn.rotateRadians(cover.angle);
            turn.translate(-cover.rect.center().x(), -cover.rect.center().y());
            const QRectF inked = turn.mapRect(cover.rect).translated(origin);
            EXPECT_GE(inked.top(), -1e-9);
            EXPECT_GE(inked.left(), -1e-9);
            EXPECT_LE(inked.bottom(), stack.height() + 1e-9);
            EXPECT_LE(inked.right(), stack.width() + 1e-9);
        }
        // An upright cover stays within its box. In the fan of five, the first cover's centre is
        // at 44 + 4 = 48 and its turned half height is about 45.2, so it ends near 93.2, below the
        // box's 88.
        if (c.decks.size() == 1)
            EXPECT_EQ(reach, QMarginsF());
        else
            EXPECT_GT(reach.bottom(), 0);
    }
}

} // namespace
} // namespace qm::test

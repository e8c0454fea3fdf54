#include "support/kit_fixture.h"

#include "core/widgets/deck_cover_stack.h"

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

TEST(DeckCoverStackTest, theViewIsTheSizeOfItsBox)
{
    DeckCoverStack stack({DeckId::see, DeckId::think, DeckId::build}, 64);
    const QSizeF box = DeckCoverStack::boxSize(3, 64);
    EXPECT_EQ(stack.sizeHint(), QSize(int(std::ceil(box.width())), int(std::ceil(box.height()))));
}

} // namespace
} // namespace qm::test

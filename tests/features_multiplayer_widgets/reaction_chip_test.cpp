// The reaction chips draw their emoji in a face that has them, so that no
// chip shows an empty box.

#include "features/multiplayer/widgets/reaction_bar.h"

#include <QRawFont>
#include <QStringView>

#include <gtest/gtest.h>

namespace qm::test {
namespace reaction_chip_test {

TEST(ReactionChip, drawsEveryEmojiInAFaceThatHasIt)
{
    for (RevealReaction reaction : allValues<RevealReaction>()) {
        const QString emoji = RevealReactionX::emoji(reaction);
        SCOPED_TRACE(emoji.toStdString());
        ReactionChip chip(reaction, 0, false, {});
        auto* glyph = chip.findChild<QWidget*>(QStringLiteral("reaction_emoji"));
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->font().families().value(0), ReactionChip::emojiFamily());
        const QRawFont face = QRawFont::fromFont(glyph->font());
        ASSERT_TRUE(face.isValid());
        EXPECT_EQ(face.familyName(), ReactionChip::emojiFamily());
        EXPECT_TRUE(face.supportsCharacter(QStringView(emoji).toUcs4().value(0)));
        EXPECT_GT(glyph->sizeHint().width(), 0);
    }
}

} // namespace reaction_chip_test
} // namespace qm::test

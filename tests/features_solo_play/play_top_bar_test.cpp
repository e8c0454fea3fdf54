// The play screen's top bar in a narrow window: the card count and the deck's
// tagline both show whole, with room around them.

#include "play_world.h"

#include "core/widgets/kit_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace play_top_bar_test {

using qm::test::PlayWorld;

TEST(PlayTopBarTest, theCountAndTheTaglineShowWholeInANarrowWindow)
{
    enum class Lines { one, two, either };
    struct Case {
        const char* card;
        const char* tagline;
        int width;
        Lines lines;
    };
    // The prove deck's tagline is the longest; 400 px is the narrowest
    // window the gallery shows.
    const Case cases[] = {
        {"prove_01", "Attack the idea before reality does", 400, Lines::two},
        {"imagine_01", "Break the rules and rethink it", 420, Lines::either},
        {"prove_01", "Attack the idea before reality does", 420, Lines::either},
        {"prove_01", "Attack the idea before reality does", 1280, Lines::one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " at " + std::to_string(c.width));
        PlayWorld world;
        world.seedSession(SoloMode::quickFlip, {QStringLiteral("think_01"), QString::fromLatin1(c.card)}, 1);
        world.openPlay(QSize(c.width, 820));
        auto* count = world.find<KitText>(QStringLiteral("play_progress_count"));
        auto* tagline = world.find<KitText>(QStringLiteral("play_progress_tagline"));
        ASSERT_TRUE(count && tagline);
        EXPECT_EQ(count->text(), QStringLiteral("2 / 2"));
        EXPECT_EQ(tagline->text(), QString::fromUtf8(c.tagline));
        EXPECT_FALSE(count->isElided());
        EXPECT_FALSE(tagline->isElided());
        const QRect countBox(count->mapTo(world.window(), QPoint(0, 0)), count->size());
        const QRect taglineBox(tagline->mapTo(world.window(), QPoint(0, 0)), tagline->size());
        EXPECT_FALSE(countBox.intersects(taglineBox));
        const bool oneLine = taglineBox.top() < countBox.bottom();
        if (c.lines != Lines::either) {
            EXPECT_EQ(oneLine, c.lines == Lines::one);
        }
        if (oneLine) {
            EXPECT_EQ(taglineBox.center().y(), countBox.center().y());
            EXPECT_GT(taglineBox.left(), countBox.right());
        }
        // However many lines it takes, the bar grows to leave room above the
        // count and between the tagline and the progress bar.
        auto* arc = world.find<QWidget>(QStringLiteral("deck_progress"));
        ASSERT_NE(arc, nullptr);
        const int barTop = world.find<QWidget>(QStringLiteral("play_top_bar"))->mapTo(world.window(), QPoint(0, 0)).y();
        EXPECT_GE(countBox.top() - barTop, 12);
        EXPECT_GE(arc->mapTo(world.window(), QPoint(0, 0)).y() - (taglineBox.bottom() + 1), 12);
    }
}

} // namespace play_top_bar_test
} // namespace qm

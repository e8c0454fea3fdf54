/*
 * Checks a box that shrinks a child too tall for its maximum height and leaves a shorter one
 * alone. The child is laid out at the box's width and full natural height, then scaled by maximum
 * / natural height through a graphics effect, so the text is never cut.
 */
#include "core/widgets/kit_text.h"
#include "core/widgets/scale_down_box.h"
#include "support/kit_fixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class ScaleDownBoxTest : public test::KitFixture {};

QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

TEST_F(ScaleDownBoxTest, tallChildIsShrunkUniformlyToTheMaximumAndShortOneKeepsItsSize)
{
    auto* tall = new KitText(words(80), TextRoles::bodyMedium());
    auto* box = new ScaleDownBox(tall, 60);
    box->setFixedWidth(200);
    show(box);
    const int natural = tall->heightForWidth(200);
    ASSERT_GT(natural, 60);
    // With a natural height of 240, for example, the scale would be 60 / 240 = 0.25 and the
    // child's top (60 − 240) / 2 = −90, so it reaches equally far above and below the box.
    EXPECT_EQ(box->height(), 60);
    EXPECT_NEAR(box->scale(), 60.0 / natural, 1e-9);
    // Laid out whole at the box's width, centred on it.
    EXPECT_EQ(tall->geometry(), QRect(0, (60 - natural) / 2, 200, natural));
    EXPECT_FALSE(tall->isElided());
    EXPECT_NE(tall->graphicsEffect(), nullptr);

    // Shorter text fits: full size, no effect.
    tall->setText(QStringLiteral("short"));
    // The box has to take in the child's new height first; only then are its scale and effect up
    // to date.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(box->scale(), 1.0);
    EXPECT_EQ(box->heightForWidth(200), tall->heightForWidth(200));
    EXPECT_EQ(tall->graphicsEffect(), nullptr);
}

TEST_F(ScaleDownBoxTest, narrowerWidthMeansMoreLinesAndASmallerScale)
{
    auto* text = new KitText(words(60), TextRoles::bodyMedium());
    ScaleDownBox box(text, 40);
    // The scale follows from the width asked about, so it can be compared without showing the box:
    // at 150 the text wraps into more lines than at 300, and 40 is divided by a larger height.
    EXPECT_LT(box.scaleForWidth(150), box.scaleForWidth(300));
    EXPECT_LE(box.heightForWidth(150), 40);
}

} // namespace
} // namespace qm

/*
 * Checks how a rounded box picks its fill and outline from palette roles, and how opacity is
 * applied to colours. The box is rendered into a transparent image and single pixels are read,
 * while the colour helpers are tested on values alone. A role is a function of the palette, so it
 * has to be called with one before there is a colour to compare.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/widgets/rounded_box.h"
#include "support/kit_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace qm {
namespace {

class RoundedBoxTest : public test::KitFixture {};

TEST_F(RoundedBoxTest, fillsItsRoundedShapeAndOutlinesItInsideTheBox)
{
    auto* box = show(new RoundedBox([](const AppPalette& p) { return p.surface; },
                                    ColorRoles::fixed(QColor(0xDC, 0x26, 0x26)), 16, 2));
    box->setFixedSize(120, 80);
    QApplication::processEvents();
    EXPECT_EQ(box->fillColor(), AppPalette::light().surface);
    QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background. With it, the corner would be painted
    // too and its alpha could not show the rounded shape.
    box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(60, 40), AppPalette::light().surface); // the middle is filled
    EXPECT_EQ(image.pixelColor(60, 0).red(), 0xDC);                   // the outline at the top edge
    // With radius 16 the corner's circle is centred on (16, 16). The middle of pixel (0, 0) is
    // about 21.9 away from it, well outside the shape.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);                     // the rounded corner is left out
}

TEST_F(RoundedBoxTest, withoutABorderRoleThereIsNoOutline)
{
    RoundedBox box(ColorRoles::fixed(Qt::white));
    // An absent border is reported as an invalid colour, which differs from a valid transparent
    // one.
    EXPECT_FALSE(box.borderColor().isValid());
}

TEST(ColorRolesTest, withOpacityScalesTheRolesOwnAlpha)
{
    const ColorRole half = ColorRoles::withOpacity(ColorRoles::fixed(QColor(10, 20, 30, 200)), 0.5);
    const QColor c = half(AppPalette::light());
    // The mask drops the alpha byte, so only red, green and blue are compared here.
    EXPECT_EQ(c.rgb() & 0xFFFFFF, QColor(10, 20, 30).rgb() & 0xFFFFFF);
    // The role's own alpha is multiplied, not replaced: 200 / 255 × 0.5 is about 0.392, where
    // replacing it would give 0.5.
    EXPECT_NEAR(c.alphaF(), 200 / 255.0 * 0.5, 1e-3);
    EXPECT_NEAR(ColorRoles::withOpacity(ColorRoles::ink(), 0.35)(AppPalette::dark()).alphaF(), 0.35, 1e-3);
}

TEST(AppColorsTest, withOpacitySetsTheAlphaAndKeepsTheColour)
{
    const QColor c = AppColors::withOpacity(QColor(0x7C, 0x3A, 0xED), 0.28);
    EXPECT_EQ(c.rgb() & 0xFFFFFF, 0x7C3AEDu);
    EXPECT_NEAR(c.alphaF(), 0.28, 1e-3);
}

} // namespace
} // namespace qm

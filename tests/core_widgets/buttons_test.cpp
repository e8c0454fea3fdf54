// A button's glyph takes the colour of its label under the theme it sits in,
// follows a change of theme and dims with the label while disabled.

#include "support/kit_fixture.h"

#include "core/theme/app_palette.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"

#include <QImage>

#include <cstdlib>

namespace qm::test {
namespace {

// The colour of the glyph's most opaque pixel, as the button paints it now.
QColor glyphInk(KitButton* button)
{
    button->grab();  // paints, which brings the glyph up to date
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    }
    return best;
}

// Equal but for the rounding of a translucent pixel.
bool sameRgb(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

class ButtonGlyphTest : public KitFixture {
protected:
    KitButton* shownUnder(KitButton* button, bool dark)
    {
        m_theme = std::make_unique<ThemeController>(dark);
        m_theme->attach(window());
        show(button);
        return button;
    }

    std::unique_ptr<ThemeController> m_theme;
};

TEST_F(ButtonGlyphTest, theGlyphTakesTheLabelColourOfEachVariantInEitherTheme)
{
    struct Case {
        const char* name;
        ButtonVariant variant;
        bool dark;
        QColor expected;
    };
    const std::vector<Case> cases{
        {"outlined, dark", ButtonVariant::outlined, true, AppPalette::dark().ink},
        {"outlined, light", ButtonVariant::outlined, false, AppPalette::light().ink},
        {"text, dark", ButtonVariant::text, true, AppPalette::dark().ink},
        {"filled, dark", ButtonVariant::filled, true, AppPalette::dark().background},
        {"filled, light", ButtonVariant::filled, false, AppPalette::light().background},
    };
    for (const Case& row : cases) {
        auto* button = new KitButton(QStringLiteral("COPY"), row.variant, [] {});
        button->setGlyph(KitIcons::contentCopy);
        shownUnder(button, row.dark);
        EXPECT_TRUE(sameRgb(glyphInk(button), row.expected))
            << row.name << ": " << glyphInk(button).name().toStdString();
        EXPECT_EQ(button->iconSize(), QSize(18, 18)) << row.name;
    }
}

TEST_F(ButtonGlyphTest, theGlyphFollowsAChangeOfThemeAndDimsWhileDisabled)
{
    auto* button = shownUnder(outlinedButton(QStringLiteral("INVITE"), [] {}), false);
    button->setGlyph(KitIcons::share);
    EXPECT_TRUE(sameRgb(glyphInk(button), AppPalette::light().ink));

    m_theme->setDark(true, false);
    EXPECT_TRUE(sameRgb(glyphInk(button), AppPalette::dark().ink)) << glyphInk(button).name().toStdString();
    EXPECT_EQ(button->iconSize(), QSize(18, 18));

    button->setOnPressed({});  // no action: disabled
    const QColor dimmed = glyphInk(button);
    EXPECT_TRUE(sameRgb(dimmed, AppPalette::dark().ink)) << dimmed.name().toStdString();
    EXPECT_NEAR(dimmed.alphaF(), 0.38, 0.02);
}

TEST_F(ButtonGlyphTest, aGlyphInOneColourIsDrawnOnceForEveryButtonThatShowsIt)
{
    auto* first = shownUnder(outlinedButton(QStringLiteral("COPY"), [] {}), false);
    first->setGlyph(KitIcons::contentCopy);
    auto* second = outlinedButton(QStringLiteral("COPY AGAIN"), [] {});
    second->setGlyph(KitIcons::contentCopy);
    show(second);
    glyphInk(first);
    glyphInk(second);
    EXPECT_EQ(first->icon().cacheKey(), second->icon().cacheKey());

    // Another colour is another drawing, in its own colour.
    m_theme->setDark(true, false);
    EXPECT_NE(glyphInk(first).name(), AppPalette::light().ink.name());
    EXPECT_TRUE(sameRgb(glyphInk(second), AppPalette::dark().ink));
}

} // namespace
} // namespace qm::test

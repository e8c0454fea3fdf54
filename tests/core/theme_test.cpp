/*
 * Checks the look of the app: palettes, text styles, style sheets, the controllers that carry a
 * theme into a widget tree, and painted shadows. Value tests pin colours and sizes to fixed
 * numbers. Controller tests attach a ThemeController to a root widget and look it up from the
 * widgets below; a hidden root changes at once, a shown one animates. Shadow tests compare
 * blurredRoundedRect, the mask, with a slow reference, and shadowPicture, the coloured result,
 * with that mask, pixel for pixel. Shadow pictures are kept between paints, and the test that
 * counts blurs depends on that.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_page.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_shadows.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/decision_style.h"
#include "core/theme/deck_style.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/font_warm_up.h"
#include "core/theme/palette_context.h"
#include "core/theme/theme_controller.h"
#include "qm/testsupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qm {
namespace {

// Takes 0xRRGGBB. The result is fully opaque, and QColor's comparison includes alpha, so a check
// against rgb() also fails on a translucent colour.
QColor rgb(unsigned value)
{
    return QColor(QRgb(0xFF000000u | value));
}

TEST(AppPaletteTest, palettesHoldTheirSixColours)
{
    const AppPalette& light = AppPalette::light();
    EXPECT_EQ(light.background, rgb(0xF8F6F2));
    EXPECT_EQ(light.surface, rgb(0xFFFFFF));
    EXPECT_EQ(light.surfaceAlt, rgb(0xF1EEE8));
    EXPECT_EQ(light.ink, rgb(0x1C1917));
    EXPECT_EQ(light.inkMuted, rgb(0x6C6560)); // darker than the stone grey, for 4.5:1 on every surface and deck tint
    EXPECT_EQ(light.border, rgb(0xE7E5E4));
    const AppPalette& dark = AppPalette::dark();
    EXPECT_EQ(dark.background, rgb(0x1C1917));
    EXPECT_EQ(dark.surface, rgb(0x292524));
    EXPECT_EQ(dark.surfaceAlt, rgb(0x332E2B));
    EXPECT_EQ(dark.ink, rgb(0xFAFAF9));
    EXPECT_EQ(dark.inkMuted, rgb(0xA8A29E));
    EXPECT_EQ(dark.border, rgb(0x44403C));
}

TEST(AppPaletteTest, lerpEndsAreThePalettesAndNoneKeepsThisOne)
{
    const AppPalette& light = AppPalette::light();
    const AppPalette& dark = AppPalette::dark();
    EXPECT_EQ(light.lerp(dark, 0.0), light);
    EXPECT_EQ(light.lerp(dark, 1.0), dark);
    EXPECT_EQ(light.lerp(nullptr, 0.7), light);
    // Green is 246 and 25, average 135.5, and blue 242 and 23, average 132.5; 0x88 and 0x85 are
    // 136 and 133, so halves round up.
    const AppPalette half = light.lerp(dark, 0.5);
    // 0xF8 and 0x1C meet at 0x8A.
    EXPECT_EQ(half.background, QColor(0x8A, 0x88, 0x85));
}

struct OnColorCase {
    unsigned color;
    QColor expected;
};

class OnColorTest : public ::testing::TestWithParam<OnColorCase> {};

TEST_P(OnColorTest, darkColoursTakeWhiteOthersTheLightInk)
{
    EXPECT_EQ(AppColors::onColor(rgb(GetParam().color)), GetParam().expected);
}

// Of these, the yellow and white take the ink. The green 0x16A34A and the grey 0x78716C still
// count as dark, so the dividing line lies between that green and the yellow.
INSTANTIATE_TEST_SUITE_P(FixedColours, OnColorTest,
    ::testing::Values(OnColorCase{0xF2B705, rgb(0x1C1917)}, OnColorCase{0x2563EB, QColor(Qt::white)},
        OnColorCase{0x7C3AED, QColor(Qt::white)}, OnColorCase{0x16A34A, QColor(Qt::white)},
        OnColorCase{0xDC2626, QColor(Qt::white)}, OnColorCase{0x78716C, QColor(Qt::white)},
        OnColorCase{0xFFFFFF, rgb(0x1C1917)}, OnColorCase{0x000000, QColor(Qt::white)}));

TEST(DeckStyleTest, fiveDecksInOrderWithTheirLooks)
{
    struct Row {
        DeckId deck;
        unsigned color;
        AppIcon icon;
        const char* label;
        const char* tagline;
    };
    // The rows are in the order all() must give: the loop uses the same index for both, so moving
    // a deck in either place breaks the last check.
    const Row rows[] = {
        {DeckId::see, 0xF2B705, AppIcons::visibility, "SEE", "Find what is worth changing"},
        {DeckId::think, 0x2563EB, AppIcons::psychology, "THINK", "Where can AI actually help"},
        {DeckId::imagine, 0x7C3AED, AppIcons::bolt, "IMAGINE", "Break the rules and rethink it"},
        {DeckId::build, 0x16A34A, AppIcons::construction, "BUILD", "Design something you can ship"},
        {DeckId::prove, 0xDC2626, AppIcons::gavel, "PROVE", "Attack the idea before reality does"},
    };
    // Stops the test on a mismatch, because the loop below indexes all() up to 4.
    ASSERT_EQ(DeckStyle::all().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const DeckStyle& style = DeckStyle::of(rows[i].deck);
        EXPECT_EQ(style.deck, rows[i].deck);
        EXPECT_EQ(style.color, rgb(rows[i].color));
        EXPECT_EQ(style.icon, rows[i].icon);
        EXPECT_EQ(style.label, QString::fromUtf8(rows[i].label));
        EXPECT_EQ(style.tagline, QString::fromUtf8(rows[i].tagline));
        EXPECT_EQ(DeckStyle::all()[i], style);
    }
}

TEST(DecisionStyleTest, labelsIconsAndColours)
{
    struct Row {
        Decision decision;
        const char* label;
        AppIcon icon;
        unsigned color;
    };
    const Row rows[] = {
        {Decision::build, "BUILD", AppIcons::rocketLaunch, 0x16A34A},
        {Decision::test, "TEST", AppIcons::science, 0x2563EB},
        {Decision::park, "PARK", AppIcons::pauseCircleOutline, 0x78716C},
        {Decision::kill, "KILL", AppIcons::block, 0xDC2626},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DecisionStyle::label(row.decision), QString::fromUtf8(row.label));
        EXPECT_EQ(DecisionStyle::icon(row.decision), row.icon);
        EXPECT_EQ(DecisionStyle::color(row.decision), rgb(row.color));
    }
}

TEST(AppThemeTest, filledButtonsInkOnBackgroundInBothThemes)
{
    const AppTheme light = AppTheme::light();
    EXPECT_EQ(light.filledButton.background, rgb(0x1C1917));
    EXPECT_EQ(light.filledButton.foreground, rgb(0xF8F6F2));
    const AppTheme dark = AppTheme::dark();
    EXPECT_EQ(dark.filledButton.background, rgb(0xFAFAF9));
    EXPECT_EQ(dark.filledButton.foreground, rgb(0x1C1917));
    EXPECT_EQ(dark.elevatedButton, dark.filledButton);
    EXPECT_EQ(light.filledButton.minHeight, 56);
    EXPECT_EQ(light.filledButton.radius, 16);
    EXPECT_EQ(light.filledButton.text.size, 16);
    EXPECT_EQ(light.filledButton.text.weight, 700);
    EXPECT_EQ(light.filledButton.text.letterSpacing, 0.4);
    EXPECT_EQ(light.outlinedButton.background.alpha(), 0);
    EXPECT_EQ(light.outlinedButton.borderColor, light.paletteOrLight().border);
    EXPECT_TRUE(dark.isDark);
    EXPECT_TRUE(dark.colorScheme.dark);
    EXPECT_EQ(dark.scaffoldBackground, rgb(0x1C1917));
}

TEST(AppThemeTest, colorSchemeRolesComeFromThePalette)
{
    const AppTheme t = AppTheme::dark();
    const AppPalette& p = AppPalette::dark();
    EXPECT_EQ(t.colorScheme.primary, p.ink);
    EXPECT_EQ(t.colorScheme.secondary, p.ink);
    EXPECT_EQ(t.colorScheme.onPrimary, p.background);
    EXPECT_EQ(t.colorScheme.onError, p.background);
    EXPECT_EQ(t.colorScheme.error, rgb(0xDC2626));
    EXPECT_EQ(t.colorScheme.surface, p.surface);
    EXPECT_EQ(t.colorScheme.surfaceContainerLowest, p.surface);
    EXPECT_EQ(t.colorScheme.surfaceContainerLow, p.background);
    EXPECT_EQ(t.colorScheme.surfaceContainer, p.background);
    EXPECT_EQ(t.colorScheme.onSurfaceVariant, p.inkMuted);
    EXPECT_EQ(t.colorScheme.outline, p.border);
    EXPECT_EQ(t.input.focusedBorder, (InputBorder{p.ink, 1.5, 16}));
    EXPECT_EQ(t.input.errorBorder, (InputBorder{rgb(0xDC2626), 1, 16}));
    EXPECT_EQ(t.navigationBar.height, 68);
    EXPECT_EQ(t.navigationBar.indicator.rgb(), p.ink.rgb());
    // Colour and alpha are compared apart. QColor keeps alpha in 16 bits, so 0.08 comes back
    // within the tolerance; an alpha rounded to 8 bits, 20/255 or 0.0784, would not.
    EXPECT_NEAR(t.navigationBar.indicator.alphaF(), 0.08, 1e-4);
}

TEST(AppThemeTest, textThemeRestylesTheRolesAndColoursThemInk)
{
    const AppTheme t = AppTheme::light();
    const TextTheme& x = t.textTheme;
    struct Row {
        const TextStyle& style;
        qreal size;
        int weight;
        std::optional<qreal> height;
        qreal spacing;
    };
    const Row rows[] = {
        {x.displaySmall, 36, 700, 1.2, -0.8},
        {x.headlineLarge, 32, 700, 1.25, -0.5},
        {x.headlineMedium, 28, 700, 1.25, -0.4},
        {x.headlineSmall, 24, 600, 1.4, 0},
        {x.titleLarge, 22, 700, 28.0 / 22, 0},
        {x.titleMedium, 16, 600, 1.5, 0.15},
        {x.titleSmall, 14, 600, 20.0 / 14, 0.1},
        {x.bodyLarge, 16, 400, 1.5, 0.5},
        {x.bodyMedium, 14, 400, 1.5, 0.25},
        {x.bodySmall, 12, 400, 1.45, 0.4},
        {x.labelLarge, 14, 700, 20.0 / 14, 1.2},
        {x.labelMedium, 12, 700, 16.0 / 12, 1.0},
        {x.labelSmall, 12, 700, 16.0 / 11, 0.8},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.style.size, row.size);
        EXPECT_EQ(row.style.weight, row.weight);
        ASSERT_TRUE(row.style.height.has_value());
        EXPECT_NEAR(*row.style.height, *row.height, 1e-9);
        EXPECT_EQ(row.style.letterSpacing, row.spacing);
    }
    EXPECT_EQ(x.bodyMedium.color, AppPalette::light().ink);
    EXPECT_EQ(x.displayLarge.color, AppPalette::light().ink);
    EXPECT_EQ(x.labelSmall.color, AppPalette::light().inkMuted);

    const TextStyle section = AppTextStyles::sectionLabel(x);
    EXPECT_EQ(section.letterSpacing, 1.5);
    EXPECT_EQ(section.size, 12);
    const TextStyle stat = AppTextStyles::stat(x);
    EXPECT_EQ(stat.weight, 700);
    EXPECT_EQ(stat.size, 22);
    EXPECT_TRUE(stat.tabularFigures);
}

TEST(AppThemeTest, fontsUseTheThaiFamilyAndScaleTheSizeOnly)
{
    const TextStyle style = AppTheme::light().textTheme.labelLarge;
    // At scale 1.5 the size 14 becomes 21 pixels, while the letter spacing stays 1.2 and does not
    // grow to 1.8. The line height does scale: 14 times 20/14 times 1.5 is 30.
    const QFont font = style.font(1.5);
    EXPECT_EQ(font.families().value(0), QStringLiteral("Noto Sans Thai"));
    EXPECT_EQ(font.pixelSize(), 21);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_NEAR(font.letterSpacing(), 1.2, 1.0 / 32); // Qt keeps it in 1/64 px
    EXPECT_NEAR(style.lineHeight(1.5), 30.0, 1e-9);
}

TEST(AppThemeTest, italicStylesGiveItalicFontsAndOthersUpright)
{
    const TextStyle style = AppTheme::light().textTheme.bodyMedium;
    EXPECT_FALSE(style.font(1.0).italic());
    const TextStyle slanted = style.withItalic();
    EXPECT_TRUE(slanted.font(1.0).italic());
    EXPECT_EQ(slanted.size, style.size);
    EXPECT_FALSE(slanted.withItalic(false).font(1.0).italic());
}

TEST(AppThemeTest, aStruckOutStyleStrikesItsFontAndKeepsTheRest)
{
    const TextStyle style = AppTheme::light().textTheme.bodySmall;
    EXPECT_FALSE(style.font(1.0).strikeOut());
    const TextStyle struck = style.withStrikeOut();
    EXPECT_TRUE(struck.font(1.0).strikeOut());
    EXPECT_EQ(struck.font(1.0).pixelSize(), style.font(1.0).pixelSize());
    // The strike flag takes part in comparing styles, so two styles that differ in nothing else
    // are not equal.
    EXPECT_NE(struck, style);
    EXPECT_FALSE(struck.withStrikeOut(false).font(1.0).strikeOut());
}

TEST(AppThemeTest, styleSheetCarriesThePaletteAndScaledSizes)
{
    // The sheet is checked as plain text, so spacing, order and lower-case hex matter. The
    // button's 16 at scale 1.25 gives the 20px, and in the dark theme its background is the light
    // ink.
    const QString sheet = AppTheme::dark().styleSheet(1.25);
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton { background-color: #fafaf9; color: #1c1917;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-size: 20px; font-weight: 700;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-color: #dc2626")));
}

TEST(ThemeControllerTest, textScaleIsClampedToItsRange)
{
    struct Row {
        qreal platform;
        qreal applied;
    };
    // The range runs from 0.9 to 1.6 with both ends allowed: 2.0 falls to 1.6, 0.5 rises to 0.9,
    // and values inside pass unchanged.
    for (const Row row : {Row{2.0, 1.6}, Row{0.5, 0.9}, Row{1.0, 1.0}, Row{1.25, 1.25}, Row{1.6, 1.6}, Row{0.9, 0.9}})
        EXPECT_EQ(ThemeController::clampTextScale(row.platform), row.applied);
    ThemeController controller;
    controller.setPlatformTextScale(2.0);
    EXPECT_EQ(controller.textScale(), 1.6);
    // currentTextScale() takes no controller, so the scale set on one reaches code that has none
    // at hand; the clamped 1.6 arrives there, not 2.0.
    EXPECT_EQ(currentTextScale(), 1.6);
    controller.setPlatformTextScale(1.0);
    EXPECT_EQ(currentTextScale(), 1.0);
}

TEST(ThemeControllerTest, ofFindsTheNearestAttachedRootAndForgetsDetachedOnes)
{
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* leaf = new QWidget(inner);
    EXPECT_EQ(ThemeController::of(leaf), nullptr);

    ThemeController outerTheme;
    outerTheme.attach(&outer);
    EXPECT_EQ(ThemeController::of(leaf), &outerTheme);
    EXPECT_EQ(ThemeController::of(&outer), &outerTheme);
    {
        // Destroyed at the end of this block while inner lives on, so the lookup from leaf must
        // then move up to outer again.
        ThemeController innerTheme(true);
        innerTheme.attach(inner);
        EXPECT_EQ(ThemeController::of(leaf), &innerTheme); // the nearest root decides
        EXPECT_EQ(ThemeController::of(&outer), &outerTheme);
    }
    EXPECT_EQ(ThemeController::of(leaf), &outerTheme); // a destroyed controller is gone

    QWidget other;
    outerTheme.attach(&other); // moved: the old root no longer carries it
    EXPECT_EQ(ThemeController::of(leaf), nullptr);
    EXPECT_EQ(ThemeController::of(&other), &outerTheme);
    {
        auto* doomed = new QWidget;
        ThemeController onDoomed;
        onDoomed.attach(doomed);
        delete doomed; // a root destroyed before its controller carries nothing
        // The new widget may get the address of the deleted one. A root remembered by its address
        // alone would then hand a stale controller to a widget that never had one.
        auto* reused = new QWidget;
        EXPECT_EQ(ThemeController::of(reused), nullptr);
        delete reused;
    }
    outerTheme.attach(nullptr);
    EXPECT_EQ(ThemeController::of(&other), nullptr);
}

TEST(PaletteContextTest, viewWithoutThemeGetsTheLightPaletteAndUnderOneItsColours)
{
    QWidget loose;
    EXPECT_EQ(PaletteContext::palette(&loose), AppPalette::light());
    // A null view gets the light palette just as a view under no controller does, so callers need
    // not check for a theme first.
    EXPECT_EQ(PaletteContext::palette(nullptr), AppPalette::light());

    QWidget root;
    auto* child = new QWidget(&root);
    ThemeController controller(true);
    controller.attach(&root);
    EXPECT_EQ(PaletteContext::palette(child), AppPalette::dark());
    EXPECT_TRUE(PaletteContext::theme(child).isDark);
    // attach() also writes the root's own QPalette, which the widgets beneath it inherit.
    EXPECT_EQ(root.palette().color(QPalette::Window), AppPalette::dark().background);

    // Not shown: the change applies at once.
    controller.setDark(false);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(PaletteContext::palette(child), AppPalette::light());
    // The shadow takes the palette's ink at 0.06 alpha, and asked for now it follows the light
    // palette set just above. An alpha rounded to 8 bits, 15/255 or 0.0588, would miss the
    // tolerance.
    const Shadow card = AppShadows::card(child).front();
    EXPECT_EQ(card.color.rgb(), AppPalette::light().ink.rgb());
    EXPECT_NEAR(card.color.alphaF(), 0.06, 1e-4);
    EXPECT_EQ(card.offset, QPointF(0, 8));
    EXPECT_EQ(card.blurRadius, 24);
    const Shadow raised = AppShadows::raised(child).front();
    EXPECT_NEAR(raised.color.alphaF(), 0.10, 1e-4);
    EXPECT_EQ(raised.offset, QPointF(0, 12));
    EXPECT_EQ(raised.blurRadius, 28);
}

// A root whose first frame shows no stock widget takes its palette at once
// and its style sheet only when asked: the sheet it then gets is the one of
// the theme the latest change left, and later changes set it again.
TEST(PaletteContextTest, aHeldStyleSheetIsSetOnlyOnceAppliedAndFollowsTheLatestTheme)
{
    QWidget root;
    auto* label = new QLabel(QStringLiteral("text"), &root);
    ThemeController controller(false);
    controller.attach(&root, ThemeController::StyleSheet::later);
    EXPECT_TRUE(controller.styleSheetHeld());
    EXPECT_TRUE(root.styleSheet().isEmpty());
    EXPECT_EQ(root.palette().color(QPalette::Window), AppPalette::light().background);

    // A change while it is held reaches the palette, not the style sheet.
    controller.setDark(true);
    EXPECT_TRUE(root.styleSheet().isEmpty());
    EXPECT_EQ(root.palette().color(QPalette::Window), AppPalette::dark().background);

    controller.applyStyleSheet();
    EXPECT_FALSE(controller.styleSheetHeld());
    EXPECT_EQ(root.styleSheet(), AppTheme::dark().styleSheet(1.0));
    // The label has never been shown, so Qt has not yet polished it; without this call its palette
    // need not carry the sheet's colours.
    label->ensurePolished();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), AppPalette::dark().ink);

    // Applied once: a second call changes nothing, a change restyles.
    controller.applyStyleSheet();
    EXPECT_EQ(root.styleSheet(), AppTheme::dark().styleSheet(1.0));
    controller.setDark(false);
    EXPECT_EQ(root.styleSheet(), AppTheme::light().styleSheet(1.0));
    controller.setPlatformTextScale(1.3);
    EXPECT_EQ(root.styleSheet(), AppTheme::light().styleSheet(1.3));

    // Attached at once, as by default, nothing is held.
    QWidget other;
    ThemeController now(false);
    now.attach(&other);
    EXPECT_FALSE(now.styleSheetHeld());
    EXPECT_EQ(other.styleSheet(), AppTheme::light().styleSheet(1.0));
}

TEST(PaletteContextTest, shownWindowAnimatesThePaletteToItsTarget)
{
    QWidget root;
    root.resize(100, 100);
    ThemeController controller(false);
    controller.attach(&root);
    // The root must be visible, since on a hidden one setDark() applies at once and there would be
    // no animation to watch.
    root.show();
    std::vector<AppPalette> seen;
    QObject::connect(&controller, &ThemeController::paletteChanged, [&] { seen.push_back(controller.palette()); });
    controller.setDark(true);
    EXPECT_TRUE(controller.isAnimating());
    // theme() names the target as soon as the change starts, while palette() moves there in steps.
    // Code that wants the colours of the moment has to read palette().
    EXPECT_EQ(controller.theme().paletteOrLight(), AppPalette::dark());
    // Runs for 200 ms of real animation time.
    ASSERT_TRUE(qm::test::runUntil([&] { return !controller.isAnimating(); }));
    ASSERT_FALSE(seen.empty());
    // The last step reported must be the target itself, not a colour close to it.
    EXPECT_EQ(seen.back(), AppPalette::dark());
    EXPECT_EQ(controller.palette(), AppPalette::dark());
}

TEST(DesktopAppearanceTest, portalSchemeValues)
{
    // Three answers: true for dark, false for light, and no value for 0 or a number not known
    // here, so that a missing preference is not mistaken for light.
    EXPECT_EQ(DesktopAppearance::schemeFromPortal(0), std::nullopt);
    EXPECT_EQ(DesktopAppearance::schemeFromPortal(1), true);
    EXPECT_EQ(DesktopAppearance::schemeFromPortal(2), false);
    EXPECT_EQ(DesktopAppearance::schemeFromPortal(7), std::nullopt);
    EXPECT_TRUE(DesktopAppearance::isDarkColor(20));
    EXPECT_FALSE(DesktopAppearance::isDarkColor(240));

    DesktopAppearance appearance;
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
    appearance.setState({true, 1.2, false});
    EXPECT_TRUE(appearance.isDark());
    // Setting an equal state again must stay silent: changes is still 1 after this second call.
    appearance.setState({true, 1.2, false});
    EXPECT_EQ(changes, 1);
    appearance.setState({false, 1.0, true});
    EXPECT_FALSE(appearance.isDark());
    EXPECT_TRUE(appearance.disableAnimations());
}

TEST(ShadowTest, paintsABlurredShadowBelowTheRectangle)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The offset of 12 moves the shadow to rows 62 to 162, its middle at row 112. The samples go
    // down column 100: row 110 well inside, 165 just past the lower edge and 199 far below it.
    paintShadow(painter, QRectF(50, 50, 100, 100), 28, Shadow{QColor(0, 0, 0, 128), QPointF(0, 12), 32});
    painter.end();
    // Darkest under the middle of the rectangle, fading out beyond its edge.
    const int centre = qGray(image.pixel(100, 110));
    const int edge = qGray(image.pixel(100, 165));
    const int far = qGray(image.pixel(100, 199));
    EXPECT_LT(centre, edge);
    EXPECT_LT(edge, far);
    EXPECT_EQ(qGray(image.pixel(2, 2)), 255);
}

// A long card's shadow is stretched from a shorter card's: it must be the
// very picture the whole card blurred would give, at every size, corner,
// blur and pixel ratio, also where the stand-in is no shorter (a small
// card, a ratio between whole pixels).
TEST(ShadowTest, aLongCardsShadowIsThePictureOfTheWholeCardBlurred)
{
    struct Case {
        QSize size;
        qreal radius;
        qreal blur;
        qreal dpr;
    };
    // At a ratio of 1.25 a width of 531 is 663.75 pixels, so the card's edge falls inside a pixel.
    const Case cases[] = {
        {{531, 72}, 28, 24, 1},   {{637, 72}, 28, 24, 1},   {{204, 104}, 28, 24, 1}, {{72, 420}, 20, 28, 1},
        {{600, 500}, 16, 32, 1},  {{531, 72}, 28, 24, 2},   {{300, 90}, 12.5, 8, 2}, {{900, 64}, 40, 24, 1},
        {{400, 300}, 0, 4, 1},    {{531, 72}, 28, 24, 1.25}, {{40, 40}, 12, 24, 1},  {{250, 60}, 8, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 radius %3 blur %4 at %5")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.radius)
                         .arg(c.blur)
                         .arg(c.dpr)
                         .toStdString());
        // Turns the blur into the spread given to both functions: a blur of 24 gives about 14.36,
        // one of 2 about 1.65.
        const qreal sigma = c.blur * 0.57735 + 0.5;
        const QImage whole = blurredRoundedRect(c.size, c.radius, sigma, c.dpr);
        // Black leaves the blur in the alpha channel alone, so the 32-bit picture can be compared
        // with the mask, which holds one byte per pixel.
        const QImage picture = shadowPicture(c.size, c.radius, sigma, c.dpr, Qt::black);
        // Both images are read by whole's size below, so a smaller picture would be read past its
        // end.
        ASSERT_EQ(picture.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x)
                differing += qAlpha(line[x]) != whole.constScanLine(y)[x];
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(whole.constScanLine(whole.height() / 2)[whole.width() / 2], 0); // something was drawn
    }
}

// The shadow's blur, pixel for pixel: three passes, each a box of
// round(0.94 sigma) pixels either side along every row and then down every
// column, the edge pixels repeated past the picture's edges, each sum divided
// down. Drawn here the plain way, one pixel and one clamp at a time.
TEST(ShadowTest, theBlurIsThreeBoxPassesWithTheEdgesRepeated)
{
    // Returns one int per pixel, row by row. For the 140 by 72 card at blur 24 and ratio 1, sigma
    // is about 14.36, the room 44, the mask 228 by 160 and the box 13, so each average takes 27
    // pixels.
    const auto reference = [](QSize size, qreal radius, qreal sigma, qreal dpr) {
        // The card's rounded rectangle, 3 sigma of room around it.
        const int room = int(std::ceil(sigma * 3));
        QImage mask(((QSizeF(size) + QSizeF(2 * room, 2 * room)) * dpr).toSize(), QImage::Format_Alpha8);
        // A new QImage holds undefined bytes, and the painter fills in the card's area alone.
        mask.fill(0);
        QPainter card(&mask);
        card.setRenderHint(QPainter::Antialiasing);
        card.setPen(Qt::NoPen);
        card.setBrush(Qt::black);
        card.scale(dpr, dpr);
        card.drawRoundedRect(QRectF(QPointF(room, room), QSizeF(size)), radius, radius);
        card.end();
        // The spread is in logical units and the box in pixels, so the ratio comes in here: blur 8
        // at ratio 2 gives 5.12 * 2 * 0.94, about 9.62, and so a box of 10.
        const int box = std::max(0, int(std::lround(sigma * dpr * 0.94)));
        const int w = mask.width();
        const int h = mask.height();
        std::vector<int> a(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a[size_t(y * w + x)] = mask.constScanLine(y)[x];
        // A position beyond an edge reads the edge pixel, so each window keeps 2 * box + 1 values
        // and the divisor below is the same everywhere.
        const auto at = [&](const std::vector<int>& v, int x, int y) {
            return v[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
        };
        // A box of 0 would average a pixel with nothing but itself, so the passes can be left out.
        for (int pass = 0; pass < 3 && box > 0; ++pass) {
            // Rows come before columns in each pass. The order can show in the result, because the
            // division drops a remainder after each direction.
            for (const bool alongRows : {true, false}) {
                // A second buffer, because a window must read the values from before this
                // direction, not ones already averaged.
                std::vector<int> b(a.size());
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        int sum = 0;
                        for (int d = -box; d <= box; ++d)
                            sum += alongRows ? at(a, x + d, y) : at(a, x, y + d);
                        // Whole-number division rounds down: with a window of 27, a sum of 26
                        // gives 0. Rounding to nearest would change pixels and fail the exact
                        // comparison.
                        b[size_t(y * w + x)] = sum / (2 * box + 1);
                    }
                }
                a = std::move(b);
            }
        }
        return a;
    };
    struct Case {
        QSize size;
        qreal radius;
        qreal blur;
        qreal dpr;
    };
    // Among them cards whose straight sides give rows that repeat, short and
    // tall.
    const Case cases[] = {{{140, 72}, 28, 24, 1}, {{111, 104}, 28, 24, 1}, {{60, 30}, 12.5, 8, 2},
                          {{40, 40}, 12, 2, 3},   {{50, 20}, 4, 1, 1},     {{40, 90}, 12, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 blur %3 at %4")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.blur)
                         .arg(c.dpr)
                         .toStdString());
        const qreal sigma = c.blur * 0.57735 + 0.5;
        const QImage blurred = blurredRoundedRect(c.size, c.radius, sigma, c.dpr);
        const std::vector<int> expected = reference(c.size, c.radius, sigma, c.dpr);
        ASSERT_EQ(size_t(blurred.width() * blurred.height()), expected.size());
        int differing = 0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x)
                differing += blurred.constScanLine(y)[x] != expected[size_t(y * blurred.width() + x)];
        EXPECT_EQ(differing, 0);
    }
}

TEST(ShadowTest, theSameShadowInAnotherColourIsPaintedInThatColour)
{
    const auto paintedAt = [](QColor color) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintShadow(painter, QRectF(50, 50, 100, 100), 28, Shadow{color, QPointF(0, 12), 32});
        painter.end();
        return image.pixelColor(100, 160);
    };
    const QColor red = paintedAt(QColor(255, 0, 0, 160));
    const QColor blue = paintedAt(QColor(0, 0, 255, 160));
    // On white, a red shadow leaves red high and pulls blue down, so comparing the two channels
    // shows the tint without fixing its strength.
    EXPECT_GT(red.red(), red.blue());
    EXPECT_GT(blue.blue(), blue.red());
    // Red once more after blue: a kept picture has to be found by its colour too, or this could
    // come out blue.
    EXPECT_EQ(paintedAt(QColor(255, 0, 0, 160)), red);
}

// The picture's colour is the blurred mask filled with the colour through it
// (the painter's source-in), pixel for pixel, at any colour and alpha.
TEST(ShadowTest, thePictureIsTheBlurredMaskFilledWithTheColour)
{
    const QSize size(120, 60);
    const qreal sigma = 24 * 0.57735 + 0.5;
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage mask = blurredRoundedRect(size, 28, sigma, dpr);
        // The alphas run from 1 to 255. At 1 the premultiplied grey, 90 / 255, rounds to 0, so
        // rounding at the faint end is covered as well.
        for (const QColor& color : {QColor(0, 0, 0, 15), QColor(255, 255, 255, 26), QColor(201, 77, 13, 160),
                                    QColor(12, 140, 255, 255), QColor(90, 90, 90, 1)}) {
            SCOPED_TRACE(color.name(QColor::HexArgb).toStdString() + " at " + std::to_string(dpr));
            QImage expected(mask.size(), QImage::Format_ARGB32_Premultiplied);
            expected.setDevicePixelRatio(dpr);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            // The mask goes down first, because source-in keeps the colour in proportion to the
            // alpha already there; on the empty image it would paint nothing.
            painter.drawImage(QPointF(0, 0), mask);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // The painter works in logical units on an image with a pixel ratio, so the size in
            // pixels is divided by dpr to match the image's area.
            painter.fillRect(QRectF(QPointF(0, 0), QSizeF(expected.size()) / dpr), color);
            painter.end();
            const QImage picture = shadowPicture(size, 28, sigma, dpr, color);
            ASSERT_EQ(picture.size(), expected.size());
            EXPECT_EQ(picture.devicePixelRatio(), dpr);
            int differing = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    differing += picture.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

// A shadow not painted before is blurred once; painting it again reuses
// that blur.
TEST(ShadowTest, eachShadowIsBlurredOnceHoweverOftenItIsPainted)
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const auto paint = [&](QColor color) {
        // A size, radius and blur that no other test here uses. A picture kept from an earlier
        // test could otherwise be found, and the first paint would not count as a blur.
        paintShadow(painter, QRectF(40, 40, 173, 219), 19, Shadow{color, QPointF(0, 5), 21.5});
    };
    // The count runs on across tests, so it is compared with its value at the start and not with
    // zero.
    const int before = shadowBlurCount();
    paint(QColor(3, 5, 7, 40));
    EXPECT_EQ(shadowBlurCount(), before + 1);
    for (int i = 0; i < 3; ++i)
        paint(QColor(3, 5, 7, 40));
    EXPECT_EQ(shadowBlurCount(), before + 1);
    // Each colour is a picture of its own.
    paint(QColor(200, 10, 10, 90));
    EXPECT_EQ(shadowBlurCount(), before + 2);
}

// A page with a stock label on it under a theme, as the app's window holds
// its pages: both follow a change of theme.
TEST(ThemeControllerTest, pagesAndStockLabelsFollowAChangeOfTheme)
{
    QWidget root;
    ThemeController controller(false);
    controller.attach(&root);
    auto* page = new QWidget(&root);
    markAppPage(page);
    auto* label = new QLabel(QStringLiteral("INK INK INK"), page);
    // Large bold letters have strokes wide enough to hold pixels of pure ink; in thin text,
    // smoothing would mix ink and page and weaken the limits below.
    label->setFont(QFont(label->font().family(), 24, QFont::Bold));
    auto* column = new QVBoxLayout(&root);
    // No margins, so the page covers the whole root and a place in the page is the same place in
    // the picture; the label's geometry() is relative to the page.
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    auto* inPage = new QVBoxLayout(page);
    inPage->setContentsMargins(20, 20, 20, 20);
    inPage->addWidget(label);
    root.resize(300, 120);
    EXPECT_TRUE(isAppPage(page));
    EXPECT_FALSE(isAppPage(label));

    struct Look {
        QColor background;
        int darkest = 255;
        int lightest = 0;
    };
    const auto look = [&] {
        const QImage image = root.grab().toImage();
        Look seen{image.pixelColor(5, 5)};
        const QRect text = label->geometry();
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const int gray = qGray(image.pixel(x, y));
                seen.darkest = std::min(seen.darkest, gray);
                seen.lightest = std::max(seen.lightest, gray);
            }
        }
        return seen;
    };
    const Look light = look();
    EXPECT_EQ(light.background, AppPalette::light().background);
    // The light theme's ink has a grey value of 25 and its page 246, so 80 separates them with
    // room for smoothing. In the dark theme the ink is 249 on a page of 25.
    EXPECT_LT(light.darkest, 80); // dark ink on the light page

    controller.setDark(true, false);
    const Look dark = look();
    EXPECT_EQ(dark.background, AppPalette::dark().background);
    EXPECT_GT(dark.lightest, 175); // light ink on the dark page
}

TEST(AppIconTest, glyphTextsAreTheFontsCodepoints)
{
    EXPECT_EQ(iconText(AppIcons::home), QString(QChar(0xe88a)));
    // Both variants share one codepoint and are told apart by the outlined flag, so the text alone
    // does not say which is meant.
    EXPECT_EQ(AppIcons::homeOutlined.codepoint, AppIcons::home.codepoint);
    EXPECT_TRUE(AppIcons::homeOutlined.outlined);
    EXPECT_TRUE(AppIcon{}.isNull());
}

TEST(FontWarmUpTest, warmsOneFontATurnLeavesTheWindowAsItWasAndStopsWithIt)
{
    // Held by a pointer so that the test can destroy the window in the middle of a warm-up. The
    // controller attached to it then outlives its root.
    auto window = std::make_unique<QWidget>();
    ThemeController controller(false);
    controller.attach(window.get());
    const int children = int(window->children().size());
    int turns = 0;
    bool done = false;
    warmUpFonts(window.get(), [&done] { done = true; });
    // The controls it reads the style sheet's fonts off are gone again.
    EXPECT_EQ(window->children().size(), children);
    EXPECT_FALSE(done);
    // Each sendPostedEvents() gives the warm-up a turn; the limit of 100 ends the test with a
    // failure instead of a hang if done never comes.
    while (!done && turns < 100) {
        QCoreApplication::sendPostedEvents();
        ++turns;
    }
    EXPECT_TRUE(done);
    // The fifteen roles and their bold, the two named styles, the stock
    // controls and the icon sizes, one a turn.
    EXPECT_GT(turns, 17);

    done = false;
    warmUpFonts(window.get(), [&done] { done = true; });
    QCoreApplication::sendPostedEvents();
    window.reset();
    // As many turns as the first run was allowed to finish in, so silence here means the work
    // stopped with the window and was not just slow.
    for (int turn = 0; turn < 100; ++turn)
        QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(done);
}

} // namespace
} // namespace qm

// Every text the theme colours reads against what the theme puts behind it,
// in both themes: 4.5:1, or 3:1 for large text.

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/decision_style.h"
#include "core/theme/deck_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace contrast_test {

struct Behind {
    const char* name;
    QColor color;
};

std::vector<Behind> surfacesOf(const AppPalette& p)
{
    return {{"background", p.background}, {"surface", p.surface}, {"surfaceAlt", p.surfaceAlt}};
}

struct Theme {
    const char* name;
    AppTheme theme;
};

std::vector<Theme> themes()
{
    return {{"light", AppTheme::light()}, {"dark", AppTheme::dark()}};
}

double needed(const TextStyle& style)
{
    return AppColors::isLargeText(style.size, style.weight) ? AppColors::kLargeTextContrast
                                                            : AppColors::kTextContrast;
}

std::string hex(const QColor& c)
{
    return c.name().toStdString();
}

TEST(ContrastTest, everyTextRoleReadsOnEverySurfaceOfItsTheme)
{
    for (const Theme& t : themes()) {
        const TextTheme& x = t.theme.textTheme;
        const std::vector<std::pair<const char*, TextStyle>> roles = {
            {"displaySmall", x.displaySmall},   {"headlineLarge", x.headlineLarge},
            {"headlineMedium", x.headlineMedium}, {"headlineSmall", x.headlineSmall},
            {"titleLarge", x.titleLarge},       {"titleMedium", x.titleMedium},
            {"titleSmall", x.titleSmall},       {"bodyLarge", x.bodyLarge},
            {"bodyMedium", x.bodyMedium},       {"bodySmall", x.bodySmall},
            {"labelLarge", x.labelLarge},       {"labelMedium", x.labelMedium},
            {"labelSmall", x.labelSmall},       {"sectionLabel", AppTextStyles::sectionLabel(x)},
            {"stat", AppTextStyles::stat(x)},   {"hint", t.theme.input.hint},
            {"chip", t.theme.chip.label},       {"navigation", t.theme.navigationBar.label},
            // Secondary text of every role is the muted ink.
            {"muted body small", x.bodySmall.withColor(t.theme.paletteOrLight().inkMuted)},
        };
        for (const auto& [role, style] : roles)
            for (const Behind& behind : surfacesOf(t.theme.paletteOrLight()))
                EXPECT_GE(AppColors::contrast(style.color, behind.color), needed(style))
                    << t.name << " " << role << " " << hex(style.color) << " on " << behind.name << " "
                    << hex(behind.color);
    }
}

// A field at rest is found by its outline: 3:1 on every surface of its
// theme, as is the outline of any control drawn with the same colour.
TEST(ContrastTest, aFieldsOutlineReadsOnEverySurfaceOfItsTheme)
{
    for (const Theme& t : themes()) {
        const AppPalette& palette = t.theme.paletteOrLight();
        const QColor outline = t.theme.input.border.color;
        EXPECT_EQ(outline, AppColors::controlOutline(palette)) << t.name;
        for (const Behind& behind : surfacesOf(palette)) {
            EXPECT_GE(AppColors::contrast(outline, behind.color), AppColors::kNonTextContrast)
                << t.name << " field outline " << hex(outline) << " on " << behind.name << " " << hex(behind.color);
        }
        // No darker than it has to be: the muted ink itself would be a text's weight.
        EXPECT_LT(AppColors::contrast(outline, palette.surface), AppColors::contrast(palette.inkMuted, palette.surface))
            << t.name;
    }
}

// Pages and boxes tinted by a deck or decision colour (the card page at 7 %,
// badges and note boxes at up to 10 %) keep the muted ink readable.
TEST(ContrastTest, mutedTextReadsOnPagesAndBoxesTintedByAnAccent)
{
    std::vector<QColor> accents;
    for (const DeckStyle& deck : DeckStyle::all())
        accents.push_back(deck.color);
    accents.push_back(DecisionStyle::color(Decision::park));
    for (const Theme& t : themes()) {
        const AppPalette& p = t.theme.paletteOrLight();
        for (const QColor& accent : accents)
            for (const QColor& behind : {p.background, p.surface})
                for (const double tint : {0.07, 0.10}) {
                    const QColor tinted = lerpColor(behind, accent, tint);
                    EXPECT_GE(AppColors::contrast(p.inkMuted, tinted), AppColors::kTextContrast)
                        << t.name << " muted on " << hex(accent) << " at " << tint << " over " << hex(behind);
                }
    }
}

TEST(ContrastTest, filledControlsReadTheirLabels)
{
    for (const Theme& t : themes()) {
        const AppTheme& a = t.theme;
        struct Pair {
            const char* name;
            TextStyle text;
            QColor fg;
            QColor bg;
        };
        const std::vector<Pair> pairs = {
            {"filled button", a.filledButton.text, a.filledButton.foreground, a.filledButton.background},
            {"snack bar", a.snackBar.text, a.snackBar.text.color, a.snackBar.background},
            {"selected chip", a.chip.selectedLabel, a.chip.selectedLabel.color, a.chip.selected},
            {"app bar", a.appBar.title, a.appBar.foreground, a.appBar.background},
        };
        for (const Pair& p : pairs)
            EXPECT_GE(AppColors::contrast(p.fg, p.bg), needed(p.text))
                << t.name << " " << p.name << " " << hex(p.fg) << " on " << hex(p.bg);
    }
}

// Deck labels, decision labels, timers and state lines drawn in an accent.
TEST(ContrastTest, accentTextReadsOnEverySurfaceAndKeepsAnAccentThatAlreadyReads)
{
    std::vector<std::pair<std::string, QColor>> accents;
    for (const DeckStyle& deck : DeckStyle::all())
        accents.emplace_back("deck " + deck.label.toStdString(), deck.color);
    for (Decision d : {Decision::build, Decision::test, Decision::park, Decision::kill})
        accents.emplace_back("decision " + DecisionStyle::label(d).toStdString(), DecisionStyle::color(d));
    accents.emplace_back("error", AppColors::error());
    accents.emplace_back("success", AppColors::success());
    accents.emplace_back("warning", AppColors::warning());
    accents.emplace_back("info", AppColors::info());
    for (const Theme& t : themes()) {
        const AppPalette& p = t.theme.paletteOrLight();
        for (const auto& [name, accent] : accents) {
            const QColor text = AppColors::accentText(accent, p);
            for (const Behind& behind : surfacesOf(p))
                EXPECT_GE(AppColors::contrast(text, behind.color), AppColors::kTextContrast)
                    << t.name << " " << name << " " << hex(text) << " on " << behind.name;
            // Badges and pills put the text on a tint of its own accent.
            const qreal tint = 0.12;
            const QColor onTint = AppColors::accentText(accent, p, tint);
            for (const QColor& behind : {p.background, p.surface})
                EXPECT_GE(AppColors::contrast(onTint, AppColors::over(AppColors::withOpacity(accent, tint), behind)),
                          AppColors::kTextContrast)
                    << t.name << " " << name << " " << hex(onTint) << " on its tint over " << hex(behind);
        }
    }
    // Violet reads on the light page as it is; the see deck's yellow does not
    // and turns darker, and the think deck's blue turns lighter in the dark.
    const QColor violet = DeckStyle::of(DeckId::imagine).color;
    EXPECT_EQ(AppColors::accentText(violet, AppPalette::light()), violet);
    const QColor yellow = DeckStyle::of(DeckId::see).color;
    EXPECT_LT(AppColors::relativeLuminance(AppColors::accentText(yellow, AppPalette::light())),
              AppColors::relativeLuminance(yellow));
    const QColor blue = DeckStyle::of(DeckId::think).color;
    EXPECT_GT(AppColors::relativeLuminance(AppColors::accentText(blue, AppPalette::dark())),
              AppColors::relativeLuminance(blue));
}

// The foreground on a coloured fill reads as large text and icons on every
// fixed colour of the theme.
TEST(ContrastTest, theForegroundOnEachFixedColourReadsAsLargeText)
{
    std::vector<QColor> fills;
    for (const DeckStyle& deck : DeckStyle::all())
        fills.push_back(deck.color);
    fills.push_back(DecisionStyle::color(Decision::park));
    for (const QColor& fill : fills)
        EXPECT_GE(AppColors::contrast(AppColors::onColor(fill), fill), AppColors::kLargeTextContrast) << hex(fill);
}

// A quiet line on a fill keeps the fade asked where it reads, fades less
// where it would not, and is the plain foreground where nothing fainter reads.
TEST(ContrastTest, aQuietLineOnAFillFadesOnlyAsFarAsItReads)
{
    for (const DeckStyle& deck : DeckStyle::all()) {
        const QColor on = AppColors::onColor(deck.color);
        for (qreal opacity : {0.75, 0.80, 0.85}) {
            SCOPED_TRACE(deck.label.toStdString() + " " + std::to_string(opacity));
            const QColor quiet = AppColors::quietOnColor(deck.color, opacity);
            EXPECT_EQ(quiet.rgb(), on.rgb());
            const auto ratio = [&deck](const QColor& c) {
                return AppColors::contrast(AppColors::over(c, deck.color), deck.color);
            };
            if (ratio(AppColors::withOpacity(on, opacity)) >= AppColors::kTextContrast) {
                EXPECT_EQ(quiet, AppColors::withOpacity(on, opacity));
            } else if (ratio(on) < AppColors::kTextContrast) {
                EXPECT_EQ(quiet, on);
            } else {
                EXPECT_GT(quiet.alphaF(), opacity);
                EXPECT_LT(quiet.alphaF(), 1.0);
                EXPECT_GE(ratio(quiet), AppColors::kTextContrast);
                // The least fade that reads: a little more would not.
                EXPECT_LT(ratio(AppColors::withOpacity(on, quiet.alphaF() - 0.01)), AppColors::kTextContrast);
            }
        }
    }
    // White on violet at 75 % reads 3.9:1: it comes up; ink on yellow reads as it is.
    EXPECT_GT(AppColors::quietOnColor(DeckStyle::of(DeckId::imagine).color, 0.75).alphaF(), 0.75);
    const QColor yellow = DeckStyle::of(DeckId::see).color;
    EXPECT_EQ(AppColors::quietOnColor(yellow, 0.75), AppColors::withOpacity(AppColors::onColor(yellow), 0.75));
    EXPECT_EQ(AppColors::quietOnColor(DeckStyle::of(DeckId::build).color, 0.85), Qt::white);
}

TEST(ContrastTest, contrastFollowsTheWcagDefinition)
{
    EXPECT_NEAR(AppColors::contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(AppColors::contrast(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(AppColors::contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

} // namespace contrast_test
} // namespace qm

/*
 * Checks the home page's cards and tiles: their colours and texts, how they fit long text, what a
 * screen reader hears and what a tap does. Cards whose stored values alone matter are built on the
 * stack and not shown. Those whose size, accessibility or taps matter go through show(), and a
 * width set afterwards needs a turn of the event loop before the layout is read. Accessibility is
 * asked through Qt's own interface, so the tests see the name and role an assistive tool would
 * get.
 */
#include "support/kit_fixture.h"

#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/text_views.h"
#include "features/home/widgets/daily_hero_card.h"
#include "features/home/widgets/home_card.h"
#include "features/home/widgets/stat_tile.h"

#include <QAccessible>

namespace qm::test {
namespace {

// A widget without an accessible interface gives an empty name, so the comparison fails instead of
// the test crashing.
QString accessibleName(QWidget* w)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
    return node ? node->text(QAccessible::Name) : QString();
}

using HomeCardsTest = KitFixture;

TEST_F(HomeCardsTest, heroCardWithoutADeckIsTheSeeDecksYellowWithInkText)
{
    // With no deck given the card falls back to the see deck, and its colour, icon, label and
    // tagline all follow from that.
    DailyHeroCard card(std::nullopt, QStringLiteral("MONDAY"), [] {});
    EXPECT_EQ(card.cardColor(), QColor(0xF2, 0xB7, 0x05));
    EXPECT_EQ(card.foreground(), QColor(0x1C, 0x19, 0x17));
    EXPECT_EQ(card.coverStyle().deck, DeckId::see);
    EXPECT_EQ(card.coverStyle().icon, AppIcons::visibility);
    EXPECT_EQ(card.coverStyle().label, QStringLiteral("SEE"));
    EXPECT_EQ(card.coverStyle().tagline, QStringLiteral("Find what is worth changing"));
    EXPECT_EQ(card.cover()->objectName(), QStringLiteral("daily_hero_cover"));
    EXPECT_EQ(card.todayLabel()->text(), QStringLiteral("TODAY \u00B7 MONDAY"));
}

TEST_F(HomeCardsTest, heroCardForTheThinkDeckIsBlueWithWhiteText)
{
    DailyHeroCard card(DeckId::think, QStringLiteral("TUESDAY"), [] {});
    EXPECT_EQ(card.cardColor(), QColor(0x25, 0x63, 0xEB));
    EXPECT_EQ(card.foreground(), QColor(Qt::white));
    EXPECT_EQ(card.coverStyle().deck, DeckId::think);
}

TEST_F(HomeCardsTest, heroCardIsOneButtonAndRunsItsActionOnATap)
{
    int taps = 0;
    auto* card = show(new DailyHeroCard(DeckId::build, QStringLiteral("FRIDAY"), [&] { ++taps; }));
    EXPECT_EQ(card->height(), 188);
    QWidget* node = card->pressScale();
    // A screen reader meets one button with no children. The texts inside are joined into its
    // name, so they are not read a second time.
    EXPECT_TRUE(Accessibility::isSingleNode(node));
    // The spoken name leaves out the middle dot that the visible today label has between TODAY and
    // the weekday.
    EXPECT_EQ(accessibleName(node), QStringLiteral("Daily card. One question. One insight. TODAY FRIDAY"));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(node);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->childCount(), 0);
    // The tap lands on the content inside the press area, where a user's finger would be, and must
    // still run the action once.
    tap(card->pressScale()->child());
    EXPECT_EQ(taps, 1);
}

TEST_F(HomeCardsTest, homeCardCutsTitleAndSubtitleAtTwoLinesButReadsThemWhole)
{
    const QString title = QStringLiteral("How might we shorten the weekly approval chain for purchase orders across "
                                         "three departments without losing oversight?");
    const QString subtitle = QStringLiteral("Guided Sprint · card 3 of 7 · Yesterday — and a longer tail that keeps "
                                            "going past the second line");
    int taps = 0;
    auto* card = show(new HomeCard(KitIcons::arrowForward, title, subtitle, [&] { ++taps; }));
    // Narrow enough that both texts need more than two lines. The loop turn after it lets the
    // labels take their new width before they are measured.
    card->setFixedWidth(260);
    QApplication::processEvents();
    for (KitText* text : {card->titleLabel(), card->subtitleLabel()}) {
        EXPECT_EQ(text->maxLines(), 2);
        // lineCountFor gives the lines the whole text would need at this width, visibleLines those
        // that are painted. More than 2 against exactly 2 shows that text was really cut.
        EXPECT_GT(text->lineCountFor(text->width()), 2);
        EXPECT_EQ(text->visibleLines().size(), 2);
        EXPECT_TRUE(text->isElided());
    }
    QWidget* node = card->accessibleNode();
    // The name is built from the full strings, so the cut on screen loses nothing for a screen
    // reader.
    EXPECT_EQ(accessibleName(node), title + QStringLiteral(". ") + subtitle);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(node)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(node)->childCount(), 0);
    EXPECT_TRUE(card->card()->isTappable());
    tap(card->card()->child());
    EXPECT_EQ(taps, 1);
}

TEST_F(HomeCardsTest, statTileReadsLabelAndValueAndShrinksAWideValue)
{
    // The value comes first in the constructor and the label second, but the accessible name reads
    // the label first: "See concrete: 1,234,567,890%".
    auto* tile = show(new StatTile(QStringLiteral("1,234,567,890%"), QStringLiteral("See concrete"), KitIcons::check));
    tile->setObjectName(QStringLiteral("stat_see_concrete"));
    tile->setFixedWidth(100);
    QApplication::processEvents();
    EXPECT_EQ(accessibleName(tile), QStringLiteral("See concrete: 1,234,567,890%"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tile)->role(), QAccessible::StaticText);
    // At 100 pixels the value is scaled down to fit rather than cut.
    EXPECT_LT(tile->valueText()->fitScale(), 1.0);
    auto* small = show(new StatTile(QStringLiteral("42%"), QStringLiteral("Calibration"), KitIcons::check));
    small->setFixedWidth(200);
    QApplication::processEvents();
    // A short value with room to spare keeps its normal size: the scale does not go above 1.
    EXPECT_DOUBLE_EQ(small->valueText()->fitScale(), 1.0);
}

} // namespace
} // namespace qm::test

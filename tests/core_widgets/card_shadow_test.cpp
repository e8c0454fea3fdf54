#include "support/kit_fixture.h"

#include "core/theme/app_page.h"
#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/app_card.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/home/widgets/home_card.h"
#include "features/home/widgets/stat_tile.h"

#include <QHBoxLayout>
#include <QImage>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace qm::test {
namespace {

int luminance(QColor c)
{
    return c.red() * 299 + c.green() * 587 + c.blue() * 114;
}

struct CardCase {
    const char* name;
    std::function<QWidget*()> make;
};

std::vector<CardCase> cardCases()
{
    return {
        {"app card", [] { return new AppCard(new KitText(QStringLiteral("Plain card"), TextRoles::bodyMedium())); }},
        {"tappable raised card",
         [] {
             return new AppCard(new KitText(QStringLiteral("Raised"), TextRoles::bodyMedium()), AppCard::insetsAll(20),
                                true, [] {});
         }},
        {"home card",
         [] { return new HomeCard(KitIcons::add, QStringLiteral("Title"), QStringLiteral("Subtitle"), [] {}); }},
        {"stat tile", [] { return new StatTile(QStringLiteral("68%"), QStringLiteral("Concrete"), KitIcons::add); }},
    };
}

class CardShadowTest : public KitFixture {
protected:
    // The card in a row exactly its own height (tiles sit in one), in a
    // column with room around it, on a themed page.
    QWidget* showOnPage(QWidget* card, bool dark)
    {
        m_theme = std::make_unique<ThemeController>(dark);
        m_theme->attach(window());
        markAppPage(window());
        auto* page = new QWidget();
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* row = new QWidget();
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(card);
        column->addWidget(row);
        column->addStretch(1);
        show(page);
        QApplication::processEvents();
        return page;
    }

    std::unique_ptr<ThemeController> m_theme;
};

TEST_F(CardShadowTest, shadowFallsBelowTheCardAndItsCornersShowTheBackground)
{
    for (const bool dark : {false, true}) {
        for (const CardCase& row : cardCases()) {
            SCOPED_TRACE(std::string(row.name) + (dark ? " dark" : " light"));
            QWidget* card = row.make();
            QWidget* page = showOnPage(card, dark);
            const AppPalette& palette = PaletteContext::palette(card);
            const QImage image = window()->grab().toImage();
            const QRect box(card->mapTo(window(), QPoint(0, 0)), card->size());
            const QColor background = palette.background;

            // Well clear of every shadow: the page itself.
            EXPECT_EQ(image.pixelColor(2, window()->height() - 2), background);
            // Just below the card, in the middle: the shadow, towards ink.
            const QColor below = image.pixelColor(box.center().x(), box.bottom() + 6);
            if (dark)
                EXPECT_GT(luminance(below), luminance(background));
            else
                EXPECT_LT(luminance(below), luminance(background));
            // The rounded top corners are cut out clean: the background
            // shows there, with no tint of a square shadow.
            for (const QPoint corner : {box.topLeft(), box.topRight()})
                EXPECT_EQ(image.pixelColor(corner), background) << corner.x() << "," << corner.y();
            // The bottom corners go on into the shadow around them: no patch
            // with an edge along the card's rectangle.
            for (const auto& [corner, outside] : {std::pair{box.bottomLeft(), box.bottomLeft() + QPoint(-1, 1)},
                                                  std::pair{box.bottomRight(), box.bottomRight() + QPoint(1, 1)}}) {
                const int step = std::abs(luminance(image.pixelColor(corner)) - luminance(image.pixelColor(outside)));
                EXPECT_LE(step, 2 * 1000) << corner.x() << "," << corner.y();
            }
            delete page;
        }
    }
}

// A box around the card that grows below it, the card staying where it is:
// the shadow is not painted again (only what the box newly covers is).
TEST_F(CardShadowTest, aBoxGrowingAroundAStillCardLeavesItsShadowUnpainted)
{
    auto* box = new QWidget();
    box->setAttribute(Qt::WA_StaticContents);
    box->setFixedHeight(240);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 0);
    auto* card = new AppCard(new KitText(QStringLiteral("Still card"), TextRoles::bodyMedium()));
    column->addWidget(card, 0, Qt::AlignTop);
    m_theme = std::make_unique<ThemeController>(false);
    m_theme->attach(window());
    markAppPage(window());
    auto* page = new QWidget();
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->addWidget(box);
    pageColumn->addStretch(1);
    show(page);
    auto* layer = window()->findChild<QWidget*>(QStringLiteral("shadow_layer"));
    ASSERT_NE(layer, nullptr);
    // The layer covers its surface, the window.
    const QRect cardOnLayer(card->mapTo(window(), QPoint(0, 0)), card->size());
    // Wider than the shadow reaches, short of the box's old bottom.
    const QRect shadowArea = cardOnLayer.adjusted(-60, -60, 60, 80);
    ASSERT_LT(shadowArea.bottom(), box->mapTo(window(), QPoint(0, box->height())).y());

    PaintedRegion painted;
    layer->installEventFilter(&painted);
    const QPoint before = card->mapTo(window(), QPoint(0, 0));
    box->setFixedHeight(400);
    // What the box newly covers is painted, the layer's part of it too.
    ASSERT_TRUE(qm::test::runUntil([&] { return box->height() == 400 && !painted.region.isEmpty(); }));
    layer->removeEventFilter(&painted);
    ASSERT_EQ(card->mapTo(window(), QPoint(0, 0)), before);
    EXPECT_FALSE(painted.region.intersects(shadowArea)) << painted.region.boundingRect().y();
    delete page;
}

// Cards built into views not yet placed (a row in a section in a column, as
// screens build them) get no layer on any of those views on the way: the
// surface they land on paints their shadows on one layer. A window built
// with its cards paints them once it is shown.
TEST_F(CardShadowTest, cardsBuiltBeforeTheirViewIsPlacedShareTheLayerOfTheSurfaceTheyLandOn)
{
    const auto layersIn = [](QWidget* view) {
        return view->findChildren<QWidget*>(QStringLiteral("shadow_layer")).size();
    };
    m_theme = std::make_unique<ThemeController>(false);
    m_theme->attach(window());
    markAppPage(window());
    show(new QWidget());
    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    std::vector<QWidget*> cards;
    for (int i = 0; i < 2; ++i) {
        auto* section = new QWidget();
        auto* sectionLayout = new QVBoxLayout(section);
        auto* row = new QWidget();
        auto* rowLayout = new QHBoxLayout(row);
        for (const CardCase& c : cardCases()) {
            cards.push_back(c.make());
            rowLayout->addWidget(cards.back());
        }
        sectionLayout->addWidget(row);
        columnLayout->addWidget(section);
    }
    EXPECT_EQ(layersIn(column), 0);
    show(column);
    EXPECT_EQ(layersIn(column), 0);
    EXPECT_EQ(window()->findChildren<QWidget*>(QStringLiteral("shadow_layer"), Qt::FindDirectChildrenOnly).size(), 1);
    for (QWidget* card : cards) {
        const CardShadow* shadow = card->findChild<CardShadow*>();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->surface(), window());
    }

    // A window of its own, shown only once its cards are in.
    auto* dialog = new QWidget();
    auto* dialogLayout = new QVBoxLayout(dialog);
    auto* card = new AppCard(new KitText(QStringLiteral("In a window"), TextRoles::bodyMedium()));
    dialogLayout->setContentsMargins(24, 24, 24, 24);
    dialogLayout->addWidget(card);
    ThemeController dialogTheme(false);
    dialogTheme.attach(dialog);
    EXPECT_EQ(layersIn(dialog), 0);
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(card->findChild<CardShadow*>()->surface(), dialog);
    EXPECT_EQ(layersIn(dialog), 1);
    delete dialog;
}

// Cards in a scrolled column, one in sight and one below it: each shows its
// shadow on screen where it is, the one below once it is scrolled to, also
// where only the strip below a card is painted again.
TEST_F(CardShadowTest, aCardScrolledIntoSightShowsItsShadow)
{
    auto* area = new StepColumn();
    area->setFixedHeight(320);
    QWidget* column = area->body();
    auto* first = new AppCard(new KitText(QStringLiteral("In sight"), TextRoles::bodyMedium()));
    auto* later = new AppCard(new KitText(QStringLiteral("Below"), TextRoles::bodyMedium()));
    area->addSpacing(16);
    area->addWidget(first);
    area->addSpacing(700);
    area->addWidget(later);
    area->addSpacing(80);
    QWidget* page = showOnPage(area, false);
    const QColor background = PaletteContext::palette(page).background;
    // What the window shows, not a fresh rendering of it: just below the
    // card's middle, darker than the page.
    const auto shadowBelow = [&](QWidget* card) {
        QApplication::processEvents();
        const QImage shown = window()->screen()->grabWindow(window()->winId()).toImage();
        const QPoint below = card->mapTo(window(), QPoint(card->width() / 2, card->height() + 6));
        return luminance(shown.pixelColor(below)) < luminance(background);
    };
    ASSERT_TRUE(area->viewport()->rect().contains(first->geometry()));
    EXPECT_TRUE(shadowBelow(first));

    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_TRUE(area->viewport()->rect().contains(
        QRect(later->mapTo(area->viewport(), QPoint(0, 0)), later->size() + QSize(0, 6))));
    EXPECT_TRUE(shadowBelow(later));

    // Only a strip under the card painted again: its shadow is painted there.
    column->update(QRect(later->geometry().bottomLeft() + QPoint(0, 2), QSize(later->width(), 10)));
    EXPECT_TRUE(shadowBelow(later));

    area->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(shadowBelow(first));
    delete page;
}

} // namespace
} // namespace qm::test

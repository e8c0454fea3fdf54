#include "features/solo/play/playing_card.h"

#include "features/cards/flip_card.h"
#include "support/solo_widgets_fixture.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QVBoxLayout>

namespace qm {
namespace {

class PlayingCardTest : public test::KitFixture {
protected:
    static constexpr QColor kBackground{200, 220, 240};

    // A page that draws the card under its other views, the card above a
    // tall transparent bar, so that the card's shadow at rest falls on the bar.
    void build()
    {
        window()->resize(420, 500);
        host = new QWidget;
        host->setAutoFillBackground(true);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, kBackground);
        host->setPalette(palette);
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        card = new PlayingCard(test::makeCard(DeckId::build, 3), false, false, false, false, {});
        bar = new QWidget;
        bar->setFixedHeight(300);
        layout->addWidget(card, 1);
        layout->addWidget(bar);
        card->drawOn(host);
        show(host);
        ASSERT_TRUE(test::runUntil([&] { return card->flipCard()->hasReadiedTurn(); }));
    }

    // What the window shows now, as painted, in the host's coordinates.
    QImage onScreen() const
    {
        return window()->screen()->grabWindow(window()->winId()).toImage().copy(
            QRect(host->mapTo(window(), QPoint(0, 0)), host->size()));
    }

    QColor onScreenAt(QPoint at) const { return onScreen().pixelColor(at); }

    QWidget* host = nullptr;
    PlayingCard* card = nullptr;
    QWidget* bar = nullptr;
};

// At rest the card's shadow reaches under the bar below it; a turn is drawn
// within the card's own view, and its frames repaint nothing of the bar; once
// the card settles its shadow is under the bar again.
TEST_F(PlayingCardTest, aTurnStaysWithinTheCardsViewWhileAtRestItsShadowFallsUnderTheBar)
{
    build();
    const QRect view(card->mapTo(host, QPoint(0, 0)), card->size());
    const QRect box(card->box()->mapTo(host, QPoint(0, 0)), card->box()->size());
    ASSERT_LT(box.bottom(), view.bottom());
    ASSERT_LT(view.bottom() - box.bottom(), 20); // the shadow reaches past the view
    const QPoint underTheBar(box.center().x(), view.bottom() + 8);
    const QPoint belowTheCard(box.center().x(), box.bottom() + 4);
    ASSERT_NE(onScreenAt(underTheBar), kBackground);

    FlipCard* flip = card->flipCard();
    card->setRevealed(true);
    ASSERT_TRUE(flip->isTurning());
    flip->holdTurnAt(0.15);
    ASSERT_TRUE(test::runUntil([&] { return onScreenAt(underTheBar) == kBackground; }));
    EXPECT_NE(onScreenAt(belowTheCard), kBackground);
    // What the window shows is what the page draws, cut at the card's view.
    QImage drawn = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(onScreen().convertToFormat(QImage::Format_RGB32), drawn);

    test::PaintedRegion painted;
    bar->installEventFilter(&painted);
    test::PaintedRegion cardPainted;
    card->installEventFilter(&cardPainted);
    flip->holdTurnAt(0.3);
    ASSERT_TRUE(test::runUntil([&] { return !cardPainted.region.isEmpty(); }));
    EXPECT_TRUE(painted.region.isEmpty()) << painted.region.boundingRect().y();

    flip->finish();
    ASSERT_TRUE(test::runUntil([&] { return !flip->isTurning() && onScreenAt(underTheBar) != kBackground; }));
    EXPECT_TRUE(painted.region.contains(bar->mapFrom(host, underTheBar)));
    bar->removeEventFilter(&painted);
    card->removeEventFilter(&cardPainted);
}

} // namespace
} // namespace qm

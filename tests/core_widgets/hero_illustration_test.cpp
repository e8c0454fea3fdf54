/*
 * Checks that a hero view plays its animation when it can be read and otherwise keeps a fallback
 * widget in its place. A load starts as pending when the view is shown and ends, on a later turn
 * of the event loop, in playing or fallback, so most checks first wait through settle(). The view
 * tests read small fixture files through the asset root that the test class sets. The last two
 * tests open the shipped animations directly and compare rendered frames.
 */
#include "support/kit_fixture.h"

#include "data/local/asset_locator.h"
#include "core/widgets/hero_illustration.h"
#include "core/widgets/lottie_player.h"

#include <QFile>
#include <QLabel>

namespace qm::test {
namespace {

class HeroIllustrationTest : public KitFixture {
protected:
    // The asset root is static and shared by the whole process, so it is set before each test body
    // and set again by the destructor, or later tests would look in the fixture folder.
    HeroIllustrationTest() { AssetLocator::setRoot(QStringLiteral(QM_KIT_FIXTURES)); }
    ~HeroIllustrationTest() override { AssetLocator::setRoot(QString()); }

    HeroIllustration* hero(const QString& asset)
    {
        auto* fallback = new QLabel(QStringLiteral("fallback"));
        fallback->setObjectName(QStringLiteral("hero_fallback"));
        return show(new HeroIllustration(asset, fallback));
    }

    // Turns the event loop until the load has ended either way. Callers assert the result, since a
    // view still pending would make the status checks that follow meaningless.
    bool settle(HeroIllustration* view)
    {
        return qm::test::runUntil([view] { return view->status() != HeroIllustration::Status::pending; });
    }
};

TEST_F(HeroIllustrationTest, theFallbackShowsWhileTheAssetLoads)
{
    // Built without hero() or settle(), so the checks come straight after the window is shown,
    // while the load is still pending.
    auto* view = new HeroIllustration(QStringLiteral("animations/still.json"), new QLabel(QStringLiteral("fallback")));
    m_layout->addWidget(view);
    window()->show(); // the load starts now and finishes on a later turn
    EXPECT_EQ(view->status(), HeroIllustration::Status::pending);
    EXPECT_TRUE(view->fallback()->isVisible());
    EXPECT_EQ(view->height(), 160);
}

TEST_F(HeroIllustrationTest, everyAssetThatCannotBePlayedEndsInTheFallbackWithoutAnError)
{
    for (const char* asset : {"animations/missing.json", "animations/cut_short.json", "animations/not_animation.json"}) {
        HeroIllustration* view = hero(QString::fromLatin1(asset));
        ASSERT_TRUE(settle(view)) << asset;
        EXPECT_EQ(view->status(), HeroIllustration::Status::fallback) << asset;
        EXPECT_TRUE(view->fallback()->isVisible()) << asset;
        // Each asset gets a view of its own, removed before the next one is shown.
        delete view;
    }
}

TEST_F(HeroIllustrationTest, aReadableAnimationPlaysInPlaceOfTheFallback)
{
    HeroIllustration* view = hero(QStringLiteral("animations/still.json"));
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view->status(), HeroIllustration::Status::playing);
    EXPECT_FALSE(view->fallback()->isVisible());
    EXPECT_EQ(view->frameCount(), 1);
}

TEST_F(HeroIllustrationTest, aChangedPathDropsTheEarlierLoad)
{
    HeroIllustration* view = hero(QStringLiteral("animations/still.json"));
    // The first load may still be under way here. If its result were taken, the status would end
    // as playing, because still.json is readable.
    view->setAsset(QStringLiteral("animations/missing.json"));
    ASSERT_TRUE(settle(view));
    EXPECT_EQ(view->status(), HeroIllustration::Status::fallback);
    // One more turn gives a late result of the earlier load the chance to arrive; the status must
    // not change.
    QApplication::processEvents();
    EXPECT_EQ(view->status(), HeroIllustration::Status::fallback);
}

TEST_F(HeroIllustrationTest, theShippedAnimationsAreReadableAndMove)
{
    for (const QString& asset : {HeroIllustration::kTeam, HeroIllustration::kSuccess}) {
        QFile file(QStringLiteral(QM_SHIPPED_ASSETS) + u'/' + asset);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << asset.toStdString();
        const auto animation = LottieAnimation::fromData(file.readAll());
        ASSERT_NE(animation, nullptr) << asset.toStdString();
        EXPECT_GT(animation->frameCount(), 1);
        const QImage first = animation->render(0, QSize(120, 80));
        // A third of the way in, the picture should have moved, while a loop's last frame may look
        // like its first. The division is whole: 90 frames give frame 30, but 2 would give frame 0
        // again.
        const QImage later = animation->render(animation->frameCount() / 3, QSize(120, 80));
        EXPECT_NE(first, later) << asset.toStdString();
    }
}

// The success animation repeats while it is shown: every frame, the first
// and the last among them, holds the green stamp with its white mark, so the
// loop never blinks to an empty or unmarked stamp.
TEST_F(HeroIllustrationTest, theSuccessStampAndItsMarkShowOnEveryFrame)
{
    QFile file(QStringLiteral(QM_SHIPPED_ASSETS) + u'/' + HeroIllustration::kSuccess);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto animation = LottieAnimation::fromData(file.readAll());
    ASSERT_NE(animation, nullptr);
    // The sample points below are pixels of a 200 by 160 picture, so another size would make them
    // miss the mark and the stamp.
    ASSERT_EQ(animation->size(), QSize(200, 160));
    const int last = animation->frameCount() - 1;
    for (const int frame : {0, 6, 12, 20, 28, 40, last / 2, last}) {
        const QImage image = animation->render(frame, animation->size());
        // The mark's elbow, and the stamp beside the mark.
        const QColor mark = image.pixelColor(95, 95);
        const QColor stamp = image.pixelColor(125, 80);
        // Near white passes, as lightness runs to 255. An empty pixel has lightness 0 and fails.
        EXPECT_GT(mark.lightness(), 230) << frame;
        // The margin over red tells green from white or grey, where the two are equal.
        EXPECT_GT(stamp.green(), stamp.red() + 80) << frame;
        EXPECT_EQ(stamp.alpha(), 255) << frame;
    }
}

} // namespace
} // namespace qm::test

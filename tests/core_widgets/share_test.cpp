/*
 * Checks three helpers the screens rely on: the desktop share service, the clipboard wrapper, and
 * the lookup of views by key in a stack of pages. The lookup has to pass over hidden pages, since
 * a stack keeps them alive with the same keys.
 */
#include "support/kit_fixture.h"

#include "core/widgets/share.h"
#include "core/widgets/view_finder.h"

#include <QLabel>
#include <QStackedWidget>

namespace qm::test {
namespace {

using ShareTest = KitFixture;

TEST_F(ShareTest, theDesktopHasNoShareSheetSoSharingIsUnavailable)
{
    auto service = container().read(shareServiceProvider);
    ShareRequest request{QStringLiteral("# AI Opportunity"), QStringLiteral("AI Opportunity"), QRect(),
                         {ShareFile{QStringLiteral("ai-opportunity-canvas.png"), QByteArray("png"),
                                    QStringLiteral("image/png")}}};
    // Even a request with text and an attached image ends in an ordinary outcome, which callers
    // can test for to offer another way.
    EXPECT_EQ(qm::test::await(service->share(request)), ShareOutcome::unavailable);
}

TEST_F(ShareTest, theClipboardKeepsTheTextAsGiven)
{
    Clipboard::setText(QStringLiteral("Copied as Markdown — **bold** & <tags>"));
    EXPECT_EQ(Clipboard::text(), QStringLiteral("Copied as Markdown — **bold** & <tags>"));
}

TEST_F(ShareTest, keysOnPagesKeptAliveUnderneathAreNotFound)
{
    auto* stack = show(new QStackedWidget());
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget();
        auto* label = new QLabel(QStringLiteral("page %1").arg(i), page);
        // Both pages use the same key on purpose, so a search that ignored visibility would return
        // page 0, which was added first.
        label->setObjectName(QStringLiteral("page_title"));
        stack->addWidget(page);
    }
    stack->setCurrentIndex(1);
    QWidget* found = ViewFinder::find(window(), QStringLiteral("page_title"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(found)->text(), QStringLiteral("page 1"));
    EXPECT_TRUE(stillShown(found));
    // The label found before still exists after the switch. Only its page is hidden, so holding a
    // pointer to a view does not mean it is shown.
    stack->setCurrentIndex(0);
    EXPECT_FALSE(stillShown(found));
}

} // namespace
} // namespace qm::test

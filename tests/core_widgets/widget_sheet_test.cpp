/*
 * Opens a sheet around a small test widget and checks how it is made and how it closes. One test
 * passes constructor arguments, the other a function that builds the widget, and a shared counter
 * shows that it is made once. The value given to the route's close comes out of the awaited task,
 * while Escape gives nullopt.
 */
#include "support/kit_fixture.h"

#include "core/widgets/buttons.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/view_finder.h"
#include "core/widgets/widget_sheet.h"

#include <QKeyEvent>

namespace qm::test {
namespace widget_sheet_test {

// A sheet's content made from a counter it shares with the test and a word;
// PICK closes its sheet with the word.
class Picker : public QWidget {
public:
    Picker(int& made, QString word)
    {
        ++made;
        // The route is looked up on the click, not in the constructor, where the picker has no
        // parent yet. The word is captured by copy because the constructor's parameter is gone by
        // then.
        auto* pick = filledButton(QStringLiteral("PICK"), [this, word] { OverlayRoute::of(this)->close(word); }, this);
        pick->setObjectName(QStringLiteral("picker_pick"));
        (new QVBoxLayout(this))->addWidget(pick);
    }
};

class WidgetSheetTest : public KitFixture {
protected:
    WidgetSheetTest()
    {
        Motion::reducedOverride = true; // the sheet opens and closes at once
        m_page = show(new QWidget());
    }

    QWidget* m_page;
};

TEST_F(WidgetSheetTest, theWidgetIsMadeFromItsArgumentsUnderTheKeyedPanelAndClosesItWithItsValue)
{
    int made = 0;
    // std::ref lets the picker's int& bind to the test's own counter, so the increment can be read
    // here.
    QCoro::Task<OverlayRoute::Result> result =
        showWidgetSheet<Picker>(m_page, QStringLiteral("picker_sheet"), std::ref(made), QStringLiteral("blue"));
    // The widget exists as soon as the call returns, before the task is awaited.
    EXPECT_EQ(made, 1);
    ASSERT_NE(ViewFinder::find(window(), QStringLiteral("picker_sheet")), nullptr);
    auto* pick = ViewFinder::find<KitButton>(window(), QStringLiteral("picker_pick"));
    ASSERT_NE(pick, nullptr);
    pick->click();
    EXPECT_EQ(overlayValue<QString>(await(std::move(result))), QStringLiteral("blue"));
    // Once the result is in, no route may be left on the window.
    EXPECT_EQ(OverlayRoute::topOf(window()), nullptr);
}

TEST_F(WidgetSheetTest, aDismissedSheetGivesNoValue)
{
    int made = 0;
    QCoro::Task<OverlayRoute::Result> result = showWidgetSheet(m_page, QStringLiteral("picker_sheet"), [&made] {
        return new Picker(made, QStringLiteral("blue"));
    });
    OverlayRoute* route = OverlayRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(route, &escape);
    EXPECT_EQ(await(std::move(result)), std::nullopt);
    // Still one: dismissing the sheet doesn't build the content again.
    EXPECT_EQ(made, 1);
}

} // namespace widget_sheet_test
} // namespace qm::test

/*
 * Checks how a slot that holds one widget under a string key decides when to build, keep, drop or
 * hide it. The tests pass present() a key and a builder, then look at content(), visibility, the
 * focus chain or a count of builder runs. The key tests call keyOf() directly and need no window.
 */
#include "core/widgets/keyed_slot.h"
#include "support/kit_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

class KeyedSlotTest : public test::KitFixture {};

// A field made anew stands in the Tab order where the slot stands.
TEST_F(KeyedSlotTest, aNewContentTakesTheSlotsPlaceInTheTabOrder)
{
    const auto field = [](const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* slot = new KeyedSlot;
    column->addWidget(field("above"));
    column->addWidget(slot);
    column->addWidget(field("below"));
    show(page);
    slot->present(QStringLiteral("a"), [&field] { return field("a"); });
    // The second field replaces the first; left at the end of the chain it would give "above below
    // b".
    slot->present(QStringLiteral("b"), [&field] { return field("b"); });
    QApplication::processEvents();
    QStringList stops;
    // The focus chain is a ring, so the walk ends on reaching the window again. It also passes
    // widgets that are hidden or take no focus, which the condition drops.
    for (QWidget* view = window()->nextInFocusChain(); view != window(); view = view->nextInFocusChain()) {
        if (view->focusPolicy() != Qt::NoFocus && view->isVisibleTo(window()))
            stops << view->objectName();
    }
    EXPECT_EQ(stops.join(QLatin1Char(' ')).toStdString(), "above b below");
}

TEST_F(KeyedSlotTest, buildsAgainOnlyWhenTheKeyChanges)
{
    auto* slot = show(new KeyedSlot);
    int builds = 0;
    const auto field = [&builds] {
        ++builds;
        return new QLineEdit;
    };
    slot->present(QStringLiteral("a"), field);
    // QPointer turns null when its object is deleted, so the check after the key change touches no
    // freed memory.
    QPointer<QLineEdit> first = qobject_cast<QLineEdit*>(slot->content());
    ASSERT_TRUE(first);
    first->setText(QStringLiteral("typed"));

    // The same key keeps the content, and what was typed in it.
    slot->present(QStringLiteral("a"), field);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(slot->content(), first.data());
    EXPECT_EQ(first->text(), QStringLiteral("typed"));

    slot->present(QStringLiteral("b"), field);
    EXPECT_EQ(builds, 2);
    EXPECT_NE(slot->content(), first.data());
    // No event loop is running here, so pending deferred deletes are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);  // the old content is gone

    // After clear the same key builds again.
    slot->clear();
    EXPECT_EQ(slot->content(), nullptr);
    slot->present(QStringLiteral("b"), field);
    EXPECT_EQ(builds, 3);
}

TEST_F(KeyedSlotTest, takesNoRoomWithoutContent)
{
    auto* slot = show(new KeyedSlot);
    EXPECT_FALSE(slot->isVisible());
    slot->present(QStringLiteral("one"), [] { return new QLineEdit; });
    EXPECT_TRUE(slot->isVisible());
    // A null from the builder counts as no content, so the visible slot hides again.
    slot->present(QStringLiteral("none"), [] { return nullptr; });
    EXPECT_FALSE(slot->isVisible());
    EXPECT_EQ(slot->content(), nullptr);
}

TEST(KeyedSlotKeys, differentPartsNeverShareAKey)
{
    // Both lists join to "abc", so plain concatenation would fail here.
    EXPECT_NE(KeyedSlot::keyOf({QStringLiteral("ab"), QStringLiteral("c")}),
              KeyedSlot::keyOf({QStringLiteral("a"), QStringLiteral("bc")}));
    // An empty part still counts: one part and two must differ.
    EXPECT_NE(KeyedSlot::keyOf({QStringLiteral("a")}), KeyedSlot::keyOf({QStringLiteral("a"), QString()}));
    EXPECT_EQ(KeyedSlot::keyOf({QStringLiteral("a"), QStringLiteral("b")}),
              KeyedSlot::keyOf({QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
} // namespace qm

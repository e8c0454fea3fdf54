/*
 * Checks a review row as the user meets it: as one accessible button whose spoken name joins
 * label, value and tag, and as a pair of texts laid out beside or above each other. The tests
 * build a row, show it, and look up its inner text views by their words or by the tag's key.
 * Geometry is compared only after a fixed width is set and events have run.
 */
#include "support/kit_fixture.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/review_row.h"
#include "core/widgets/view_finder.h"

#include <QAccessible>

namespace qm::test {
namespace review_row_test {

class ReviewRowTest : public KitFixture {
protected:
    // The row's text view that reads `text`.
    static KitText* textView(ReviewRow* row, const QString& text)
    {
        // Matches the whole text exactly and returns the first hit, or null when no view reads it,
        // so callers assert before using the result.
        for (KitText* view : row->findChildren<KitText*>()) {
            if (view->text() == text)
                return view;
        }
        return nullptr;
    }
};

TEST_F(ReviewRowTest, readsAsOneButtonWithItsTagAndShowsADashForABlankValue)
{
    struct Case {
        QString value;
        std::optional<ReviewRow::Tag> tag;
        QString spoken;
    };
    // The first row is spoken as label, colon, value, comma, tag. In the second the value is two
    // spaces, which counts as blank: a dash is spoken in its place, and with no tag there is no
    // trailing comma.
    const std::vector<Case> cases{
        {QStringLiteral("ส่งใบเสนอราคา"), ReviewRow::Tag{QStringLiteral("review_default_owner"), QStringLiteral("ค่าเริ่มต้น")},
         QStringLiteral("ขั้นต่อไป: ส่งใบเสนอราคา, ค่าเริ่มต้น")},
        {QStringLiteral("  "), std::nullopt, QStringLiteral("ขั้นต่อไป: —")},
    };
    for (const Case& c : cases) {
        auto* row = show(new ReviewRow(QStringLiteral("ขั้นต่อไป"), c.value, c.tag, ReviewRow::Label::beside));
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), c.spoken);
        if (c.tag) {
            auto* tag = ViewFinder::find<KitText>(row, c.tag->key);
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->text(), c.tag->text);
        } else {
            EXPECT_NE(textView(row, QStringLiteral("—")), nullptr);
        }
    }
}

TEST_F(ReviewRowTest, theLabelStandsBesideOrAboveTheValueAndAPressEdits)
{
    for (const ReviewRow::Label placement : {ReviewRow::Label::beside, ReviewRow::Label::above}) {
        auto* row = show(new ReviewRow(QStringLiteral("Due"), QStringLiteral("Friday"), std::nullopt, placement));
        // The width is fixed and the events run so that the layout has placed both texts before
        // their positions are compared.
        row->setFixedWidth(360);
        QApplication::processEvents();
        KitText* label = textView(row, QStringLiteral("Due"));
        KitText* value = textView(row, QStringLiteral("Friday"));
        ASSERT_TRUE(label && value);
        if (placement == ReviewRow::Label::beside) {
            // QRect's right edge is its last column inside, left + width − 1, so a strict
            // comparison is enough to show that the two texts don't overlap.
            EXPECT_LT(label->geometry().right(), value->geometry().left());
            EXPECT_EQ(label->geometry().top(), value->geometry().top());
        } else {
            EXPECT_LT(label->geometry().bottom(), value->geometry().top());
            EXPECT_EQ(label->geometry().left(), value->geometry().left());
        }
        int presses = 0;
        QObject::connect(row, &QAbstractButton::clicked, [&presses] { ++presses; });
        row->click();
        EXPECT_EQ(presses, 1);
    }
}

} // namespace review_row_test
} // namespace qm::test

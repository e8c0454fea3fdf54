/*
 * Checks that counting and cutting text treat a joined sequence as one character, with Thai text
 * in front in some rows because that changes what Qt's finder reports.
 */
#include "qm/graphemes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Emoji sequences, skin tones, flags and marks each count as one, also
// after Thai text, where Qt's own finder splits them apart.
TEST(Graphemes, countsWhatAUserSeesAsOneCharacter)
{
    struct Case {
        QString text;
        int count;
    };
    // Three emoji held together by two zero width joiners.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // Three flag letters make one pair and one left over, so 2. The longest row counts 4 for the
    // Thai word, 3 spaces, the thumb, the flag and the family: 10. A carriage return and line feed
    // count as one.
    const std::vector<Case> cases{
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("👍"), 1},
        {QStringLiteral("👍🏽"), 1},
        {family, 1},
        {QStringLiteral("🇹🇭🇯🇵"), 2},
        {QStringLiteral("🇹🇭🇯"), 2},
        {QStringLiteral("ก่ำ"), 1},
        {QStringLiteral("ทีมขาย"), 5},
        {QStringLiteral("กข่"), 2},
        {QStringLiteral("ก่") + family, 2},
        {QStringLiteral("ลูกค้า 👍🏽 🇹🇭 ") + family, 10},
        {QStringLiteral("e\u0301"), 1},
        {QStringLiteral("a\r\nb"), 3},
        {QStringLiteral("❤️"), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::graphemeCount(c.text), c.count) << c.text.toStdString();
}

TEST(Graphemes, theFirstCharactersNeverEndInsideOne)
{
    const QString family = QStringLiteral("👨‍👩‍👧");
    EXPECT_EQ(qm::firstGraphemes(QStringLiteral("ก่") + family + QStringLiteral("x"), 2), QStringLiteral("ก่") + family);
    EXPECT_EQ(qm::firstGraphemes(QStringLiteral("ก่") + family, 1), QStringLiteral("ก่"));
    EXPECT_EQ(qm::firstGraphemes(QStringLiteral("👍🏽👍"), 1), QStringLiteral("👍🏽"));
    // A limit past the end gives the whole text, and 0 gives nothing.
    EXPECT_EQ(qm::firstGraphemes(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(qm::firstGraphemes(QStringLiteral("ab"), 0), QString());
    const QString text = QStringLiteral("ไทย") + family + QStringLiteral("🇹🇭");
    for (const qsizetype at : qm::graphemeBoundaries(text)) {
        if (at > 0 && at < text.size())
            EXPECT_FALSE(text.at(at).isLowSurrogate()) << at;
    }
    // Three Thai letters of one unit each, then the family and the flag whole.
    EXPECT_EQ(qm::graphemeBoundaries(text), (std::vector<qsizetype>{0, 1, 2, 3, 3 + family.size(), text.size()}));
}

} // namespace

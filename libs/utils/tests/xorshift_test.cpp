/*
 * Pins the generator to exact values: seeds, raw draws, remainders and shuffles. The numbers are
 * the contract between clients, so a change that alters one of them breaks agreement with devices
 * that compute the same sequence. The tests also compare state() to show how many values a call
 * has used up.
 */
#include "qm/xorshift.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <vector>

namespace qm {
namespace {

struct SeedCase {
    QString text;
    std::uint32_t seed;
};

TEST(Xorshift, stringSeed_isFnv1aOverUtf16Units)
{
    // The empty text runs no step and gives the FNV offset itself; the last row is a text whose
    // hash comes out as exactly 0.
    const std::vector<SeedCase> cases = {
        {"abc", 0x1A47E90Bu},
        {"", 0x811C9DC5u},
        {QString(QChar(0x0E01)), 0xE1740DA6u},  // low byte 0x01, then high byte 0x0E
        {QStringLiteral("😀"), 3007978922u},     // two surrogate units, each low then high
        {"daily:2025-03-07", 2146409607u},
        {"qzs0UD", 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Xorshift::stringSeed(c.text), c.seed) << c.text.toStdString();
}

TEST(Xorshift, fromString_replacesAZeroSeed)
{
    EXPECT_EQ(Xorshift::fromString(u"abc").state(), 0x1A47E90Bu);
    EXPECT_EQ(Xorshift::fromString(u"").state(), 0x811C9DC5u);
    // The text that hashes to 0 must start from the substitute, and its first draw shows that the
    // sequence does move.
    Xorshift zero = Xorshift::fromString(u"qzs0UD");
    EXPECT_EQ(zero.state(), 0x9E3779B9u);
    EXPECT_EQ(zero.nextInt32(), 1359758873u);
}

TEST(Xorshift, nextInt32_followsTheWorkedExample)
{
    Xorshift random = Xorshift::fromString(u"abc");
    EXPECT_EQ(random.nextInt32(), 196718008u);
    EXPECT_EQ(random.nextInt32(), 4292404575u);
    EXPECT_EQ(random.nextInt32(), 2367547430u);
    EXPECT_EQ(random.state(), 2367547430u);

    EXPECT_EQ(Xorshift::fromString(u"").nextInt32(), 1176675959u);
}

TEST(Xorshift, nextInt_isTheRemainderOfTheNextValue)
{
    Xorshift random = Xorshift::fromString(u"abc");
    // The remainders of the three draws checked above: 196718008, 4292404575 and 2367547430 by 10
    // leave 8, 5 and 0.
    EXPECT_EQ(random.nextInt(10), 8);
    EXPECT_EQ(random.nextInt(10), 5);
    EXPECT_EQ(random.nextInt(10), 0);

    Xorshift daily = Xorshift::fromString(u"daily:2025-03-07");
    EXPECT_EQ(daily.nextInt(120), 88);
    EXPECT_EQ(daily.nextInt(120), 119);
    EXPECT_EQ(daily.nextInt(120), 106);
}

TEST(Xorshift, nextIntOfOne_isZeroButAdvances)
{
    Xorshift random = Xorshift::fromString(u"abc");
    // Any value modulo 1 is 0, yet a draw is spent, so later results shift by one.
    EXPECT_EQ(random.nextInt(1), 0);
    EXPECT_EQ(random.state(), 196718008u);
    EXPECT_EQ(random.nextInt(1), 0);
    EXPECT_EQ(random.state(), 4292404575u);
}

TEST(Xorshift, nextIntBelowOne_failsAndKeepsTheState)
{
    for (int max : {0, -3}) {
        Xorshift random = Xorshift::fromString(u"abc");
        try {
            random.nextInt(max);
            FAIL() << "no error for " << max;
        } catch (const qm::ArgumentError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("ArgumentError: Invalid argument (max): must be >= 1: %1").arg(max));
        }
        EXPECT_EQ(random.state(), 0x1A47E90Bu);
        EXPECT_EQ(random.nextInt32(), 196718008u);
    }
}

TEST(Xorshift, shuffled_followsTheWorkedExample)
{
    Xorshift random = Xorshift::fromString(u"abc");
    const QList<int> list{0, 1, 2, 3, 4};
    // From the back: 196718008 % 5 = 3 swaps places 4 and 3, 4292404575 % 4 = 3 and 2367547430 % 3
    // = 2 each swap a place with itself, and the last step swaps 1 and 0.
    EXPECT_EQ(random.shuffled(list), QList<int>({1, 0, 2, 4, 3}));
    EXPECT_EQ(list, QList<int>({0, 1, 2, 3, 4}));
    // Four swap steps, four values drawn.
    Xorshift reference = Xorshift::fromString(u"abc");
    for (int i = 0; i < 4; ++i)
        reference.nextInt32();
    EXPECT_EQ(random.state(), reference.state());

    // The order depends on the text and the length, not on the list or element type.
    Xorshift again = Xorshift::fromString(u"abc");
    EXPECT_EQ(again.shuffled(std::vector<QString>{"a", "b", "c", "d", "e"}),
              (std::vector<QString>{"b", "a", "c", "e", "d"}));
}

TEST(Xorshift, shuffledShortLists_leaveTheStateAlone)
{
    Xorshift random = Xorshift::fromString(u"abc");
    // With fewer than two items the loop has no step, so nothing is drawn.
    EXPECT_EQ(random.shuffled(QStringList()), QStringList());
    EXPECT_EQ(random.shuffled(QStringList{"only"}), QStringList{"only"});
    EXPECT_EQ(random.state(), 0x1A47E90Bu);
}

TEST(Xorshift, sameText_givesTheSameSequence)
{
    Xorshift a = Xorshift::fromString(u"reveal:sc-42");
    Xorshift b = Xorshift::fromString(u"reveal:sc-42");
    const QStringList answers{"a1", "a2", "a3", "a4", "a5", "a6"};
    EXPECT_EQ(a.shuffled(answers), b.shuffled(answers));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.nextInt32(), b.nextInt32());
    EXPECT_NE(Xorshift::fromString(u"reveal:sc-43").nextInt32(), Xorshift::fromString(u"reveal:sc-42").nextInt32());
}

} // namespace
} // namespace qm

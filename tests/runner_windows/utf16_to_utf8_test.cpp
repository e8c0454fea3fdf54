/*
 * Checks the conversion of zero-terminated UTF-16 to UTF-8 and the count of units it takes in.
 * Text is read up to its terminator or 32767 units, whichever comes first, and a surrogate without
 * its partner empties the whole result. The two rules meet where the limit splits a pair, which
 * the last test covers from both sides.
 */
#include "logic/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In C++20 a u8 literal is made of char8_t and cannot initialise a std::string, so its units are
// copied over one by one.
std::string bytes(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

struct ConversionCase {
    const char* name;
    std::u16string text;
    std::string expected;
};

TEST(Utf16ToUtf8, converts_validTextAndEmptiesInvalidText)
{
    const std::vector<ConversionCase> cases{
        {"empty", u"", ""},
        {"ascii", u"plain", "plain"},
        {"two-byte letters", u"\u00DCn\u00EFc\u00F8d\u00E9", bytes(u8"\u00DCn\u00EFc\u00F8d\u00E9")},
        {"Thai", u"\u0E44\u0E17\u0E22", "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"edges of the ranges", u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"lone high surrogate", std::u16string(u"bro") + char16_t(0xD800) + u"ken", ""},
        {"lone high surrogate at the end", std::u16string(u"a") + char16_t(0xDBFF), ""},
        {"lone low surrogate", std::u16string(u"a") + char16_t(0xDC00) + u"b", ""},
        {"reversed pair", std::u16string() + char16_t(0xDE00) + char16_t(0xD83D), ""},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(vesk::utf16ToUtf8(c.text.c_str()), c.expected) << c.name;
}

TEST(Utf16ToUtf8, absentText_givesEmptyText)
{
    EXPECT_EQ(vesk::utf16ToUtf8(nullptr), "");
}

TEST(Utf16ToUtf8, unitsToConvert_stopsAtZeroOrAt32767)
{
    EXPECT_EQ(vesk::utf16UnitsToConvert(u""), 0u);
    EXPECT_EQ(vesk::utf16UnitsToConvert(u"abc"), 3u);
    EXPECT_EQ(vesk::utf16UnitsToConvert(std::u16string(32767, u'x').c_str()), 32767u);
    EXPECT_EQ(vesk::utf16UnitsToConvert(std::u16string(32768, u'x').c_str()), 32767u);
    EXPECT_EQ(vesk::utf16UnitsToConvert(std::u16string(40000, u'x').c_str()), 32767u);
}

TEST(Utf16ToUtf8, longText_isCutAt32767Units)
{
    EXPECT_EQ(vesk::utf16ToUtf8(std::u16string(32767, u'a').c_str()), std::string(32767, 'a'));
    EXPECT_EQ(vesk::utf16ToUtf8(std::u16string(40000, u'a').c_str()), std::string(32767, 'a'));
    // Cut after 32767 units of two-byte letters: 65534 bytes.
    EXPECT_EQ(vesk::utf16ToUtf8(std::u16string(33000, u'\u00E9').c_str()).size(), 65534u);
}

TEST(Utf16ToUtf8, cutThroughASurrogatePair_leavesALoneSurrogate_givesEmptyText)
{
    std::u16string text(32766, u'b');
    text += u"\U0001F600"; // units 32767 and 32768: the cut keeps only the high half
    EXPECT_EQ(vesk::utf16ToUtf8(text.c_str()), "");

    // 32765 letters and the two units of the pair make exactly 32767, so the pair survives whole.
    std::u16string fits(32765, u'b');
    fits += u"\U0001F600";
    EXPECT_EQ(vesk::utf16ToUtf8(fits.c_str()), std::string(32765, 'b') + "\xF0\x9F\x98\x80");
}

} // namespace

/*
 * Converts zero-terminated UTF-16 to UTF-8 in one forward pass. The length is fixed first; then
 * each single unit or surrogate pair becomes one code point, which appendCodePoint writes as one
 * to four bytes.
 */
#include "utf16_to_utf8.h"

namespace vesk {

namespace {

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendCodePoint(std::string& out, char32_t code)
{
    // U+20AC takes the three-byte branch and becomes E2 82 AC.
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::size_t utf16UnitsToConvert(const char16_t* text)
{
    std::size_t length = 0;
    // The limit is tested first, so no unit at or past it is read.
    while (length < kMaxConvertedUnits && text[length] != u'\0')
        ++length;
    return length;
}

std::string utf16ToUtf8(const char16_t* text)
{
    if (!text)
        return {};
    const std::size_t length = utf16UnitsToConvert(text);
    std::string out;
    // Three bytes per unit is the upper bound, since a pair uses four bytes for two units.
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (isLowSurrogate(unit))
            return {};
        if (!isHighSurrogate(unit)) {
            appendCodePoint(out, unit);
            continue;
        }
        if (i + 1 >= length || !isLowSurrogate(text[i + 1]))
            return {};
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        appendCodePoint(out, code);
        // Skips the low half, which would otherwise count as a lone surrogate.
        ++i;
    }
    return out;
}

} // namespace vesk

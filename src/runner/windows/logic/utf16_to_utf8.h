#pragma once
// UTF-16 command-line text to the UTF-8 the application module takes.

#include <cstddef>
#include <string>

namespace vesk {

// Longer texts are cut to this many UTF-16 units before conversion.
inline constexpr std::size_t kMaxConvertedUnits = 32767;

// Units up to the terminating zero, at most kMaxConvertedUnits.
std::size_t utf16UnitsToConvert(const char16_t* text);

// The UTF-8 form of the zero-terminated text, cut as above. An absent text,
// and a text that is not valid UTF-16 (a lone surrogate, also one left by the
// cut), give the empty text: a broken argument is handed on as empty rather
// than half-converted.
std::string utf16ToUtf8(const char16_t* text);

} // namespace vesk

/*
 * Encodes keys and values as checked binary frames and decodes them from a byte buffer. Decoding
 * tries one offset at a time: the length must fit, the body must parse, and the CRC must match
 * before a frame counts as sound. Searching and walking are both built on that single attempt,
 * while encoding lays the fields out in the order the parser expects and computes the check last.
 * Decoded keys and values are views into the caller's buffer, which must outlive them.
 */
#include "box_frames.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <limits>

namespace qm::boxframes {

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter; the
// caller makes sure 4 bytes are there. Bytes 0a 01 00 00 give 10 + 256 = 266.
std::uint32_t readU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

void writeU32(char* out, std::uint32_t v)
{
    out[0] = char(v & 0xff);
    out[1] = char(v >> 8 & 0xff);
    out[2] = char(v >> 16 & 0xff);
    out[3] = char(v >> 24 & 0xff);
}

// Takes and gives the finished CRC, not the register form, so one chunk's result starts the next
// and a size of 0 returns sum unchanged.
std::uint32_t zlibCrc(std::uint32_t sum, const unsigned char* data, std::size_t size)
{
    // zlib takes a uInt length; a frame never reaches 4 GiB, but stay honest.
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        sum = std::uint32_t(crc32(sum, data, chunk));
        data += chunk;
        size -= chunk;
    }
    return sum;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_BOX_CRC_FOLDING 1

// The same CRC-32 (reflected polynomial 0xEDB88320) by carry-less
// multiplication, folding 64 bytes per step: opening a box checks every byte
// of its file, and the table-driven loop was most of the cost of opening.
// Takes and gives the register form (not inverted); size is a multiple of 16
// and at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t foldCrc(std::uint32_t crc, const unsigned char* buf,
                                                               std::size_t size)
{
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
    // The incoming register enters through the first four data bytes; from here on the four lanes
    // hold the whole state.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    buf += 64;
    size -= 64;
    // Each turn carries every 16-byte lane 64 bytes forward: its low and high halves are
    // multiplied apart, then xored with the data found there. For size 208, 144 bytes remain after
    // the first load; two turns leave 16 for the single-lane loop below.
    while (size >= 64) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30)));
        buf += 64;
        size -= 64;
    }

    // Four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    // The order matters: x1 moves 16 bytes on at each step, so it must meet x2, x3 and x4 as they
    // lay in the buffer.
    for (const __m128i next : {x2, x3, x4}) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, next), x5);
    }
    while (size >= 16) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf))), x5);
        buf += 16;
        size -= 16;
    }

    // 128 bits to 64, then Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    // Keeps the low 32 bits of each 64-bit half.
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

// foldCrc is compiled for instructions the processor may lack, so it may run only after this test;
// the answer is kept after the first call.
bool canFold()
{
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif

} // namespace

std::uint32_t crc32Of(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    std::uint32_t sum = 0;
#ifdef QM_BOX_CRC_FOLDING
    // foldCrc loads 64 bytes before any test of size, so shorter input goes to zlib alone. With
    // 100 bytes, 96 are folded and zlib finishes the last 4. The inversions convert between the
    // finished CRC and the register form.
    if (size >= 64 && canFold()) {
        const std::size_t folded = size & ~std::size_t(15);
        sum = ~foldCrc(~sum, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return zlibCrc(sum, data, size);
}

namespace {

// Parses the body of a frame (between the length and the check). False when
// the body is not a key optionally followed by exactly one text value.
bool parseBody(std::string_view body, Frame& frame)
{
    if (body.empty())
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    std::size_t keySize = 0;
    switch (p[0]) {
    case kTextKey:
        if (body.size() < 2)
            return false;
        // The stored key includes its type and count bytes, so three bytes of text make a key of
        // 5.
        keySize = 2 + std::size_t(p[1]);
        break;
    case kIntegerKey:
        keySize = 1 + 4;
        break;
    default:
        return false;
    }
    if (keySize > body.size())
        return false;
    frame.key = body.substr(0, keySize);
    const std::string_view rest = body.substr(keySize);
    if (rest.empty()) {
        frame.deletes = true;
        return true;
    }
    if (rest.size() < 5 || static_cast<unsigned char>(rest[0]) != kTextValue)
        return false;
    const std::uint32_t valueSize = readU32(reinterpret_cast<const unsigned char*>(rest.data()) + 1);
    // Must match exactly, so bytes left over after the value reject the frame. The subtraction
    // cannot wrap, as rest holds at least 5 bytes here.
    if (rest.size() - 5 != valueSize)
        return false;
    frame.value = rest.substr(5);
    return true;
}

} // namespace

bool readFrame(std::string_view bytes, std::size_t at, Frame& frame)
{
    // The first test keeps the unsigned subtraction from wrapping.
    if (at > bytes.size() || bytes.size() - at < 4)
        return false;
    const std::size_t left = bytes.size() - at;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::uint32_t length = readU32(p);
    if (length < kMinFrameLength || length > left)
        return false;
    // The layout before the check: a search for the next frame after damage
    // tries every offset, and almost none of them get past the layout.
    frame = Frame();
    // A length of exactly 8 leaves an empty body, which parseBody refuses. A failed parse or check
    // can leave frame partly filled, so callers use it only after true.
    if (!parseBody(bytes.substr(at + 4, length - 8), frame))
        return false;
    if (crc32Of(bytes.substr(at, length - 4)) != readU32(p + length - 4))
        return false;
    frame.offset = at;
    frame.length = length;
    return true;
}

std::size_t findFrame(std::string_view bytes, std::size_t from)
{
    Frame frame;
    // Goes byte by byte because a damaged length cannot tell where the next frame starts.
    for (std::size_t at = from; at < bytes.size(); ++at) {
        if (readFrame(bytes, at, frame))
            return at;
    }
    return bytes.size();
}

Walk readFrames(std::string_view bytes)
{
    Walk walk;
    walk.goodLength = walkFrames(
        bytes, [&](const Frame& frame) { walk.frames.push_back(frame); },
        [&](const Damage& damage) { walk.skipped.push_back(damage); });
    return walk;
}

std::string textKey(std::string_view utf8)
{
    std::string key;
    key.reserve(2 + utf8.size());
    key.push_back(char(kTextKey));
    // The count is a single byte: 256 would be stored as 0, hence the caller's limit.
    key.push_back(char(static_cast<unsigned char>(utf8.size())));
    key.append(utf8);
    return key;
}

// Length, key, value type, value size, value, check: a 4-byte stored key with a 3-byte value takes
// 4 + 4 + 1 + 4 + 3 + 4 = 20.
std::size_t frameLength(std::string_view key, std::string_view value)
{
    return 4 + key.size() + 1 + 4 + value.size() + 4;
}

void writeFrame(char* out, std::string_view key, std::string_view value)
{
    const std::size_t length = frameLength(key, value);
    char* p = out;
    writeU32(p, static_cast<std::uint32_t>(length));
    p = std::copy(key.begin(), key.end(), p + 4);
    *p++ = char(kTextValue);
    writeU32(p, static_cast<std::uint32_t>(value.size()));
    p = std::copy(value.begin(), value.end(), p + 4);
    // Comes last because the check covers the bytes just written at out, length field included.
    writeU32(p, crc32Of(std::string_view(out, length - 4)));
}

void appendFrame(std::string& out, std::string_view key, std::string_view value)
{
    const std::size_t start = out.size();
    // Resizing may move the buffer, so the write pointer is taken afterwards, and key and value
    // must not view into out.
    out.resize(start + frameLength(key, value));
    writeFrame(out.data() + start, key, value);
}

} // namespace qm::boxframes

#pragma once
// The frame codec of a box's data file. Plain C++ (no Qt) so that the fuzz
// target can build it on its own.
//
// A frame, integers little-endian:
//   u32 length     the whole frame, these 4 bytes and the 4 check bytes included
//   u8  key type   1: text key (u8 byte count + UTF-8), 0: integer key (u32)
//   ... key
//   u8  value type 4: text value (u32 byte count + UTF-8); absent in a deletion frame
//   ... value
//   u32 check      zlib's CRC-32 of every byte of the frame before it

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::boxframes {

inline constexpr std::uint8_t kIntegerKey = 0;
inline constexpr std::uint8_t kTextKey = 1;
inline constexpr std::uint8_t kTextValue = 4;
inline constexpr std::size_t kMaxTextKeyBytes = 255;
// Below this no frame can hold even a length and a check.
inline constexpr std::uint32_t kMinFrameLength = 8;

struct Frame {
    std::size_t offset = 0;
    std::size_t length = 0;
    // The key as stored: its type byte and its encoding. Two frames name the
    // same key exactly when these bytes are equal.
    std::string_view key;
    // A deletion frame ends right after its key.
    bool deletes = false;
    // The value's UTF-8 bytes; empty for a deletion frame.
    std::string_view value;
};

// A stretch of bytes in which no sound frame starts.
struct Damage {
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct Walk {
    std::vector<Frame> frames;
    // The damaged stretches between sound frames, in file order; a sound
    // frame starts right after each.
    std::vector<Damage> skipped;
    // The end of the last sound frame. What follows it, if anything, is a
    // torn tail: bytes in which no sound frame starts.
    std::size_t goodLength = 0;
};

// Reads the frame that starts at `at`. False when it is shorter than
// kMinFrameLength, runs past the end, does not parse or fails its check.
// The views point into `bytes`.
bool readFrame(std::string_view bytes, std::size_t at, Frame& frame);

// The first offset at or after `from` where a sound frame starts;
// bytes.size() when there is none.
std::size_t findFrame(std::string_view bytes, std::size_t from);

// Calls visit(frame) for each sound frame in file order and skip(damage) for
// each damaged stretch followed by one: one damaged frame costs only its own
// bytes, never the frames behind it. Gives the good length (see Walk).
template <typename Visit, typename Skip>
std::size_t walkFrames(std::string_view bytes, Visit&& visit, Skip&& skip)
{
    std::size_t at = 0;
    Frame frame;
    // How far ahead of the frame being read its bytes are asked for: the
    // walk of a large file reads it from memory, and the processor's own
    // fetching ahead stops at each page's end.
    constexpr std::size_t kFetchAhead = 4096;
    std::size_t fetched = 0;
    while (at < bytes.size()) {
        for (const std::size_t until = std::min(bytes.size(), at + kFetchAhead); fetched < until; fetched += 64)
            __builtin_prefetch(bytes.data() + fetched);
        if (readFrame(bytes, at, frame)) {
            visit(frame);
            at += frame.length;
            continue;
        }
        const std::size_t next = findFrame(bytes, at + 1);
        if (next == bytes.size())
            break;
        skip(Damage{at, next - at});
        at = next;
    }
    return at;
}

// The walk above, collected.
Walk readFrames(std::string_view bytes);

// The stored key of a text key; the caller keeps it within kMaxTextKeyBytes.
std::string textKey(std::string_view utf8);

// Writes one text-value frame for a stored key (see Frame::key) at out,
// which has room for frameLength(key, value) bytes.
void writeFrame(char* out, std::string_view key, std::string_view value);

// Appends one text-value frame for a stored key.
void appendFrame(std::string& out, std::string_view key, std::string_view value);

// zlib's CRC-32 (IEEE 802.3) of the bytes.
std::uint32_t crc32Of(std::string_view bytes);

// The length of the frame appendFrame writes.
std::size_t frameLength(std::string_view key, std::string_view value);

} // namespace qm::boxframes

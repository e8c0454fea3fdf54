// Feeds arbitrary bytes to the frame reader. Besides not crashing, the walk
// must always be a sound prefix: whole frames laid end to end from the start,
// each one re-encoding to exactly its bytes, and a cut file reading as a
// prefix of the uncut walk.

#include "box_frames.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "frame reader broke its promise: %s\n", what);
        std::abort();
    }
}

bool samePrefix(const qm::boxframes::Walk& shorter, const qm::boxframes::Walk& longer)
{
    if (shorter.frames.size() > longer.frames.size())
        return false;
    for (std::size_t i = 0; i < shorter.frames.size(); ++i) {
        const auto& a = shorter.frames[i];
        const auto& b = longer.frames[i];
        if (a.offset != b.offset || a.length != b.length || a.key != b.key || a.deletes != b.deletes
            || a.value != b.value)
            return false;
    }
    return true;
}

// Random bytes almost never carry a matching check, so a second run gives
// every claimed frame its right check and reaches the parsing behind it.
std::string withChecksFixed(std::string bytes)
{
    std::size_t at = 0;
    while (bytes.size() - at >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::uint32_t length = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
        if (length < qm::boxframes::kMinFrameLength || length > bytes.size() - at)
            break;
        const auto sum = std::uint32_t(crc32(0L, p, uInt(length - 4)));
        for (int i = 0; i < 4; ++i)
            bytes[at + length - 4 + i] = char(sum >> (8 * i) & 0xff);
        at += length;
    }
    return bytes;
}

void check(std::string_view bytes)
{
    using namespace qm::boxframes;
    const std::size_t size = bytes.size();
    const Walk walk = readFrames(bytes);

    require(walk.goodLength <= size, "good length past the end");
    std::size_t at = 0;
    for (const Frame& frame : walk.frames) {
        require(frame.offset == at, "frames not end to end");
        require(frame.length >= kMinFrameLength, "frame below the least length");
        require(!frame.key.empty(), "frame without a key");
        std::string again;
        if (frame.deletes) {
            require(frame.value.empty(), "deletion frame with a value");
            require(frame.length == 4 + frame.key.size() + 4, "deletion frame length");
        } else {
            appendFrame(again, frame.key, frame.value);
            require(again == bytes.substr(frame.offset, frame.length), "frame does not re-encode to its bytes");
        }
        at += frame.length;
    }
    require(at == walk.goodLength, "good length is not the end of the last frame");

    const Walk sound = readFrames(bytes.substr(0, walk.goodLength));
    require(sound.goodLength == walk.goodLength && sound.frames.size() == walk.frames.size(),
            "the sound part does not read back whole");
    for (const std::size_t cut : {size / 2, size > 0 ? size - 1 : 0}) {
        const Walk shorter = readFrames(bytes.substr(0, cut));
        require(shorter.goodLength <= walk.goodLength, "cut file reads further");
        require(samePrefix(shorter, walk), "cut file is not a prefix of the walk");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    require(qm::boxframes::crc32Of(bytes) == std::uint32_t(crc32(0L, data, uInt(size))), "CRC differs from zlib's");
    check(bytes);
    check(withChecksFixed(bytes));
    return 0;
}

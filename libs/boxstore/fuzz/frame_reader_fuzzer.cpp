// Feeds arbitrary bytes to the frame reader. Besides not crashing, the walk
// must account for every byte: sound frames, each re-encoding to exactly its
// bytes, and damaged stretches between them lie end to end from the start;
// no sound frame starts inside a damaged stretch or the torn tail; and the
// file cut at the end of any sound frame reads as the walk up to there.

#include "box_frames.h"

#include <zlib.h>

#include <cstdio>
#include <algorithm>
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

bool sameFrame(const qm::boxframes::Frame& a, const qm::boxframes::Frame& b)
{
    return a.offset == b.offset && a.length == b.length && a.key == b.key && a.deletes == b.deletes && a.value == b.value;
}

// No sound frame starts at any offset of [from, to).
bool noFrameIn(std::string_view bytes, std::size_t from, std::size_t to)
{
    qm::boxframes::Frame frame;
    for (std::size_t at = from; at < to; ++at)
        if (qm::boxframes::readFrame(bytes, at, frame))
            return false;
    return true;
}

// Random bytes almost never carry a matching check, so a second run gives
// every claimed frame its right check and reaches the parsing behind it; past
// a length that cannot be one it looks for the next claim a byte on, so that
// sound frames follow damage too.
std::string withChecksFixed(std::string bytes)
{
    std::size_t at = 0;
    while (bytes.size() - at >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::uint32_t length = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
        if (length < qm::boxframes::kMinFrameLength || length > bytes.size() - at) {
            ++at;
            continue;
        }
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
    std::size_t skip = 0;
    for (const Frame& frame : walk.frames) {
        if (skip < walk.skipped.size() && walk.skipped[skip].offset == at) {
            const Damage& damage = walk.skipped[skip++];
            require(damage.length > 0, "empty damaged stretch");
            require(noFrameIn(bytes, damage.offset, damage.offset + damage.length), "a sound frame was skipped");
            at += damage.length;
        }
        require(frame.offset == at, "frames and damage not end to end");
        require(frame.length >= kMinFrameLength, "frame below the least length");
        require(!frame.key.empty(), "frame without a key");
        if (frame.deletes) {
            require(frame.value.empty(), "deletion frame with a value");
            require(frame.length == 4 + frame.key.size() + 4, "deletion frame length");
        } else {
            std::string again;
            appendFrame(again, frame.key, frame.value);
            require(again == bytes.substr(frame.offset, frame.length), "frame does not re-encode to its bytes");
        }
        at += frame.length;
    }
    require(skip == walk.skipped.size(), "damaged stretch not followed by a sound frame");
    require(at == walk.goodLength, "good length is not the end of the last frame");
    require(noFrameIn(bytes, walk.goodLength, size), "a sound frame in the torn tail");

    if (walk.frames.empty())
        return;
    for (const std::size_t count : {std::size_t(1), std::max<std::size_t>(1, walk.frames.size() / 2), walk.frames.size()}) {
        const Frame& last = walk.frames[count - 1];
        const Walk shorter = readFrames(bytes.substr(0, last.offset + last.length));
        require(shorter.goodLength == last.offset + last.length && shorter.frames.size() == count,
                "a cut at a frame's end reads short");
        for (std::size_t i = 0; i < count; ++i)
            require(sameFrame(shorter.frames[i], walk.frames[i]), "a cut at a frame's end reads other frames");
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

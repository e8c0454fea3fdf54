#include "box_frames.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qm::boxframes {

namespace {

std::uint32_t readU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

void appendU32(std::string& out, std::uint32_t v)
{
    const char bytes[4] = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
    out.append(bytes, 4);
}

std::uint32_t crc(const char* data, std::size_t size)
{
    uLong sum = crc32(0L, Z_NULL, 0);
    // zlib takes a uInt length; a frame never reaches 4 GiB, but stay honest.
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        sum = crc32(sum, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(sum);
}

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
    if (rest.size() - 5 != valueSize)
        return false;
    frame.value = rest.substr(5);
    return true;
}

} // namespace

Walk readFrames(std::string_view bytes)
{
    Walk walk;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        if (left < 4)
            break;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::uint32_t length = readU32(p);
        if (length < kMinFrameLength || length > left)
            break;
        const std::uint32_t check = readU32(p + length - 4);
        if (crc(bytes.data() + at, length - 4) != check)
            break;
        Frame frame;
        frame.offset = at;
        frame.length = length;
        if (!parseBody(bytes.substr(at + 4, length - 8), frame))
            break;
        walk.frames.push_back(frame);
        at += length;
    }
    walk.goodLength = at;
    return walk;
}

std::string textKey(std::string_view utf8)
{
    std::string key;
    key.reserve(2 + utf8.size());
    key.push_back(char(kTextKey));
    key.push_back(char(static_cast<unsigned char>(utf8.size())));
    key.append(utf8);
    return key;
}

std::size_t frameLength(std::string_view key, std::string_view value)
{
    return 4 + key.size() + 1 + 4 + value.size() + 4;
}

void appendFrame(std::string& out, std::string_view key, std::string_view value)
{
    const std::size_t start = out.size();
    appendU32(out, static_cast<std::uint32_t>(frameLength(key, value)));
    out.append(key);
    out.push_back(char(kTextValue));
    appendU32(out, static_cast<std::uint32_t>(value.size()));
    out.append(value);
    appendU32(out, crc(out.data() + start, out.size() - start));
}

} // namespace qm::boxframes

#include "box_frames.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

// The folding CRC must agree with zlib on every length and alignment: the
// lengths around 64 and 16 cross from one path to another.
TEST(BoxFrames, crcAgreesWithZlibAtEveryLengthAndOffset)
{
    std::mt19937 random(7);
    std::string bytes(4096 + 64, '\0');
    for (char& c : bytes)
        c = char(random());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size <= 700; ++size) {
            const auto expected = std::uint32_t(
                crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + offset), uInt(size)));
            ASSERT_EQ(qm::boxframes::crc32Of(std::string_view(bytes).substr(offset, size)), expected)
                << "offset " << offset << " size " << size;
        }
    }
    const auto whole = std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    EXPECT_EQ(qm::boxframes::crc32Of(bytes), whole);
    EXPECT_EQ(qm::boxframes::crc32Of("123456789"), 0xCBF43926u); // the check value of CRC-32
}

} // namespace

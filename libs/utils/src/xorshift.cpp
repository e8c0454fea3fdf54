/*
 * Hashes a text into a 32-bit seed and steps a xorshift state from it, so equal texts give equal
 * sequences. Each draw replaces the state, and nextInt maps that same value to a range.
 */
#include "qm/xorshift.h"

namespace qm {

namespace {

constexpr std::uint32_t kFnvOffset = 0x811C9DC5u;
constexpr std::uint32_t kFnvPrime = 0x01000193u;
constexpr std::uint32_t kZeroSeedSubstitute = 0x9E3779B9u;

} // namespace

Xorshift Xorshift::fromString(QStringView text)
{
    const std::uint32_t seed = stringSeed(text);
    return Xorshift(seed == 0 ? kZeroSeedSubstitute : seed);
}

std::uint32_t Xorshift::stringSeed(QStringView text)
{
    // Unsigned 32-bit arithmetic wraps, which keeps the low 32 bits.
    std::uint32_t h = kFnvOffset;
    for (const QChar c : text) {
        const std::uint32_t unit = c.unicode();
        h = (h ^ (unit & 0xFFu)) * kFnvPrime;
        if (unit > 0xFFu)
            h = (h ^ (unit >> 8)) * kFnvPrime;
    }
    return h;
}

std::uint32_t Xorshift::nextInt32()
{
    std::uint32_t x = m_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_state = x;
    return x;
}

int Xorshift::nextInt(int max)
{
    if (max < 1)
        throw qm::ArgumentError(QStringLiteral("Invalid argument (max): must be >= 1: %1").arg(max));
    // The remainder is taken unsigned: as an int, a value from 0x80000000 up would be negative and
    // so could the result.
    return static_cast<int>(nextInt32() % static_cast<std::uint32_t>(max));
}

} // namespace qm

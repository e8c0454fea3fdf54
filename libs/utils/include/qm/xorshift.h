#pragma once
// The seeded pseudo-random generator. Every client must reproduce its
// sequences bit for bit: the daily card, the team's reveal order and the role
// rotation are computed on each device from the same text. Make a fresh
// generator from the agreed text for each use; never share one.

#include "qm/errors.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>

namespace qm {

class Xorshift {
public:
    // Seeded with stringSeed of the text, or 0x9E3779B9 when that is 0 (a
    // xorshift state of 0 would stay 0 for ever).
    static Xorshift fromString(QStringView text);

    // 32-bit FNV-1a over the text's UTF-16 code units: the low byte of each
    // unit, then its high byte only when the unit is above 0xFF. For ASCII
    // text this is plain FNV-1a over the bytes.
    static std::uint32_t stringSeed(QStringView text);

    // The next value of xorshift 13/17/5 on 32 bits.
    std::uint32_t nextInt32();

    // The next value modulo max, in 0 to max - 1. max below 1 throws
    // qm::ArgumentError and leaves the state as it was.
    int nextInt(int max);

    // A shuffled copy (Fisher-Yates from the back, one nextInt per step); the
    // argument is untouched. Works on QList, QStringList and std::vector.
    template <typename List>
    List shuffled(const List& list)
    {
        List copy = list;
        for (auto i = static_cast<qsizetype>(copy.size()) - 1; i >= 1; --i) {
            const auto j = static_cast<qsizetype>(nextInt(static_cast<int>(i + 1)));
            using std::swap;
            swap(copy[i], copy[j]);
        }
        return copy;
    }

    std::uint32_t state() const { return m_state; }

private:
    explicit Xorshift(std::uint32_t state) : m_state(state) {}

    std::uint32_t m_state;
};

} // namespace qm

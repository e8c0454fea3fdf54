/*
 * Turns fields of different types into numbers through the hashOf overloads and folds them, in
 * order, into one seed with hashCombine. A record's hash() passes its fields to hashValues; hashOf
 * also accepts a type with such a member, so records can be fields of other records, alone or in
 * an optional. std::hash and qHash both go back to that same hash(), which keeps standard and Qt
 * containers in step.
 */
#pragma once
// Hash values of records, consistent with their equality: equal records hash
// alike. A record declares `std::size_t hash() const` built with hashValues,
// and QUILL_STD_HASH(Type) after its namespace gives std::hash and qHash.

#include "qm/json.h"
#include "qm/time.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

namespace qm {

inline std::size_t hashCombine(std::size_t seed, std::size_t value) noexcept
{
    // The seed is shifted and the value is not, so the order of the fields counts.
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t hashOf(const QString& text) noexcept { return qHash(text); }
inline std::size_t hashOf(const qm::Instant& time) noexcept { return time.hash(); }
inline std::size_t hashOf(const qm::Json& value) noexcept { return qm::jsonHash(value); }

template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
std::size_t hashOf(T value) noexcept
{
    return std::hash<T>{}(value);
}

template <typename T>
    requires requires(const T& t) { { t.hash() } -> std::convertible_to<std::size_t>; }
std::size_t hashOf(const T& record) noexcept
{
    return record.hash();
}

template <typename T>
std::size_t hashOf(const std::optional<T>& value) noexcept
{
    // A held value is mixed with seed 1, so an optional holding 0 does not hash like an empty one.
    return value ? hashCombine(1, hashOf(*value)) : 0;
}

inline std::size_t hashOf(const QStringList& texts) noexcept
{
    // Starting from the size sets lists of different lengths apart; an empty list gives 0.
    std::size_t seed = static_cast<std::size_t>(texts.size());
    for (const QString& text : texts)
        seed = hashCombine(seed, hashOf(text));
    return seed;
}

template <typename... T>
std::size_t hashValues(const T&... values) noexcept
{
    std::size_t seed = 0;
    ((seed = hashCombine(seed, hashOf(values))), ...);
    return seed;
}

// qHash for every record with a hash() member, found by argument-dependent lookup.
template <typename T>
    requires requires(const T& t) { { t.hash() } -> std::convertible_to<std::size_t>; }
std::size_t qHash(const T& record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace qm

// Use it at global scope: std::hash cannot be specialized from inside qm.
#define QUILL_STD_HASH(Type)                                                                        \
    template <>                                                                                     \
    struct std::hash<Type> {                                                                        \
        std::size_t operator()(const Type& value) const noexcept { return value.hash(); }          \
    };

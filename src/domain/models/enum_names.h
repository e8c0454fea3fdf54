#pragma once
// Names of the domain enumerations.
//
// Each enumeration E specialises EnumNames<E> with its type name and one entry
// per value, in declared order. An entry holds the value's own name (as the
// screens use it in view keys, e.g. "didNotWork") and its wire name (the text
// in JSON, requests and stored records), which is the own name unless given.
// Everything else is derived from that one table:
//
//   valueName(SoloMode::quickFlip)      "quickFlip"
//   wireName(SoloMode::quickFlip)       "quick_flip"
//   toText(SoloMode::quickFlip)         "SoloMode.quickFlip"   (for logs)
//   fromWireName<SoloMode>("quick_flip") SoloMode::quickFlip; exact, case-sensitive
//   fromValueName<SoloMode>("quickFlip") SoloMode::quickFlip
//   allValues<SoloMode>()               every value in declared order

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qm {

template <typename E>
struct EnumEntry {
    constexpr EnumEntry(E v, std::string_view n) : value(v), name(n), wire(n) {}
    constexpr EnumEntry(E v, std::string_view n, std::string_view w) : value(v), name(n), wire(w) {}
    E value;
    std::string_view name;
    std::string_view wire;
};

template <typename E>
struct EnumNames;

template <typename E>
concept DomainEnum = requires {
    { EnumNames<E>::typeName } -> std::convertible_to<std::string_view>;
    EnumNames<E>::entries;
};

namespace detail {

inline QLatin1String latin1(std::string_view text)
{
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

template <DomainEnum E>
constexpr bool inDeclaredOrder()
{
    const auto& entries = EnumNames<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<std::size_t>(entries[i].value) != i)
            return false;
    }
    return true;
}

template <DomainEnum E>
constexpr const EnumEntry<E>& entryOf(E value)
{
    static_assert(inDeclaredOrder<E>(), "EnumNames entries must list every value in declared order");
    // Entries are in declared order, so the value's position is its index.
    return EnumNames<E>::entries[static_cast<std::size_t>(value)];
}

} // namespace detail

template <DomainEnum E>
constexpr auto allValues()
{
    constexpr auto& entries = EnumNames<E>::entries;
    std::array<E, entries.size()> values{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        values[i] = entries[i].value;
    return values;
}

template <DomainEnum E>
QString valueName(E value)
{
    return QString(detail::latin1(detail::entryOf(value).name));
}

template <DomainEnum E>
QString wireName(E value)
{
    return QString(detail::latin1(detail::entryOf(value).wire));
}

template <DomainEnum E>
QString toText(E value)
{
    return QString(detail::latin1(EnumNames<E>::typeName)) + u'.' + valueName(value);
}

template <DomainEnum E>
std::optional<E> fromWireName(QStringView text)
{
    for (const auto& entry : EnumNames<E>::entries) {
        if (text == detail::latin1(entry.wire))
            return entry.value;
    }
    return std::nullopt;
}

template <DomainEnum E>
std::optional<E> fromValueName(QStringView text)
{
    for (const auto& entry : EnumNames<E>::entries) {
        if (text == detail::latin1(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

} // namespace qm

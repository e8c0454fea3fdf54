#pragma once
// A change to a field that may be absent, for copyWith: left out it keeps the
// field, given a value it sets it, given none (std::nullopt) it clears it.
//
//   session.copyWith({.status = SessionStatus::completed});   // finish time kept
//   session.copyWith({.finishedAt = std::nullopt});           // finish time cleared

#include <optional>
#include <utility>

namespace qm {

template <typename T>
class OptionalChange {
public:
    OptionalChange() = default;
    OptionalChange(T value) : m_given(true), m_value(std::move(value)) {}
    OptionalChange(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}
    OptionalChange(std::nullopt_t) : m_given(true) {}

    bool isGiven() const { return m_given; }
    std::optional<T> applyTo(const std::optional<T>& current) const { return m_given ? m_value : current; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// For a field that is always present: left out it keeps the field.
template <typename T>
T changed(const std::optional<T>& change, const T& current)
{
    return change ? *change : current;
}

} // namespace qm

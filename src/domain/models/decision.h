#pragma once

#include "domain/models/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// The decision that closes a session.
enum class Decision { build, test, park, kill };

template <>
struct EnumNames<Decision> {
    static constexpr std::string_view typeName = "Decision";
    static constexpr std::array<EnumEntry<Decision>, 4> entries{{
        {Decision::build, "build"},
        {Decision::test, "test"},
        {Decision::park, "park"},
        {Decision::kill, "kill"},
    }};
};

// The decision whose name equals the text exactly; none for none or any other text.
struct DecisionX {
    static std::optional<Decision> tryParse(const std::optional<QString>& text);
};

} // namespace qm

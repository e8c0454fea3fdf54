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

// Whether the decision leads to an experiment: build or test.
inline bool isBuildOrTest(std::optional<Decision> decision)
{
    return decision == Decision::build || decision == Decision::test;
}

// The decision whose name equals the text exactly; none for none or any other text.
struct DecisionX {
    static std::optional<Decision> tryParse(const std::optional<QString>& text);
};

} // namespace qm

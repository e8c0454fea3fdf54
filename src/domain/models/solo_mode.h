#pragma once

#include "domain/models/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// The four solo modes.
enum class SoloMode { quickFlip, guidedSprint, deepSession, dailyThinking };

template <>
struct EnumNames<SoloMode> {
    static constexpr std::string_view typeName = "SoloMode";
    static constexpr std::array<EnumEntry<SoloMode>, 4> entries{{
        {SoloMode::quickFlip, "quickFlip", "quick_flip"},
        {SoloMode::guidedSprint, "guidedSprint", "guided_sprint"},
        {SoloMode::deepSession, "deepSession", "deep_session"},
        {SoloMode::dailyThinking, "dailyThinking", "daily_thinking"},
    }};
};

// Lenient reading of a mode from a route's query: the first mode whose wire
// name or own name equals the text ("guided_sprint" or "guidedSprint"); none
// for none or any other text. JSON readers use fromWireName instead.
struct SoloModeX {
    static std::optional<SoloMode> tryParse(const std::optional<QString>& text);
};

} // namespace qm

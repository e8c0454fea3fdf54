#pragma once
// The answer-window choice of a team room, picked when the room is created
// and kept on this device under "team.timer." followed by the room id, so
// that the host's engine starts each card's shared timer with it.

#include "domain/models/enum_names.h"

#include "qm/prefs.h"

#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace qm {

enum class TeamTimer { none, oneMinute, twoMinutes, threeMinutes };

template <>
struct EnumNames<TeamTimer> {
    static constexpr std::string_view typeName = "TeamTimer";
    static constexpr std::array<EnumEntry<TeamTimer>, 4> entries{{
        {TeamTimer::none, "none"},
        {TeamTimer::oneMinute, "oneMinute"},
        {TeamTimer::twoMinutes, "twoMinutes"},
        {TeamTimer::threeMinutes, "threeMinutes"},
    }};
};

struct TeamTimerX {
    // "No timer", "1 min", "2 min", "3 min"
    static QString label(TeamTimer timer);
    // None for "No timer".
    static std::optional<std::chrono::milliseconds> duration(TeamTimer timer);

    static QString preferenceKey(const QString& roomId);
    // None when nothing (or nothing readable) is stored for the room.
    static std::optional<TeamTimer> stored(const qm::Prefs& prefs, const QString& roomId);
    static void store(qm::Prefs& prefs, const QString& roomId, TeamTimer timer);
};

} // namespace qm

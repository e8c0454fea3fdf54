/*
 * Gives each timer choice its label and length, and keeps the choice per room in the preferences
 * by its wire name. Reading and writing build their key through the same function, so a stored
 * choice is found again under the same room id.
 */
#include "features/multiplayer/model/team_timer.h"

namespace qm {

QString TeamTimerX::label(TeamTimer timer)
{
    switch (timer) {
    case TeamTimer::none:
        return QStringLiteral("No timer");
    case TeamTimer::oneMinute:
        return QStringLiteral("1 min");
    case TeamTimer::twoMinutes:
        return QStringLiteral("2 min");
    case TeamTimer::threeMinutes:
        return QStringLiteral("3 min");
    }
    return {};
}

std::optional<std::chrono::milliseconds> TeamTimerX::duration(TeamTimer timer)
{
    switch (timer) {
    case TeamTimer::none:
        // No length at all rather than zero, so that a caller can't take it for a window that has
        // already run out.
        return std::nullopt;
    case TeamTimer::oneMinute:
        return std::chrono::minutes(1);
    case TeamTimer::twoMinutes:
        return std::chrono::minutes(2);
    case TeamTimer::threeMinutes:
        return std::chrono::minutes(3);
    }
    return std::nullopt;
}

QString TeamTimerX::preferenceKey(const QString& roomId)
{
    return QStringLiteral("team.timer.") + roomId;
}

std::optional<TeamTimer> TeamTimerX::stored(const qm::Prefs& prefs, const QString& roomId)
{
    const std::optional<QString> name = prefs.getString(preferenceKey(roomId));
    if (!name)
        return std::nullopt;
    // An unknown name gives nullopt, just as a missing one does. A stored "none" gives
    // TeamTimer::none, so a room set to no timer differs from a room without a choice.
    return fromWireName<TeamTimer>(*name);
}

void TeamTimerX::store(qm::Prefs& prefs, const QString& roomId, TeamTimer timer)
{
    prefs.setString(preferenceKey(roomId), wireName(timer));
}

} // namespace qm

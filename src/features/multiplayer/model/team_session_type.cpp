/*
 * Turns a stored session type name into a TeamSessionType and that type into what the lobby shows
 * and deals. Text from a room or from this device goes through parse, which settles on standard
 * when the name is missing or unknown. The card mix and its count both come from the solo mode
 * matched to the type, so they can't drift apart.
 */
#include "features/multiplayer/model/team_session_type.h"

#include "data/local/sprint_recipes.h"

namespace qm {

namespace {

SoloMode soloModeOf(TeamSessionType type)
{
    switch (type) {
    case TeamSessionType::quick:
        return SoloMode::quickFlip;
    case TeamSessionType::standard:
        return SoloMode::guidedSprint;
    case TeamSessionType::deep:
        return SoloMode::deepSession;
    }
    // Reached only by a value outside the enum; it gets the same middle choice that parse falls
    // back to.
    return SoloMode::guidedSprint;
}

} // namespace

TeamSessionType TeamSessionTypeX::parse(const std::optional<QString>& name)
{
    if (!name)
        return TeamSessionType::standard;
    return fromWireName<TeamSessionType>(*name).value_or(TeamSessionType::standard);
}

TeamSessionType TeamSessionTypeX::ofRoom(const Room& room)
{
    return parse(room.sessionType());
}

TeamSessionType TeamSessionTypeX::ofRoom(const Room& room, const std::optional<QString>& remembered)
{
    // The remembered name counts only when the room's own is empty. A room carrying an unknown
    // name gives standard, even if this device remembers deep.
    return room.sessionType().isEmpty() ? parse(remembered) : ofRoom(room);
}

QString TeamSessionTypeX::label(TeamSessionType type)
{
    switch (type) {
    case TeamSessionType::quick:
        return QStringLiteral("QUICK");
    case TeamSessionType::standard:
        return QStringLiteral("STANDARD");
    case TeamSessionType::deep:
        return QStringLiteral("DEEP DIVE");
    }
    return {};
}

QString TeamSessionTypeX::durationText(TeamSessionType type)
{
    switch (type) {
    case TeamSessionType::quick:
        return QStringLiteral("About 15 minutes");
    case TeamSessionType::standard:
        return QStringLiteral("About 30 minutes");
    case TeamSessionType::deep:
        return QStringLiteral("About an hour");
    }
    return {};
}

Recipe TeamSessionTypeX::recipe(TeamSessionType type)
{
    return SprintRecipes::forMode(soloModeOf(type));
}

int TeamSessionTypeX::cardCount(TeamSessionType type)
{
    return SprintRecipes::size(recipe(type));
}

} // namespace qm

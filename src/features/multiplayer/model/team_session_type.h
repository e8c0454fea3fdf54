#pragma once
// How long a team session runs and which cards it deals. The host picks one
// when creating a room and the server keeps it with the room, so that every
// member reads the same; the host's device also remembers it per room by its
// name, and the lobby hands its recipe to the server when the session starts.

#include "domain/models/enum_names.h"
#include "domain/models/room.h"
#include "domain/repositories/card_repository.h"

#include <QString>

#include <optional>

namespace qm {

enum class TeamSessionType { quick, standard, deep };

// The name is the stored form.
template <>
struct EnumNames<TeamSessionType> {
    static constexpr std::string_view typeName = "TeamSessionType";
    static constexpr std::array<EnumEntry<TeamSessionType>, 3> entries{{
        {TeamSessionType::quick, "quick"},
        {TeamSessionType::standard, "standard"},
        {TeamSessionType::deep, "deep"},
    }};
};

struct TeamSessionTypeX {
    // The type whose name equals the text exactly; standard for none or any other text.
    static TeamSessionType parse(const std::optional<QString>& name);
    // The type the server keeps with the room; standard for a room without one.
    static TeamSessionType ofRoom(const Room& room);
    // The type a room's session runs as: the one the room carries, else (a
    // room made before rooms carried it) the one this device remembers for
    // it, else standard.
    static TeamSessionType ofRoom(const Room& room, const std::optional<QString>& remembered);
    // "QUICK", "STANDARD", "DEEP DIVE"
    static QString label(TeamSessionType type);
    // "About 15 minutes", "About 30 minutes", "About an hour"
    static QString durationText(TeamSessionType type);
    // The card mix of the matching solo mode: quick flip, guided sprint, deep session.
    static Recipe recipe(TeamSessionType type);
    // The number of cards the recipe deals: 6, 10, 18.
    static int cardCount(TeamSessionType type);
};

} // namespace qm

#pragma once
// The limits and small helpers that the parts of TeamStore share (rooms,
// sessions, votes, timers).

#include "api_failure.h"
#include "devserver/http_message.h"

#include "qm/time.h"

#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace devserver::detail {

constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 12;
constexpr int kMaxTextLength = 4000;
constexpr int kMaxNameLength = 40;
constexpr int kMaxReactionLength = 32;
constexpr qint64 kMaxTimerSeconds = 3600;
constexpr auto kRoomLifetime = std::chrono::hours(24);

// Canvas blocks: the key a client sends (either spelling) and the JSON key.
struct CanvasKey {
    const char* name;
    const char* jsonKey;
};
constexpr std::array<CanvasKey, 12> kCanvasKeys{{
    {"problem", "problem"},
    {"user", "user"},
    {"currentWorkflow", "current_workflow"},
    {"aiOpportunity", "ai_opportunity"},
    {"solution", "solution"},
    {"aiRole", "ai_role"},
    {"humanRole", "human_role"},
    {"data", "data"},
    {"mvp", "mvp"},
    {"value", "value"},
    {"successMetric", "success_metric"},
    {"risk", "risk"},
}};

inline const std::array<QString, 3> kVoteTypes{QStringLiteral("insight"), QStringLiteral("canvas_field"),
                                        QStringLiteral("final_decision")};
inline const std::array<QString, 4> kDecisions{QStringLiteral("build"), QStringLiteral("test"), QStringLiteral("park"),
                                        QStringLiteral("kill")};

inline std::string s(const QString& text)
{
    return text.toStdString();
}

inline Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(s(*text)) : Json(nullptr);
}

inline Json optionalTime(const std::optional<qm::Instant>& time)
{
    return time ? Json(s(time->toIso8601())) : Json(nullptr);
}

template <std::size_t N>
bool contains(const std::array<QString, N>& names, const QString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

inline void checkLength(const QString& text, int limit, const char* field)
{
    if (text.size() > limit)
        throw ApiFailure(422, QStringLiteral("%1 must be at most %2 characters").arg(QLatin1String(field)).arg(limit));
}

inline bool isPlayer(const QString& role)
{
    return role == QLatin1String("host") || role == QLatin1String("player");
}

} // namespace devserver::detail

#pragma once
// The limits and small helpers that the parts of TeamStore share (rooms,
// sessions, votes, timers).

#include "api_failure.h"
#include "devserver/http_message.h"

#include "qm/graphemes.h"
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
// Text limits count characters as the app's fields do (grapheme clusters),
// so a text the app lets a member type is one the server keeps.
constexpr int kMaxTextLength = 4000;
constexpr int kMaxNameLength = 40;
constexpr int kMaxReactionLength = 32;
constexpr int kMaxReactionsPerMember = 20; // on one answer
// Ids, keys and other short names a client sends (vote targets, pages).
constexpr int kMaxIdLength = 64;
// The team close's draft, as JSON text: room for each of its nine text
// pages at kMaxTextLength characters of Thai (a letter with its vowel and
// tone marks is nine bytes), and the rest.
constexpr int kMaxDraftBytes = 9 * kMaxTextLength * 9 + 64 * 1024;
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

// The canvas block a client names, in either spelling; none for another name.
inline const CanvasKey* canvasKeyOf(const QString& field)
{
    const auto key = std::find_if(kCanvasKeys.begin(), kCanvasKeys.end(), [&](const CanvasKey& k) {
        return field == QLatin1String(k.name) || field == QLatin1String(k.jsonKey);
    });
    return key == kCanvasKeys.end() ? nullptr : &*key;
}

inline const std::array<QString, 3> kVoteTypes{QStringLiteral("insight"), QStringLiteral("canvas_field"),
                                        QStringLiteral("final_decision")};
inline const std::array<QString, 4> kDecisions{QStringLiteral("build"), QStringLiteral("test"), QStringLiteral("park"),
                                        QStringLiteral("kill")};

// How long a team session runs: the host's choice, kept with the room.
inline const std::array<QString, 3> kSessionTypes{QStringLiteral("quick"), QStringLiteral("standard"),
                                           QStringLiteral("deep")};

// Team roles in their fixed order.
inline const std::array<QString, 3> kRoleKeys{QStringLiteral("owner"), QStringLiteral("scribe"),
                                        QStringLiteral("timekeeper")};
inline const std::array<QString, 3> kOutcomes{QStringLiteral("worked"), QStringLiteral("didnt"),
                                       QStringLiteral("unclear")};
inline const std::array<QString, 3> kPreMortemVerdicts{QStringLiteral("happened"), QStringLiteral("partly"),
                                                QStringLiteral("didnt")};
inline const std::array<QString, 3> kCounterVerdicts{QStringLiteral("held"), QStringLiteral("failed"),
                                              QStringLiteral("unsure")};
inline const std::array<QString, 2> kBases{QStringLiteral("fact"), QStringLiteral("assumption")};
constexpr int kMaxObjectionLength = 500;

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

// A text a member writes, in characters as seen.
inline void checkLength(const QString& text, int limit, const char* field)
{
    if (qm::graphemeCount(text) > limit)
        throw ApiFailure(422, QStringLiteral("%1 must be at most %2 characters").arg(QLatin1String(field)).arg(limit));
}

// An id or a key a client sends, in code units: no member types it.
inline void checkIdLength(const QString& text, int limit, const char* field)
{
    if (text.size() > limit)
        throw ApiFailure(422, QStringLiteral("%1 must be at most %2 characters").arg(QLatin1String(field)).arg(limit));
}

// "2025-03-07": a calendar day, as experiments carry their dates.
inline bool isDay(const QString& text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!text[i].isDigit() || text[i].unicode() > 0x7F)
            return false;
    }
    const int year = text.left(4).toInt();
    const int month = text.mid(5, 2).toInt();
    const int day = text.mid(8, 2).toInt();
    static constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[static_cast<std::size_t>(month - 1)])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

inline QString dayOf(const qm::Instant& time)
{
    return QStringLiteral("%1-%2-%3")
        .arg(time.year(), 4, 10, QLatin1Char('0'))
        .arg(time.month(), 2, 10, QLatin1Char('0'))
        .arg(time.day(), 2, 10, QLatin1Char('0'));
}

inline bool isPlayer(const QString& role)
{
    return role == QLatin1String("host") || role == QLatin1String("player");
}

} // namespace devserver::detail

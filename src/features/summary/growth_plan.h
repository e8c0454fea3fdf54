#pragma once
// How a decided idea could grow: the player's own line, the suggestions last
// shown and the ones pinned. Stored as the session's reserved "__growth__"
// insight.

#include "domain/models/enum_names.h"
#include "qm/json.h"

#include "qm/hashing.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace qm {

// Where an idea can grow, in declared order.
enum class GrowthHorizon { self, team, product };

// Stored by name ("self", "team", "product").
template <>
struct EnumNames<GrowthHorizon> {
    static constexpr std::string_view typeName = "GrowthHorizon";
    static constexpr std::array<EnumEntry<GrowthHorizon>, 3> entries{{
        {GrowthHorizon::self, "self"},
        {GrowthHorizon::team, "team"},
        {GrowthHorizon::product, "product"},
    }};
};

// The group heading, such as "ใช้เอง".
QString growthHorizonLabel(GrowthHorizon horizon);
QString growthHorizonSubtitle(GrowthHorizon horizon);
// Exact, case-sensitive words of the growth service and the stored plan
// ("own", "org", "business" and the like); none for anything else.
std::optional<GrowthHorizon> parseGrowthHorizon(const qm::Json& value);

class GrowthSuggestion {
public:
    // The text is trimmed; callers never make a suggestion with a blank text.
    GrowthSuggestion(GrowthHorizon horizon, const QString& text, bool ai);

    GrowthHorizon horizon() const { return m_horizon; }
    const QString& text() const { return m_text; }
    // True when the suggestion came from the growth service.
    bool ai() const { return m_ai; }

    qm::Json toJson() const;
    // Only an object with a known horizon and a non-blank text gives a suggestion.
    static std::optional<GrowthSuggestion> fromJson(const qm::Json& json);

    bool operator==(const GrowthSuggestion&) const = default;
    std::size_t hash() const;

private:
    GrowthHorizon m_horizon;
    QString m_text;
    bool m_ai;
};

class GrowthPlan {
public:
    GrowthPlan() = default;
    GrowthPlan(QString line, QList<GrowthSuggestion> suggestions, QList<GrowthSuggestion> pinned);

    // The player's own one-line idea ("" when none).
    const QString& line() const { return m_line; }
    // The last merged list shown to the player.
    const QList<GrowthSuggestion>& suggestions() const { return m_suggestions; }
    // The suggestions the player pinned, in the order pinned.
    const QList<GrowthSuggestion>& pinned() const { return m_pinned; }

    bool hasLine() const { return !m_line.trimmed().isEmpty(); }
    // No line and nothing pinned; fetched suggestions alone leave a plan empty.
    bool isEmpty() const { return !hasLine() && m_pinned.isEmpty(); }
    bool isPinned(const GrowthSuggestion& suggestion) const { return m_pinned.contains(suggestion); }

    // Replaces the line and/or the suggestions; the pins always stay.
    GrowthPlan copyWith(std::optional<QString> line, std::optional<QList<GrowthSuggestion>> suggestions = {}) const;
    // Unpins every equal suggestion when pinned, else appends it to the pins.
    GrowthPlan togglePin(const GrowthSuggestion& suggestion) const;

    QString encode() const;
    // Blank text, text that is not JSON and JSON that is not an object give
    // the empty plan; unreadable suggestions are skipped. A key holding a
    // value of another kind throws qm::TypeError.
    static GrowthPlan tryDecode(const QString& text);

    bool operator==(const GrowthPlan&) const = default;

private:
    QString m_line;
    QList<GrowthSuggestion> m_suggestions;
    QList<GrowthSuggestion> m_pinned;
};

// The growth line must be the player's own idea before suggestions are fetched.
std::optional<QString> growthLineBlocker(const QString& line);

// At most two suggestions per horizon, grouped self, team, product; remote
// ones win a horizon whenever the service gave any for it.
QList<GrowthSuggestion> mergeGrowthPaths(const QList<GrowthSuggestion>& remote,
                                         const QList<GrowthSuggestion>& offline);

} // namespace qm

QUILL_STD_HASH(qm::GrowthSuggestion)

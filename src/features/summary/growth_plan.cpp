/*
 * Keeps the growth plan as a value: copyWith and togglePin return a new plan and leave the old one
 * untouched. For storage, encode writes the line and both lists through GrowthSuggestion::toJson,
 * and tryDecode reads them back through fromJson, which checks each element on its own so that one
 * bad entry does not cost the rest. mergeGrowthPaths decides horizon by horizon between the
 * service's suggestions and the offline ones.
 */
#include "features/summary/growth_plan.h"

#include "qm/json.h"
#include "features/closeout/text_measures.h"


namespace qm {

QString growthHorizonLabel(GrowthHorizon horizon)
{
    switch (horizon) {
    case GrowthHorizon::self: return QStringLiteral("ใช้เอง");
    case GrowthHorizon::team: return QStringLiteral("ขยายให้ทีม / องค์กร");
    case GrowthHorizon::product: return QStringLiteral("ทำเป็นผลิตภัณฑ์ / ธุรกิจ");
    }
    return {};
}

QString growthHorizonSubtitle(GrowthHorizon horizon)
{
    switch (horizon) {
    case GrowthHorizon::self: return QStringLiteral("ทำงานของตัวเองให้ดีขึ้น");
    case GrowthHorizon::team: return QStringLiteral("ให้คนอื่นที่เจอเรื่องเดียวกันได้ใช้");
    case GrowthHorizon::product: return QStringLiteral("คนนอกยอมจ่ายเพื่อสิ่งนี้ไหม");
    }
    return {};
}

// Several words map to one horizon, while toJson writes only the enum name, so a suggestion that
// arrived as "org" is stored as "team".
std::optional<GrowthHorizon> parseGrowthHorizon(const qm::Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // get_ref needs the value to be a string, so the type test above must stay ahead of it.
    const std::string& word = value.get_ref<const std::string&>();
    if (word == "self" || word == "own" || word == "personal")
        return GrowthHorizon::self;
    if (word == "team" || word == "org" || word == "organisation" || word == "organization")
        return GrowthHorizon::team;
    if (word == "product" || word == "business")
        return GrowthHorizon::product;
    return std::nullopt;
}

// Trimming here means equality and hash see the trimmed text, so "a" and " a " with the same
// horizon and flag are the same suggestion.
GrowthSuggestion::GrowthSuggestion(GrowthHorizon horizon, const QString& text, bool ai)
    : m_horizon(horizon)
    , m_text(text.trimmed())
    , m_ai(ai)
{
}

qm::Json GrowthSuggestion::toJson() const
{
    qm::Json json = qm::Json::object();
    json["horizon"] = qm::json::toJson(wireName(m_horizon));
    json["text"] = qm::json::toJson(m_text);
    json["ai"] = m_ai;
    return json;
}

std::optional<GrowthSuggestion> GrowthSuggestion::fromJson(const qm::Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto horizon = json.find("horizon");
    const std::optional<GrowthHorizon> parsed =
        horizon == json.end() ? std::nullopt : parseGrowthHorizon(*horizon);
    // Suggestions also arrive from the growth service, so a text of another
    // kind is skipped like any other unreadable suggestion.
    const auto text = json.find("text");
    // A missing text, a text of another kind and a blank one all end up as an empty string, so the
    // single test below rejects all three.
    const QString trimmed = text != json.end() && text->is_string()
        ? QString::fromStdString(text->get<std::string>()).trimmed()
        : QString();
    if (!parsed || trimmed.isEmpty())
        return std::nullopt;
    const auto ai = json.find("ai");
    // A missing or non-boolean flag reads as false instead of dropping the suggestion. The kind is
    // tested before get, which could throw on another type.
    return GrowthSuggestion(*parsed, trimmed, ai != json.end() && ai->is_boolean() && ai->get<bool>());
}

// Uses the same three members that equality compares, so equal suggestions hash alike.
std::size_t GrowthSuggestion::hash() const
{
    return hashValues(m_horizon, m_text, m_ai);
}

GrowthPlan::GrowthPlan(QString line, QList<GrowthSuggestion> suggestions, QList<GrowthSuggestion> pinned)
    : m_line(std::move(line))
    , m_suggestions(std::move(suggestions))
    , m_pinned(std::move(pinned))
{
}

// An absent argument keeps the current value, while an empty one replaces it: an empty QString
// clears the line, and nullopt leaves it alone.
GrowthPlan GrowthPlan::copyWith(std::optional<QString> line, std::optional<QList<GrowthSuggestion>> suggestions) const
{
    return GrowthPlan(line ? *line : m_line, suggestions ? *suggestions : m_suggestions, m_pinned);
}

// Pins match on horizon, text and the ai flag together, so the same words from the service and
// from the offline list are two separate pins. Unpinning and pinning again moves a suggestion to
// the end.
GrowthPlan GrowthPlan::togglePin(const GrowthSuggestion& suggestion) const
{
    QList<GrowthSuggestion> pinned = m_pinned;
    if (isPinned(suggestion))
        pinned.removeAll(suggestion);
    else
        pinned.append(suggestion);
    return GrowthPlan(m_line, m_suggestions, std::move(pinned));
}

// All three keys are written even when the line or a list is empty.
QString GrowthPlan::encode() const
{
    qm::Json suggestions = qm::Json::array();
    for (const GrowthSuggestion& suggestion : m_suggestions)
        suggestions.push_back(suggestion.toJson());
    qm::Json pinned = qm::Json::array();
    for (const GrowthSuggestion& suggestion : m_pinned)
        pinned.push_back(suggestion.toJson());
    qm::Json json = qm::Json::object();
    json["line"] = qm::json::toJson(m_line);
    json["suggestions"] = std::move(suggestions);
    json["pinned"] = std::move(pinned);
    return qm::toJsonText(json);
}

GrowthPlan GrowthPlan::tryDecode(const QString& text)
{
    const std::optional<qm::Json> json = qm::tryParseObject(text);
    if (!json)
        return {};
    // A missing key and a value that is not an array both give an empty list, and elements
    // fromJson refuses are left out while the others keep their order.
    const auto readList = [&json](const char* key) {
        QList<GrowthSuggestion> list;
        const auto it = json->find(key);
        if (it == json->end() || !it->is_array())
            return list;
        for (const qm::Json& element : *it) {
            if (std::optional<GrowthSuggestion> suggestion = GrowthSuggestion::fromJson(element))
                list.append(*suggestion);
        }
        return list;
    };
    return GrowthPlan(qm::json::optionalText(*json, "line"), readList("suggestions"), readList("pinned"));
}

// None means the line is accepted. A visible length of 7 still gets the message; 8 passes.
std::optional<QString> growthLineBlocker(const QString& line)
{
    if (visibleLength(line) > 7)
        return std::nullopt;
    return QStringLiteral("เขียนความคิดของคุณเองก่อนหนึ่งบรรทัด แล้วค่อยดูแนวทาง");
}

// Service suggestions are not topped up with offline ones. If the service gives three for self,
// one for team and none for product, the result has its first two for self, its one for team and
// up to two offline ones for product.
QList<GrowthSuggestion> mergeGrowthPaths(const QList<GrowthSuggestion>& remote,
                                         const QList<GrowthSuggestion>& offline)
{
    const auto firstTwoOf = [](const QList<GrowthSuggestion>& list, GrowthHorizon horizon) {
        QList<GrowthSuggestion> taken;
        for (const GrowthSuggestion& suggestion : list) {
            if (suggestion.horizon() == horizon && taken.size() < 2)
                taken.append(suggestion);
        }
        return taken;
    };
    QList<GrowthSuggestion> merged;
    // Looping over horizons on the outside does the grouping, so the input lists may mix horizons
    // in any order.
    for (GrowthHorizon horizon : allValues<GrowthHorizon>()) {
        QList<GrowthSuggestion> taken = firstTwoOf(remote, horizon);
        if (taken.isEmpty())
            taken = firstTwoOf(offline, horizon);
        merged.append(taken);
    }
    return merged;
}

} // namespace qm

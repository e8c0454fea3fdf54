/*
 * Keeps a half-finished session close as an insight: the next action, the bridge text and whether
 * the draft is still open. closeDraftInsight wraps a draft into a record under the session's draft
 * id, and openCloseDraft looks through stored insights to recover one that can be resumed.
 */
#include "features/closeout/close_draft.h"

#include "data/local/reserved_records.h"
#include "domain/models/reserved_insight.h"

namespace qm {

CloseDraft::CloseDraft(NextAction action, QString bridge, bool open)
    : m_action(std::move(action))
    , m_bridge(std::move(bridge))
    , m_open(open)
{
}

QString CloseDraft::encode() const
{
    qm::Json json = qm::Json::object();
    json["action"] = m_action.toJson();
    json["bridge"] = qm::json::toJson(m_bridge);
    json["open"] = m_open;
    return qm::toJsonText(json);
}

std::optional<CloseDraft> CloseDraft::tryDecode(const QString& text)
{
    const std::optional<qm::Json> json = qm::tryParseObject(text);
    if (!json)
        return std::nullopt;
    const auto action = json->find("action");
    // Only text that is not a JSON object fails to decode. A missing or non-object action becomes
    // the empty one, and a missing open flag reads as false, so openCloseDraft passes over such a
    // draft.
    return CloseDraft(action != json->end() && action->is_object() ? NextAction::fromJson(*action) : NextAction::empty(),
                      qm::json::optionalText(*json, "bridge"), qm::json::optionalFlag(*json, "open", false));
}

QString closeDraftId(const QString& sessionId)
{
    return ReservedInsight::closeDraftId(sessionId);
}

Insight closeDraftInsight(const QString& sessionId, const CloseDraft& draft, const qm::Instant& savedAt)
{
    return ReservedRecords::record<CloseDraftCodec>(closeDraftId(sessionId), sessionId, draft, savedAt);
}

std::optional<CloseDraft> openCloseDraft(const QList<Insight>& insights, const QString& sessionId)
{
    for (const Insight& insight : insights) {
        if (insight.sessionId() != sessionId || insight.cardId() != CloseDraftCodec::marker)
            continue;
        const std::optional<CloseDraft> draft = CloseDraftCodec::decode(insight);
        // An unreadable or closed draft does not stop the search; the first open one in list order
        // is returned.
        if (draft && draft->open())
            return draft;
    }
    return std::nullopt;
}

} // namespace qm

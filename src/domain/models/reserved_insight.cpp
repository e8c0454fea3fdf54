/*
 * Builds the record ids of reserved insights by joining a prefix, the session or item id and any
 * further parts. The functions keep no state: the same arguments give the same id, which is what
 * lets a later save find the earlier record.
 */
#include "domain/models/reserved_insight.h"

namespace qm {

// Looks at the start only, so "__x" counts as reserved too, while an empty id does not.
bool ReservedInsight::isReservedCardId(QStringView cardId) { return cardId.startsWith(u"__"); }

QString ReservedInsight::nextActionId(const QString& sessionId)
{
    return QStringLiteral("next_action_") + sessionId;
}

QString ReservedInsight::closeDraftId(const QString& sessionId)
{
    return QStringLiteral("close_draft_") + sessionId;
}

QString ReservedInsight::outcomeId(const QString& sessionId, int round)
{
    // Session "s1" in round 2 gives "outcome_s1_2".
    return QStringLiteral("outcome_") + sessionId + u'_' + QString::number(round);
}

QString ReservedInsight::parkReviewId(const QString& sessionId, const qm::Instant& savedAt)
{
    // Ids differ as long as the saving moments are at least a millisecond apart.
    return QStringLiteral("park_review_") + sessionId + u'_' + QString::number(savedAt.millisecondsSinceEpoch());
}

QString ReservedInsight::growthId(const QString& sessionId) { return QStringLiteral("growth_") + sessionId; }

QString ReservedInsight::sessionBridgeId(const QString& sessionId)
{
    return QStringLiteral("bridge_") + sessionId + QStringLiteral("_end");
}

QString ReservedInsight::cardBridgeId(const QString& sessionId, const QString& cardId)
{
    // Shares its prefix with sessionBridgeId, so the two stay apart only while no card id is
    // "end".
    return QStringLiteral("bridge_") + sessionId + u'_' + cardId;
}

QString ReservedInsight::recallId(const QString& itemId, int stage, const QString& dayKey)
{
    return QStringLiteral("recall_") + itemId + u'_' + QString::number(stage) + u'_' + dayKey;
}

QString ReservedInsight::dailyDraftId(const QString& sessionId)
{
    return QStringLiteral("daily_draft_") + sessionId;
}

QString ReservedInsight::dailyDecisionId(const QString& sessionId)
{
    return QStringLiteral("daily_decision_") + sessionId;
}

QString ReservedInsight::promptId(const QString& sessionId) { return QStringLiteral("prompt_") + sessionId; }

QString ReservedInsight::threadLineId(QLatin1String marker, const QString& sessionId)
{
    // The marker already ends in two underscores, hence three in a row before the session id.
    return QString(marker) + u'_' + sessionId;
}

} // namespace qm

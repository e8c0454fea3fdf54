/*
 * Wraps a next action in its reserved insight and reads it back, with NextActionCodec supplying
 * the marker and the text format for both directions.
 */
#include "features/closeout/next_action_record.h"

#include "data/local/reserved_records.h"

namespace qm {

Insight nextActionInsight(const QString& sessionId, const NextAction& action, const qm::Instant& savedAt)
{
    return ReservedRecords::record<NextActionCodec>(ReservedInsight::nextActionId(sessionId), sessionId, action,
                                                    savedAt);
}

NextAction nextActionFrom(const QList<Insight>& insights)
{
    const auto first = ReservedRecords::first<NextActionCodec>(insights);
    // Without a record, the shared empty action is copied.
    return first ? first->value : NextAction::empty();
}

} // namespace qm

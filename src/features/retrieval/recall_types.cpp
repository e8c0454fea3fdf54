/*
 * Turns stored insights back into typed recall reviews: the list reader runs the single-record
 * decoder over each insight and drops those that do not decode, so one malformed record does not
 * hide the rest.
 */
#include "features/retrieval/recall_types.h"

#include "domain/models/reserved_insight.h"
#include "qm/json.h"

namespace qm {

bool isPassing(RecallVerdict verdict)
{
    return verdict == RecallVerdict::held || verdict == RecallVerdict::sharper;
}

std::optional<RecallReview> RecallReview::tryDecode(const Insight& insight)
{
    if (insight.cardId() != ReservedInsight::recallMarker)
        return std::nullopt;
    const std::optional<qm::Json> object = qm::tryParseObject(insight.text());
    if (!object)
        return std::nullopt;
    const qm::Json& json = *object;
    const auto itemId = json.find("item_id");
    const auto verdict = json.find("verdict");
    // Both keys must be present and hold strings before their text is read; other keys are
    // ignored.
    if (itemId == json.end() || !itemId->is_string() || verdict == json.end() || !verdict->is_string())
        return std::nullopt;
    const auto parsed = fromWireName<RecallVerdict>(qm::textOf(*verdict));
    // An unknown verdict name discards the record rather than leaving the default held, which
    // would pass.
    if (!parsed)
        return std::nullopt;
    return RecallReview{qm::textOf(*itemId), *parsed, insight.createdAt()};
}

QList<RecallReview> recallReviewsIn(const QList<Insight>& insights)
{
    QList<RecallReview> reviews;
    for (const Insight& insight : insights) {
        if (auto review = RecallReview::tryDecode(insight))
            reviews.append(std::move(*review));
    }
    return reviews;
}

} // namespace qm

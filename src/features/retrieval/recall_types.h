#pragma once
// What spaced recall brings back and how it is judged: the items (stored
// answers and bridge lines), the user's verdicts on them, and the spacing
// state of an item.

#include "data/local/reserved_records.h"
#include "domain/models/enum_names.h"
#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "domain/models/thinking_card.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

enum class RecallKind { answer, bridge };
// held and sharper pass; changed and skipped do not.
enum class RecallVerdict { held, changed, sharper, skipped };

template <>
struct EnumNames<RecallKind> {
    static constexpr std::string_view typeName = "RecallKind";
    static constexpr std::array<EnumEntry<RecallKind>, 2> entries{{
        {RecallKind::answer, "answer"},
        {RecallKind::bridge, "bridge"},
    }};
};

template <>
struct EnumNames<RecallVerdict> {
    static constexpr std::string_view typeName = "RecallVerdict";
    static constexpr std::array<EnumEntry<RecallVerdict>, 4> entries{{
        {RecallVerdict::held, "held"},
        {RecallVerdict::changed, "changed"},
        {RecallVerdict::sharper, "sharper"},
        {RecallVerdict::skipped, "skipped"},
    }};
};

bool isPassing(RecallVerdict verdict);

// One thing to recall.
struct RecallItem {
    QString id;  // the answer's id, or the bridge record's insight id
    RecallKind kind = RecallKind::answer;
    QString sessionId;
    QString text;  // trimmed
    qm::Instant createdAt;
    std::optional<ThinkingCard> card;
    std::optional<QString> principle;  // bridge items only
    friend bool operator==(const RecallItem&, const RecallItem&) = default;
};

// One stored verdict.
struct RecallReview {
    QString itemId;
    RecallVerdict verdict = RecallVerdict::held;
    qm::Instant at;  // the review record's creation time

    // The review of a "__recall__" insight; none for anything else, text that
    // is not JSON included.
    static std::optional<RecallReview> tryDecode(const Insight& insight);

    friend bool operator==(const RecallReview&, const RecallReview&) = default;
};

// The "__recall__" records as reviews, for ReservedRecords.
struct RecallReviewCodec : JsonObjectRecord {
    using Value = RecallReview;
    static constexpr QLatin1String marker = ReservedInsight::recallMarker;
    static std::optional<RecallReview> decode(const Insight& insight) { return RecallReview::tryDecode(insight); }
};

// Every insight that reads as a review, in the given order.
QList<RecallReview> recallReviewsIn(const QList<Insight>& insights);

struct RecallSchedule {
    int stage = 0;  // passing reviews so far; 3 means finished
    std::optional<qm::Instant> dueAt;  // none once finished
    bool finished() const { return !dueAt.has_value(); }
    friend bool operator==(const RecallSchedule&, const RecallSchedule&) = default;
};

// The item that is due, with its schedule.
struct DueRecall {
    RecallItem item;
    RecallSchedule schedule;
    friend bool operator==(const DueRecall&, const DueRecall&) = default;
};

// Everything spaced recall works from: answer items (sessions newest first,
// answers oldest first), then bridge items (newest first), and all reviews.
struct CollectedRecall {
    QList<RecallItem> items;
    QList<RecallReview> reviews;
    friend bool operator==(const CollectedRecall&, const CollectedRecall&) = default;
};

} // namespace qm

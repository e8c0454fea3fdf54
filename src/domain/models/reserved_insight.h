#pragma once
// Reserved insight records: features that keep data beside the card notes
// (close-out, retrieval, daily card, session thread) store it as an Insight
// whose card id is a marker of two underscores, a name and two underscores,
// and whose text holds the data (mostly JSON).
//
// Each kind has a fixed record id made from a prefix and the session id (plus
// more parts where noted), so saving the same kind again replaces the
// previous record. Readers of card notes skip every card id beginning "__";
// no card of the decks has such an id.

#include "qm/time.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

namespace qm {

class ReservedInsight {
public:
    // Card ids of the reserved kinds.
    static constexpr QLatin1String nextActionMarker{"__next_action__"};
    static constexpr QLatin1String closeDraftMarker{"__close_draft__"};
    static constexpr QLatin1String promptMarker{"__prompt__"};
    static constexpr QLatin1String growthMarker{"__growth__"};
    static constexpr QLatin1String bridgeMarker{"__bridge__"};
    static constexpr QLatin1String outcomeMarker{"__outcome__"};
    static constexpr QLatin1String parkReviewMarker{"__park_review__"};
    static constexpr QLatin1String recallMarker{"__recall__"};
    static constexpr QLatin1String dailyDraftMarker{"__daily_draft__"};
    static constexpr QLatin1String dailyDecisionMarker{"__daily_decision__"};
    static constexpr QLatin1String anchorMarker{"__anchor__"};
    static constexpr QLatin1String connectMarker{"__connect__"};
    static constexpr QLatin1String reframeMarker{"__reframe__"};

    // True for a card id of a reserved record: it begins with two underscores.
    static bool isReservedCardId(QStringView cardId);

    // Record ids.
    // "next_action_<session>"
    static QString nextActionId(const QString& sessionId);
    // "close_draft_<session>"
    static QString closeDraftId(const QString& sessionId);
    // "outcome_<session>_<round>": one per check-in round.
    static QString outcomeId(const QString& sessionId, int round);
    // "park_review_<session>_<milliseconds since 1970 UTC of the saving moment>":
    // every review is a record of its own.
    static QString parkReviewId(const QString& sessionId, const qm::Instant& savedAt);
    // "growth_<session>"
    static QString growthId(const QString& sessionId);
    // "bridge_<session>_end": the bridge line of the session's end.
    static QString sessionBridgeId(const QString& sessionId);
    // "bridge_<session>_<card>": the bridge line of one card.
    static QString cardBridgeId(const QString& sessionId, const QString& cardId);
    // "recall_<item>_<stage>_<day key>", dayKey being dateKey of the saving day
    // ("2025-03-07"): one per item, stage and day.
    static QString recallId(const QString& itemId, int stage, const QString& dayKey);
    // "daily_draft_<session>"
    static QString dailyDraftId(const QString& sessionId);
    // "daily_decision_<session>"
    static QString dailyDecisionId(const QString& sessionId);
    // "prompt_<session>"
    static QString promptId(const QString& sessionId);
    // "<marker>_<session>" for the thread lines (anchor, reframe, connect),
    // e.g. "__anchor___s1".
    static QString threadLineId(QLatin1String marker, const QString& sessionId);
};

} // namespace qm

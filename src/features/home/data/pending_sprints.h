#pragma once
// Finished sprints whose close-out is not done, for the home dashboard, and
// which ideas the ideas list shows.

#include "data/local/reserved_records.h"
#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/closeout/close_draft.h"
#include "qm/time.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qm {

struct PendingSprint {
    QString sessionId;
    QString title;
    qm::Instant time;  // finished, else started
    int stepsLeft = 0; // 0 when the session is undecided

    // "ยังไม่ได้ตัดสินใจ: title", or "ปิดให้จบ: title · เหลือ N ข้อ".
    QString label() const;

    friend bool operator==(const PendingSprint&, const PendingSprint&) = default;
};

struct OpportunityVisibility {
    // No canvas text, no decision and no problem: a canvas opened and left.
    static bool isBlankDraft(const Opportunity& opportunity);
};

// The opportunities that are not blank drafts, order kept.
QList<Opportunity> visibleOpportunities(const QList<Opportunity>& opportunities);

// "Quick Flip", "Guided Sprint", "Deep Dive": the title of a sprint without a problem.
QString pendingSprintFallbackTitle(SoloMode mode);

// The completed non-daily sessions whose close-out is not done, newest first:
// undecided ones, decided ones with an open draft and steps left, and decided
// ones with neither a draft nor a next action (by the steps they still need).
// answersBySession needs the sessions with a close draft and those decided
// ones; others may be left out.
QList<PendingSprint> pendingSprints(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                    const QList<Insight>& insights,
                                    const QHash<QString, QList<Answer>>& answersBySession);
// The same with the close drafts already decoded from those insights.
QList<PendingSprint> pendingSprints(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                    const QList<Insight>& insights, const ReservedList<CloseDraftCodec>& drafts,
                                    const QHash<QString, QList<Answer>>& answersBySession);

// The sessions whose answers pendingSprints reads.
QList<QString> pendingSprintAnswerSessions(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                           const QList<Insight>& insights);

} // namespace qm

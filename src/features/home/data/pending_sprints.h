#pragma once
// Finished sprints whose close-out is not done, for the home dashboard, and
// which ideas the ideas list shows.

#include "data/local/reserved_records.h"
#include "data/providers/derived_memo.h"
#include "data/providers/session_places.h"
#include "domain/models/answer.h"
#include "domain/models/id_hash.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/closeout/close_draft.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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

// What one session's insights tell its entry in the list, read from that
// session's insights alone (newest first, as insightsFor gives them), so that
// a save to one session derives only that session's part again.
struct SprintRecords {
    bool drafted = false;                // a close-draft record, decodable or not
    std::optional<CloseDraft> openDraft; // the first open one, as openCloseDraft picks it
    std::optional<QString> savedAction;  // the text of the first next-action record
    bool bridged = false;                // a session-end bridge with text

    friend bool operator==(const SprintRecords&, const SprintRecords&) = default;
};

// drafts: the decodable close drafts among the insights, in their order.
SprintRecords sprintRecords(const QList<Insight>& insights, const ReservedList<CloseDraftCodec>& drafts);

// The completed non-daily sessions whose close-out is not done, newest first
// (finished, else started; equal times in the sessions' order): undecided
// ones, decided ones with an open draft and steps left, and decided ones with
// neither a draft nor a next action (by the steps they still need).
//
// Kept per session: an entry is derived again only when its session's
// insights or answers changed, or when the sessions or the opportunities are
// another read; a read whose lists share their storage with the kept ones
// holds the same records (see DerivedEachMemo).
class PendingSprintList {
    // A read of the sessions and of the opportunities, and what each session
    // takes from them, so that a read of the same two needs no look-up.
    struct Sessions {
        QList<SoloSession> sessions;
        QList<Opportunity> opportunities;
        // Per session: its opportunity (a later one replaces an earlier one),
        // and the first session of its id, whose answers it shares.
        std::vector<const Opportunity*> canvases;
        std::vector<qsizetype> firstOfId;
        // The listable sessions, newest finish (else start) first; equal
        // times in the sessions' order.
        std::vector<qsizetype> order;
    };

public:
    // A read of the store but the answers: each session's part, and the
    // sessions whose answers the entries need.
    class Read {
    public:
        // In the sessions' order: those with a close draft, and the decided
        // ones without a next action. The same list while it holds the same
        // ids, so that the store answers a read of them from its kept read.
        const QList<QString>& answerSessions() const { return m_answerSessions; }

    private:
        friend class PendingSprintList;
        std::shared_ptr<const Sessions> m_sessions;
        // Per session: its records (none without insights), and where its
        // answers are in answerSessions (-1: not read).
        QList<std::shared_ptr<const SprintRecords>> m_records;
        QList<qsizetype> m_answersAt;
        QList<QString> m_answerSessions;
    };

    // insightsBySession: every session's insights, one list per session, as
    // SessionRepository::insightsBySession gives them; places: the sessions'
    // lists among them (sessionPlacesOf).
    Read read(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
              const QList<QList<Insight>>& insightsBySession, const SessionPlaces& places,
              const ReservedRecords& records);
    // answers: those of the read's answerSessions, in their order.
    QList<PendingSprint> list(const Read& read, const QList<QList<Answer>>& answers);

private:
    DerivedEachMemo<std::shared_ptr<const SprintRecords>, Insight> m_records;
    std::shared_ptr<const Sessions> m_sessions;
    QList<QString> m_answerSessions;

    // The entry of each listable session of the last list, with what it was
    // derived from; valid for its read of the sessions.
    struct Entry {
        std::shared_ptr<const SprintRecords> records;
        QList<Answer> answers;
        std::optional<PendingSprint> pending;
    };
    std::shared_ptr<const Sessions> m_listed;
    std::vector<std::optional<Entry>> m_entries;
};

} // namespace qm

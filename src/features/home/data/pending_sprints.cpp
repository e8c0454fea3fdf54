/*
 * Finds the finished sprints whose close-out is still open, in two steps with a read of the store
 * between them. PendingSprintList::read joins each session with its opportunity and its insights'
 * records and names the sessions whose answers matter; the caller fetches those, and list turns
 * them into entries, newest first. Both steps keep their results in the object and reuse them
 * while the lists still share storage with the kept ones. list must therefore get the answers that
 * belong to the very Read it is given, in that order.
 */
#include "features/home/data/pending_sprints.h"

#include "domain/models/id_hash.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/check_in.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/next_action.h"
#include "features/closeout/next_action_rules.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace qm {

namespace {

bool isListable(const SoloSession& session)
{
    return session.mode() != SoloMode::dailyThinking && session.status() == SessionStatus::completed;
}

template <typename T>
using ById = std::unordered_map<QString, T, IdHash>;

// The pointer is borrowed from the list the map was built over; null means the session has no
// opportunity.
const Opportunity* canvasOf(const ById<const Opportunity*>& bySession, const QString& sessionId)
{
    const auto found = bySession.find(sessionId);
    return found == bySession.end() ? nullptr : found->second;
}

qm::Instant timeOf(const SoloSession& session)
{
    return session.finishedAt().value_or(session.startedAt());
}

// The session-end bridge: "bridge_" + its session id + "_end". The length
// test spares building that id for every insight.
bool isSessionBridge(const Insight& insight)
{
    // The 11 is 7 for "bridge_" plus 4 for "_end": a session id of 36 characters needs an insight
    // id of 47.
    const QString& id = insight.id();
    return id.size() == insight.sessionId().size() + 11 && id.startsWith(QLatin1String("bridge_"))
        && id == ReservedInsight::sessionBridgeId(insight.sessionId());
}

// The session's entry: none when it is not listed. answers: the session's,
// read where the entry needs them (see Read::answerSessions).
std::optional<PendingSprint> pendingSprintOf(const SoloSession& session, const Opportunity* canvas,
                                             const SprintRecords& records, const QList<Answer>& answers)
{
    const QString problem = session.problem().trimmed();
    const QString title = problem.isEmpty() ? pendingSprintFallbackTitle(session.mode()) : problem;
    const qm::Instant time = timeOf(session);
    const std::optional<Decision> decision = canvas ? canvas->decision() : std::nullopt;
    // A session without an opportunity counts as undecided as well. The 0 is what makes label
    // choose its undecided wording.
    if (!decision)
        return PendingSprint{session.id(), title, time, 0};

    const std::optional<CloseDraft>& draft = records.openDraft;
    // A saved next action with no open draft beside it ends the matter, so the session is left out
    // without looking at its answers.
    if (!draft && records.savedAction)
        return std::nullopt;
    // Only sessions with an open draft or without a saved action get this far, the cases for which
    // read asks for the answers.
    const bool hasAssumptions = !taggedAssumptions(answers).isEmpty();

    NextAction action = NextAction::empty();
    if (draft) {
        const std::optional<NextAction> stored =
            records.savedAction ? std::optional(NextAction::decode(*records.savedAction)) : std::nullopt;
        // When both exist, the saved action wins only if it is not empty and nothing blocks it;
        // otherwise the steps are counted from the open draft.
        const bool savedComplete = stored && !stored->isEmpty() && !nextActionBlocker(decision, *stored, hasAssumptions);
        action = savedComplete ? *stored : draft->action();
    }
    // A decided session with neither a draft nor a plan is counted from
    // an empty plan: it is listed by what it still needs, not as undecided.
    const int stepsLeft = closeStepsLeft(action, answers, canvas ? std::optional<Opportunity>(*canvas) : std::nullopt,
                                         decision, hasAssumptions, records.bridged, session.problem());
    // Leaving here keeps 0 for the undecided entries alone: a decided one is listed with at least
    // 1 step.
    if (stepsLeft < 1)
        return std::nullopt;
    return PendingSprint{session.id(), title, time, stepsLeft};
}

} // namespace

QString PendingSprint::label() const
{
    if (stepsLeft < 1)
        return QStringLiteral("ยังไม่ได้ตัดสินใจ: ") + title;
    return QStringLiteral("ปิดให้จบ: %1 · เหลือ %2 ข้อ").arg(title).arg(stepsLeft);
}

bool OpportunityVisibility::isBlankDraft(const Opportunity& opportunity)
{
    return opportunity.filledCount() == 0 && !opportunity.decision() && opportunity.problem().trimmed().isEmpty();
}

QList<Opportunity> visibleOpportunities(const QList<Opportunity>& opportunities)
{
    // A list that hides nothing is handed on as it is, sharing its records
    // instead of holding a copy of each for the rest of the run.
    if (std::none_of(opportunities.cbegin(), opportunities.cend(), OpportunityVisibility::isBlankDraft))
        return opportunities;
    QList<Opportunity> visible;
    for (const Opportunity& opportunity : opportunities) {
        if (!OpportunityVisibility::isBlankDraft(opportunity))
            visible.append(opportunity);
    }
    // The result is kept by a memo, so the spare room left from appending is given back.
    visible.squeeze();
    return visible;
}

QString pendingSprintFallbackTitle(SoloMode mode)
{
    // A daily has no title and gets an empty string; isListable keeps dailies out of the list
    // before a title is asked for.
    switch (mode) {
    case SoloMode::quickFlip:
        return QStringLiteral("Quick Flip");
    case SoloMode::guidedSprint:
        return QStringLiteral("Guided Sprint");
    case SoloMode::deepSession:
        return QStringLiteral("Deep Dive");
    case SoloMode::dailyThinking:
        break;
    }
    return {};
}

SprintRecords sprintRecords(const QList<Insight>& insights, const ReservedList<CloseDraftCodec>& drafts)
{
    SprintRecords records;
    // A closed draft is passed over, not taken as the answer: closed, open, open gives the second
    // one.
    for (const auto& [insight, draft] : drafts) {
        if (draft.open()) {
            records.openDraft = draft;
            break;
        }
    }
    for (const Insight& insight : insights) {
        // Goes by the card id rather than by the decoded drafts, so a draft that cannot be decoded
        // still has its session's answers read.
        if (insight.cardId() == ReservedInsight::closeDraftMarker)
            records.drafted = true;
        // Only the first record counts, the newest in this order. A record with empty text still
        // sets savedAction, which is not the same as having none.
        if (insight.cardId() == ReservedInsight::nextActionMarker && !records.savedAction)
            records.savedAction = insight.text();
        if (isSessionBridge(insight) && !insight.text().trimmed().isEmpty())
            records.bridged = true;
    }
    return records;
}

PendingSprintList::Read PendingSprintList::read(const QList<SoloSession>& sessions,
                                                const QList<Opportunity>& opportunities,
                                                const QList<QList<Insight>>& insightsBySession,
                                                const SessionPlaces& places, const ReservedRecords& records)
{
    // An unchanged session gets the same pointer as last time, and list compares these pointers to
    // see whether an entry still holds.
    const QList<std::shared_ptr<const SprintRecords>> ofEach =
        m_records.get(insightsBySession, [&](const QList<Insight>& insights) {
            return std::make_shared<const SprintRecords>(sprintRecords(insights, records.of<CloseDraftCodec>(insights)));
        });
    if (!m_sessions || !m_sessions->sessions.isSharedWith(sessions)
        || !m_sessions->opportunities.isSharedWith(opportunities)) {
        // The joined copy holds both lists, so the canvas pointers taken below stay valid as long
        // as it does.
        auto joined = std::make_shared<Sessions>(Sessions{sessions, opportunities, {}, {}, {}});
        ById<const Opportunity*> canvases;
        canvases.reserve(std::size_t(opportunities.size()));
        // Iterated as const because a mutable loop would detach the copy from the caller's list;
        // the sharing test above would then fail on every read.
        for (const Opportunity& opportunity : std::as_const(joined->opportunities))
            canvases[opportunity.sessionId()] = &opportunity;
        ById<qsizetype> firstOfId;
        firstOfId.reserve(std::size_t(sessions.size()));
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            const QString& id = sessions[i].id();
            joined->canvases.push_back(canvasOf(canvases, id));
            // try_emplace leaves an id's first index in place: the ids a, b, a give 0, 1, 0.
            joined->firstOfId.push_back(firstOfId.try_emplace(id, i).first->second);
            if (isListable(sessions[i]))
                joined->order.push_back(i);
        }
        std::stable_sort(joined->order.begin(), joined->order.end(),
                         [&](qsizetype a, qsizetype b) { return timeOf(sessions[a]).isAfter(timeOf(sessions[b])); });
        m_sessions = std::move(joined);
    }

    Read read;
    read.m_sessions = m_sessions;
    read.m_records.reserve(sessions.size());
    read.m_answersAt = QList<qsizetype>(sessions.size(), -1);
    QList<QString> answerSessions;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const SoloSession& session = sessions[i];
        const qsizetype list = places.listOf[std::size_t(i)];
        std::shared_ptr<const SprintRecords> own = list < 0 ? nullptr : ofEach[list];
        const Opportunity* canvas = m_sessions->canvases[std::size_t(i)];
        const bool drafted = own && own->drafted;
        const bool decidedWithoutPlan =
            isListable(session) && canvas && canvas->decision() && !(own && own->savedAction);
        if (drafted || decidedWithoutPlan) {
            // A session listed twice reads its answers once, where it is first read.
            qsizetype& first = read.m_answersAt[m_sessions->firstOfId[std::size_t(i)]];
            // With drafts in all of the sessions a, b, a, the ids asked for are a, b and the
            // positions are 0, 1, 0.
            if (first < 0) {
                first = answerSessions.size();
                answerSessions.append(session.id());
            }
            read.m_answersAt[i] = first;
        }
        // A null is appended too, since list looks records up by the session's index.
        read.m_records.append(std::move(own));
    }
    // Equal ids keep the older list and its storage, which the store's kept read is recognised by.
    if (answerSessions != m_answerSessions)
        m_answerSessions = std::move(answerSessions);
    read.m_answerSessions = m_answerSessions;
    return read;
}

QList<PendingSprint> PendingSprintList::list(const Read& read, const QList<QList<Answer>>& answers)
{
    const Sessions& joined = *read.m_sessions;
    // Entries are found by index, so they mean nothing for another join and are all dropped with
    // it.
    if (m_listed != read.m_sessions) {
        m_entries.assign(std::size_t(joined.sessions.size()), std::nullopt);
        m_listed = read.m_sessions;
    }
    static const SprintRecords none;
    static const QList<Answer> unread;
    QList<PendingSprint> pending;
    for (const qsizetype i : joined.order) {
        const std::shared_ptr<const SprintRecords>& records = read.m_records[i];
        const qsizetype at = read.m_answersAt[i];
        const QList<Answer>& own = at < 0 ? unread : answers[at];
        // An empty slot was never derived. An entry whose pending is empty was derived and found
        // done, and is not worked out again.
        std::optional<Entry>& entry = m_entries[std::size_t(i)];
        // Kept lists are held, so a shared one holds the same answers.
        if (!entry || entry->records != records || !entry->answers.isSharedWith(own)) {
            entry = Entry{records, own,
                          pendingSprintOf(joined.sessions[i], joined.canvases[std::size_t(i)], records ? *records : none, own)};
        }
        if (entry->pending)
            pending.append(*entry->pending);
    }
    return pending;
}

} // namespace qm

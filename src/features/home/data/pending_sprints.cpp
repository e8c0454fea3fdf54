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
#include <unordered_set>

namespace qm {

namespace {

bool isListable(const SoloSession& session)
{
    return session.mode() != SoloMode::dailyThinking && session.status() == SessionStatus::completed;
}

using IdSet = std::unordered_set<QString, IdHash>;
template <typename T>
using ById = std::unordered_map<QString, T, IdHash>;

// A later opportunity of a session replaces an earlier one.
ById<const Opportunity*> opportunitiesBySession(const QList<Opportunity>& opportunities)
{
    ById<const Opportunity*> bySession;
    bySession.reserve(std::size_t(opportunities.size()));
    for (const Opportunity& opportunity : opportunities)
        bySession[opportunity.sessionId()] = &opportunity;
    return bySession;
}

std::optional<Decision> decisionOf(const ById<const Opportunity*>& bySession, const QString& sessionId)
{
    const auto found = bySession.find(sessionId);
    return found == bySession.end() ? std::nullopt : found->second->decision();
}

IdSet sessionsWithNextAction(const QList<Insight>& insights)
{
    IdSet ids;
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::nextActionMarker)
            ids.insert(insight.sessionId());
    }
    return ids;
}

// The session-end bridge: "bridge_" + its session id + "_end". The length
// test spares building that id for every insight.
bool isSessionBridge(const Insight& insight)
{
    const QString& id = insight.id();
    return id.size() == insight.sessionId().size() + 11 && id.startsWith(QLatin1String("bridge_"))
        && id == ReservedInsight::sessionBridgeId(insight.sessionId());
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
    QList<Opportunity> visible;
    for (const Opportunity& opportunity : opportunities) {
        if (!OpportunityVisibility::isBlankDraft(opportunity))
            visible.append(opportunity);
    }
    return visible;
}

QString pendingSprintFallbackTitle(SoloMode mode)
{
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

QList<QString> pendingSprintAnswerSessions(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                           const QList<Insight>& insights)
{
    IdSet withDraft;
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::closeDraftMarker)
            withDraft.insert(insight.sessionId());
    }
    const ById<const Opportunity*> bySession = opportunitiesBySession(opportunities);
    const IdSet withAction = sessionsWithNextAction(insights);
    QList<QString> ids;
    IdSet seen;
    for (const SoloSession& session : sessions) {
        const QString& id = session.id();
        const bool decidedWithoutPlan = isListable(session) && decisionOf(bySession, id) && !withAction.contains(id);
        if ((withDraft.contains(id) || decidedWithoutPlan) && seen.insert(id).second)
            ids.append(id);
    }
    return ids;
}

QList<PendingSprint> pendingSprints(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                    const QList<Insight>& insights,
                                    const QHash<QString, QList<Answer>>& answersBySession)
{
    ReservedList<CloseDraftCodec> drafts;
    for (const Insight& insight : insights) {
        if (insight.cardId() != CloseDraftCodec::marker)
            continue;
        if (auto draft = CloseDraftCodec::decode(insight))
            drafts.append({insight, std::move(*draft)});
    }
    return pendingSprints(sessions, opportunities, insights, drafts, answersBySession);
}

QList<PendingSprint> pendingSprints(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                    const QList<Insight>& insights, const ReservedList<CloseDraftCodec>& drafts,
                                    const QHash<QString, QList<Answer>>& answersBySession)
{
    const ById<const Opportunity*> bySession = opportunitiesBySession(opportunities);

    // Each session's open draft: the first open one in the insights' order,
    // as openCloseDraft picks it.
    ById<const CloseDraft*> openDrafts;
    for (const auto& [insight, draft] : drafts) {
        if (draft.open())
            openDrafts.try_emplace(insight.sessionId(), &draft);
    }
    // The first next-action record of each session, decoded only where a
    // draft makes its content matter.
    ById<const Insight*> actions;
    IdSet bridged;
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::nextActionMarker)
            actions.try_emplace(insight.sessionId(), &insight);
        if (isSessionBridge(insight) && !insight.text().trimmed().isEmpty())
            bridged.insert(insight.sessionId());
    }

    QList<PendingSprint> pending;
    for (const SoloSession& session : sessions) {
        if (!isListable(session))
            continue;
        const QString& id = session.id();
        const QString problem = session.problem().trimmed();
        const QString title = problem.isEmpty() ? pendingSprintFallbackTitle(session.mode()) : problem;
        const qm::Instant time = session.finishedAt().value_or(session.startedAt());

        const auto opportunity = bySession.find(id);
        const std::optional<Opportunity> canvas =
            opportunity == bySession.end() ? std::nullopt : std::optional<Opportunity>(*opportunity->second);
        const std::optional<Decision> decision = canvas ? canvas->decision() : std::nullopt;
        if (!decision) {
            pending.append(PendingSprint{id, title, time, 0});
            continue;
        }

        const auto own = openDrafts.find(id);
        const std::optional<CloseDraft> draft = own == openDrafts.end() ? std::nullopt : std::optional(*own->second);
        const auto saved = actions.find(id);
        if (!draft && saved != actions.end())
            continue;
        const QList<Answer> answers = answersBySession.value(id);
        const bool hasAssumptions = !taggedAssumptions(answers).isEmpty();

        NextAction action = NextAction::empty();
        if (draft) {
            const std::optional<NextAction> stored =
                saved == actions.end() ? std::nullopt : std::optional(NextAction::decode(saved->second->text()));
            const bool savedComplete = stored && !stored->isEmpty() && !nextActionBlocker(decision, *stored, hasAssumptions);
            action = savedComplete ? *stored : draft->action();
        }
        // A decided session with neither a draft nor a plan is counted from
        // an empty plan: it is listed by what it still needs, not as undecided.
        const int stepsLeft = closeStepsLeft(action, answers, canvas, decision, hasAssumptions, bridged.contains(id),
                                             session.problem());
        if (stepsLeft < 1)
            continue;
        pending.append(PendingSprint{id, title, time, stepsLeft});
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingSprint& a, const PendingSprint& b) { return a.time.isAfter(b.time); });
    return pending;
}

} // namespace qm

#include "features/home/data/pending_sprints.h"

#include "domain/models/reserved_insight.h"
#include "features/solo/summary/check_in.h"
#include "features/solo/summary/close_draft.h"
#include "features/solo/summary/close_plan.h"
#include "features/solo/summary/next_action.h"
#include "features/solo/summary/next_action_rules.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace quill {

namespace {

bool isListable(const SoloSession& session)
{
    return session.mode() != SoloMode::dailyThinking && session.status() == SessionStatus::completed;
}

QHash<QString, Opportunity> opportunitiesBySession(const QList<Opportunity>& opportunities)
{
    QHash<QString, Opportunity> bySession;
    for (const Opportunity& opportunity : opportunities)
        bySession.insert(opportunity.sessionId(), opportunity);
    return bySession;
}

std::optional<Decision> decisionOf(const QHash<QString, Opportunity>& bySession, const QString& sessionId)
{
    const auto found = bySession.constFind(sessionId);
    return found == bySession.cend() ? std::nullopt : found->decision();
}

QSet<QString> sessionsWithNextAction(const QList<Insight>& insights)
{
    QSet<QString> ids;
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::nextActionMarker)
            ids.insert(insight.sessionId());
    }
    return ids;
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
    const QList<CanvasField> fields = opportunity.canvasFields();
    const bool anyText = std::any_of(fields.cbegin(), fields.cend(),
                                     [](const CanvasField& field) { return !field.value.trimmed().isEmpty(); });
    return !anyText && !opportunity.decision() && opportunity.problem().trimmed().isEmpty();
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
    QSet<QString> withDraft;
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::closeDraftMarker)
            withDraft.insert(insight.sessionId());
    }
    const QHash<QString, Opportunity> bySession = opportunitiesBySession(opportunities);
    const QSet<QString> withAction = sessionsWithNextAction(insights);
    QList<QString> ids;
    QSet<QString> seen;
    for (const SoloSession& session : sessions) {
        const QString& id = session.id();
        const bool decidedWithoutPlan = isListable(session) && decisionOf(bySession, id) && !withAction.contains(id);
        if ((withDraft.contains(id) || decidedWithoutPlan) && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    return ids;
}

QList<PendingSprint> pendingSprints(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities,
                                    const QList<Insight>& insights,
                                    const QHash<QString, QList<Answer>>& answersBySession)
{
    const QHash<QString, Opportunity> bySession = opportunitiesBySession(opportunities);

    QHash<QString, NextAction> actions;
    QSet<QString> bridged;
    // Each session's close drafts, in the insights' order: openCloseDraft
    // over them gives what it gives over all insights, without a walk of the
    // whole list per session.
    QHash<QString, QList<Insight>> drafts;
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::closeDraftMarker)
            drafts[insight.sessionId()].append(insight);
        if (insight.cardId() == ReservedInsight::nextActionMarker && !actions.contains(insight.sessionId()))
            actions.insert(insight.sessionId(), NextAction::decode(insight.text()));
        if (insight.id() == ReservedInsight::sessionBridgeId(insight.sessionId()) && !insight.text().trimmed().isEmpty())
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

        const auto opportunity = bySession.constFind(id);
        const std::optional<Opportunity> canvas =
            opportunity == bySession.cend() ? std::nullopt : std::optional<Opportunity>(*opportunity);
        const std::optional<Decision> decision = canvas ? canvas->decision() : std::nullopt;
        if (!decision) {
            pending.append(PendingSprint{id, title, time, 0});
            continue;
        }

        const auto own = drafts.constFind(id);
        const std::optional<CloseDraft> draft =
            own == drafts.cend() ? std::nullopt : openCloseDraft(*own, id);
        const auto saved = actions.constFind(id);
        if (!draft && saved != actions.cend())
            continue;
        const QList<Answer> answers = answersBySession.value(id);
        const bool hasAssumptions = !taggedAssumptions(answers).isEmpty();

        NextAction action = NextAction::empty();
        if (draft) {
            const bool savedComplete = saved != actions.cend() && !saved->isEmpty()
                && !nextActionBlocker(decision, *saved, hasAssumptions);
            action = savedComplete ? *saved : draft->action();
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

} // namespace quill

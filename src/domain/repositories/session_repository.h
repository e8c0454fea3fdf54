#pragma once
// The on-device store of everything a solo player produces: sessions, their
// answers, their insights (card notes and the reserved records of other
// features) and their opportunity canvases. Records are only inserted or
// replaced, never deleted.
//
// Every operation but init fails with a qm::StateError while its box is not
// open. The whole-box reads skip stored values that do not decode.

#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <algorithm>
#include <map>
#include <optional>

namespace qm {

// The insights one list per session id, in the order of the ids, each in
// the insights' order: what insightsBySession gives for allInsights.
inline QList<QList<Insight>> groupedBySession(const QList<Insight>& insights)
{
    std::map<QString, QList<Insight>> bySession;
    for (const Insight& insight : insights)
        bySession[insight.sessionId()].append(insight);
    QList<QList<Insight>> lists;
    lists.reserve(qsizetype(bySession.size()));
    for (auto& [sessionId, list] : bySession)
        lists.append(std::move(list));
    return lists;
}

// Where the session's list is among insights grouped by session
// (groupedBySession, insightsBySession), whose lists are never empty and
// come in the order of their ids; -1 when the session has no insight.
inline qsizetype placeOfSession(const QList<QList<Insight>>& bySession, const QString& sessionId)
{
    const auto found = std::lower_bound(bySession.cbegin(), bySession.cend(), sessionId,
                                        [](const QList<Insight>& own, const QString& id) { return own.first().sessionId() < id; });
    return found != bySession.cend() && found->first().sessionId() == sessionId ? found - bySession.cbegin() : -1;
}

class SessionRepository {
public:
    virtual ~SessionRepository() = default;

    // Opens the store; does nothing when it is already open.
    virtual QCoro::Task<> init() = 0;

    // Saves the session and gives it back.
    virtual QCoro::Task<SoloSession> create(SoloSession session) = 0;
    // Insert or replace under the session's id.
    virtual QCoro::Task<> save(SoloSession session) = 0;
    // None when there is no such id; a stored value that does not decode fails
    // with its decoding error.
    virtual QCoro::Task<std::optional<SoloSession>> byId(QString id) = 0;
    // Newest start first.
    virtual QCoro::Task<QList<SoloSession>> all() = 0;
    // The active session started last.
    virtual QCoro::Task<std::optional<SoloSession>> latestActive() = 0;

    virtual QCoro::Task<> saveAnswer(Answer answer) = 0;
    // The session's answers, oldest first.
    virtual QCoro::Task<QList<Answer>> answersFor(QString sessionId) = 0;
    // The answers of each of the sessions, in the order of the ids (each as
    // answersFor gives it): one read for many sessions. This one asks
    // answersFor for each; a store that can serve them in one pass does.
    virtual QCoro::Task<QList<QList<Answer>>> answersForSessions(QList<QString> sessionIds)
    {
        QList<QList<Answer>> answers;
        answers.reserve(sessionIds.size());
        for (const QString& sessionId : sessionIds)
            answers.append(co_await answersFor(sessionId));
        co_return answers;
    }

    virtual QCoro::Task<> saveInsight(Insight insight) = 0;
    // The session's insights, reserved records included, newest first.
    virtual QCoro::Task<QList<Insight>> insightsFor(QString sessionId) = 0;
    // Newest first.
    virtual QCoro::Task<QList<Insight>> allInsights() = 0;
    // The insights of every session that has any, one list per session id in
    // the order of the ids, each as insightsFor gives it. This one sorts
    // allInsights into sessions; a store that keeps them by session hands
    // out the lists it keeps.
    virtual QCoro::Task<QList<QList<Insight>>> insightsBySession()
    {
        const QList<Insight> insights = co_await allInsights();
        co_return groupedBySession(insights);
    }

    virtual QCoro::Task<> saveOpportunity(Opportunity opportunity) = 0;
    // Most recently updated first.
    virtual QCoro::Task<QList<Opportunity>> allOpportunities() = 0;
    // The most recently updated opportunity of the session.
    virtual QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) = 0;
};

} // namespace qm

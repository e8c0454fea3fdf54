/*
 * Wraps a session store so that its writes are announced and its reads can be checked. A write
 * waits for the store, then for the announcement, so a store call that throws announces nothing. A
 * read calls the check at once, before the store is asked, and then hands back the store's own
 * task. Both sides describe the data in the same terms, a kind and a session id, and a read that
 * is not tied to one session passes an empty id.
 */
#include "data/local/announcing_session_repository.h"

namespace qm {

AnnouncingSessionRepository::AnnouncingSessionRepository(std::shared_ptr<SessionRepository> store,
                                                         std::shared_ptr<LocalWrites> writes, LocalReadCheck check)
    : m_store(std::move(store)), m_writes(std::move(writes)), m_check(std::move(check))
{
}

void AnnouncingSessionRepository::checkRead(LocalWriteKind kind, const QString& sessionId) const
{
    // The check is optional; without one, reads go straight to the store.
    if (m_check)
        m_check(kind, sessionId);
}

QCoro::Task<> AnnouncingSessionRepository::init()
{
    // Neither checked nor announced, just passed on.
    return m_store->init();
}

// Each write names what it announces before the store takes the record: the
// argument is moved into the store's call.

QCoro::Task<SoloSession> AnnouncingSessionRepository::create(SoloSession session)
{
    LocalWrite write{.kind = LocalWriteKind::session, .sessionId = session.id()};
    SoloSession created = co_await m_store->create(std::move(session));
    // Awaited before returning, so by the time the caller has the created session the announcement
    // has completed.
    co_await m_writes->announce(std::move(write));
    co_return created;
}

QCoro::Task<> AnnouncingSessionRepository::save(SoloSession session)
{
    LocalWrite write{.kind = LocalWriteKind::session, .sessionId = session.id()};
    co_await m_store->save(std::move(session));
    co_await m_writes->announce(std::move(write));
}

QCoro::Task<std::optional<SoloSession>> AnnouncingSessionRepository::byId(QString id)
{
    // The check must come before the return, where the id is moved away.
    checkRead(LocalWriteKind::session, id);
    return m_store->byId(std::move(id));
}

QCoro::Task<QList<SoloSession>> AnnouncingSessionRepository::all()
{
    checkRead(LocalWriteKind::session, QString());
    return m_store->all();
}

QCoro::Task<std::optional<SoloSession>> AnnouncingSessionRepository::latestActive()
{
    // Which session is the latest active one is not known until the store answers, so no id can be
    // named.
    checkRead(LocalWriteKind::session, QString());
    return m_store->latestActive();
}

QCoro::Task<> AnnouncingSessionRepository::saveAnswer(Answer answer)
{
    // Filed under the answer kind with its session's id, the same pair answersFor checks, so a
    // read and a write of one session's answers can be matched.
    LocalWrite write{.kind = LocalWriteKind::answer, .sessionId = answer.sessionId()};
    co_await m_store->saveAnswer(std::move(answer));
    co_await m_writes->announce(std::move(write));
}

QCoro::Task<QList<Answer>> AnnouncingSessionRepository::answersFor(QString sessionId)
{
    checkRead(LocalWriteKind::answer, sessionId);
    return m_store->answersFor(std::move(sessionId));
}

QCoro::Task<QList<QList<Answer>>> AnnouncingSessionRepository::answersForSessions(QList<QString> sessionIds)
{
    // One check with an empty id stands for the whole list, rather than one check for each
    // session.
    checkRead(LocalWriteKind::answer, QString());
    return m_store->answersForSessions(std::move(sessionIds));
}

QCoro::Task<> AnnouncingSessionRepository::saveInsight(Insight insight)
{
    // The card id goes along as the record, which the other writes here leave unset; it tells
    // apart insights of the same session.
    LocalWrite write{.kind = LocalWriteKind::insight, .sessionId = insight.sessionId(), .record = insight.cardId()};
    co_await m_store->saveInsight(std::move(insight));
    co_await m_writes->announce(std::move(write));
}

QCoro::Task<QList<Insight>> AnnouncingSessionRepository::insightsFor(QString sessionId)
{
    checkRead(LocalWriteKind::insight, sessionId);
    return m_store->insightsFor(std::move(sessionId));
}

QCoro::Task<QList<Insight>> AnnouncingSessionRepository::allInsights()
{
    checkRead(LocalWriteKind::insight, QString());
    return m_store->allInsights();
}

QCoro::Task<QList<QList<Insight>>> AnnouncingSessionRepository::insightsBySession()
{
    // The result is grouped by session but spans them, so it is checked like allInsights.
    checkRead(LocalWriteKind::insight, QString());
    return m_store->insightsBySession();
}

QCoro::Task<> AnnouncingSessionRepository::saveOpportunity(Opportunity opportunity)
{
    LocalWrite write{.kind = LocalWriteKind::opportunity, .sessionId = opportunity.sessionId()};
    co_await m_store->saveOpportunity(std::move(opportunity));
    co_await m_writes->announce(std::move(write));
}

QCoro::Task<QList<Opportunity>> AnnouncingSessionRepository::allOpportunities()
{
    checkRead(LocalWriteKind::opportunity, QString());
    return m_store->allOpportunities();
}

QCoro::Task<std::optional<Opportunity>> AnnouncingSessionRepository::opportunityForSession(QString sessionId)
{
    // Unlike allOpportunities, this read names its session, matching the id that saveOpportunity
    // announces.
    checkRead(LocalWriteKind::opportunity, sessionId);
    return m_store->opportunityForSession(std::move(sessionId));
}

} // namespace qm

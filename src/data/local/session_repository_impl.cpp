/*
 * Maps the repository's calls onto four boxes of one store, for sessions, answers, insights and
 * opportunities. Saving turns a record into JSON text and puts it under the record's own id, while
 * reading returns what the box has decoded. init() has to succeed before other calls, since each
 * of them reaches its box through box(), which throws StateError while that box is closed. As
 * these are coroutines, such an error reaches the caller through the returned task.
 */
#include "data/local/session_repository_impl.h"

#include "qm/errors.h"
#include "qm/json.h"

#include <algorithm>

namespace qm {

// The clock must not be null, because init() dereferences it to create the store.
SessionRepositoryImpl::SessionRepositoryImpl(QString folder, std::shared_ptr<const qm::Clock> clock)
    : m_folder(std::move(folder)), m_clock(std::move(clock))
{
}

SessionRepositoryImpl::~SessionRepositoryImpl() = default;

// These names are what the store opens its boxes by, so changing one makes the repository open a
// different box.
QString SessionRepositoryImpl::boxName(StoreBox box)
{
    switch (box) {
    case StoreBox::sessions:
        return QStringLiteral("sessions");
    case StoreBox::answers:
        return QStringLiteral("answers");
    case StoreBox::insights:
        return QStringLiteral("insights");
    case StoreBox::opportunities:
        return QStringLiteral("opportunities");
    }
    return {};
}

QStringList SessionRepositoryImpl::boxNames()
{
    return {boxName(StoreBox::sessions), boxName(StoreBox::answers), boxName(StoreBox::insights),
            boxName(StoreBox::opportunities)};
}

QCoro::Task<> SessionRepositoryImpl::init()
{
    // Only a store with every box open is done: after a failed opening, a
    // second init opens the boxes still missing instead of reporting success.
    if (m_sessions && m_answers && m_insights && m_opportunities)
        co_return;
    // The store is kept when opening a box fails, so a retry goes on with the same one.
    if (!m_store)
        m_store = std::make_unique<qm::BoxStore>(m_folder, *m_clock);
    const auto open = [this](auto& slot, StoreBox which) {
        using Decoded = typename std::decay_t<decltype(slot)>::element_type;
        // The slot is filled only after open() has returned. If opening insights throws, sessions
        // and answers stay open, and the next init() starts with insights.
        if (!slot)
            slot = std::make_unique<Decoded>(m_store->open(boxName(which)));
    };
    open(m_sessions, StoreBox::sessions);
    open(m_answers, StoreBox::answers);
    open(m_insights, StoreBox::insights);
    open(m_opportunities, StoreBox::opportunities);
}

// The slot decides which box is returned, and the enum value only supplies the name for the error,
// so callers must pass a matching pair.
template <typename Decoded>
Decoded& SessionRepositoryImpl::box(const std::unique_ptr<Decoded>& slot, StoreBox which) const
{
    if (!slot)
        throw qm::StateError(QStringLiteral("SessionRepository box \"%1\" is not open — await init() first.")
                                 .arg(boxName(which)));
    return *slot;
}

QCoro::Task<SoloSession> SessionRepositoryImpl::create(SoloSession session)
{
    // save() takes its own copy, which leaves the session intact to be returned.
    co_await save(session);
    co_return session;
}

QCoro::Task<> SessionRepositoryImpl::save(SoloSession session)
{
    box(m_sessions, StoreBox::sessions).put(session.id(), qm::toJsonText(session.toJson()));
    // Nothing is awaited here; the co_return is what makes the function a coroutine, as its return
    // type needs.
    co_return;
}

QCoro::Task<std::optional<SoloSession>> SessionRepositoryImpl::byId(QString id)
{
    co_return box(m_sessions, StoreBox::sessions).get(id);
}

QCoro::Task<QList<SoloSession>> SessionRepositoryImpl::all()
{
    co_return box(m_sessions, StoreBox::sessions).all();
}

QCoro::Task<std::optional<SoloSession>> SessionRepositoryImpl::latestActive()
{
    const QList<SoloSession> sessions = co_await all();
    // Takes the first active session in the order all() gives, so the result is the latest only as
    // long as that order is newest first.
    for (const SoloSession& session : sessions) {
        if (session.status() == SessionStatus::active)
            co_return session;
    }
    co_return std::nullopt;
}

QCoro::Task<> SessionRepositoryImpl::saveAnswer(Answer answer)
{
    box(m_answers, StoreBox::answers).put(answer.id(), qm::toJsonText(answer.toJson()));
    co_return;
}

QCoro::Task<QList<Answer>> SessionRepositoryImpl::answersFor(QString sessionId)
{
    co_return box(m_answers, StoreBox::answers).ofSession(sessionId);
}

QCoro::Task<QList<QList<Answer>>> SessionRepositoryImpl::answersForSessions(QList<QString> sessionIds)
{
    co_return box(m_answers, StoreBox::answers).ofSessions(sessionIds);
}

QCoro::Task<> SessionRepositoryImpl::saveInsight(Insight insight)
{
    box(m_insights, StoreBox::insights).put(insight.id(), qm::toJsonText(insight.toJson()));
    co_return;
}

QCoro::Task<QList<Insight>> SessionRepositoryImpl::insightsFor(QString sessionId)
{
    co_return box(m_insights, StoreBox::insights).ofSession(sessionId);
}

QCoro::Task<QList<Insight>> SessionRepositoryImpl::allInsights()
{
    // Passing on the box's list unchanged matters to ReservedRecords, which recognises an
    // unmodified box by the list still being shared and then skips its scan.
    co_return box(m_insights, StoreBox::insights).all();
}

QCoro::Task<QList<QList<Insight>>> SessionRepositoryImpl::insightsBySession()
{
    co_return box(m_insights, StoreBox::insights).bySession();
}

QCoro::Task<> SessionRepositoryImpl::saveOpportunity(Opportunity opportunity)
{
    box(m_opportunities, StoreBox::opportunities).put(opportunity.id(), qm::toJsonText(opportunity.toJson()));
    co_return;
}

QCoro::Task<QList<Opportunity>> SessionRepositoryImpl::allOpportunities()
{
    co_return box(m_opportunities, StoreBox::opportunities).all();
}

QCoro::Task<std::optional<Opportunity>> SessionRepositoryImpl::opportunityForSession(QString sessionId)
{
    const QList<Opportunity> own = box(m_opportunities, StoreBox::opportunities).ofSession(sessionId);
    // first() must not be called on an empty list, so a session without an opportunity is answered
    // here. If there are several, the first in the box's order is returned.
    if (own.isEmpty())
        co_return std::nullopt;
    co_return own.first();
}

} // namespace qm

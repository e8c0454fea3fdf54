#pragma once
// A SessionRepository that announces each write of the store it wraps on
// LocalWrites once the store has committed it; a write that fails throws as
// before and announces nothing. Reads pass through, each after the check.

#include "data/local/local_writes.h"
#include "domain/repositories/session_repository.h"

#include <functional>
#include <memory>

namespace qm {

// Called before each read with what it reads: the kind, and the session (empty
// when it reads every session's). The app checks there that a provider that
// caches the read follows the revision it falls under; it throws to refuse.
using LocalReadCheck = std::function<void(LocalWriteKind kind, const QString& sessionId)>;

class AnnouncingSessionRepository final : public SessionRepository {
public:
    AnnouncingSessionRepository(std::shared_ptr<SessionRepository> store, std::shared_ptr<LocalWrites> writes,
                                LocalReadCheck check = {});

    QCoro::Task<> init() override;

    QCoro::Task<SoloSession> create(SoloSession session) override;
    QCoro::Task<> save(SoloSession session) override;
    QCoro::Task<std::optional<SoloSession>> byId(QString id) override;
    QCoro::Task<QList<SoloSession>> all() override;
    QCoro::Task<std::optional<SoloSession>> latestActive() override;

    QCoro::Task<> saveAnswer(Answer answer) override;
    QCoro::Task<QList<Answer>> answersFor(QString sessionId) override;
    QCoro::Task<QList<QList<Answer>>> answersForSessions(QList<QString> sessionIds) override;

    QCoro::Task<> saveInsight(Insight insight) override;
    QCoro::Task<QList<Insight>> insightsFor(QString sessionId) override;
    QCoro::Task<QList<Insight>> allInsights() override;
    QCoro::Task<QList<QList<Insight>>> insightsBySession() override;

    QCoro::Task<> saveOpportunity(Opportunity opportunity) override;
    QCoro::Task<QList<Opportunity>> allOpportunities() override;
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) override;

private:
    void checkRead(LocalWriteKind kind, const QString& sessionId) const;

    std::shared_ptr<SessionRepository> m_store;
    std::shared_ptr<LocalWrites> m_writes;
    LocalReadCheck m_check;
};

} // namespace qm

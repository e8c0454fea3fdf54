#pragma once
// SessionRepository on four boxes of the box store: "sessions", "answers",
// "insights" and "opportunities", each mapping a record id to the record's
// compact JSON text. Reads are served from the decoded records of the boxes
// (see DecodedBox), so a read after a put sees it and decodes nothing again.

#include "data/local/decoded_box.h"
#include "domain/repositories/session_repository.h"
#include "qm/boxstore.h"
#include "qm/time.h"

#include <memory>

namespace qm {

class SessionRepositoryImpl final : public SessionRepository {
public:
    // The boxes live directly in folder (the app's data folder, see
    // BoxFolder). The clock names set-aside corrupt tails.
    SessionRepositoryImpl(QString folder, std::shared_ptr<const qm::Clock> clock);
    ~SessionRepositoryImpl() override;

    // The names of the four boxes, in opening order.
    static QStringList boxNames();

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
    // In opening order.
    enum class StoreBox { sessions, answers, insights, opportunities };
    static QString boxName(StoreBox box);

    // The open box, or the state error that tells the caller to await init().
    template <typename Decoded>
    Decoded& box(const std::unique_ptr<Decoded>& slot, StoreBox which) const;

    QString m_folder;
    std::shared_ptr<const qm::Clock> m_clock;
    std::unique_ptr<qm::BoxStore> m_store;
    // The orders of the reads: sessions by start, newest first; answers by
    // creation, oldest first; insights by creation, newest first;
    // opportunities by update, newest first.
    struct StartedNewestFirst {
        bool operator()(const SoloSession& a, const SoloSession& b) const { return b.startedAt() < a.startedAt(); }
    };
    struct CreatedOldestFirst {
        bool operator()(const Answer& a, const Answer& b) const { return a.createdAt() < b.createdAt(); }
    };
    struct CreatedNewestFirst {
        bool operator()(const Insight& a, const Insight& b) const { return b.createdAt() < a.createdAt(); }
    };
    struct UpdatedNewestFirst {
        bool operator()(const Opportunity& a, const Opportunity& b) const { return b.updatedAt() < a.updatedAt(); }
    };

    std::unique_ptr<DecodedBox<SoloSession, StartedNewestFirst>> m_sessions;
    std::unique_ptr<DecodedBox<Answer, CreatedOldestFirst>> m_answers;
    std::unique_ptr<DecodedBox<Insight, CreatedNewestFirst>> m_insights;
    std::unique_ptr<DecodedBox<Opportunity, UpdatedNewestFirst>> m_opportunities;
};

} // namespace qm

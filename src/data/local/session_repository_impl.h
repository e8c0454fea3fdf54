#pragma once
// SessionRepository on four boxes of the box store: "sessions", "answers",
// "insights" and "opportunities", each mapping a record id to the record's
// compact JSON text.

#include "domain/repositories/session_repository.h"
#include "qm/boxstore.h"
#include "qm/time.h"

#include <array>
#include <memory>

namespace quill {

class SessionRepositoryImpl final : public SessionRepository {
public:
    // The boxes live directly in folder (the user's documents folder in the
    // app). The clock names set-aside corrupt tails.
    SessionRepositoryImpl(QString folder, std::shared_ptr<const qm::Clock> clock);
    ~SessionRepositoryImpl() override;

    QCoro::Task<> init() override;

    QCoro::Task<SoloSession> create(SoloSession session) override;
    QCoro::Task<> save(SoloSession session) override;
    QCoro::Task<std::optional<SoloSession>> byId(QString id) override;
    QCoro::Task<QList<SoloSession>> all() override;
    QCoro::Task<std::optional<SoloSession>> latestActive() override;

    QCoro::Task<> saveAnswer(Answer answer) override;
    QCoro::Task<QList<Answer>> answersFor(QString sessionId) override;

    QCoro::Task<> saveInsight(Insight insight) override;
    QCoro::Task<QList<Insight>> insightsFor(QString sessionId) override;
    QCoro::Task<QList<Insight>> allInsights() override;

    QCoro::Task<> saveOpportunity(Opportunity opportunity) override;
    QCoro::Task<QList<Opportunity>> allOpportunities() override;
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) override;

private:
    // In opening order.
    enum class StoreBox { sessions, answers, insights, opportunities };
    static QString boxName(StoreBox box);

    // The open box, or the state error that tells the caller to await init().
    qm::Box& box(StoreBox which) const;
    void put(StoreBox which, const QString& id, const qm::Json& record);
    // Every value of the box that decodes into a Record; the others are skipped.
    // Decodes every value of the box; with a session id, only values whose text

    // names it (a cheap test on the raw text before the costly decode).

    template <typename Record>
    QList<Record> readAll(StoreBox which, const QString& sessionId = {}) const;

    QString m_folder;
    std::shared_ptr<const qm::Clock> m_clock;
    std::unique_ptr<qm::BoxStore> m_store;
    std::array<std::unique_ptr<qm::Box>, 4> m_boxes;
};

} // namespace quill

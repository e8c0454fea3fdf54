#include "data/local/session_repository_impl.h"

#include "qm/errors.h"
#include "qm/json.h"

#include <algorithm>

namespace quill {

SessionRepositoryImpl::SessionRepositoryImpl(QString folder, std::shared_ptr<const qm::Clock> clock)
    : m_folder(std::move(folder)), m_clock(std::move(clock))
{
}

SessionRepositoryImpl::~SessionRepositoryImpl() = default;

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

QCoro::Task<> SessionRepositoryImpl::init()
{
    // Only a store with every box open is done: after a failed opening, a
    // second init opens the boxes still missing instead of reporting success.
    if (std::all_of(m_boxes.begin(), m_boxes.end(), [](const auto& box) { return box != nullptr; }))
        co_return;
    if (!m_store)
        m_store = std::make_unique<qm::BoxStore>(m_folder, *m_clock);
    for (const StoreBox which : {StoreBox::sessions, StoreBox::answers, StoreBox::insights, StoreBox::opportunities}) {
        auto& slot = m_boxes[std::size_t(which)];
        if (!slot)
            slot = m_store->open(boxName(which));
    }
}

qm::Box& SessionRepositoryImpl::box(StoreBox which) const
{
    const auto& slot = m_boxes[std::size_t(which)];
    if (!slot)
        throw qm::StateError(QStringLiteral("SessionRepository box \"%1\" is not open — await init() first.")
                                 .arg(boxName(which)));
    return *slot;
}

void SessionRepositoryImpl::put(StoreBox which, const QString& id, const qm::Json& record)
{
    box(which).put(id, qm::toJsonText(record));
}

namespace {

void sortNewestFirst(QList<Insight>& insights)
{
    std::stable_sort(insights.begin(), insights.end(),
                     [](const Insight& a, const Insight& b) { return b.createdAt() < a.createdAt(); });
}

} // namespace

template <typename Record>
QList<Record> SessionRepositoryImpl::readAll(StoreBox which, const QString& sessionId) const
{
    const QStringList values = box(which).values();
    // A record of the session holds its id verbatim in its JSON text unless
    // the id has characters JSON may escape; then every value is decoded.
    const bool prefilter = !sessionId.isEmpty() && std::all_of(sessionId.begin(), sessionId.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\' && c != u'/';
    });
    QList<Record> records;
    records.reserve(values.size());
    for (const QString& value : values) {
        if (prefilter && !value.contains(sessionId))
            continue;
        // A value that does not decode is left where it is and skipped.
        try {
            records.append(Record::fromJson(qm::json::requireObject(qm::parseJson(value))));
        } catch (const std::exception&) {
        }
    }
    return records;
}

QCoro::Task<SoloSession> SessionRepositoryImpl::create(SoloSession session)
{
    co_await save(session);
    co_return session;
}

QCoro::Task<> SessionRepositoryImpl::save(SoloSession session)
{
    put(StoreBox::sessions, session.id(), session.toJson());
    co_return;
}

QCoro::Task<std::optional<SoloSession>> SessionRepositoryImpl::byId(QString id)
{
    const std::optional<QString> value = box(StoreBox::sessions).get(id);
    if (!value)
        co_return std::nullopt;
    co_return SoloSession::fromJson(qm::json::requireObject(qm::parseJson(*value)));
}

QCoro::Task<QList<SoloSession>> SessionRepositoryImpl::all()
{
    QList<SoloSession> sessions = readAll<SoloSession>(StoreBox::sessions);
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const SoloSession& a, const SoloSession& b) { return b.startedAt() < a.startedAt(); });
    co_return sessions;
}

QCoro::Task<std::optional<SoloSession>> SessionRepositoryImpl::latestActive()
{
    const QList<SoloSession> sessions = co_await all();
    for (const SoloSession& session : sessions) {
        if (session.status() == SessionStatus::active)
            co_return session;
    }
    co_return std::nullopt;
}

QCoro::Task<> SessionRepositoryImpl::saveAnswer(Answer answer)
{
    put(StoreBox::answers, answer.id(), answer.toJson());
    co_return;
}

QCoro::Task<QList<Answer>> SessionRepositoryImpl::answersFor(QString sessionId)
{
    QList<Answer> answers = readAll<Answer>(StoreBox::answers, sessionId);
    answers.removeIf([&](const Answer& answer) { return answer.sessionId() != sessionId; });
    std::stable_sort(answers.begin(), answers.end(),
                     [](const Answer& a, const Answer& b) { return a.createdAt() < b.createdAt(); });
    co_return answers;
}

QCoro::Task<> SessionRepositoryImpl::saveInsight(Insight insight)
{
    put(StoreBox::insights, insight.id(), insight.toJson());
    co_return;
}

QCoro::Task<QList<Insight>> SessionRepositoryImpl::insightsFor(QString sessionId)
{
    QList<Insight> insights = readAll<Insight>(StoreBox::insights, sessionId);
    insights.removeIf([&](const Insight& insight) { return insight.sessionId() != sessionId; });
    sortNewestFirst(insights);
    co_return insights;
}

QCoro::Task<QList<Insight>> SessionRepositoryImpl::allInsights()
{
    QList<Insight> insights = readAll<Insight>(StoreBox::insights);
    sortNewestFirst(insights);
    co_return insights;
}

QCoro::Task<> SessionRepositoryImpl::saveOpportunity(Opportunity opportunity)
{
    put(StoreBox::opportunities, opportunity.id(), opportunity.toJson());
    co_return;
}

QCoro::Task<QList<Opportunity>> SessionRepositoryImpl::allOpportunities()
{
    QList<Opportunity> opportunities = readAll<Opportunity>(StoreBox::opportunities);
    std::stable_sort(opportunities.begin(), opportunities.end(),
                     [](const Opportunity& a, const Opportunity& b) { return b.updatedAt() < a.updatedAt(); });
    co_return opportunities;
}

QCoro::Task<std::optional<Opportunity>> SessionRepositoryImpl::opportunityForSession(QString sessionId)
{
    const QList<Opportunity> opportunities = co_await allOpportunities();
    for (const Opportunity& opportunity : opportunities) {
        if (opportunity.sessionId() == sessionId)
            co_return opportunity;
    }
    co_return std::nullopt;
}

} // namespace quill

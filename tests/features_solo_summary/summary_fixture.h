#pragma once
// Small records made for the close-out tests.

#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "qm/time.h"

#include <QString>
#include <QStringList>

namespace qm::test {

inline qm::Instant day(int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return qm::Instant::local(2025, month, dayOfMonth, hour, minute);
}

inline Answer answer(const QString& sessionId, const QString& cardId, const QString& content, qm::Instant createdAt,
                     const QString& basis = {})
{
    return Answer({.id = Answer::idFor(sessionId, cardId),
                   .sessionId = sessionId,
                   .cardId = cardId,
                   .content = content,
                   .createdAt = createdAt,
                   .basis = basis});
}

inline Insight insight(const QString& id, const QString& sessionId, const QString& cardId, const QString& text,
                       qm::Instant createdAt, bool pinned = false)
{
    return Insight({.id = id, .sessionId = sessionId, .cardId = cardId, .text = text, .pinned = pinned,
                    .createdAt = createdAt});
}

inline SoloSession session(const QString& id, qm::Instant startedAt, QStringList cardIds = {},
                           const QString& problem = {})
{
    return SoloSession({.id = id,
                        .mode = SoloMode::guidedSprint,
                        .problem = problem,
                        .status = SessionStatus::completed,
                        .cardIds = std::move(cardIds),
                        .startedAt = startedAt});
}

inline Opportunity canvas(Opportunity::Fields fields)
{
    if (fields.id.isEmpty())
        fields.id = QStringLiteral("opp-1");
    if (fields.sessionId.isEmpty())
        fields.sessionId = QStringLiteral("s1");
    return Opportunity(std::move(fields));
}

} // namespace qm::test

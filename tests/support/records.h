/*
 * Builds model objects from a few arguments, so that a test spells out only the values it is
 * about. The functions are independent and store nothing; a record enters a store only when the
 * test puts or saves it there.
 */
#pragma once
// Small records for the tests, with what they don't set left at its default.

#include "domain/models/answer.h"
#include "domain/models/insight.h"
#include "domain/models/solo_session.h"
#include "domain/models/thinking_card.h"
#include "qm/time.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm::test {

// The number is 1 for every card made here, so cards of one deck differ by id and by the texts
// built from it.
inline ThinkingCard card(const QString& id, DeckId deck)
{
    return ThinkingCard(ThinkingCard::Fields{.id = id,
                                             .deck = deck,
                                             .number = 1,
                                             .title = QStringLiteral("การ์ด ") + id,
                                             .questionTh = QStringLiteral("คำถาม ") + id});
}

inline Answer answer(const QString& sessionId, const QString& cardId, const QString& content, qm::Instant createdAt,
                     const QString& basis = {})
{
    // The id is derived from the session and the card, so a second answer to the same card in the
    // same session has the same id and replaces the first in a store keyed by id.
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

// The status defaults to completed and finishedAt to empty, independently of each other. A session
// meant to be found as active needs its status passed.
inline SoloSession session(const QString& id, qm::Instant startedAt, SoloMode mode = SoloMode::guidedSprint,
                           SessionStatus status = SessionStatus::completed, QStringList cardIds = {},
                           const QString& problem = {}, std::optional<qm::Instant> finishedAt = std::nullopt,
                           int currentIndex = 0)
{
    return SoloSession({.id = id,
                        .mode = mode,
                        .problem = problem,
                        .status = status,
                        .cardIds = std::move(cardIds),
                        .currentIndex = currentIndex,
                        .startedAt = startedAt,
                        .finishedAt = finishedAt});
}

} // namespace qm::test

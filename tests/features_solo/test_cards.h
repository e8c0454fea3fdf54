/*
 * Builds cards, sessions and id lists from a few arguments and fills the rest with fixed values,
 * so equal arguments give equal contents. A test usually makes its cards first and passes them
 * through idsOf() to makeSession(), which keeps the two orders in step.
 */
#pragma once
// Cards and sessions made by hand for the pure rules of solo play.

#include "domain/models/solo_session.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/card_repository.h"
#include "features/solo/controller/solo_game_state.h"

#include <QString>
#include <QStringList>

#include <ostream>

namespace qm {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SoloGameState. Failed comparisons then print the state's own text.
inline void PrintTo(const SoloGameState& state, std::ostream* out)
{
    *out << state.toText().toStdString();
}

} // namespace qm

namespace qm::test {

inline ThinkingCard makeCard(const QString& id, DeckId deck, const QString& title = QString(),
                             const QString& inputKind = QString())
{
    ThinkingCard::Fields fields;
    fields.id = id;
    fields.deck = deck;
    // Takes the part after the last underscore: "think_02" gives 2. An id that does not end in a
    // number gives 0, which is what toInt() returns on failure.
    fields.number = id.section(u'_', -1).toInt();
    fields.title = title.isEmpty() ? id.toUpper() : title;
    fields.questionTh = QStringLiteral("คำถาม ") + id;
    if (!inputKind.isEmpty())
        fields.interactionConfig = qm::Json{{"input", inputKind.toStdString()}};
    return ThinkingCard(std::move(fields));
}

inline SoloSession makeSession(const QStringList& cardIds, int currentIndex = 0,
                               SessionStatus status = SessionStatus::active, const QString& id = QStringLiteral("s1"))
{
    SoloSession::Fields fields;
    fields.id = id;
    fields.mode = SoloMode::guidedSprint;
    fields.problem = QStringLiteral("ใบเบิกค้าง");
    fields.status = status;
    fields.cardIds = cardIds;
    fields.currentIndex = currentIndex;
    fields.startedAt = qm::Instant::local(2025, 3, 7, 9, 0);
    return SoloSession(std::move(fields));
}

inline QStringList idsOf(const CardList& cards)
{
    QStringList ids;
    for (const ThinkingCard& card : cards)
        ids.append(card.id());
    return ids;
}

} // namespace qm::test

/*
 * Holds the rules around the session-end bridge line: whether a line is long enough to keep, which
 * id its record gets, and which deck it should speak for. The deck is found by tallying non-blank
 * answers by the prefix of their card ids.
 */
#include "features/closeout/bridge_line_rules.h"

#include "domain/models/reserved_insight.h"
#include "features/closeout/text_measures.h"

#include <array>

namespace qm {

std::optional<QString> bridgeBlocker(const QString& line)
{
    if (visibleLength(line) > 11)
        return std::nullopt;
    return QStringLiteral("ยกสถานการณ์จริงหนึ่งเรื่อง — ใคร ทำอะไร ที่ไหน ที่หลักนี้ช่วยได้");
}

QString sessionBridgeId(const QString& sessionId)
{
    return ReservedInsight::sessionBridgeId(sessionId);
}

DeckId mostExercisedDeck(const QList<Answer>& answers)
{
    constexpr auto decks = allValues<DeckId>();
    std::array<int, decks.size()> counts{};
    int counted = 0;
    for (const Answer& answer : answers) {
        if (answer.content().trimmed().isEmpty())
            continue;
        // Card ids are the deck's name, "_" and the card's number.
        for (DeckId deck : decks) {
            // The underscore is part of the match, so a longer name that merely starts with a
            // deck's name is not counted.
            if (answer.cardId().startsWith(valueName(deck) + QLatin1Char('_'))) {
                ++counts[std::size_t(deck)];
                ++counted;
                break;
            }
        }
    }
    // With all counts at zero the loop below would settle on the last deck, so this case is
    // answered first.
    if (counted == 0)
        return DeckId::think;
    DeckId best = decks.front();
    for (DeckId deck : decks) {
        // Using >= lets a later deck win a tie: with see 2, think 1 and prove 2, best moves from
        // see to prove.
        if (counts[std::size_t(deck)] >= counts[std::size_t(best)])
            best = deck;
    }
    return best;
}

} // namespace qm

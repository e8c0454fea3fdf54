/*
 * Builds thinking cards from ready defaults, reads a view's accessible texts and sets a colour's
 * alpha. The functions keep no state.
 */
#pragma once
// Cards made for the tests, beside the kit's window fixture.

#include "domain/models/thinking_card.h"
#include "support/kit_fixture.h"

#include <QAccessible>

#include <optional>

namespace qm::test {

inline ThinkingCard makeCard(DeckId deck, int number, CardType type = CardType::question,
                             QString title = QStringLiteral("Capability first"),
                             QString questionTh = QStringLiteral("งานนี้ต้องการความสามารถอะไร?"),
                             std::optional<QString> questionEn = QStringLiteral("Which capability does it need?"),
                             CardLevel level = CardLevel::explore)
{
    ThinkingCard::Fields f;
    // The id joins the deck's wire name and the number, so two cards with the same deck and number
    // share an id, whatever their other fields.
    f.id = QStringLiteral("%1_%2").arg(wireName(deck)).arg(number);
    f.deck = deck;
    f.number = number;
    f.title = std::move(title);
    f.questionTh = std::move(questionTh);
    f.questionEn = std::move(questionEn);
    f.type = type;
    f.level = level;
    return ThinkingCard(f);
}

// What assistive technology reads of the view.
inline QString spokenName(QWidget* view)
{
    // Qt returns no interface for a null view; the result is then an empty string, just as for a
    // view without a name.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(view);
    return node ? node->text(QAccessible::Name) : QString();
}

inline QString spokenValue(QWidget* view)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(view);
    return node ? node->text(QAccessible::Value) : QString();
}

inline QColor withAlpha(QColor color, qreal alpha)
{
    // Alpha runs from 0 (clear) to 1 (opaque).
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace qm::test

#pragma once
// One question card of the deck assets. Cards are read-only: nothing in the
// system changes or writes one.

#include "domain/models/card_level.h"
#include "domain/models/card_type.h"
#include "domain/models/deck_id.h"
#include "qm/hashing.h"
#include "qm/json.h"

#include <QString>

#include <optional>

namespace qm {

class ThinkingCard {
public:
    // Every field, with the defaults of a card file that leaves it out.
    struct Fields {
        QString id;
        DeckId deck = DeckId::see;
        int number = 0;
        QString title;
        QString questionTh;
        std::optional<QString> questionEn;
        CardType type = CardType::question;
        CardLevel level = CardLevel::discover;
        int timerSeconds = 60;
        // How the card is answered: an object whose "input" names the input kind
        // ("text", "choice", "drag", "write_check", ...) beside that kind's keys.
        qm::Json interactionConfig = qm::Json::object();
        int version = 1;
        bool isActive = true;
    };

    ThinkingCard() = default;
    explicit ThinkingCard(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static ThinkingCard fromJson(const qm::Json& json);
    // Every field in declared order; no English question is written as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    DeckId deck() const { return m_fields.deck; }
    int number() const { return m_fields.number; }
    const QString& title() const { return m_fields.title; }
    const QString& questionTh() const { return m_fields.questionTh; }
    const std::optional<QString>& questionEn() const { return m_fields.questionEn; }
    CardType type() const { return m_fields.type; }
    CardLevel level() const { return m_fields.level; }
    int timerSeconds() const { return m_fields.timerSeconds; }
    const qm::Json& interactionConfig() const { return m_fields.interactionConfig; }
    int version() const { return m_fields.version; }
    bool isActive() const { return m_fields.isActive; }

    // The configuration's "input" when it is a non-empty text (not trimmed), else "text".
    QString inputKind() const;
    // The number with at least two digits: "07", "12", "105".
    QString displayNumber() const;

    QString toText() const;
    std::size_t hash() const;
    // The configurations compare by keys and values, whatever their key order.
    friend bool operator==(const ThinkingCard& a, const ThinkingCard& b);

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::ThinkingCard)

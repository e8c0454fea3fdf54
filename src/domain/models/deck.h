#pragma once
// One of the five decks, as the deck index of the card assets describes it.

#include "domain/models/deck_id.h"
#include "qm/hashing.h"
#include "qm/json.h"

#include <QString>

namespace qm {

class Deck {
public:
    struct Fields {
        DeckId id = DeckId::see;
        QString name;
        QString colorHex;
        QString tagline;
        int order = 0;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Deck() = default;
    explicit Deck(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Deck fromJson(const qm::Json& json);
    qm::Json toJson() const;

    DeckId id() const { return m_fields.id; }
    const QString& name() const { return m_fields.name; }
    const QString& colorHex() const { return m_fields.colorHex; }
    const QString& tagline() const { return m_fields.tagline; }
    int order() const { return m_fields.order; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Deck&, const Deck&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Deck)

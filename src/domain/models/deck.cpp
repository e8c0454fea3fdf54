/*
 * Reads a deck description from JSON and writes it back, with log text and a hash over the same
 * five fields.
 */
#include "domain/models/deck.h"

#include "domain/models/record_text.h"

namespace qm {

Deck Deck::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Tagline and order may be left out, giving an empty text and 0. The id goes through
    // fromWireName, which matches exactly: "see" is found, "See" is not.
    return Deck({
        .id = j::requiredEnum(json, "id", fromWireName<DeckId>),
        .name = j::requiredText(json, "name"),
        .colorHex = j::requiredText(json, "color_hex"),
        .tagline = j::optionalText(json, "tagline"),
        .order = j::optionalInt(json, "order", 0),
    });
}

qm::Json Deck::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    // The enum is written as its wire name, the form fromJson looks up, so a written deck can be
    // read again.
    json["id"] = toJson(wireName(m_fields.id));
    json["name"] = toJson(m_fields.name);
    json["color_hex"] = toJson(m_fields.colorHex);
    json["tagline"] = toJson(m_fields.tagline);
    json["order"] = m_fields.order;
    return json;
}

QString Deck::toText() const
{
    return RecordText(u"Deck")
        .field(u"id", m_fields.id)
        .field(u"name", m_fields.name)
        .field(u"colorHex", m_fields.colorHex)
        .field(u"tagline", m_fields.tagline)
        .field(u"order", m_fields.order)
        .done();
}

std::size_t Deck::hash() const { return hashValues(m_fields.id, m_fields.name, m_fields.colorHex, m_fields.tagline, m_fields.order); }

} // namespace qm

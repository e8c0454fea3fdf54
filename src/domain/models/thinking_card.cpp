/*
 * Converts a question card to and from JSON, gives its readable text and hash, and derives its
 * input kind and display number. Reading gathers every key into Fields first, so a card exists
 * only once all of them have decoded. JSON, text, hash and equality each list the twelve fields by
 * hand, so a new field has to be added to each of them.
 */
#include "domain/models/thinking_card.h"

#include "domain/models/record_text.h"

namespace qm {

ThinkingCard ThinkingCard::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // The initializers must stand in the declared order of Fields. They also run in that order, so
    // with several bad keys the first one listed is reported. The fallbacks 60, 1 and true repeat
    // the defaults in Fields and have to change together with them.
    return ThinkingCard({
        .id = j::requiredText(json, "id"),
        .deck = j::requiredEnum(json, "deck", fromWireName<DeckId>),
        .number = j::requiredInt(json, "number"),
        .title = j::requiredText(json, "title"),
        .questionTh = j::requiredText(json, "question_th"),
        .questionEn = j::nullableText(json, "question_en"),
        .type = j::requiredEnum(json, "type", fromWireName<CardType>),
        .level = j::requiredEnum(json, "level", fromWireName<CardLevel>),
        .timerSeconds = j::optionalInt(json, "timer_seconds", 60),
        .interactionConfig = j::optionalObject(json, "interaction_config"),
        .version = j::optionalInt(json, "version", 1),
        .isActive = j::optionalFlag(json, "is_active", true),
    });
}

// The using declaration is needed: inside this method the plain name toJson would otherwise find
// the method itself, which takes no argument.
qm::Json ThinkingCard::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["deck"] = toJson(wireName(m_fields.deck));
    json["number"] = m_fields.number;
    json["title"] = toJson(m_fields.title);
    json["question_th"] = toJson(m_fields.questionTh);
    json["question_en"] = toJson(m_fields.questionEn);
    json["type"] = toJson(wireName(m_fields.type));
    json["level"] = toJson(wireName(m_fields.level));
    json["timer_seconds"] = m_fields.timerSeconds;
    json["interaction_config"] = m_fields.interactionConfig;
    json["version"] = m_fields.version;
    json["is_active"] = m_fields.isActive;
    return json;
}

QString ThinkingCard::inputKind() const
{
    const qm::Json& config = m_fields.interactionConfig;
    // A card built straight from Fields can hold any JSON value here, so the lookup waits for this
    // check.
    if (config.is_object()) {
        const auto input = config.find("input");
        if (input != config.end() && input->is_string() && !input->get_ref<const std::string&>().empty())
            return qm::textOf(*input);
    }
    return QStringLiteral("text");
}

QString ThinkingCard::displayNumber() const
{
    // 7 is padded to "07"; 105 is already wider than two characters and stays whole, since
    // rightJustified does not truncate by default.
    return QString::number(m_fields.number).rightJustified(2, QLatin1Char('0'));
}

QString ThinkingCard::toText() const
{
    return RecordText(u"ThinkingCard")
        .field(u"id", m_fields.id)
        .field(u"deck", m_fields.deck)
        .field(u"number", m_fields.number)
        .field(u"title", m_fields.title)
        .field(u"questionTh", m_fields.questionTh)
        .field(u"questionEn", m_fields.questionEn)
        .field(u"type", m_fields.type)
        .field(u"level", m_fields.level)
        .field(u"timerSeconds", m_fields.timerSeconds)
        .field(u"interactionConfig", m_fields.interactionConfig)
        .field(u"version", m_fields.version)
        .field(u"isActive", m_fields.isActive)
        .done();
}

std::size_t ThinkingCard::hash() const
{
    // Equal cards must have equal hashes. Equality ignores the key order of the configuration, so
    // the hash of the configuration must not depend on it either.
    return hashValues(m_fields.id, m_fields.deck, m_fields.number, m_fields.title, m_fields.questionTh, m_fields.questionEn, m_fields.type, m_fields.level,
                      m_fields.timerSeconds, m_fields.interactionConfig, m_fields.version, m_fields.isActive);
}

bool operator==(const ThinkingCard& a, const ThinkingCard& b)
{
    const ThinkingCard::Fields& x = a.m_fields;
    const ThinkingCard::Fields& y = b.m_fields;
    return x.id == y.id && x.deck == y.deck && x.number == y.number && x.title == y.title
        && x.questionTh == y.questionTh && x.questionEn == y.questionEn && x.type == y.type
        && x.level == y.level && x.timerSeconds == y.timerSeconds
        && qm::jsonEquals(x.interactionConfig, y.interactionConfig) && x.version == y.version
        && x.isActive == y.isActive;
}

} // namespace qm

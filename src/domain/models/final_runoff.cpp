/*
 * Decodes the runoff part of a vote reply and renders or hashes the result. Decoding is lenient
 * about the value as a whole, about unknown options and about the forced flag, but the list,
 * object, count and text readers it calls may still throw. Fields are collected in a local and
 * moved into the result only at the end.
 */
#include "domain/models/final_runoff.h"

#include "domain/models/record_text.h"

#include <QStringList>

namespace qm {


std::optional<FinalRunoff> FinalRunoff::tryFromJson(const qm::Json& value)
{
    namespace j = qm::json;
    if (!value.is_object())
        return std::nullopt;
    Fields fields;
    for (const qm::Json& option : j::optionalList(value, "options")) {
        // Nulls and unknown names are skipped: "build", null, "maybe", "build" leaves build twice.
        if (option.is_null())
            continue;
        if (const auto decision = fromWireName<Decision>(j::textForm(option)))
            fields.options.append(*decision);
    }
    // Kept in a named variable because items() refers to the object it walks, which must outlive
    // the loop.
    const qm::Json firstRound = j::optionalObject(value, "first_round");
    for (const auto& [name, count] : firstRound.items())
        fields.firstRound[QString::fromStdString(name)] = j::optionalInt(firstRound, name, 0);
    const qm::Json* forcedPark = j::presentValue(value, "forced_park");
    // The type is checked before get<bool>, which throws on other kinds; 1 or "true" therefore
    // reads as false.
    fields.forcedPark = forcedPark && forcedPark->is_boolean() && forcedPark->get<bool>();
    fields.parkOwnerId = j::nullableText(value, "park_owner_id");
    return FinalRunoff(std::move(fields));
}

QString FinalRunoff::toText() const
{
    QStringList options;
    for (Decision decision : m_fields.options)
        options.append(wireName(decision));
    QStringList firstRound;
    for (const auto& [name, count] : m_fields.firstRound)
        firstRound.append(name + QStringLiteral(": ") + QString::number(count));
    return RecordText(u"FinalRunoff")
        .field(u"options", options)
        .field(u"firstRound", firstRound)
        .field(u"forcedPark", m_fields.forcedPark)
        .field(u"parkOwnerId", m_fields.parkOwnerId)
        .done();
}

std::size_t FinalRunoff::hash() const
{
    std::size_t seed = hashValues(m_fields.forcedPark, m_fields.parkOwnerId);
    for (Decision decision : m_fields.options)
        seed = hashCombine(seed, hashOf(decision));
    // The map iterates in key order, so equal counts hash alike however they were inserted.
    for (const auto& [name, count] : m_fields.firstRound)
        seed = hashCombine(seed, hashValues(name, count));
    return seed;
}

} // namespace qm

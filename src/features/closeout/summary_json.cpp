/*
 * Reads optional fields of a JSON object: textOr and integerOr leave the kind of the value to
 * qm::json, while dateOr tests it itself and gives none for anything but text.
 */
#include "features/closeout/summary_json.h"

namespace qm::summaryjson {

QString textOr(const qm::Json& object, const char* key)
{
    return qm::json::optionalText(object, key);
}

std::optional<qm::Instant> dateOr(const qm::Json& object, const char* key)
{
    const qm::Json* value = qm::json::presentValue(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString iso = qm::textOf(*value);
    if (iso.isEmpty())
        return std::nullopt;
    return qm::Instant::parseIso8601(iso);
}

std::optional<int> integerOr(const qm::Json& object, const char* key)
{
    // Presence is tested first so that a missing value gives none, not the fallback 0, which would
    // look like a stored 0.
    if (!qm::json::presentValue(object, key))
        return std::nullopt;
    return qm::json::optionalInt(object, key, 0);
}


} // namespace qm::summaryjson

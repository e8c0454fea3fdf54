/*
 * Reads optional fields from stored JSON, turning absent or unusable dates and malformed texts
 * into empty results.
 */
#include "features/solo/summary/summary_json.h"

namespace quill::summaryjson {

QString textOr(const qm::Json& object, const char* key)
{
    return qm::json::optionalText(object, key);
}

std::optional<qm::Instant> dateOr(const qm::Json& object, const char* key)
{
    const qm::Json* value = qm::json::presentValue(object, key);
    // A number or an object under the key counts as no date, the same as a missing key.
    if (!value || !value->is_string())
        return std::nullopt;
    const QString iso = qm::textOf(*value);
    if (iso.isEmpty())
        return std::nullopt;
    return qm::Instant::parseIso8601(iso);
}

std::optional<int> integerOr(const qm::Json& object, const char* key)
{
    // Checked first, because the fallback 0 below would look the same as a stored 0.
    if (!qm::json::presentValue(object, key))
        return std::nullopt;
    return qm::json::optionalInt(object, key, 0);
}

std::optional<qm::Json> parseObject(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    qm::Json json;
    try {
        json = qm::parseJson(text);
    } catch (const qm::DecodeError&) {
        // Only a malformed text reads as nothing; every other error reaches the reader.
        return std::nullopt;
    }
    // Valid JSON can still be an array or a bare number: "[1]" parses but gives nullopt.
    if (!json.is_object())
        return std::nullopt;
    return json;
}

} // namespace quill::summaryjson

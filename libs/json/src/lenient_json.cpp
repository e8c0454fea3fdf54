/*
 * Reads fields by checking their kind before the strict readers could throw, and leaves
 * nullableInt strict about anything but absence.
 */
#include "qm/lenient_json.h"

namespace qm::json {

QString lenientText(const Json& object, std::string_view key)
{
    // presentValue throws for a value that is not an object, so that is answered first.
    if (!object.is_object())
        return {};
    const Json* value = presentValue(object, key);
    return value && value->is_string() ? textOf(*value) : QString();
}

std::optional<Instant> lenientTime(const Json& object, std::string_view key)
{
    const QString text = lenientText(object, key);
    if (text.isEmpty())
        return std::nullopt;
    return Instant::parseIso8601(text);
}

std::optional<int> nullableInt(const Json& object, std::string_view key)
{
    if (!presentValue(object, key))
        return std::nullopt;
    return optionalInt(object, key, 0);
}

} // namespace qm::json

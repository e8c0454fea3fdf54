#pragma once
// Readers for the fields of stored records and peer events that must never
// fail a read: a field that is missing, null, of another kind or unusable
// reads as its default. Beside them, the nullable integer of records that
// keep a missing number apart from zero. For readers that must name a bad
// field instead, see qm/json.h.

#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>
#include <string_view>

namespace qm::json {

// The text under the key of an object; "" when the key is missing, the value
// is not a JSON string or the value read from is not an object.
QString lenientText(const Json& object, std::string_view key);

// The time under the key when it is an ISO-8601 text; none when it is
// missing, null, of another kind, blank or not a time.
std::optional<Instant> lenientTime(const Json& object, std::string_view key);

// Any JSON number truncated toward zero; none when missing or null. Another
// kind fails as optionalInt does.
std::optional<int> nullableInt(const Json& object, std::string_view key);

} // namespace qm::json

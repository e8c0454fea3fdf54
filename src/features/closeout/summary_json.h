#pragma once
// JSON readers shared by the close-out records, over qm::json. They are
// lenient where the records are (a missing or null value takes its default)
// and strict about kinds: a value of another kind under a known key throws
// qm::TypeError, which reaches whoever reads the record and is never retried.

#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm::summaryjson {

// The text under key; the empty text when missing or null.
QString textOr(const qm::Json& object, const char* key);
// A date when the value is a non-empty text that parses as ISO-8601, else none.
std::optional<qm::Instant> dateOr(const qm::Json& object, const char* key);
// Any JSON number truncated toward zero; none when missing or null.
std::optional<int> integerOr(const qm::Json& object, const char* key);

} // namespace qm::summaryjson

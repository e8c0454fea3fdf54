#pragma once
// The one JSON codec of the system, for the wire and for storage.
//
// Json keeps the key order of objects as read or built, so that records are
// written with their keys in a fixed order. Equality that ignores key order
// is jsonEquals.
//
// The readers in qm::json take one field of a decoded object and throw an
// error naming the field: qm::TypeError when it is missing or of the wrong
// type (`field "mode": expected text, got number`), which is never retried;
// qm::DecodeError when its value is of the right type but unusable
// (`field "mode": unknown value "x"`). Text that is not JSON at all is a
// DecodeError too. Their rules:
//   required text       must be present and a JSON string
//   optional text       absent or null gives the fallback; any other non-string fails
//   integer             any JSON number, truncated toward zero; absent or null gives
//                       the fallback; other types, or a number outside int, fail
//   flag                true or false; absent or null gives the fallback; else fails
//   time                an ISO-8601 string (qm::Instant::parseIso8601)
//   enumeration         a string that the supplied parse function accepts

#include "qm/errors.h"
#include "qm/time.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

using Json = nlohmann::ordered_json;

// Parses JSON text; invalid text throws DecodeError ("invalid JSON: ...").
Json parseJson(std::string_view utf8);
Json parseJson(const QString& text);
// The JSON object a stored text holds; none for blank or malformed text and
// for a value that is not an object. Readers of stored records use it to skip
// what they cannot decode.
std::optional<Json> tryParseObject(const QString& text);

// Compact JSON text (indent < 0) or indented by that many blanks; non-ASCII
// characters are written as they are, not escaped.
QString toJsonText(const Json& value, int indent = -1);

// UTF-8 text of a JSON string value as a QString. The value must be a string.
QString textOf(const Json& value);

// Deep equality in which objects compare by keys and values regardless of key
// order; arrays compare element by element, numbers by value (1 equals 1.0).
bool jsonEquals(const Json& a, const Json& b);
// A hash that agrees with jsonEquals.
std::size_t jsonHash(const Json& value);

namespace json {

// Throws DecodeError with `field "<key>": <problem>`.
[[noreturn]] void fail(std::string_view key, const QString& problem);
// Throws TypeError with `field "<key>": missing`.
[[noreturn]] void missing(std::string_view key);
// Throws TypeError with `field "<key>": expected <expected>, got <type>`.
[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& value);

// The value itself when it is an object, else TypeError
// ("expected a JSON object, got array").
const Json& requireObject(const Json& value);

QString requiredText(const Json& object, std::string_view key);
QString optionalText(const Json& object, std::string_view key, const QString& fallback = {});
// Absent or null gives none; a non-string fails.
std::optional<QString> nullableText(const Json& object, std::string_view key);

// The text form of any value, for fields that a peer may send as a text or as
// a number: a string as it is, anything else as its compact JSON text
// ("42", "1.5", "true", "null").
QString textForm(const Json& value);

int requiredInt(const Json& object, std::string_view key);
int optionalInt(const Json& object, std::string_view key, int fallback);

bool optionalFlag(const Json& object, std::string_view key, bool fallback);

// A required time that is absent, not a string or not ISO-8601 fails.
Instant requiredTime(const Json& object, std::string_view key);
// Absent or null gives none; anything else must parse.
std::optional<Instant> nullableTime(const Json& object, std::string_view key);

// Absent or null gives the empty list; a non-array fails, and so does any
// element that is not a string.
QStringList textList(const Json& object, std::string_view key);

// Absent or null gives the empty object; a non-object fails.
Json optionalObject(const Json& object, std::string_view key);
// Absent or null gives the empty list; a non-list fails. The elements are not checked.
Json optionalList(const Json& object, std::string_view key);

// The field's value when present and not null.
const Json* presentValue(const Json& object, std::string_view key);

// Enumerations by wire name. parse is any callable taking a QString and giving
// std::optional<E>; a name it rejects fails with `unknown value "<name>"`.
template <typename Parse>
auto requiredEnum(const Json& object, std::string_view key, Parse parse)
{
    const Json* value = presentValue(object, key);
    if (!value)
        missing(key);
    const QString name = optionalText(object, key);
    auto parsed = parse(name);
    if (!parsed)
        fail(key, QStringLiteral("unknown value \"%1\"").arg(name));
    return *parsed;
}

template <typename E, typename Parse>
E optionalEnum(const Json& object, std::string_view key, E fallback, Parse parse)
{
    if (!presentValue(object, key))
        return fallback;
    return requiredEnum(object, key, parse);
}

template <typename Parse>
auto nullableEnum(const Json& object, std::string_view key, Parse parse)
    -> std::optional<std::remove_cvref_t<decltype(*parse(QString()))>>
{
    if (!presentValue(object, key))
        return std::nullopt;
    return requiredEnum(object, key, parse);
}

// Writers of field values; none becomes JSON null.
Json toJson(const QString& text);
Json toJson(const std::optional<QString>& text);
Json toJson(const Instant& time);
Json toJson(const std::optional<Instant>& time);
Json toJson(const QStringList& texts);

} // namespace json
} // namespace qm

#include "qm/json.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace qm {

namespace {

// JSON's own type names, except that a string is called text as in our messages.
QString typeName(const Json& value)
{
    return value.is_string() ? QStringLiteral("text") : QString::fromLatin1(value.type_name());
}

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }



std::size_t combine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

int truncatedInt(std::string_view key, const Json& value)
{
    if (!value.is_number())
        json::wrongType(key, "a number", value);
    constexpr auto kMin = static_cast<long double>(std::numeric_limits<int>::min());
    constexpr auto kMax = static_cast<long double>(std::numeric_limits<int>::max());
    long double whole;
    if (value.is_number_unsigned())
        whole = static_cast<long double>(value.get<std::uint64_t>());
    else if (value.is_number_integer())
        whole = static_cast<long double>(value.get<std::int64_t>());
    else
        whole = std::trunc(static_cast<long double>(value.get<double>()));
    if (!std::isfinite(whole) || whole < kMin || whole > kMax)
        json::fail(key, QStringLiteral("number out of range"));
    return static_cast<int>(whole);
}

Instant parsedTime(std::string_view key, const Json& value)
{
    if (!value.is_string())
        json::wrongType(key, "an ISO-8601 text", value);
    // A stored time is a few ASCII characters: widened on the stack, it is
    // read without a text of its own. Anything else takes the long way.
    const auto& utf8 = value.get_ref<const std::string&>();
    std::array<char16_t, 48> wide{};
    const bool ascii = utf8.size() <= wide.size()
        && std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        std::copy(utf8.begin(), utf8.end(), wide.begin());
    const auto time = ascii ? Instant::parseIso8601(QStringView(wide.data(), qsizetype(utf8.size())))
                            : Instant::parseIso8601(textOf(value));
    if (!time)
        json::fail(key, QStringLiteral("not an ISO-8601 time \"%1\"").arg(textOf(value)));
    return *time;
}

} // namespace

Json parseJson(std::string_view utf8)
{
    try {
        return Json::parse(utf8.begin(), utf8.end());
    } catch (const Json::parse_error& e) {
        // what() starts with "[json.exception.parse_error.101] ", which says nothing to a reader.
        std::string_view message = e.what();
        if (const auto end = message.find("] "); message.starts_with('[') && end != std::string_view::npos)
            message.remove_prefix(end + 2);
        throw DecodeError(QStringLiteral("invalid JSON: ")
                          + QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    }
}

Json parseJson(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<Json> tryParseObject(const QString& text)
{
    Json json;
    try {
        json = parseJson(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
    if (!json.is_object())
        return std::nullopt;
    return json;
}

QString toJsonText(const Json& value, int indent)
{
    return QString::fromStdString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

QString textOf(const Json& value)
{
    const auto& utf8 = value.get_ref<const std::string&>();
    const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // An ASCII text (an id, a time) is its bytes widened, at its length.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    // Else the conversion reserves a character for every byte; a text beyond
    // ASCII needs fewer (a Thai letter is three bytes and one character), and
    // a decoded record keeps its texts as long as it lives. Shrinking after
    // the conversion leaves the heap in pieces that every later allocation
    // of a large read sifts through, so a short text (nearly every one) is
    // decoded on the stack first and made at its length at once. A byte
    // gives at most one UTF-16 unit.
    std::array<QChar, 512> decoded;
    if (bytes.size() <= static_cast<qsizetype>(decoded.size())) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QChar* end = decoder.appendToBuffer(decoded.data(), bytes);
        return QString(decoded.data(), static_cast<qsizetype>(end - decoded.data()));
    }
    QString text = QString::fromUtf8(bytes);
    if (text.capacity() > text.size())
        text.squeeze();
    return text;
}

bool jsonEquals(const Json& a, const Json& b)
{
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !jsonEquals(value, *other))
                return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonEquals(a[i], b[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

std::size_t jsonHash(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        // Summing member hashes makes the result independent of key order.
        std::size_t sum = 0;
        for (const auto& [key, member] : value.items())
            sum += combine(std::hash<std::string>{}(key), jsonHash(member));
        return combine(0x6F, sum);
    }
    case Json::value_t::array: {
        std::size_t seed = 0xA7;
        for (const auto& element : value)
            seed = combine(seed, jsonHash(element));
        return seed;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Equal numbers of different kinds (1 and 1.0) share their double.
        return std::hash<double>{}(value.get<double>());
    case Json::value_t::string:
        return std::hash<std::string>{}(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? 0xB1 : 0xB0;
    default:
        return 0x11;
    }
}

namespace json {

void fail(std::string_view key, const QString& problem)
{
    throw DecodeError(QStringLiteral("field \"%1\": %2").arg(keyText(key), problem));
}

// A value of the wrong kind, or a missing one, is a fault of whoever wrote
// the record: reading it again cannot help, so it is a TypeError.
void wrongType(std::string_view key, const char* expected, const Json& value)
{
    throw TypeError(QStringLiteral("field \"%1\": expected %2, got %3")
                        .arg(keyText(key), QLatin1String(expected), typeName(value)));
}

void missing(std::string_view key)
{
    throw TypeError(QStringLiteral("field \"%1\": missing").arg(keyText(key)));
}

const Json& requireObject(const Json& value)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("expected a JSON object, got ") + typeName(value));
    return value;
}

const Json* presentValue(const Json& object, std::string_view key)
{
    const auto found = requireObject(object).find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

QString requiredText(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        json::missing(key);
    if (!value->is_string())
        json::wrongType(key, "text", *value);
    return textOf(*value);
}

QString optionalText(const Json& object, std::string_view key, const QString& fallback)
{
    return nullableText(object, key).value_or(fallback);
}

std::optional<QString> nullableText(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        json::wrongType(key, "text", *value);
    return textOf(*value);
}

QString textForm(const Json& value)
{
    return value.is_string() ? textOf(value) : toJsonText(value);
}

int requiredInt(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        json::missing(key);
    return truncatedInt(key, *value);
}

int optionalInt(const Json& object, std::string_view key, int fallback)
{
    const Json* value = presentValue(object, key);
    return value ? truncatedInt(key, *value) : fallback;
}

bool optionalFlag(const Json& object, std::string_view key, bool fallback)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        json::wrongType(key, "true or false", *value);
    return value->get<bool>();
}

Instant requiredTime(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        json::missing(key);
    return parsedTime(key, *value);
}

std::optional<Instant> nullableTime(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    return parsedTime(key, *value);
}

QStringList textList(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        json::wrongType(key, "a list", *value);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(value->size()));
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Json& element = (*value)[i];
        if (!element.is_string())
            throw TypeError(QStringLiteral("field \"%1\": element %2: expected text, got %3")
                                .arg(keyText(key))
                                .arg(i)
                                .arg(typeName(element)));
        texts.append(textOf(element));
    }
    return texts;
}

Json optionalObject(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return Json::object();
    if (!value->is_object())
        json::wrongType(key, "an object", *value);
    return *value;
}

Json optionalList(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return Json::array();
    if (!value->is_array())
        wrongType(key, "a list", *value);
    return *value;
}

Json toJson(const QString& text)
{
    // A surrogate without its partner (half of a character cut off
    // somewhere) has no UTF-8 form: Qt would write "?" in its place, so it
    // is left out instead.
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            whole += c;
            whole += text.at(++i);
        } else if (!c.isSurrogate()) {
            whole += c;
        }
    }
    return whole.toStdString();
}

Json toJson(const std::optional<QString>& text) { return text ? toJson(*text) : Json(); }

Json toJson(const Instant& time) { return time.toIso8601().toStdString(); }

Json toJson(const std::optional<Instant>& time) { return time ? toJson(*time) : Json(); }

Json toJson(const QStringList& texts)
{
    Json array = Json::array();
    for (const QString& text : texts)
        array.push_back(toJson(text));
    return array;
}

} // namespace json
} // namespace qm

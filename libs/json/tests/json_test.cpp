/*
 * Checks the JSON codec from text to fields and back: parsing and writing, equality and hash, the
 * field readers and the writers of values. Many tests walk a table of cases and stream the input
 * into the failure message, so that a broken row can be told from the others. Failures are
 * compared as whole texts, often through errorOf, which ties these tests to the exact wording of
 * the messages.
 */
#include "qm/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using qm::Instant;
using qm::Json;
namespace json = qm::json;

namespace {

enum class Colour { red, deepBlue };

// The parse callable given to the enumeration readers. The match is exact, so "red" is accepted
// and "Red" is not; the readers turn none into a DecodeError.
std::optional<Colour> colourFromWire(const QString& name)
{
    if (name == u"red")
        return Colour::red;
    if (name == u"deep_blue")
        return Colour::deepBlue;
    return std::nullopt;
}

// The string_view is spelled out because parseJson is overloaded for QString as well, and a plain
// char pointer could convert to either.
Json object(const char* text) { return qm::parseJson(std::string_view(text)); }

// The text form ("<Kind>: <message>") of the error the call throws, or "no error".
QString errorOf(const std::function<void()>& call)
{
    try {
        // Only qm::Error is caught below; an exception of another kind leaves this function and
        // reaches the test.
        call();
    } catch (const qm::Error& e) {
        return e.text();
    }
    return QStringLiteral("no error");
}

TEST(JsonText, parseAndWrite_keepKeyOrderAndNonAscii)
{
    const QString text = QStringLiteral(R"({"z":1,"a":"ทดสอบ — ok","m":[true,null,1.5]})");
    const Json value = qm::parseJson(text);
    // With sorted keys the first would be "a"; "z" shows that the order of the text is kept.
    EXPECT_EQ(value.begin().key(), "z");
    EXPECT_EQ(qm::textOf(value["a"]), QStringLiteral("ทดสอบ — ok"));
    // The input has no blanks outside its strings, so the compact form must give it back character
    // for character.
    EXPECT_EQ(qm::toJsonText(value), text);
    EXPECT_EQ(qm::toJsonText(Json::parse(R"({"a":1})"), 2), "{\n  \"a\": 1\n}");
}

TEST(JsonText, invalidText_throwsADecodeErrorThatMayBeRetried)
{
    // The texts fail in different ways: nothing at all, an unclosed object, a missing value, a
    // trailing comma, a cut literal, and characters left after a complete value.
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":1} x"}) {
        const QString message = errorOf([&] { qm::parseJson(std::string_view(text)); });
        EXPECT_TRUE(message.startsWith("DecodeError: invalid JSON: ")) << text << " -> " << message.toStdString();
        // The library starts its message with a bracketed exception name, which parseJson cuts
        // off.
        EXPECT_FALSE(message.contains("json.exception")) << message.toStdString();
    }
}

// Two JSON texts and whether jsonEquals must hold for them, whichever comes first.
struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(JsonText, tryParseObject_givesOnlyObjects)
{
    struct Case {
        const char* text;
        bool object;
    };
    // The blank and malformed texts give none because parsing fails; the list, the number, the
    // string and null do parse and are turned away by the object check. An empty object still
    // counts as an object.
    const std::vector<Case> cases = {
        {"", false},        {"   ", false}, {"{", false},     {"not json", false},
        {"[1, 2]", false},  {"42", false},  {"\"x\"", false}, {"null", false},
        {"{}", true},       {"{\"a\": [1]}", true},
    };
    for (const Case& c : cases) {
        const std::optional<qm::Json> parsed = qm::tryParseObject(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.has_value(), c.object) << c.text;
        if (parsed)
            EXPECT_EQ(*parsed, qm::parseJson(QString::fromUtf8(c.text))) << c.text;
    }
}

TEST(JsonEquality, objectsIgnoreKeyOrder_arraysDoNot)
{
    // The nested row needs the comparison to go through an array into objects whose keys are
    // swapped. A null member is not the same as an absent one: {"a":null} and {} already differ in
    // size.
    const std::vector<EqualityCase> cases = {
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
        {R"({"x":{"a":[1,{"p":1,"q":2}],"b":null}})", R"({"x":{"b":null,"a":[1,{"q":2,"p":1}]}})", true},
        {R"({"options":["a","b"]})", R"({"options":["b","a"]})", false},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1})", R"({"b":1})", false},
        {R"({"a":1})", R"({"a":1.0})", true},
        {R"({"a":1})", R"({"a":"1"})", false},
        {R"({"a":null})", R"({})", false},
        {R"([])", R"({})", false},
        {R"(true)", R"(true)", true},
    };
    for (const auto& c : cases) {
        const Json a = Json::parse(c.a);
        const Json b = Json::parse(c.b);
        EXPECT_EQ(qm::jsonEquals(a, b), c.equal) << c.a << " vs " << c.b;
        // jsonEquals walks the keys of its first argument and looks them up in the second, so the
        // swapped call takes another path and must agree.
        EXPECT_EQ(qm::jsonEquals(b, a), c.equal) << c.b << " vs " << c.a;
        // Hashes are compared for equal pairs only, since unequal values may share one. For 1 and
        // 1.0 they agree because jsonHash hashes every number as a double.
        if (c.equal) {
            EXPECT_EQ(qm::jsonHash(a), qm::jsonHash(b)) << c.a;
        }
    }
}

TEST(JsonReaders, presentValues_areRead)
{
    // The numbers pin the rounding and the range: 12.9 gives 12, -3.7 gives -3 where rounding down
    // would give -4, and 2147483647 is the greatest 32-bit int and must still pass. The two times
    // differ only in the closing Z, which decides between local time and UTC.
    const Json o = object(R"({
        "text": "สวัสดี", "null": null, "int": 12.9, "neg": -3.7, "big": 2147483647, "flag": false,
        "local": "2025-03-07T09:05:00.000", "utc": "2025-03-07T09:05:00.000Z",
        "colour": "deep_blue", "list": ["a", "b"], "object": {"k": [1]}
    })");
    EXPECT_EQ(json::requiredText(o, "text"), QStringLiteral("สวัสดี"));
    EXPECT_EQ(json::optionalText(o, "text"), QStringLiteral("สวัสดี"));
    EXPECT_EQ(json::nullableText(o, "text"), QStringLiteral("สวัสดี"));
    EXPECT_EQ(json::requiredInt(o, "int"), 12);
    EXPECT_EQ(json::optionalInt(o, "neg", 0), -3);
    EXPECT_EQ(json::optionalInt(o, "big", 0), 2147483647);
    // The fallback is the opposite of the stored flag, so a reader that wrongly returned it would
    // be noticed; optionalEnum below is given red for the same purpose.
    EXPECT_FALSE(json::optionalFlag(o, "flag", true));
    EXPECT_EQ(json::requiredTime(o, "local"), Instant::local(2025, 3, 7, 9, 5));
    EXPECT_EQ(json::nullableTime(o, "utc"), Instant::utc(2025, 3, 7, 9, 5));
    EXPECT_EQ(json::requiredEnum(o, "colour", colourFromWire), Colour::deepBlue);
    EXPECT_EQ(json::optionalEnum(o, "colour", Colour::red, colourFromWire), Colour::deepBlue);
    EXPECT_EQ(json::nullableEnum(o, "colour", colourFromWire), Colour::deepBlue);
    EXPECT_EQ(json::textList(o, "list"), QStringList({"a", "b"}));
    EXPECT_TRUE(qm::jsonEquals(json::optionalObject(o, "object"), Json::parse(R"({"k":[1]})")));
}

TEST(JsonReaders, textsHoldNoMoreRoomThanTheirCharacters)
{
    // UTF-8 converts with a character reserved per byte; Thai takes three
    // bytes a letter.
    for (const QString& text : {QStringLiteral("ascii only"), QStringLiteral("ลูกค้ารอเฉลี่ย 3 ชั่วโมง"),
                                QStringLiteral("mixed ไทย and 🙂")}) {
        const QString read = qm::textOf(Json(text.toStdString()));
        EXPECT_EQ(read, text);
        // The mixed text is 24 bytes but 16 UTF-16 units (a Thai letter is three bytes and one
        // unit, the emoji four bytes and two units), so room reserved per byte would show as a
        // capacity above the size.
        EXPECT_EQ(read.capacity(), read.size()) << text.toStdString();
    }
}

TEST(JsonReaders, textsOfAnyBytes_readAsTheUtf8ConversionReadsThem)
{
    // Short texts are decoded on the stack, long ones by the conversion
    // itself; both give what it gives, room included, for bytes that are
    // not UTF-8 too (a value built in code rather than parsed).
    const std::string thai = QStringLiteral("ลูกค้ารอเฉลี่ย").toStdString();
    // textOf decodes up to 512 bytes on the stack, and ASCII of any length is widened directly.
    // Only the row of 511 letters and one Thai character, 514 bytes in all, is both beyond ASCII
    // and over that limit, so it alone reaches the conversion that is squeezed afterwards.
    for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF" "bom first"), std::string("cut \xE0\xB8"),
                                     std::string("bad \xFF\xFE byte"), std::string("\xC0\x80 overlong"),
                                     std::string("🙂🙂"), std::string(511, 'a') + "\xE0\xB8\x81",
                                     std::string(512, 'b'), std::string(513, 'c'), std::string(172, ' ') + thai + thai}) {
        const QString read = qm::textOf(Json(bytes));
        const QString expected = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        EXPECT_EQ(read, expected) << bytes.size();
        EXPECT_EQ(read.capacity(), read.size()) << bytes.size();
    }
}

TEST(JsonReaders, timesOfEveryLengthAndAlphabet_readAsTheirText)
{
    struct Case {
        std::string text;
        // None means that reading must throw a DecodeError.
        std::optional<Instant> expected;
    };
    // The reader widens ASCII of up to 48 bytes on the stack. The first text has 24 and goes that
    // way; the second has 40 + 24 + 10 = 74 and is converted by textOf, as are the last two, which
    // are not ASCII.
    const std::vector<Case> cases = {
        {"2025-03-07T09:05:00.000Z", Instant::utc(2025, 3, 7, 9, 5)},
        // Longer than any stored time, blanks around it.
        {std::string(40, ' ') + "2025-03-07T09:05:00.000Z" + std::string(10, ' '), Instant::utc(2025, 3, 7, 9, 5)},
        // Thai digits are digits to no one here.
        {"๒๐๒๕-03-07T09:05:00.000Z", std::nullopt},
        {"2025-03-07T09:05:00.000Zé", std::nullopt},
    };
    for (const Case& c : cases) {
        Json o = Json::object();
        o["at"] = c.text;
        if (c.expected) {
            EXPECT_EQ(json::requiredTime(o, "at"), *c.expected) << c.text;
            continue;
        }
        try {
            json::requiredTime(o, "at");
            // ADD_FAILURE records the failure without throwing, so a call that returns is reported
            // here and the loop goes on to the next case.
            ADD_FAILURE() << "read " << c.text;
        } catch (const qm::DecodeError& error) {
            // The message quotes the rejected text in full, non-ASCII characters included.
            EXPECT_EQ(error.text(), QStringLiteral("DecodeError: field \"at\": not an ISO-8601 time \"%1\"")
                                        .arg(QString::fromStdString(c.text)));
        }
    }
}

TEST(JsonReaders, textForm_givesTextsAsTheyAreAndOtherValuesAsJson)
{
    struct Case {
        const char* json;
        QString text;
    };
    // Strings lose their quotes, while other values keep their JSON spelling, so null becomes the
    // word and not an empty text. The empty string can be expected as QString() because Qt
    // compares null and empty strings as equal.
    const std::vector<Case> cases{
        {R"("คนจด")", QStringLiteral("คนจด")},
        {R"("")", QString()},
        {"42", QStringLiteral("42")},
        {"-7", QStringLiteral("-7")},
        {"1.5", QStringLiteral("1.5")},
        {"true", QStringLiteral("true")},
        {"null", QStringLiteral("null")},
        {R"({"a":[1]})", QStringLiteral(R"({"a":[1]})")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json::textForm(Json::parse(c.json)), c.text) << c.json;
}

TEST(JsonReaders, optionalList_givesTheListOrEmpty_failsOnOtherTypes)
{
    // The list mixes kinds on purpose: optionalList leaves the elements unchecked, whereas
    // textList would throw on the number.
    const Json o = object(R"({"list": [1, "a", null], "null": null, "text": "a", "object": {}})");
    EXPECT_EQ(json::optionalList(o, "list"), Json::parse(R"([1, "a", null])"));
    EXPECT_EQ(json::optionalList(o, "null"), Json::array());
    EXPECT_EQ(json::optionalList(o, "absent"), Json::array());
    for (const char* key : {"text", "object"}) {
        try {
            json::optionalList(o, key);
            ADD_FAILURE() << key;
        } catch (const qm::TypeError& error) {
            // A JSON string is called "text" in these messages; an object keeps the type name the
            // library gives it.
            EXPECT_EQ(error.message(), QStringLiteral("field \"%1\": expected a list, got %2")
                                           .arg(QLatin1String(key),
                                                QLatin1String(std::string_view(key) == "text" ? "text" : "object")));
        }
    }
}

TEST(JsonReaders, absentOrNull_takeDefaults)
{
    const Json o = object(R"({"null": null})");
    // A null value and an absent key are told apart by the lookup but both come out of
    // presentValue as a null pointer, so each reader must treat them alike.
    for (const char* key : {"null", "absent"}) {
        EXPECT_EQ(json::optionalText(o, key), QString()) << key;
        EXPECT_EQ(json::optionalText(o, key, "text"), QString("text")) << key;
        EXPECT_EQ(json::nullableText(o, key), std::nullopt) << key;
        EXPECT_EQ(json::optionalInt(o, key, 60), 60) << key;
        // Both fallbacks are tried, which shows that the result is the argument and not a fixed
        // value.
        EXPECT_TRUE(json::optionalFlag(o, key, true)) << key;
        EXPECT_FALSE(json::optionalFlag(o, key, false)) << key;
        EXPECT_EQ(json::nullableTime(o, key), std::nullopt) << key;
        EXPECT_EQ(json::optionalEnum(o, key, Colour::red, colourFromWire), Colour::red) << key;
        EXPECT_EQ(json::nullableEnum(o, key, colourFromWire), std::nullopt) << key;
        EXPECT_TRUE(json::textList(o, key).isEmpty()) << key;
        EXPECT_EQ(json::optionalObject(o, key), Json::object()) << key;
    }
}

// A reader call that must throw, and the whole text of its error, kind included.
struct FailureCase {
    std::function<void(const Json&)> read;
    QString message;
};

// A missing field or one of the wrong type is a TypeError, which the state
// container never retries; a value of the right type that cannot be used
// stays a DecodeError.
TEST(JsonReaders, missingOrMistypedFields_failNamingTheField)
{
    // Several fields have the right type and an unusable value: 1e12 is a number beyond int, "Red"
    // differs from the wire name by its capital, and "yesterday" is a text but no time. The list
    // goes wrong at its second element, which the message counts as element 1.
    const Json o = object(R"({
        "num": 1, "text": "x", "flag": true, "obj": {}, "list": ["a", 2], "bad_time": "yesterday",
        "colour": "Red", "huge": 1e12, "null": null
    })");
    // The required readers report null as missing, just like an absent key. An enumeration given
    // as a number fails as a wrong type before the parse function is called, because its name is
    // first read as a text. The last two rows ignore the shared object and pass a value that is no
    // object at all.
    const std::vector<FailureCase> cases = {
        {[](const Json& j) { json::requiredText(j, "id"); }, R"(TypeError: field "id": missing)"},
        {[](const Json& j) { json::requiredText(j, "null"); }, R"(TypeError: field "null": missing)"},
        {[](const Json& j) { json::requiredText(j, "num"); }, R"(TypeError: field "num": expected text, got number)"},
        {[](const Json& j) { json::optionalText(j, "flag"); }, R"(TypeError: field "flag": expected text, got boolean)"},
        {[](const Json& j) { json::nullableText(j, "obj"); }, R"(TypeError: field "obj": expected text, got object)"},
        {[](const Json& j) { json::requiredInt(j, "absent"); }, R"(TypeError: field "absent": missing)"},
        {[](const Json& j) { json::requiredInt(j, "text"); }, R"(TypeError: field "text": expected a number, got text)"},
        {[](const Json& j) { json::optionalInt(j, "flag", 0); }, R"(TypeError: field "flag": expected a number, got boolean)"},
        {[](const Json& j) { json::optionalInt(j, "huge", 0); }, R"(DecodeError: field "huge": number out of range)"},
        {[](const Json& j) { json::optionalFlag(j, "text", false); }, R"(TypeError: field "text": expected true or false, got text)"},
        {[](const Json& j) { json::optionalFlag(j, "num", false); }, R"(TypeError: field "num": expected true or false, got number)"},
        {[](const Json& j) { json::requiredTime(j, "absent"); }, R"(TypeError: field "absent": missing)"},
        {[](const Json& j) { json::requiredTime(j, "bad_time"); }, R"(DecodeError: field "bad_time": not an ISO-8601 time "yesterday")"},
        {[](const Json& j) { json::nullableTime(j, "num"); }, R"(TypeError: field "num": expected an ISO-8601 text, got number)"},
        {[](const Json& j) { json::requiredEnum(j, "colour", colourFromWire); }, R"(DecodeError: field "colour": unknown value "Red")"},
        {[](const Json& j) { json::requiredEnum(j, "absent", colourFromWire); }, R"(TypeError: field "absent": missing)"},
        {[](const Json& j) { json::requiredEnum(j, "num", colourFromWire); }, R"(TypeError: field "num": expected text, got number)"},
        {[](const Json& j) { json::optionalEnum(j, "text", Colour::red, colourFromWire); }, R"(DecodeError: field "text": unknown value "x")"},
        {[](const Json& j) { json::nullableEnum(j, "colour", colourFromWire); }, R"(DecodeError: field "colour": unknown value "Red")"},
        {[](const Json& j) { json::textList(j, "text"); }, R"(TypeError: field "text": expected a list, got text)"},
        {[](const Json& j) { json::textList(j, "list"); }, R"(TypeError: field "list": element 1: expected text, got number)"},
        {[](const Json& j) { json::optionalObject(j, "list"); }, R"(TypeError: field "list": expected an object, got array)"},
        {[](const Json&) { json::requiredText(Json::array(), "id"); }, "TypeError: expected a JSON object, got array"},
        {[](const Json&) { json::requireObject(Json("x")); }, "TypeError: expected a JSON object, got text"},
    };
    // A call that does not throw gives "no error", so a row that reads successfully fails as a
    // difference of texts.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { c.read(o); }), c.message);
}

TEST(JsonWriters, noneIsNull_timesAreIso)
{
    EXPECT_EQ(json::toJson(QStringLiteral("ก")), Json("ก"));
    EXPECT_TRUE(json::toJson(std::optional<QString>()).is_null());
    // An optional that holds an empty text is written as "", and only one that holds nothing
    // becomes null.
    EXPECT_EQ(json::toJson(std::optional<QString>(QString())), Json(""));
    EXPECT_EQ(json::toJson(Instant::utc(2025, 3, 7, 9, 5)), Json("2025-03-07T09:05:00.000Z"));
    EXPECT_TRUE(json::toJson(std::optional<Instant>()).is_null());
    EXPECT_EQ(json::toJson(QStringList{"a", "b"}), Json::parse(R"(["a","b"])"));
    // An empty list stays a list and is not written as null.
    EXPECT_EQ(json::toJson(QStringList{}), Json::array());
}

TEST(JsonWriters, aHalfCharacterIsLeftOutNotWrittenAsAQuestionMark)
{
    // This emoji lies beyond the 16-bit range, so it takes two QChars: at(0) is the high surrogate
    // and at(1) the low one.
    const QString thumb = QStringLiteral("👍");
    struct Case {
        QString text;
        std::string written;
    };
    // In the third row three high surrogates stand in a line before one low: the first two are
    // each followed by another high and are dropped, and the third forms the emoji with its
    // partner. The last row has whole pairs joined into one picture and a real question mark, all
    // of which must come through unchanged.
    const std::vector<Case> cases{
        {QStringLiteral("nick") + thumb.at(0), "nick"},
        {thumb.at(1) + QStringLiteral("nick"), "nick"},
        {QStringLiteral("a") + thumb.at(0) + thumb.at(0) + thumb + QStringLiteral("b"), "a👍b"},
        {QStringLiteral("ก่า 👨‍👩‍👧 ?"), "ก่า 👨‍👩‍👧 ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::toJson(c.text), Json(c.written)) << c.text.toStdString();
        // The list writer passes each element through the text writer, so halves are dropped there
        // too.
        EXPECT_EQ(json::toJson(QStringList{c.text}), Json::array({c.written}));
    }
}

} // namespace

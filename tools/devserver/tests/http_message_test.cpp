/*
 * Calls the parser, the JSON shape check and the response serializer directly on byte strings,
 * with no socket or event loop. The parse table goes from raw bytes through parseRequest with
 * small limits to one of the states Complete, NeedMore or Invalid, and the single tests after it
 * look at the fields of the parsed request. A caller reading a stream is expected to drop the
 * consumed bytes and parse again, which the pipelining test does by hand. The shape tests build
 * JSON texts exactly at a limit and one step past it, so an off-by-one in counting shows. The
 * tests share no state and can run in any order.
 */
#include "devserver/http_message.h"

#include <gtest/gtest.h>

namespace devserver {
namespace {

using State = ParseResult::State;

// One row of the table. The raw bytes come from string literals, so they end at the first NUL; a
// row that needed a NUL inside would have to pass a length.
struct ParseCase {
    const char* name;
    QByteArray raw;
    State state;
    // Compared when the expected state is Invalid; the other rows carry 0 as filler.
    int errorStatus;       // for Invalid
};

// Empty, because the rows need no set-up; the class gives the suite its name and its parameter
// type.
class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, givesTheExpectedState)
{
    const ParseCase& c = GetParam();
    // The limits are small so that short rows can cross them. A declared length of 17 is one past
    // the 16 body bytes allowed and gets 413 before a single body byte has arrived. The endless
    // head is 19 bytes of text plus 300 letters, 319 in all with no blank line, so it passes 256
    // and gets 431 instead of waiting for more.
    ParseLimits limits;
    limits.maxHeadBytes = 256;
    limits.maxBodyBytes = 16;
    const ParseResult result = parseRequest(c.raw, limits);
    EXPECT_EQ(result.state, c.state) << c.name;
    // A state mismatch is reported by the check above; the status is compared just for rows that
    // expect a refusal.
    if (c.state == State::Invalid) {
        EXPECT_EQ(result.errorStatus, c.errorStatus) << c.name;
    }
}

// NeedMore means the bytes so far are a valid beginning: the POST that declares 5 body bytes and
// brings 2 must wait, not fail. Lengths must be plain digits given once, so two equal
// Content-Length headers are refused even though they agree, and their names differ in case to
// show that duplicates are matched without it. The unknown expectation is refused with 417
// although its 2 body bytes are still missing, so that verdict comes before the wait for the body.
INSTANTIATE_TEST_SUITE_P(
    Requests, ParseTable,
    ::testing::Values(
        ParseCase{"complete GET", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", State::Complete, 0},
        ParseCase{"head cut short", "GET / HTTP/1.1\r\nHost: x\r\n", State::NeedMore, 0},
        ParseCase{"body still coming", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab", State::NeedMore, 0},
        ParseCase{"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", State::Complete, 0},
        ParseCase{"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", State::Invalid, 400},
        ParseCase{"two words only", "GET /\r\nHost: x\r\n\r\n", State::Invalid, 400},
        ParseCase{"target without slash", "GET rooms HTTP/1.1\r\nHost: x\r\n\r\n", State::Invalid, 400},
        ParseCase{"unknown version", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", State::Invalid, 400},
        ParseCase{"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", State::Invalid, 400},
        ParseCase{"bare LF line", "GET / HTTP/1.1\nHost: x\r\n\r\n", State::Complete, 0},
        ParseCase{"head ended by bare LFs", "GET / HTTP/1.1\nHost: x\n\n", State::Complete, 0},
        ParseCase{"bare LF head cut short", "GET / HTTP/1.1\nHost: x\n", State::NeedMore, 0},
        ParseCase{"bare CR inside a line", "GET / HTTP/1.1\r\nHost: x\ry\r\n\r\n", State::Invalid, 400},
        ParseCase{"folded header", "GET / HTTP/1.1\r\nHost: x\r\n y\r\n\r\n", State::Invalid, 400},
        ParseCase{"two Host headers", "GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", State::Invalid, 400},
        ParseCase{"two lengths", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nab", State::Invalid, 400},
        ParseCase{"plus sign length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: +2\r\n\r\nab", State::Invalid, 400},
        ParseCase{"space inside length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1 4\r\n\r\nab", State::Invalid, 400},
        ParseCase{"hex length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0x2\r\n\r\nab", State::Invalid, 400},
        ParseCase{"length list", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2, 2\r\n\r\nab", State::Invalid, 400},
        ParseCase{"empty length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length:\r\n\r\n", State::Invalid, 400},
        ParseCase{"huge length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n", State::Invalid, 400},
        // Blanks around a header value are not part of it.
        ParseCase{"length between blanks", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length:  2 \r\n\r\nab", State::Complete, 0},
        ParseCase{"unknown expectation", "POST / HTTP/1.1\r\nHost: x\r\nExpect: gifts\r\nContent-Length: 2\r\n\r\n", State::Invalid, 417},
        ParseCase{"expectation of HTTP/1.0 ignored", "POST / HTTP/1.0\r\nExpect: gifts\r\n\r\n", State::Complete, 0},
        ParseCase{"negative length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", State::Invalid, 400},
        ParseCase{"text length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n", State::Invalid, 400},
        ParseCase{"body over the limit", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 17\r\n\r\n", State::Invalid, 413},
        ParseCase{"chunked body", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", State::Invalid, 501},
        ParseCase{"endless head", QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(300, 'a'), State::Invalid, 431}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
        // GoogleTest accepts letters, digits and underscores in a parameter name and needs the
        // names in a suite to be unique. "HTTP/1.0 without Host" becomes "HTTP_1_0_without_Host";
        // two rows that differ in punctuation alone would collide.
        std::string name = info.param.name;
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ParseRequest, waiting_tellsWhetherARequestHasBegunAndWaitsForContinue)
{
    // Blank lines ahead of a request do not count as its beginning, while two letters of a method
    // do. This lets a caller tell an idle connection from one stopped halfway through a request.
    EXPECT_FALSE(parseRequest("").headStarted);
    EXPECT_FALSE(parseRequest("\r\n\r\n").headStarted);
    EXPECT_TRUE(parseRequest("GE").headStarted);

    // The head is whole but its 2 body bytes are missing. The expectation is spelled with a
    // capital C to show that its value is matched without case.
    const QByteArray head = "POST / HTTP/1.1\r\nHost: x\r\nExpect: 100-Continue\r\nContent-Length: 2\r\n\r\n";
    const ParseResult waiting = parseRequest(head);
    EXPECT_EQ(waiting.state, State::NeedMore);
    EXPECT_TRUE(waiting.expectsContinue);
    // The same head parsed again with the body attached: parsing starts over from the full bytes,
    // and no state is carried from the first call.
    const ParseResult complete = parseRequest(head + "ab");
    EXPECT_EQ(complete.state, State::Complete);
    EXPECT_EQ(complete.request.body, "ab");
    // Also short of its body, but without an Expect header the client is not waiting for an
    // interim reply.
    EXPECT_FALSE(parseRequest("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n").expectsContinue);
}

TEST(ParseRequest, pathSegments_areDecodedAfterSplitting)
{
    // The order of splitting and decoding decides the result. If %2F were decoded first, "a/b c"
    // would fall apart into two segments and the path would have four instead of three. In the
    // query, %26 would likewise become a separator and cut the value "x&y" down to "x".
    const ParseResult result =
        parseRequest("GET /rooms/a%2Fb%20c/members?vote_type=final_decision&session_card_id=x%26y HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_EQ(result.state, State::Complete);
    EXPECT_EQ(result.request.segments, (QStringList{"rooms", "a/b c", "members"}));
    EXPECT_EQ(result.request.queryValue(QStringLiteral("vote_type")), QStringLiteral("final_decision"));
    EXPECT_EQ(result.request.queryValue(QStringLiteral("session_card_id")), QStringLiteral("x&y"));
    // A missing key gives nullopt, which a caller can tell apart from a key with an empty value.
    EXPECT_EQ(result.request.queryValue(QStringLiteral("missing")), std::nullopt);
}

TEST(ParseRequest, pipelinedRequests_areReadOneAtATime)
{
    // The first request is a 48-byte head and 2 body bytes, with the second one directly behind
    // it. For the second parse to start at its "GET", consumed has to cover head and body
    // together, 50 bytes.
    const QByteArray raw = "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n{}GET /b HTTP/1.1\r\nHost: h\r\n\r\n";
    const ParseResult first = parseRequest(raw);
    ASSERT_EQ(first.state, State::Complete);
    EXPECT_EQ(first.request.body, "{}");
    const ParseResult second = parseRequest(raw.mid(first.consumed));
    ASSERT_EQ(second.state, State::Complete);
    EXPECT_EQ(second.request.segments, QStringList{"b"});
}

TEST(ParseRequest, headersAreFoundWithoutCase)
{
    // Names and values are both in unusual case here: "hOST"-style differences must not hide a
    // header, and "WebSocket" must still count as an upgrade. The path "/" gives an empty segment
    // list, not one empty segment.
    const ParseResult result = parseRequest("GET / HTTP/1.1\r\nhost: h\r\nUPGRADE: WebSocket\r\nConnection: Upgrade\r\n\r\n");
    ASSERT_EQ(result.state, State::Complete);
    EXPECT_EQ(result.request.header("Host"), QByteArray("h"));
    EXPECT_TRUE(result.request.isWebSocketUpgrade());
    EXPECT_TRUE(result.request.segments.isEmpty());
}

TEST(ParseRequest, keepAlive_followsVersionAndConnectionHeader)
{
    // HTTP/1.1 keeps the connection unless told to close it, and HTTP/1.0 closes it unless told to
    // keep it. The four lines cover both defaults and both overrides.
    EXPECT_TRUE(parseRequest("GET / HTTP/1.1\r\nHost: h\r\n\r\n").request.keepAlive());
    EXPECT_FALSE(parseRequest("GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n").request.keepAlive());
    EXPECT_FALSE(parseRequest("GET / HTTP/1.0\r\n\r\n").request.keepAlive());
    EXPECT_TRUE(parseRequest("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").request.keepAlive());
}

// {"k0":0,...} with n keys, or [0,...] with n values.
QByteArray objectOf(int keys)
{
    QByteArray text = "{";
    // The comma goes in front of every key but the first, so objectOf(2) gives {"k0":0,"k1":0} and
    // objectOf(0) gives {}. The numbered keys are distinct.
    for (int i = 0; i < keys; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    return text + "}";
}

// The value is pasted in as it stands, so it may itself be JSON: arrayOf(2, "[0]") gives
// [[0],[0]]. The tests nest calls this way to reach the limit on values in all.
QByteArray arrayOf(int values, const QByteArray& value = "0")
{
    QByteArray text = "[";
    for (int i = 0; i < values; ++i)
        text += (i ? "," : "") + value;
    return text + "]";
}

TEST(JsonShape, refusesTextsPastTheLimits_countingNothingInsideStrings)
{
    // The limit on values in all counts containers too, the outermost included. Four arrays of
    // 1022 make 4088 + 4 + 1 = 4093 values, which fits in 4096; four of 1023 make 4092 + 4 + 1 =
    // 4097, which does not. Fifteen objects of 256 keys stay at 3856 because a key and its value
    // are one. In the nesting rows, an object around 64 arrays is level 65.
    const struct {
        const char* name;
        QByteArray text;
        const char* problem; // null: within the limits
    } cases[] = {
        {"an object at the limit", objectOf(256), nullptr},
        {"an object past it", objectOf(257), "JSON object with more than 256 keys"},
        {"an array at the limit", arrayOf(1024), nullptr},
        {"an array past it", arrayOf(1025), "JSON array with more than 1024 values"},
        {"an inner object past it", "{\"a\":[" + objectOf(257) + "]}", "JSON object with more than 256 keys"},
        {"values of arrays in all", arrayOf(4, arrayOf(1022)), nullptr},
        {"past the values in all", arrayOf(4, arrayOf(1023)), "JSON text with more than 4096 values"},
        {"a key and its value count once", arrayOf(15, objectOf(256)), nullptr},
        {"commas and brackets inside strings", "[\"" + QByteArray(5000, ',') + "\",\"\\\"[{,\"]", nullptr},
        {"a long number", "[" + QByteArray(5000, '7') + "]", nullptr},
        {"nested to the limit", QByteArray(64, '[') + QByteArray(64, ']'), nullptr},
        {"nested past it", QByteArray(65, '[') + QByteArray(65, ']'), "JSON nested deeper than 64 levels"},
        {"nested past it inside an object", "{\"a\":" + QByteArray(64, '[') + QByteArray(64, ']') + "}",
         "JSON nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        // The default limits apply here, as no second argument is given.
        const auto problem = jsonShapeProblem(c.text);
        // A null problem expects nullopt; the message printed on failure then shows which limit
        // was wrongly reported.
        if (c.problem)
            EXPECT_EQ(problem, QString::fromLatin1(c.problem)) << c.name;
        else
            EXPECT_EQ(problem, std::nullopt) << c.name << ": " << problem.value_or(QString()).toStdString();
    }
}

TEST(JsonShape, limitsAreTheCallersToChoose)
{
    // In order: levels of nesting, keys in one object, values in one array, values in all.
    const JsonLimits small{2, 1, 2, 5};
    // This text sits at each limit at once: 2 levels, 1 key, 2 values in the outer array, and 5
    // values counting the outer array, [1], 1, the object and 2.
    EXPECT_EQ(jsonShapeProblem("[[1],{\"a\":2}]", small), std::nullopt);
    // Neither array has more than 2 values, but the total is 6: three arrays and three numbers.
    EXPECT_EQ(jsonShapeProblem("[[1,2],[3]]", small), QStringLiteral("JSON text with more than 5 values"));
    // The total is exactly 5 here, so the limit on one array is the one that must be named.
    EXPECT_EQ(jsonShapeProblem("[[1,2,3]]", small), QStringLiteral("JSON array with more than 2 values"));
    EXPECT_EQ(jsonShapeProblem("[{\"a\":1,\"b\":2}]", small), QStringLiteral("JSON object with more than 1 keys"));
    EXPECT_EQ(jsonShapeProblem("[[[]]]", small), QStringLiteral("JSON nested deeper than 2 levels"));
}

TEST(Serialize, jsonReply_carriesTypeLengthAndBody)
{
    // The whole reply is compared byte for byte, which also fixes the order of the headers. The
    // length is 26, the bytes of the JSON body; the second argument chooses between keep-alive and
    // close.
    const QByteArray wire = serialize(HttpResponse::error(404, QStringLiteral("room not found")), true);
    EXPECT_EQ(wire, "HTTP/1.1 404 Not Found\r\nContent-Type: application/json; charset=utf-8\r\n"
                    "Content-Length: 26\r\nConnection: keep-alive\r\n\r\n{\"error\":\"room not found\"}");
}

TEST(Serialize, noContent_hasNeitherBodyNorLength)
{
    // HTTP does not allow a Content-Length on a 204, so the blank line after the headers ends the
    // message.
    EXPECT_EQ(serialize(HttpResponse::noContent(), false), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
}

} // namespace
} // namespace devserver

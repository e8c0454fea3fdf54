/*
 * Drives HttpApiTransport against a Responder and checks both halves of a call: the method,
 * target, headers and body that go out, and the value or ApiError that comes back. The fixture
 * shares one FakeTokenStore with its transport, so a test can change the token between requests
 * and look at what a failure did to it. A reply set with setDefault stands until it is replaced,
 * while one queued with reply is served once. Two kinds of failure need no answer from the server:
 * a refused connection, and an error raised before anything is sent.
 */
#include "support/remote_fixture.h"

#include "data/remote/api_error.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using qm::test::await;

class Transport : public ::testing::Test {
protected:
    // Declaration order matters: transport is built from responder, tokens and http, so it comes
    // last and is also destroyed first.
    QNetworkAccessManager http;
    Responder responder;
    std::shared_ptr<FakeTokenStore> tokens = std::make_shared<FakeTokenStore>();
    HttpApiTransport transport{ApiConfig::resolveFrom(responder.baseUrl(), {}), tokens, http};

    // Awaits the task and hands back its ApiError by value, so a test can check status and message
    // together. An exception of another type is not caught here and fails the test by itself.
    ApiError failureOf(QCoro::Task<qm::Json> task)
    {
        try {
            await(std::move(task));
        } catch (const ApiError& error) {
            return error;
        }
        // FAIL() returns without a value and so cannot be used in a function that returns one. The
        // status -1 matches no expected status, so the caller's own checks fail as well.
        ADD_FAILURE() << "no ApiError";
        return ApiError(-1, {});
    }
};

TEST_F(Transport, post_withoutBody_sendsAnEmptyObject)
{
    await(transport.post(QStringLiteral("/rooms/r1/leave")));
    const auto& request = responder.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/rooms/r1/leave");
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
}

TEST_F(Transport, get_sendsNoBodyButTheContentType)
{
    await(transport.getJson(QStringLiteral("/auth/me")));
    const auto& request = responder.last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
}

TEST_F(Transport, patch_sendsItsBodyAsUtf8)
{
    // The literal holds Thai text, and the sent bytes are decoded as UTF-8 before the comparison.
    // A body sent in another encoding, or with the letters escaped, would not match.
    await(transport.patch(QStringLiteral("/rooms/r1/problem"), qm::Json{{"problem", "ลูกค้าหาย"}}));
    EXPECT_EQ(responder.last().method, "PATCH");
    EXPECT_EQ(QString::fromUtf8(responder.last().body), QStringLiteral("{\"problem\":\"ลูกค้าหาย\"}"));
}

TEST_F(Transport, authorization_isSentOnlyWithAToken)
{
    // The same transport sends no header first and one after set(), which shows that the token is
    // looked up for each request and not fixed at construction.
    await(transport.getJson(QStringLiteral("/a")));
    EXPECT_FALSE(responder.last().header("Authorization").has_value());
    tokens->set(QStringLiteral("t0k3n"));
    await(transport.getJson(QStringLiteral("/a")));
    EXPECT_EQ(responder.last().header("Authorization"), QByteArray("Bearer t0k3n"));
}

TEST_F(Transport, noContent_givesEmptyValues)
{
    // With no body to parse, the result takes the shape the caller asked for: {} from getJson,
    // post and patch, but [] from getJsonList.
    responder.setDefault(204, {}, {});
    EXPECT_EQ(await(transport.getJson(QStringLiteral("/a"))), qm::Json::object());
    EXPECT_EQ(await(transport.post(QStringLiteral("/a"))), qm::Json::object());
    EXPECT_EQ(await(transport.patch(QStringLiteral("/a"), qm::Json::object())), qm::Json::object());
    EXPECT_EQ(await(transport.getJsonList(QStringLiteral("/a"))), qm::Json::array());
}

TEST_F(Transport, replyOfAnotherShape_givesAnEmptyObject)
{
    // A list or a bare text is valid JSON, so this is not a malformed response; the object calls
    // answer it with {}. Only getJsonList passes a list on.
    responder.setDefault(200, "[1,2]");
    EXPECT_EQ(await(transport.getJson(QStringLiteral("/a"))), qm::Json::object());
    responder.setDefault(200, "\"text\"");
    EXPECT_EQ(await(transport.post(QStringLiteral("/a"))), qm::Json::object());
    responder.setDefault(200, "[{\"id\":\"x\"}]");
    EXPECT_EQ(await(transport.getJsonList(QStringLiteral("/a"))), qm::Json::parse("[{\"id\":\"x\"}]"));
}

// The tolerance does not run the other way: an object is not turned into an empty list, even when
// it wraps one, as "members" does here.
TEST_F(Transport, objectWhereAListIsExpected_failsWithAShapeError)
{
    responder.setDefault(200, "{\"members\":[]}");
    EXPECT_THROW(await(transport.getJsonList(QStringLiteral("/rooms/r1/members"))), qm::TypeError);
}

// One server reply and the error it must become. The two statuses differ when the body cannot be
// read: the HTML page sent with 500 is reported as 502.
struct FailureCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    int status;
    QByteArray body;
    QByteArray contentType;
    int expectedStatus;
    const char* expectedMessage; // exact, or a prefix when it ends in "("
};

class Failures : public Transport, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, becomeApiErrors)
{
    const FailureCase& c = GetParam();
    responder.setDefault(c.status, c.body, c.contentType);
    const ApiError error = failureOf(transport.getJson(QStringLiteral("/rooms/x")));
    EXPECT_EQ(error.statusCode(), c.expectedStatus);
    const QString expected = QString::fromUtf8(c.expectedMessage);
    // The text after the bracket may hold details of the parse failure, so only the start is
    // compared. The unknown character set case ends in ")" and is therefore matched in full.
    if (expected.endsWith(QLatin1Char('('))) {
        EXPECT_TRUE(error.message().startsWith(expected)) << error.message().toStdString();
    } else {
        EXPECT_EQ(error.message(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transport, Failures,
    ::testing::Values(
        FailureCase{"errorEntry", 404, R"({"error":"not found"})", "application/json", 404, "not found"},
        FailureCase{"emptyBody", 404, "", "application/json", 404, "request failed (404)"},
        FailureCase{"nullErrorEntry", 409, R"({"error":null})", "application/json", 409, "request failed (409)"},
        FailureCase{"errorEntryNotAText", 422, R"({"error":{"field":"email"}})", "application/json", 422,
                    R"({"field":"email"})"},
        FailureCase{"listBody", 400, "[\"bad\"]", "application/json", 400, "request failed (400)"},
        FailureCase{"htmlServerError", 500, "<html><body>Internal error</body></html>", "text/html", 502,
                    "malformed response from the server ("},
        FailureCase{"badJsonOnSuccess", 200, "{\"id\":", "application/json", 502, "malformed response from the server ("},
        FailureCase{"badUtf8", 200, "{\"a\":\"\xff\xfe\"}", "application/json", 502, "malformed response from the server ("},
        FailureCase{"unknownCharset", 200, "{}", "application/json; charset=klingon", 502,
                    "malformed response from the server (unknown character set \"klingon\")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transport, replyText_isReadInItsCharacterSet)
{
    // The single byte E9 is "é" in Latin-1 but is not valid UTF-8 before a quote, so ignoring the
    // declared character set would make this reply malformed.
    responder.setDefault(200, "{\"name\":\"caf\xe9\"}", "application/json; charset=ISO-8859-1");
    EXPECT_EQ(await(transport.getJson(QStringLiteral("/a")))["name"], "café");
    // Without a character set, a type other than JSON is Latin-1.
    responder.setDefault(200, "{\"name\":\"caf\xe9\"}", "text/plain");
    EXPECT_EQ(await(transport.getJson(QStringLiteral("/a")))["name"], "café");
    // JSON without a character set is UTF-8: the bytes C3 A9 give one "é", where Latin-1 would
    // give two letters.
    responder.setDefault(200, "{\"name\":\"caf\xc3\xa9\"}", "application/json");
    EXPECT_EQ(await(transport.getJson(QStringLiteral("/a")))["name"], "café");
}

TEST_F(Transport, unauthorized_clearsTheTokenAndTheNextRequestGoesWithout)
{
    tokens->set(QStringLiteral("expired"));
    // Served once. The second request below gets the default reply, so it succeeds and shows that
    // the header is gone.
    responder.reply(401, R"({"error":"invalid or expired token"})");
    const ApiError error = failureOf(transport.getJson(QStringLiteral("/rooms/r1")));
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(error.message(), QStringLiteral("invalid or expired token"));
    EXPECT_EQ(tokens->token(), std::nullopt);
    await(transport.getJson(QStringLiteral("/rooms/r1")));
    EXPECT_FALSE(responder.last().header("Authorization").has_value());
}

TEST_F(Transport, unauthorizedSignIn_keepsTheStoredToken)
{
    tokens->set(QStringLiteral("still-good"));
    responder.reply(401, R"({"error":"invalid email or password"})");
    // The last argument says that a 401 here concerns the email and password in the request, so
    // the stored token is not to blame and must survive.
    const ApiError error = failureOf(transport.post(QStringLiteral("/auth/login"), qm::Json::object(),
                                                    Unauthorized::MeansBadCredentials));
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(tokens->token(), QStringLiteral("still-good"));
}

// The 401 speaks about the token that was sent, "old". Clearing the store without regard to what
// it holds by then would throw away "new" and undo the sign-in.
TEST_F(Transport, unauthorized_leavesATokenStoredWhileTheRequestWasOut)
{
    tokens->set(QStringLiteral("old"));
    // The reply arrives after a sign-in has stored a new token.
    responder.replyWith([this](const devserver::HttpRequest&) {
        tokens->set(QStringLiteral("new"));
        return devserver::HttpResponse::error(401, QStringLiteral("invalid or expired token"));
    });
    // The returned error is not needed, but failureOf still reports a failure if the call
    // succeeds.
    failureOf(transport.getJson(QStringLiteral("/auth/me")));
    EXPECT_EQ(tokens->token(), QStringLiteral("new"));
}

TEST(TransportOffline, refusedConnection_isStatusZero)
{
    QNetworkAccessManager http;
    auto tokens = std::make_shared<FakeTokenStore>();
    HttpApiTransport transport(ApiConfig::resolveFrom(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()), {}),
                               tokens, http);
    try {
        await(transport.getJson(QStringLiteral("/auth/me")));
        FAIL() << "reached a server";
    } catch (const ApiError& error) {
        // Status 0 means that no HTTP reply was received, which keeps this apart from the 502
        // given for an unreadable one.
        EXPECT_EQ(error.statusCode(), 0);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("cannot reach the server ("))) << error.message().toStdString();
    }
}

TEST_F(Transport, failingTokenStore_isStatusZeroAndNothingIsSent)
{
    tokens->failReads = true;
    const ApiError error = failureOf(transport.getJson(QStringLiteral("/a")));
    EXPECT_EQ(error.statusCode(), 0);
    // The store's IoError is wrapped in an ApiError, with its type and text in the brackets, so
    // callers handle it like an unreachable server.
    EXPECT_EQ(error.message(), QStringLiteral("cannot reach the server (IoError: keychain locked)"));
    EXPECT_TRUE(responder.requests().empty());
}

TEST_F(Transport, unparsablePath_failsBeforeSending)
{
    // "%zz" is not a percent escape, as z is no hex digit. The mistake surfaces as ArgumentError
    // and no request goes out.
    EXPECT_THROW(await(transport.getJson(QStringLiteral("/a b%zz"))), qm::ArgumentError);
    EXPECT_TRUE(responder.requests().empty());
}

} // namespace
} // namespace qm::test

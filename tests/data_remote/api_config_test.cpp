/*
 * Checks how the two address settings turn into the server's base address and WebSocket address,
 * how a bad scheme is reported, and how an ApiError reads as text. The table of ResolveCase rows
 * runs through ApiConfig::resolveFrom; the single tests cover the default, the derivation and the
 * failures. Nothing here opens a connection.
 */
#include "data/remote/api_config.h"
#include "data/remote/api_error.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct ResolveCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* base;
    const char* ws;
    const char* expectedBase;
    const char* expectedWs;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, givesBothAddresses)
{
    const ResolveCase& c = GetParam();
    const ApiConfig config = ApiConfig::resolveFrom(QString::fromUtf8(c.base), QString::fromUtf8(c.ws));
    EXPECT_EQ(config.baseUrl(), QString::fromUtf8(c.expectedBase));
    EXPECT_EQ(config.wsUrl(), QString::fromUtf8(c.expectedWs));
}

// In the first row the spaces and the trailing slashes go, then https becomes wss and /ws is added
// to the path. An address given for the WebSocket is tidied the same way but gets no /ws, and the
// base is then not checked for its scheme.
INSTANTIATE_TEST_SUITE_P(
    ApiConfig, Resolve,
    ::testing::Values(
        ResolveCase{"paddedHttpsWithPath", "  https://team.example.com/api///  ", "", "https://team.example.com/api",
                    "wss://team.example.com/api/ws"},
        ResolveCase{"blankIsTheLocalDevelopmentServer", "   ", "", "http://127.0.0.1:8080", "ws://127.0.0.1:8080/ws"},
        ResolveCase{"portAndPathKept", "https://team.example.com:8443/api", "", "https://team.example.com:8443/api",
                    "wss://team.example.com:8443/api/ws"},
        ResolveCase{"ownWebSocketAddress", "https://team.example.com", " wss://live.example.com/socket// ",
                    "https://team.example.com", "wss://live.example.com/socket"},
        ResolveCase{"ownWebSocketAddressSkipsTheSchemeCheck", "ftp://files.example.com", "wss://live.example.com",
                    "ftp://files.example.com", "wss://live.example.com"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApiConfig, resolve_withoutBuildSettings_isTheDevelopmentServer)
{
    // This build leaves both settings blank.
    const ApiConfig config = ApiConfig::resolve();
    EXPECT_EQ(config.baseUrl(), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(config.wsUrl(), QStringLiteral("ws://127.0.0.1:8080/ws"));
}

TEST(ApiConfig, otherScheme_failsNamingTheArgument)
{
    try {
        // The WebSocket setting is empty, so the address has to be derived from the base, and that
        // is where ftp is refused.
        ApiConfig::resolveFrom(QStringLiteral("ftp://files.example.com"), {});
        FAIL() << "resolved";
    } catch (const InvalidUrlArgument& error) {
        EXPECT_EQ(error.message(), QStringLiteral("expected an http or https URL, got scheme \"ftp\""));
        EXPECT_EQ(error.name(), QStringLiteral("baseUrl"));
        EXPECT_EQ(error.invalidValue(), QStringLiteral("ftp://files.example.com"));
        EXPECT_TRUE(qm::isProgrammingError(std::make_exception_ptr(error)));
    }
}

TEST(ApiConfig, deriveWsUrl_withoutScheme_fails)
{
    EXPECT_THROW(ApiConfig::deriveWsUrl(QStringLiteral("team.example.com")), InvalidUrlArgument);
    // The scheme is matched in any case, while the host keeps its capitals and the port 80 stays
    // written out.
    EXPECT_EQ(ApiConfig::deriveWsUrl(QStringLiteral("HTTP://Host:80/")), QStringLiteral("ws://Host:80/ws"));
}

TEST(ApiError, textForms)
{
    const ApiError error(404, QStringLiteral("not found"));
    EXPECT_EQ(error.statusCode(), 404);
    EXPECT_EQ(error.toString(), QStringLiteral("ApiError(404): not found"));
    EXPECT_EQ(error.text(), QStringLiteral("ApiError: not found"));
    const ApiError offline = ApiError::offline(QStringLiteral("Connection refused"));
    // Status 0 stands for no HTTP reply at all, so it cannot be confused with a status the server
    // sent.
    EXPECT_EQ(offline.statusCode(), 0);
    EXPECT_EQ(offline.message(), QStringLiteral("cannot reach the server (Connection refused)"));
    // A failure, so the state container retries it.
    EXPECT_FALSE(qm::isProgrammingError(std::make_exception_ptr(offline)));
}

} // namespace
} // namespace qm

/*
 * Tests how AuthRepositoryImpl keeps three things in step: the stored token, the current user and
 * the stream that announces changes. A reply comes in through the transport, the repository stores
 * its token and sets the user, and a Listener records the ids that the stream delivers. Scripted
 * replies from a Responder cover single operations, a live server covers restoring a stored token,
 * and HeldTransport releases replies in a chosen order to test operations that overlap.
 */
#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "data/remote/auth_repository_impl.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using qm::test::await;
using qm::test::runUntil;
using UserList = std::vector<std::optional<QString>>; // ids of what a listener saw

// Each repository gets a controller of its own. It has to be a broadcast one, since several
// listeners may follow the same repository.
qm::StreamController<std::optional<AuthUser>> broadcaster()
{
    return qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast);
}

// Collects what one authStateChanges stream delivers.
struct Listener {
    // Being signed out is recorded as an empty entry and not skipped, so the tests can count it.
    // The callbacks capture this, so a Listener must not be moved. The subscription is made in the
    // body, when seen and done are already initialised.
    explicit Listener(AuthRepository& repository)
    {
        subscription = repository.authStateChanges().listen(
            [this](const std::optional<AuthUser>& user) { seen.push_back(user ? std::optional(user->id()) : std::nullopt); },
            {}, [this] { done = true; });
    }
    // Accepts more values than asked for, so a surplus one does not make the wait time out; the
    // comparison of seen that follows reports it instead.
    bool waitFor(std::size_t count) { return runUntil([&] { return seen.size() >= count; }); }
    UserList seen;
    bool done = false;
    qm::Subscription subscription;
};

const char* kSignInReply = R"({"token":"tok-1","user":{"id":"u1","email":"ann@example.com","display_name":"Ann","avatar_url":null,"is_guest":false}})";

class AuthWithResponder : public ::testing::Test {
protected:
    // The order of these members matters: the client needs http and the responder's address, and
    // the repository needs the client's transport and token store.
    QNetworkAccessManager http;
    Responder responder;
    Client client{http, responder.baseUrl()};
    AuthRepositoryImpl auth{client.transport, client.tokens, broadcaster()};
};

TEST_F(AuthWithResponder, withoutStoredToken_restoreSendsNothingAndTheFirstValueIsNone)
{
    // Listening starts before the restore. The single empty entry is the state at that moment; a
    // restore without a token has nothing to announce.
    Listener listener(auth);
    EXPECT_EQ(await(auth.restore()), std::nullopt);
    ASSERT_TRUE(listener.waitFor(1));
    EXPECT_EQ(listener.seen, UserList{std::nullopt});
    EXPECT_TRUE(responder.requests().empty());
}

TEST_F(AuthWithResponder, register_sendsTheDisplayNameOnlyWhenItIsNotBlank)
{
    struct Case {
        QString displayName;
        // An empty value means that the key must be missing from the request, not sent as null or
        // as an empty string.
        std::optional<std::string> sent;
    };
    for (const Case& c : {Case{QStringLiteral("   "), std::nullopt}, Case{QStringLiteral("  Ann "), "Ann"},
                          Case{QString(), std::nullopt}}) {
        responder.reply(201, kSignInReply);
        await(auth.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral(" pass word "), c.displayName));
        const qm::Json body = responder.lastBody();
        EXPECT_EQ(responder.last().target, "/auth/register");
        // The password goes out with its spaces, because they may be part of it, whereas the
        // display name "  Ann " is sent as "Ann".
        EXPECT_EQ(body["password"], " pass word ");
        if (c.sent) {
            EXPECT_EQ(body["display_name"], *c.sent);
        } else {
            EXPECT_FALSE(body.contains("display_name"));
        }
    }
}

TEST_F(AuthWithResponder, signInReply_storesTheTokenAndAnnouncesTheUser)
{
    Listener listener(auth);
    responder.reply(200, kSignInReply);
    const AuthUser user = await(auth.login(QStringLiteral("ann@example.com"), QStringLiteral("secret")));
    EXPECT_EQ(user.displayName(), QStringLiteral("Ann"));
    // Compares the whole body, so an extra field would fail the test too.
    EXPECT_EQ(responder.lastBody(), (qm::Json{{"email", "ann@example.com"}, {"password", "secret"}}));
    EXPECT_EQ(client.tokens->token(), QStringLiteral("tok-1"));
    EXPECT_EQ(auth.currentUser(), user);
    ASSERT_TRUE(listener.waitFor(2));
    // The listener was there before the sign-in, so it hears the signed-out state first and then
    // u1.
    EXPECT_EQ(listener.seen, (UserList{std::nullopt, QStringLiteral("u1")}));
}

TEST_F(AuthWithResponder, guest_sendsTheNickname)
{
    responder.reply(201, kSignInReply);
    await(auth.signInAsGuest(QStringLiteral("Noi")));
    EXPECT_EQ(responder.last().target, "/auth/guest");
    EXPECT_EQ(responder.lastBody(), (qm::Json{{"nickname", "Noi"}}));
}

TEST_F(AuthWithResponder, replyWithoutToken_failsWith500AndChangesNothing)
{
    // A missing token and a null token count as the same fault. The HTTP status is 200 in both
    // cases; the 500 comes from the repository itself.
    for (const char* reply : {R"({"user":{"id":"u1"}})", R"({"token":null,"user":{"id":"u1"}})"}) {
        responder.reply(200, reply);
        try {
            await(auth.login(QStringLiteral("a@example.com"), QStringLiteral("pw")));
            FAIL() << "signed in";
        } catch (const ApiError& error) {
            EXPECT_EQ(error.statusCode(), 500);
            EXPECT_EQ(error.message(), QStringLiteral("sign-in response carried no token"));
        }
    }
    // Counting the writes also catches a token that is stored and then removed again, which a look
    // at the final token would miss.
    EXPECT_EQ(client.tokens->writes, 0);
    EXPECT_EQ(auth.currentUser(), std::nullopt);
}

TEST_F(AuthWithResponder, replyWhoseUserDoesNotDecode_storesNothing)
{
    // In turn: no user at all, a user that is a string, a user without an id, and a token that is
    // a number. All four must throw before the store is touched, or a token would be kept for a
    // user nobody knows.
    for (const char* reply : {R"({"token":"tok-2"})", R"({"token":"tok-2","user":"Ann"})",
                              R"({"token":"tok-2","user":{"display_name":"no id"}})", R"({"token":7,"user":{"id":"u1"}})"}) {
        responder.reply(200, reply);
        EXPECT_THROW(await(auth.login(QStringLiteral("a@example.com"), QStringLiteral("pw"))), qm::TypeError) << reply;
    }
    EXPECT_EQ(client.tokens->writes, 0);
    EXPECT_EQ(client.tokens->token(), std::nullopt);
    EXPECT_EQ(auth.currentUser(), std::nullopt);
}

TEST_F(AuthWithResponder, wrongCredentials_keepTheStoredTokenAndTheUser)
{
    responder.reply(200, kSignInReply);
    await(auth.login(QStringLiteral("ann@example.com"), QStringLiteral("secret")));
    responder.reply(401, R"({"error":"invalid email or password"})");
    EXPECT_THROW(await(auth.login(QStringLiteral("bob@example.com"), QStringLiteral("nope"))), ApiError);
    // The refused attempt for bob must leave ann's session whole, both the token and the user.
    EXPECT_EQ(client.tokens->token(), QStringLiteral("tok-1"));
    EXPECT_EQ(auth.currentUser()->id(), QStringLiteral("u1"));
}

TEST_F(AuthWithResponder, signOut_sendsNothingAndEveryListenerHearsNone)
{
    responder.reply(200, kSignInReply);
    await(auth.login(QStringLiteral("ann@example.com"), QStringLiteral("secret")));
    Listener first(auth);
    Listener second(auth);
    // The sign-in has already sent a request, so the check compares with this count and not with
    // zero.
    const std::size_t sent = responder.requests().size();
    await(auth.signOut());
    EXPECT_EQ(responder.requests().size(), sent);
    EXPECT_EQ(auth.currentUser(), std::nullopt);
    EXPECT_EQ(client.tokens->token(), std::nullopt);
    ASSERT_TRUE(first.waitFor(2));
    ASSERT_TRUE(second.waitFor(2));
    // Both listeners joined after the sign-in, so each starts with u1 and not with an empty entry.
    EXPECT_EQ(first.seen, (UserList{QStringLiteral("u1"), std::nullopt}));
    EXPECT_EQ(second.seen, first.seen);
}

TEST_F(AuthWithResponder, lateListener_firstReceivesTheSignedInUser)
{
    responder.reply(200, kSignInReply);
    await(auth.login(QStringLiteral("ann@example.com"), QStringLiteral("secret")));
    Listener late(auth);
    ASSERT_TRUE(late.waitFor(1));
    EXPECT_EQ(late.seen, UserList{QStringLiteral("u1")});
}

TEST_F(AuthWithResponder, dispose_endsTheStreamsAndLaterChangesOnlySetTheUser)
{
    Listener listener(auth);
    ASSERT_TRUE(listener.waitFor(1));
    // Disposing closes the stream but not the repository. The sign-in below still works and sets
    // the user, only without an announcement.
    auth.dispose();
    ASSERT_TRUE(runUntil([&] { return listener.done; }));
    responder.reply(200, kSignInReply);
    await(auth.login(QStringLiteral("ann@example.com"), QStringLiteral("secret")));
    EXPECT_EQ(auth.currentUser()->id(), QStringLiteral("u1"));
    Listener after(auth);
    ASSERT_TRUE(runUntil([&] { return after.done; }));
    // A listener that joins after the disposal still gets the current user once, and its stream
    // ends right after.
    EXPECT_EQ(after.seen, UserList{QStringLiteral("u1")});
}

// ---------------------------------------------------------------- restore against the development server

TEST(AuthRestore, storedTokenThatTheServerRejects_isGoneAndListenersSeeNone)
{
    LiveServer live;
    QNetworkAccessManager http;
    Client client(http, live.baseUrl(), QStringLiteral("revoked-token"));
    AuthRepositoryImpl auth(client.transport, client.tokens, broadcaster());
    Listener listener(auth);
    // The first empty entry must be in before the restore begins, so that the second one can only
    // come from the rejection.
    ASSERT_TRUE(listener.waitFor(1));
    EXPECT_EQ(await(auth.restore()), std::nullopt);
    ASSERT_TRUE(listener.waitFor(2));
    // The rejection is announced even though the user was empty before; two equal entries in a row
    // are therefore correct here.
    EXPECT_EQ(listener.seen, (UserList{std::nullopt, std::nullopt}));
    EXPECT_EQ(client.tokens->token(), std::nullopt);
}

TEST(AuthRestore, serverOutOfReach_keepsTheTokenForTheNextStart)
{
    LiveServer live;
    QNetworkAccessManager http;
    Client signUp(http, live.baseUrl());
    AuthRepositoryImpl first(signUp.transport, signUp.tokens, broadcaster());
    const AuthUser user = await(first.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("long enough"),
                                                      QStringLiteral("Ann")));

    // This start cannot reach the server.
    Client offline(http, QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()), signUp.tokens->token());
    AuthRepositoryImpl unreachable(offline.transport, offline.tokens, broadcaster());
    Listener listener(unreachable);
    // A server that cannot be reached is no reason to throw or to forget the token. Unlike a
    // rejected token, it leads to no second announcement either.
    EXPECT_EQ(await(unreachable.restore()), std::nullopt);
    ASSERT_TRUE(listener.waitFor(1));
    EXPECT_EQ(listener.seen, UserList{std::nullopt});
    EXPECT_EQ(offline.tokens->token(), signUp.tokens->token());

    // The next start signs the user in again.
    Client next(http, live.baseUrl(), offline.tokens->token());
    AuthRepositoryImpl restored(next.transport, next.tokens, broadcaster());
    const auto back = await(restored.restore());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, user);
    EXPECT_EQ(restored.currentUser(), user);
}

// ---------------------------------------------------------------- overlapping operations

// A transport whose replies the test hands out, in any order.
class HeldTransport final : public ApiTransport {
public:
    struct Call {
        QString path;
        qm::StreamController<qm::Json> reply{qm::StreamMode::SingleListener};
    };

    QCoro::Task<qm::Json> getJson(QString path) override { co_return co_await hold(path); }
    QCoro::Task<qm::Json> getJsonList(QString path) override { co_return co_await hold(path); }
    QCoro::Task<qm::Json> post(QString path, std::optional<qm::Json>, Unauthorized) override
    {
        co_return co_await hold(path);
    }
    QCoro::Task<qm::Json> patch(QString path, qm::Json) override { co_return co_await hold(path); }

    // An index without a request throws std::out_of_range from at(), so a wrong number fails the
    // test at this point.
    void answer(std::size_t call, const qm::Json& reply) { m_calls.at(call)->reply.add(reply); }
    void fail(std::size_t call, std::exception_ptr error) { m_calls.at(call)->reply.addError(error); }
    std::size_t callCount() const { return m_calls.size(); }

private:
    // The Call is added before the first suspension, so the request is counted as soon as the
    // transport is called. The path is taken by value and so lives in the coroutine's own frame.
    QCoro::Task<qm::Json> hold(QString path)
    {
        m_calls.push_back(std::make_unique<Call>());
        m_calls.back()->path = path;
        co_return co_await qm::firstOf(m_calls.back()->reply.stream());
    }
    // Held by pointer so that a Call keeps its address when a later request makes the vector grow;
    // answers must still reach coroutines that are already waiting.
    std::vector<std::unique_ptr<Call>> m_calls;
};

qm::Json signInReply(const char* token, const char* id)
{
    return qm::Json{{"token", token}, {"user", {{"id", id}, {"display_name", id}}}};
}

struct Overlap : ::testing::Test {
    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
    std::shared_ptr<FakeTokenStore> tokens = std::make_shared<FakeTokenStore>();
    AuthRepositoryImpl auth{transport, tokens, broadcaster()};
};

TEST_F(Overlap, earlierSignInFinishingLast_doesNotTakeOver)
{
    Listener listener(auth);
    auto first = auth.login(QStringLiteral("a@example.com"), QStringLiteral("pw"));
    auto second = auth.login(QStringLiteral("b@example.com"), QStringLiteral("pw"));
    // Both requests are out before either is answered: number 0 belongs to a, number 1 to b.
    ASSERT_EQ(transport->callCount(), 2u);
    transport->answer(1, signInReply("tok-b", "b"));
    EXPECT_EQ(await(std::move(second)).id(), QStringLiteral("b"));
    transport->answer(0, signInReply("tok-a", "a"));
    // The overtaken sign-in still returns its own user to its caller. What it may not do is
    // replace b as the current user or in the token store.
    EXPECT_EQ(await(std::move(first)).id(), QStringLiteral("a"));

    EXPECT_EQ(auth.currentUser()->id(), QStringLiteral("b"));
    EXPECT_EQ(tokens->token(), QStringLiteral("tok-b"));
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(listener.seen, (UserList{std::nullopt, QStringLiteral("b")}));
}

TEST_F(Overlap, signInFinishingAfterSignOut_leavesTheUserSignedOut)
{
    auto login = auth.login(QStringLiteral("a@example.com"), QStringLiteral("pw"));
    await(auth.signOut());
    transport->answer(0, signInReply("tok-a", "a"));
    // The login completes without an error; its late result is just not applied, because the
    // sign-out came after it was started.
    await(std::move(login));
    EXPECT_EQ(auth.currentUser(), std::nullopt);
    EXPECT_EQ(tokens->token(), std::nullopt);
}

TEST_F(Overlap, slowRestore_doesNotOverrideALaterSignIn)
{
    tokens->set(QStringLiteral("old-token"));
    auto restore = auth.restore();
    // The restore may need some turns of the event loop before it sends its request. Waiting for
    // it makes sure that the restore is number 0 and the login number 1.
    ASSERT_TRUE(runUntil([&] { return transport->callCount() == 1; }));
    auto login = auth.login(QStringLiteral("b@example.com"), QStringLiteral("pw"));
    transport->answer(1, signInReply("tok-b", "b"));
    await(std::move(login));
    transport->answer(0, qm::Json{{"id", "old-user"}});
    // The late reply is valid, yet the restore reports no user instead of old-user, as its result
    // no longer counts.
    EXPECT_EQ(await(std::move(restore)), std::nullopt);
    EXPECT_EQ(auth.currentUser()->id(), QStringLiteral("b"));
}

TEST_F(Overlap, restoreMeeting401AfterASignIn_doesNotSignOut)
{
    tokens->set(QStringLiteral("old-token"));
    auto restore = auth.restore();
    ASSERT_TRUE(runUntil([&] { return transport->callCount() == 1; }));
    auto login = auth.login(QStringLiteral("b@example.com"), QStringLiteral("pw"));
    transport->answer(1, signInReply("tok-b", "b"));
    await(std::move(login));
    // Met in time, a 401 would drop the token and sign out. This one speaks about old-token, while
    // the store already holds the token of b.
    transport->fail(0, std::make_exception_ptr(ApiError(401, QStringLiteral("invalid or expired token"))));
    EXPECT_EQ(await(std::move(restore)), std::nullopt);
    EXPECT_EQ(auth.currentUser()->id(), QStringLiteral("b"));
}

} // namespace
} // namespace qm::test

/*
 * Signs users in and out against the server and tells listeners who is signed in. Each operation
 * takes a number from begin() before its first await and checks isLatest() after waiting, so one
 * that was overtaken does not announce its outcome. Announcements go through announce(), which
 * records the user and feeds the broadcaster; a relay per authStateChanges() call passes them on,
 * starting with the user current at the time of listening.
 */
#include "data/remote/auth_repository_impl.h"

#include "data/remote/api_error.h"

#include <QDebug>

namespace qm {

// One authStateChanges stream: the current user when it is listened to, then
// whatever the broadcaster carries, until either side ends.
struct AuthRepositoryImpl::Relay {
    // Takes one listener, so each call of authStateChanges() needs a relay of its own.
    qm::StreamController<std::optional<AuthUser>> out{qm::StreamMode::SingleListener};
    qm::Subscription upstream;
    // Set when the listener cancels; the next authStateChanges() call then removes the relay.
    bool finished = false;
};

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<ApiTransport> transport, std::shared_ptr<TokenStore> tokens,
                                       qm::StreamController<std::optional<AuthUser>> broadcaster)
    : m_transport(std::move(transport)), m_tokens(std::move(tokens)), m_broadcaster(std::move(broadcaster))
{
}

AuthRepositoryImpl::~AuthRepositoryImpl()
{
    // The broadcaster may outlive this object, so the relays' subscriptions are ended explicitly.
    for (const auto& relay : m_relays)
        relay->upstream.cancel();
}

qm::Stream<std::optional<AuthUser>> AuthRepositoryImpl::authStateChanges()
{
    // Relays whose listener has gone are dropped here, outside their own hooks.
    std::erase_if(m_relays, [](const std::shared_ptr<Relay>& relay) { return relay->finished; });

    auto relay = std::make_shared<Relay>();
    // The hooks are stored inside the relay's own controller; a shared pointer captured there
    // would form a cycle and keep the relay alive for good.
    const std::weak_ptr<Relay> weak = relay;
    relay->out.setOnListen([this, weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        // Read on listening, not when the stream was requested, so a sign-in between the two is
        // seen. It goes out before the subscription below, which keeps it ahead of later changes.
        self->out.add(m_currentUser);
        // After dispose() a new listener still receives the last known user, and then the end of
        // the stream.
        if (m_broadcaster.isClosed()) {
            self->out.close();
            return;
        }
        self->upstream = m_broadcaster.stream().listen(
            [weak](const std::optional<AuthUser>& user) {
                if (const auto r = weak.lock(); r && !r->out.isClosed())
                    r->out.add(user);
            },
            [weak](std::exception_ptr error) {
                if (const auto r = weak.lock(); r && !r->out.isClosed())
                    r->out.addError(error);
            },
            [weak] {
                if (const auto r = weak.lock(); r && !r->out.isClosed())
                    r->out.close();
            });
    });
    relay->out.setOnCancel([weak] {
        if (const auto self = weak.lock()) {
            self->upstream.cancel();
            // Just a mark: erasing the relay here could destroy the controller whose hook is still
            // running.
            self->finished = true;
        }
    });
    m_relays.push_back(relay);
    return relay->out.stream();
}

void AuthRepositoryImpl::announce(const std::optional<AuthUser>& user)
{
    // Recorded before broadcasting, so whoever starts listening in response to the event already
    // gets the new user. It is also recorded once the broadcaster is closed.
    m_currentUser = user;
    if (!m_broadcaster.isClosed())
        m_broadcaster.add(user);
}

void AuthRepositoryImpl::dispose()
{
    if (!m_broadcaster.isClosed())
        m_broadcaster.close();
}

QCoro::Task<AuthUser> AuthRepositoryImpl::signIn(QString path, qm::Json body)
{
    const std::uint64_t operation = begin();
    // A 401 here means wrong credentials, not an expired session.
    const qm::Json reply = co_await m_transport->post(path, std::move(body), Unauthorized::MeansBadCredentials);

    const qm::Json* token = qm::json::presentValue(reply, "token");
    if (!token)
        throw ApiError(500, QStringLiteral("sign-in response carried no token"));
    const QString tokenText = qm::json::requiredText(reply, "token");
    // Decoded before anything is stored, so a broken reply changes nothing.
    const qm::Json* userJson = qm::json::presentValue(reply, "user");
    if (!userJson)
        qm::json::missing("user");
    const AuthUser user = AuthUser::fromJson(qm::json::requireObject(*userJson));

    // The caller still gets the user the server returned, but neither the token nor the current
    // user is touched.
    if (!isLatest(operation)) {
        qDebug().noquote() << "sign-in to" << path << "was overtaken by a later sign-in or sign-out; not adopted";
        co_return user;
    }
    co_await m_tokens->write(tokenText);
    // Checked again because another operation can begin while the write is awaited; if a sign-out
    // did, this user must not be announced after it.
    if (isLatest(operation))
        announce(user);
    co_return user;
}

QCoro::Task<AuthUser> AuthRepositoryImpl::login(QString email, QString password)
{
    qm::Json body = qm::Json::object();
    body["email"] = qm::json::toJson(email);
    body["password"] = qm::json::toJson(password);
    co_return co_await signIn(QStringLiteral("/auth/login"), std::move(body));
}

QCoro::Task<AuthUser> AuthRepositoryImpl::registerAccount(QString email, QString password, QString displayName)
{
    qm::Json body = qm::Json::object();
    body["email"] = qm::json::toJson(email);
    body["password"] = qm::json::toJson(password);
    const QString name = displayName.trimmed();
    // A name of blanks alone leaves the key out altogether, while " Ana " is sent as "Ana".
    if (!name.isEmpty())
        body["display_name"] = qm::json::toJson(name);
    co_return co_await signIn(QStringLiteral("/auth/register"), std::move(body));
}

QCoro::Task<AuthUser> AuthRepositoryImpl::signInAsGuest(QString nickname)
{
    qm::Json body = qm::Json::object();
    body["nickname"] = qm::json::toJson(nickname);
    co_return co_await signIn(QStringLiteral("/auth/guest"), std::move(body));
}

QCoro::Task<> AuthRepositoryImpl::signOut()
{
    const std::uint64_t operation = begin();
    // Awaited first, so listeners hear of the sign-out after the clearing has completed; if
    // clearing throws, nothing is announced.
    co_await m_tokens->clear();
    if (isLatest(operation))
        announce(std::nullopt);
}

QCoro::Task<std::optional<AuthUser>> AuthRepositoryImpl::restore()
{
    const std::uint64_t operation = begin();
    try {
        const std::optional<QString> token = co_await m_tokens->read();
        // Nothing is announced here, so the current user stays as it was.
        if (!token)
            co_return std::nullopt;
        const qm::Json reply = co_await m_transport->getJson(QStringLiteral("/auth/me"));
        const AuthUser user = AuthUser::fromJson(reply);
        // A sign-in begun during the request wins: this older answer is dropped and null returned.
        if (!isLatest(operation))
            co_return std::nullopt;
        announce(user);
        co_return user;
    } catch (const ApiError& error) {
        // Just a 401 announces that nobody is signed in. Other statuses, such as 0 when the server
        // cannot be reached, are logged, and this method leaves the stored token alone.
        if (error.statusCode() == 401) {
            // The transport has already cleared the token.
            if (isLatest(operation))
                announce(std::nullopt);
            co_return std::nullopt;
        }
        qDebug().noquote() << "restoring the sign-in failed:" << error.toString();
    } catch (...) {
        // Catches the rest, such as a failed token read or a reply that does not decode, so the
        // caller sees null instead of an exception.
        qDebug().noquote() << "restoring the sign-in failed:" << qm::errorText(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace qm

/*
 * Turns emails, passwords and nicknames into accounts and bearer tokens, held in three in-memory
 * maps. Registration and sign-in are split around the slow hash: the first half checks the input
 * and names a salt, the caller hashes the password with it, and the second half stores or compares
 * the hash and issues a token. The second halves look in the maps again, because other requests
 * may have run in between. Guests have no password, so they get an account and a token in one
 * call. Returned account pointers refer to map entries, which stay in place when others are added.
 */
#include "accounts.h"

#include "api_failure.h"
#include "display_name.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace devserver {

namespace {

constexpr int kMinPasswordLength = 8;
// Hashing is the costly part of a sign-in; no real password is longer.
constexpr int kMaxPasswordLength = 1024;
constexpr int kMaxEmailLength = 254;

// The buffer is filled in 32-bit words, so count must be a multiple of 4: 16 makes 4 words, while
// 18 would also make 4 and leave the last 2 bytes uninitialized.
QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

// Compares without an early exit, so timing tells nothing about the hash.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // A bit that differs in one position stays set through the rest of the loop, so 0 at the end
    // means that the two are equal.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}


} // namespace

// One salt is drawn per Accounts object and reused for unknown addresses, which have none of their
// own.
Accounts::Accounts() : m_unknownSalt(secureRandomBytes(16)) {}

QString Accounts::normalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

QString Accounts::issueToken(const QString& userId)
{
    // 32 random bytes become 64 hex characters. The map is keyed by token, so a new sign-in leaves
    // the user's earlier tokens working.
    const QString token = QString::fromLatin1(secureRandomBytes(32).toHex());
    m_userIdsByToken[token] = userId;
    return token;
}

Accounts::Registration Accounts::prepareRegistration(const QString& email, const QString& password,
                                                     const std::optional<QString>& displayName) const
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString normalized = normalizedEmail(email);
    if (normalized.size() > kMaxEmailLength || !shape.match(normalized).hasMatch())
        throw ApiFailure(422, QStringLiteral("invalid email address"));
    if (password.size() < kMinPasswordLength)
        throw ApiFailure(422, QStringLiteral("password must be at least %1 characters").arg(kMinPasswordLength));
    checkPasswordLength(password);
    QString name = checkedDisplayName(displayName.value_or(QString()), "display_name");
    // Refuses a taken address before the costly hash is made; nothing is reserved here, so
    // completeRegistration has to look again.
    if (m_idsByEmail.count(normalized))
        throw ApiFailure(409, QStringLiteral("an account with this email already exists"));
    if (name.isEmpty())
        name = normalized.section(QLatin1Char('@'), 0, 0);
    return {normalized, name, secureRandomBytes(16)};
}

Accounts::Session Accounts::completeRegistration(const Registration& registration, const QByteArray& passwordHash)
{
    // Another registration of the address may have finished while this one hashed.
    if (m_idsByEmail.count(registration.email))
        throw ApiFailure(409, QStringLiteral("an account with this email already exists"));
    Account account;
    account.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    account.email = registration.email;
    account.displayName = registration.displayName;
    account.salt = registration.salt;
    account.passwordHash = passwordHash;
    m_idsByEmail[registration.email] = account.id;
    // The id is copied first because the move on the next line may empty the account's strings.
    const QString id = account.id;
    m_accounts[id] = std::move(account);
    return {issueToken(id), &m_accounts[id]};
}

Accounts::SignIn Accounts::prepareSignIn(const QString& email) const
{
    const auto found = m_idsByEmail.find(normalizedEmail(email));
    if (found == m_idsByEmail.end())
        return {QString(), m_unknownSalt, QByteArray()};
    const Account& account = m_accounts.at(found->second);
    return {account.id, account.salt, account.passwordHash};
}

Accounts::Session Accounts::completeSignIn(const SignIn& signIn, const QByteArray& passwordHash)
{
    // One message for both causes, so that a caller cannot probe for accounts.
    const ApiFailure wrong(401, QStringLiteral("invalid email or password"));
    const auto found = m_accounts.find(signIn.accountId);
    const bool matches = constantTimeEquals(passwordHash, signIn.expectedHash);
    // For an unknown address both the id and the expected hash are empty; the id test refuses it
    // whatever the comparison said.
    if (signIn.accountId.isEmpty() || found == m_accounts.end() || !matches)
        throw wrong;
    return {issueToken(found->first), &found->second};
}

QString Accounts::guestName(const QString& nickname)
{
    const QString name = checkedDisplayName(nickname, "nickname");
    if (name.isEmpty())
        throw ApiFailure(422, QStringLiteral("nickname is required"));
    return name;
}

void Accounts::checkPasswordLength(const QString& password)
{
    if (password.size() > kMaxPasswordLength)
        throw ApiFailure(422, QStringLiteral("password must be at most %1 characters").arg(kMaxPasswordLength));
}

Accounts::Session Accounts::guest(const QString& name)
{
    // A guest has no email, hash or entry in m_idsByEmail, so sign-in cannot find it; it is
    // reached by its token or id.
    Account account;
    account.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    account.displayName = guestName(name);
    account.isGuest = true;
    const QString id = account.id;
    m_accounts[id] = std::move(account);
    return {issueToken(id), &m_accounts[id]};
}

const Account* Accounts::byToken(const QString& token) const
{
    const auto found = m_userIdsByToken.find(token);
    return found == m_userIdsByToken.end() ? nullptr : byId(found->second);
}

const Account* Accounts::byId(const QString& id) const
{
    const auto found = m_accounts.find(id);
    return found == m_accounts.end() ? nullptr : &found->second;
}

// Missing email and avatar are written as null, so the keys are present in either case. The salt
// and the hash are left out.
Json Accounts::userJson(const Account& account)
{
    Json user = Json::object();
    user["id"] = account.id.toStdString();
    user["email"] = account.email ? Json(account.email->toStdString()) : Json(nullptr);
    user["display_name"] = account.displayName.toStdString();
    user["avatar_url"] = account.avatarUrl ? Json(account.avatarUrl->toStdString()) : Json(nullptr);
    user["is_guest"] = account.isGuest;
    return user;
}

} // namespace devserver

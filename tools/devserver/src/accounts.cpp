#include "accounts.h"

#include "api_failure.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace devserver {

namespace {

constexpr int kMinPasswordLength = 8;
constexpr int kMaxNameLength = 40;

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
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void checkName(const QString& name, const char* field)
{
    if (name.size() > kMaxNameLength)
        throw ApiFailure(422, QStringLiteral("%1 must be at most %2 characters")
                                  .arg(QLatin1String(field))
                                  .arg(kMaxNameLength));
}

} // namespace

Accounts::Accounts(int passwordIterations) : m_iterations(passwordIterations) {}

QByteArray Accounts::hash(const QString& password, const QByteArray& salt) const
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              m_iterations, 32);
}

QString Accounts::issueToken(const QString& userId)
{
    const QString token = QString::fromLatin1(secureRandomBytes(32).toHex());
    m_userIdsByToken[token] = userId;
    return token;
}

std::pair<QString, const Account*> Accounts::registerAccount(const QString& email, const QString& password,
                                                             const std::optional<QString>& displayName)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString normalized = email.trimmed().toLower();
    if (!shape.match(normalized).hasMatch())
        throw ApiFailure(422, QStringLiteral("invalid email address"));
    if (password.size() < kMinPasswordLength)
        throw ApiFailure(422, QStringLiteral("password must be at least %1 characters").arg(kMinPasswordLength));
    QString name = displayName.value_or(QString()).trimmed();
    checkName(name, "display_name");
    if (m_idsByEmail.count(normalized))
        throw ApiFailure(409, QStringLiteral("an account with this email already exists"));
    if (name.isEmpty())
        name = normalized.section(QLatin1Char('@'), 0, 0);

    Account account;
    account.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    account.email = normalized;
    account.displayName = name;
    account.salt = secureRandomBytes(16);
    account.passwordHash = hash(password, account.salt);
    m_idsByEmail[normalized] = account.id;
    const QString id = account.id;
    m_accounts[id] = std::move(account);
    return {issueToken(id), &m_accounts[id]};
}

std::pair<QString, const Account*> Accounts::login(const QString& email, const QString& password)
{
    const auto found = m_idsByEmail.find(email.trimmed().toLower());
    // One message for both causes, so that a caller cannot probe for accounts.
    const ApiFailure wrong(401, QStringLiteral("invalid email or password"));
    if (found == m_idsByEmail.end())
        throw wrong;
    const Account& account = m_accounts.at(found->second);
    if (!constantTimeEquals(hash(password, account.salt), account.passwordHash))
        throw wrong;
    return {issueToken(account.id), &account};
}

std::pair<QString, const Account*> Accounts::guest(const QString& nickname)
{
    const QString name = nickname.trimmed();
    if (name.isEmpty())
        throw ApiFailure(422, QStringLiteral("nickname is required"));
    checkName(name, "nickname");
    Account account;
    account.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    account.displayName = name;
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

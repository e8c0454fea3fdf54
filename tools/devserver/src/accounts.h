#pragma once
// Accounts of the development server: registered users with salted password
// hashes, guests, and the bearer tokens handed out at sign-in.

#include "devserver/http_message.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace devserver {

struct Account {
    QString id;
    std::optional<QString> email;    // lower case; none for guests
    QString displayName;
    std::optional<QString> avatarUrl;
    bool isGuest = false;
    QByteArray salt;
    QByteArray passwordHash;
};

class Accounts {
public:
    explicit Accounts(int passwordIterations);

    // Each gives the new token and the account; throws ApiFailure.
    std::pair<QString, const Account*> registerAccount(const QString& email, const QString& password,
                                                       const std::optional<QString>& displayName);
    std::pair<QString, const Account*> login(const QString& email, const QString& password);
    std::pair<QString, const Account*> guest(const QString& nickname);

    const Account* byToken(const QString& token) const;
    const Account* byId(const QString& id) const;

    // The AuthUser shape.
    static Json userJson(const Account& account);

private:
    QString issueToken(const QString& userId);
    QByteArray hash(const QString& password, const QByteArray& salt) const;

    int m_iterations;
    std::map<QString, Account> m_accounts;        // by id
    std::map<QString, QString> m_idsByEmail;      // lower-case email to id
    std::map<QString, QString> m_userIdsByToken;
};

} // namespace devserver

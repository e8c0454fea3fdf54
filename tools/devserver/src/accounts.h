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

// Registration and sign-in come in two steps around the slow password hash
// (made elsewhere, off the event thread): prepare names the salt to hash
// with, complete checks the hash and gives the new token and the account.
// Every step throws ApiFailure.
class Accounts {
public:
    using Session = std::pair<QString, const Account*>;

    Accounts();

    struct Registration {
        QString email;          // normalized
        QString displayName;
        QByteArray salt;
    };
    Registration prepareRegistration(const QString& email, const QString& password,
                                     const std::optional<QString>& displayName) const;
    Session completeRegistration(const Registration& registration, const QByteArray& passwordHash);

    // An unknown address gets a salt and hash of its own too, so that it
    // costs the same work as a wrong password and answers the same.
    struct SignIn {
        QString accountId;      // empty for an unknown address
        QByteArray salt;
        QByteArray expectedHash;
    };
    SignIn prepareSignIn(const QString& email) const;
    Session completeSignIn(const SignIn& signIn, const QByteArray& passwordHash);

    // Checks the nickname only.
    static QString guestName(const QString& nickname);
    // A password past the longest allowed is refused before it is hashed.
    static void checkPasswordLength(const QString& password);
    Session guest(const QString& name);

    const Account* byToken(const QString& token) const;
    const Account* byId(const QString& id) const;

    // The AuthUser shape.
    static Json userJson(const Account& account);

    // The lower-case form sign-in limits and lookups use.
    static QString normalizedEmail(const QString& email);

private:
    QString issueToken(const QString& userId);

    QByteArray m_unknownSalt;
    std::map<QString, Account> m_accounts;        // by id
    std::map<QString, QString> m_idsByEmail;      // lower-case email to id
    std::map<QString, QString> m_userIdsByToken;
};

} // namespace devserver

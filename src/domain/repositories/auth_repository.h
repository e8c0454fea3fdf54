#pragma once
// Who is signed in to the team server, and the ways to change it.

#include "domain/models/auth_user.h"

#include "qm/streams.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // A new stream per call: first the user at the moment of listening (none
    // when signed out), then every change.
    virtual qm::Stream<std::optional<AuthUser>> authStateChanges() = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;

    // The texts go out as given; trimming is the caller's.
    virtual QCoro::Task<AuthUser> login(QString email, QString password) = 0;
    // ("register" is a reserved word.)
    virtual QCoro::Task<AuthUser> registerAccount(QString email, QString password, QString displayName) = 0;
    virtual QCoro::Task<AuthUser> signInAsGuest(QString nickname) = 0;
    virtual QCoro::Task<> signOut() = 0;
};

} // namespace qm

#pragma once
// Sign-in against the team server, with the token in the token store.
//
// Operations may overlap; the one started last decides who is signed in. An
// earlier restore or sign-in that completes after a later sign-in or
// sign-out neither stores its token nor announces its user.

#include "data/remote/api_transport.h"
#include "data/remote/token_store.h"
#include "domain/repositories/auth_repository.h"

#include "qm/streams.h"

#include <memory>
#include <vector>

namespace qm {

class AuthRepositoryImpl final : public AuthRepository {
public:
    // The broadcaster (a broadcast stream controller) delivers every change.
    AuthRepositoryImpl(std::shared_ptr<ApiTransport> transport, std::shared_ptr<TokenStore> tokens,
                       qm::StreamController<std::optional<AuthUser>> broadcaster);
    ~AuthRepositoryImpl() override;

    qm::Stream<std::optional<AuthUser>> authStateChanges() override;
    std::optional<AuthUser> currentUser() const override { return m_currentUser; }

    QCoro::Task<AuthUser> login(QString email, QString password) override;
    QCoro::Task<AuthUser> registerAccount(QString email, QString password, QString displayName) override;
    QCoro::Task<AuthUser> signInAsGuest(QString nickname) override;
    QCoro::Task<> signOut() override;

    // The sign-in of an earlier run; never fails, gives none when nobody is
    // signed in afterwards.
    QCoro::Task<std::optional<AuthUser>> restore();
    // Ends every listener's stream; later changes only set the current user.
    void dispose();

private:
    struct Relay;

    QCoro::Task<AuthUser> signIn(QString path, qm::Json body);
    void announce(const std::optional<AuthUser>& user);
    std::uint64_t begin() { return ++m_latest; }
    bool isLatest(std::uint64_t operation) const { return operation == m_latest; }

    std::shared_ptr<ApiTransport> m_transport;
    std::shared_ptr<TokenStore> m_tokens;
    qm::StreamController<std::optional<AuthUser>> m_broadcaster;
    std::optional<AuthUser> m_currentUser;
    std::uint64_t m_latest = 0;
    std::vector<std::shared_ptr<Relay>> m_relays;
};

} // namespace qm

#pragma once
// The team entry screens' world: the shared screen world whose team server is
// the development server on loopback (or a scripted responder), reached
// through the application's own transport and repositories, with the sign-in
// token kept in memory.

#include "support/screen_world.h"

#include "support/remote_fixture.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_config.h"
#include "domain/models/auth_user.h"

#include <QNetworkAccessManager>

#include <memory>
#include <vector>

namespace qm::test {

inline std::vector<qm::Override> teamServerAt(const QString& baseUrl, const std::shared_ptr<FakeTokenStore>& tokens)
{
    std::vector<qm::Override> overrides;
    overrides.push_back(apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(baseUrl, {})));
    overrides.push_back(tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(tokens)));
    return overrides;
}

struct EntryWorld {
    explicit EntryWorld(const QString& baseUrl)
        : tokens(std::make_shared<FakeTokenStore>()), world(teamServerAt(baseUrl, tokens))
    {
        // As at start-up: the stored sign-in is restored before anyone signs in.
        auth();
        ScreenWorld::settle();
    }

    std::shared_ptr<AuthRepository> auth() { return world.container().read(authRepositoryProvider); }
    // Signs in through the application's repository, as the sign-in screen does.
    AuthUser signInAsGuest(const QString& nickname)
    {
        const AuthUser user = await(auth()->signInAsGuest(nickname));
        ScreenWorld::settle();
        return user;
    }
    AuthUser registerAccount(const QString& email, const QString& name)
    {
        const AuthUser user = await(auth()->registerAccount(email, QStringLiteral("password1"), name));
        ScreenWorld::settle();
        return user;
    }

    std::shared_ptr<FakeTokenStore> tokens;
    ScreenWorld world;
};

// The development server with other members of the team on it.
struct LiveTeam {
    LiveServer server;
    QNetworkAccessManager http;
    std::unique_ptr<TeamMember> member()
    {
        return std::make_unique<TeamMember>(http, server.baseUrl());
    }
};

} // namespace qm::test

// The team server's revisions: which paths count as which kind, a write that
// went through moves its kind on and a failed one does not, and a provider
// that reads a kind without watching its revision is refused.

#include "support/remote_fixture.h"

#include "data/providers/remote_data_providers.h"

#include "qm/errors.h"
#include "qm/state.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace remote_writes_test {

using qm::test::await;

TEST(RemoteKinds, eachPathCountsForTheKindsOfDataItReadsOrWrites)
{
    struct Case {
        const char* path;
        QList<RemoteWriteKind> kinds;
    };
    const std::vector<Case> cases{
        {"/rooms", {RemoteWriteKind::room}},
        {"/rooms/join", {RemoteWriteKind::room}},
        {"/rooms/r1", {RemoteWriteKind::room}},
        {"/rooms/r1/ready", {RemoteWriteKind::room}},
        {"/rooms/r1/roles", {RemoteWriteKind::roles}},
        {"/opportunities/o1/experiments", {RemoteWriteKind::experiments}},
        {"/opportunities/o1/experiments?state=open", {RemoteWriteKind::experiments}},
        {"/experiments/e1/outcome", {RemoteWriteKind::checkIns, RemoteWriteKind::experiments}},
        {"/me/team-check-ins", {RemoteWriteKind::checkIns}},
        {"/sessions/s1/phase", {}},
        {"/session-cards/c1/answers", {}},
        {"/auth/me", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remoteKindsOf(QString::fromLatin1(c.path)), c.kinds) << c.path;
}

// Reads the room's roles as a cached provider does, counting its reads.
int rolesReads = 0;
const qm::FutureProvider<int> followingRolesProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        ref.watch(remoteRevisionProvider(RemoteWriteKind::roles));
        co_await ref.watch(apiTransportProvider)->getJson(QStringLiteral("/rooms/r1/roles"));
        co_return ++rolesReads;
    },
    {.name = "followingRolesProvider"});

const qm::FutureProvider<int> unfollowingCheckInsProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        co_await ref.watch(apiTransportProvider)->getJson(QStringLiteral("/me/team-check-ins"));
        co_return 0;
    },
    {.name = "unfollowingCheckInsProvider"});

class RemoteRevisions : public ::testing::Test {
protected:
    Responder responder;
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container{
        {apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(responder.baseUrl(), QString())),
         tokenStoreProvider.overrideWithValue(std::make_shared<FakeTokenStore>(QStringLiteral("tok")))},
        &scheduler};

    void SetUp() override { rolesReads = 0; }
    QCoro::Task<qm::Json> post(const char* path)
    {
        return container.read(apiTransportProvider)->post(QString::fromLatin1(path), qm::Json::object());
    }
};

TEST_F(RemoteRevisions, aWriteThatWentThroughMovesItsKindOnAndAFailedOneDoesNot)
{
    EXPECT_EQ(await(container.readFuture(followingRolesProvider)), 1);

    // Another kind, and a failed write of the kind: the cached read stays.
    await(post("/rooms/r1/ready"));
    responder.reply(500, R"({"error":"boom"})");
    EXPECT_ANY_THROW(await(post("/rooms/r1/roles")));
    EXPECT_EQ(await(container.readFuture(followingRolesProvider)), 1);
    EXPECT_EQ(container.read(remoteRevisionProvider(RemoteWriteKind::roles)), 0u);
    EXPECT_EQ(container.read(remoteRevisionProvider(RemoteWriteKind::room)), 1u);

    await(post("/rooms/r1/roles"));
    EXPECT_EQ(await(container.readFuture(followingRolesProvider)), 2);

    // Heard from the realtime channel: the same.
    container.read(remoteWritesProvider)->heard(RemoteWriteKind::roles);
    EXPECT_EQ(await(container.readFuture(followingRolesProvider)), 3);
}

TEST_F(RemoteRevisions, aProviderThatReadsAKindWithoutWatchingItsRevisionIsRefused)
{
    const std::size_t before = responder.requests().size();
    try {
        await(container.readFuture(unfollowingCheckInsProvider));
        ADD_FAILURE() << "the read went through";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("unfollowingCheckInsProvider read the server's checkIns without watching their revision"));
    }
    // Refused before it was sent; outside a provider's build the read is free.
    EXPECT_EQ(responder.requests().size(), before);
    await(container.read(apiTransportProvider)->getJson(QStringLiteral("/me/team-check-ins")));
    EXPECT_EQ(responder.requests().size(), before + 1);
}

} // namespace remote_writes_test
} // namespace qm::test

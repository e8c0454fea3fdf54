#include "data/remote/prefs_token_store.h"

#include "qm/prefs.h"
#include "qm/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quill {
namespace {

using qm::test::await;

const QString kLegacyKey = QStringLiteral("quillmere.auth_token");
const QString kSecret = QStringLiteral("auth_token");

// Protected storage that can be told to fail its writes.
class FlakySecrets final : public qm::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await m_inner.read(key); }
    QCoro::Task<> write(QString key, QString secret) override
    {
        if (failWrites)
            throw qm::IoError(QStringLiteral("keychain locked"));
        co_await m_inner.write(key, secret);
    }
    QCoro::Task<> remove(QString key) override { co_await m_inner.remove(key); }
    const qm::MemorySecretStore& inner() const { return m_inner; }
    bool failWrites = false;

private:
    qm::MemorySecretStore m_inner;
};

class TokenStoreTest : public ::testing::Test {
protected:
    TokenStoreTest()
    {
        prefs = std::make_unique<qm::Prefs>(dir.path(), clock);
    }

    PrefsTokenStore makeStore()
    {
        return PrefsTokenStore(*prefs, [this] {
            ++opened;
            return secrets;
        });
    }

    QByteArray prefsFile() const
    {
        QFile file(prefs->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    qm::FakeClock clock;
    std::unique_ptr<qm::Prefs> prefs;
    std::shared_ptr<qm::MemorySecretStore> secrets = std::make_shared<qm::MemorySecretStore>();
    int opened = 0;
};

TEST_F(TokenStoreTest, freshInstall_readsNone)
{
    PrefsTokenStore store = makeStore();
    EXPECT_EQ(await(store.read()), std::nullopt);
}

TEST_F(TokenStoreTest, tokenOfAnEarlierInstallation_isMovedIntoProtectedStorage)
{
    prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
    PrefsTokenStore store = makeStore();
    EXPECT_EQ(await(store.read()), QStringLiteral("legacy-token"));
    EXPECT_EQ(secrets->contents().at(kSecret), QStringLiteral("legacy-token"));
    EXPECT_FALSE(prefs->contains(kLegacyKey));
    EXPECT_FALSE(prefsFile().contains("legacy-token"));
}

TEST_F(TokenStoreTest, legacyTokenNextToAProtectedOne_isDroppedAndTheProtectedOneKept)
{
    await(secrets->write(kSecret, QStringLiteral("protected-token")));
    prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
    PrefsTokenStore store = makeStore();
    EXPECT_EQ(await(store.read()), QStringLiteral("protected-token"));
    EXPECT_FALSE(prefs->contains(kLegacyKey));
}

TEST_F(TokenStoreTest, signOutBeforeAnyRead_leavesNoTokenAnywhere)
{
    prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
    PrefsTokenStore store = makeStore();
    await(store.clear());
    EXPECT_TRUE(secrets->contents().empty());
    EXPECT_FALSE(prefs->contains(kLegacyKey));
    EXPECT_EQ(await(store.read()), std::nullopt);
}

TEST_F(TokenStoreTest, migration_happensOncePerRun)
{
    PrefsTokenStore store = makeStore();
    EXPECT_EQ(await(store.read()), std::nullopt);
    // A value appearing later under the old key is not looked at again.
    prefs->setString(kLegacyKey, QStringLiteral("late"));
    await(store.write(QStringLiteral("new-token")));
    EXPECT_TRUE(prefs->contains(kLegacyKey));
    EXPECT_EQ(secrets->contents().at(kSecret), QStringLiteral("new-token"));
}

TEST_F(TokenStoreTest, readAfterWriteOrClear_comesFromTheCache)
{
    PrefsTokenStore store = makeStore();
    await(store.write(QStringLiteral("abc")));
    const int operations = secrets->operationCount();
    EXPECT_EQ(await(store.read()), QStringLiteral("abc"));
    EXPECT_EQ(secrets->operationCount(), operations);
    await(store.clear());
    EXPECT_EQ(await(store.read()), std::nullopt);
    EXPECT_EQ(secrets->operationCount(), operations + 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(TokenStoreTest, firstRead_readsStorageOnceThenCaches)
{
    await(secrets->write(kSecret, QStringLiteral("stored")));
    PrefsTokenStore store = makeStore();
    const int before = secrets->operationCount();
    EXPECT_EQ(await(store.read()), QStringLiteral("stored"));
    EXPECT_EQ(await(store.read()), QStringLiteral("stored"));
    EXPECT_EQ(secrets->operationCount(), before + 1);
}

TEST_F(TokenStoreTest, token_isNeverWrittenToThePreferences)
{
    PrefsTokenStore store = makeStore();
    await(store.write(QStringLiteral("very-secret-token")));
    EXPECT_FALSE(prefsFile().contains("very-secret-token"));
    EXPECT_FALSE(prefs->contains(kLegacyKey));
}

TEST_F(TokenStoreTest, overlappingFirstOperations_moveTheLegacyTokenOnce)
{
    prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
    PrefsTokenStore store = makeStore();
    auto first = store.read();
    auto second = store.read();
    EXPECT_EQ(await(std::move(first)), QStringLiteral("legacy-token"));
    EXPECT_EQ(await(std::move(second)), QStringLiteral("legacy-token"));
    EXPECT_FALSE(prefs->contains(kLegacyKey));
}

TEST(PrefsTokenStoreFailure, failedWrite_reachesTheCallerAndTheCacheKeepsTheNewToken)
{
    QTemporaryDir dir;
    qm::FakeClock clock;
    qm::Prefs prefs(dir.path(), clock);
    auto secrets = std::make_shared<FlakySecrets>();
    secrets->failWrites = true;
    PrefsTokenStore store(prefs, [secrets] { return secrets; });
    EXPECT_THROW(await(store.write(QStringLiteral("abc"))), qm::IoError);
    EXPECT_EQ(await(store.read()), QStringLiteral("abc"));
    EXPECT_TRUE(secrets->inner().contents().empty());
}

} // namespace
} // namespace quill

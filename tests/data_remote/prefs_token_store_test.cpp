/*
 * Checks how PrefsTokenStore keeps one sign-in token across its in-memory cache, a secret store
 * opened through a callback, and an older entry in the preferences. The first operation on a store
 * deals with that older entry: it is moved into the secret store, dropped, or left where it is
 * when nothing can hold it safely. Tests put tokens directly into the preferences or the secret
 * store, call read, write or clear, and then inspect both places. Later groups repeat this without
 * protected storage and with failing writes, and check the entry name derived from the data
 * folder.
 */
#include "data/local/data_folder.h"
#include "data/remote/prefs_token_store.h"

#include "qm/prefs.h"
#include "qm/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

using qm::test::await;

// The plain preferences entry that a migration empties; kSecret below is the name the token has
// inside the secret store.
const QString kLegacyKey = QStringLiteral("quillmere.auth_token");
const QString kSecret = QStringLiteral("auth_token");

// Protected storage that can be told to fail its writes.
class FlakySecrets final : public qm::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await m_inner.read(key); }
    QCoro::Task<> write(QString key, QString secret) override
    {
        // Thrown before the inner store is touched, so a failed write leaves nothing behind.
        // Inside a coroutine the exception reaches the caller when the task is awaited.
        if (failWrites)
            throw qm::IoError(QStringLiteral("keychain locked"));
        co_await m_inner.write(key, secret);
    }
    QCoro::Task<> remove(QString key) override { co_await m_inner.remove(key); }
    bool isProtected() const override { return true; }
    // Lets a test see what was really stored without asking the token store, whose cache could
    // answer instead.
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

    // The callback counts how often the secret store is opened. It captures the fixture, so the
    // returned store must not outlive it.
    PrefsTokenStore makeStore()
    {
        return PrefsTokenStore(*prefs, [this] {
            ++opened;
            return secrets;
        });
    }

    // Reads the bytes on disk, not the values Prefs holds in memory, so a token left in the file
    // is noticed. A file that cannot be opened gives an empty array.
    QByteArray prefsFile() const
    {
        QFile file(prefs->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    qm::FakeClock clock;
    // Declared after dir and clock because it is built from both and must be destroyed before
    // them.
    std::unique_ptr<qm::Prefs> prefs;
    std::shared_ptr<qm::MemorySecretStore> secrets =
        std::make_shared<qm::MemorySecretStore>(qm::MemorySecretStore::Standing::AsProtected);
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
    // Removing the key in memory is not enough: the token must also have left the file by the time
    // read() returns.
    EXPECT_FALSE(prefsFile().contains("legacy-token"));
}

TEST_F(TokenStoreTest, legacyTokenNextToAProtectedOne_isDroppedAndTheProtectedOneKept)
{
    // Written straight to the secret store, before any token store exists. The older entry must
    // not overwrite it and is only removed.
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
    // Here clear() is the first operation, so the older entry has not been dealt with yet. If only
    // the secret store were emptied, the read below would bring "legacy-token" back.
    await(store.clear());
    EXPECT_TRUE(secrets->contents().empty());
    EXPECT_FALSE(prefs->contains(kLegacyKey));
    EXPECT_EQ(await(store.read()), std::nullopt);
}

TEST_F(TokenStoreTest, migration_happensOncePerRun)
{
    PrefsTokenStore store = makeStore();
    // This read settles the migration for the life of the store, even though it found nothing.
    // That is why "late" survives the write below.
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
    // Counted after the write, so the read adds nothing and clear() adds one. The read after
    // clear() adds nothing either: "no token" is cached as an answer, distinct from "not read
    // yet".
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
    // Taken after the seeding write. Two reads cost one operation, so looking for an older entry
    // costs the secret store nothing when there is none.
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
    // QCoro tasks start when they are created, so both reads are begun before either is awaited.
    // Both must give the token, although only one of them can find the older entry to move.
    auto first = store.read();
    auto second = store.read();
    EXPECT_EQ(await(std::move(first)), QStringLiteral("legacy-token"));
    EXPECT_EQ(await(std::move(second)), QStringLiteral("legacy-token"));
    EXPECT_FALSE(prefs->contains(kLegacyKey));
}

// A machine without protected storage: every call finds none, as the system
// keychain does without a keychain service.
class NoProtectedStorage final : public qm::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Throws, so the co_return after it is not reached. It is still needed: it makes the
        // function a coroutine, which delivers the exception through the task and not at the call.
        unavailable();
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        unavailable();
        co_return;
    }
    QCoro::Task<> remove(QString) override
    {
        unavailable();
        co_return;
    }
    bool isProtected() const override { return true; }

private:
    [[noreturn]] static void unavailable() { throw qm::SecretStoreUnavailable(QStringLiteral("no keychain service")); }
};

// Each call wraps a new unavailable store in a new fallback, so no secret carries over from one
// token store to the next.
std::shared_ptr<qm::SecretStore> machineWithoutProtectedStorage()
{
    return std::make_shared<qm::MemoryFallbackSecretStore>(std::make_unique<NoProtectedStorage>());
}

TEST_F(TokenStoreTest, withoutProtectedStorage_theLegacyTokenStaysAndItsUserStaysSignedIn)
{
    prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
    // Each pass stands for one run of the program: the token store and its secrets are new, and
    // only the preferences persist. Run 2 finds the token because run 1 left it in place.
    for (int run = 1; run <= 2; ++run) {
        PrefsTokenStore store(*prefs, machineWithoutProtectedStorage);
        EXPECT_EQ(await(store.read()), QStringLiteral("legacy-token")) << "run " << run;
        EXPECT_EQ(prefs->getString(kLegacyKey), QStringLiteral("legacy-token")) << "run " << run;
    }
}

TEST_F(TokenStoreTest, withoutProtectedStorage_aNewTokenOrASignOutDropsTheLegacyOne)
{
    for (const bool signOut : {false, true}) {
        // Set again in each pass, since the pass before has removed it.
        prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
        PrefsTokenStore store(*prefs, machineWithoutProtectedStorage);
        EXPECT_EQ(await(store.read()), QStringLiteral("legacy-token"));
        if (signOut)
            await(store.clear());
        else
            await(store.write(QStringLiteral("new-token")));
        EXPECT_FALSE(prefs->contains(kLegacyKey)) << signOut;
        // Looks for "token" followed by a quote, which covers the older key as well as both
        // values, as all three end in "token".
        EXPECT_FALSE(prefsFile().contains("token\"")) << signOut;
        EXPECT_EQ(await(store.read()), signOut ? std::nullopt : std::optional(QStringLiteral("new-token")));
    }
}

TEST_F(TokenStoreTest, withoutProtectedStorage_aSignOutBeforeAnyReadLeavesNoTokenAnywhere)
{
    prefs->setString(kLegacyKey, QStringLiteral("legacy-token"));
    PrefsTokenStore store(*prefs, machineWithoutProtectedStorage);
    // No read comes first, so clear() itself must remove the older entry even though the secret
    // store is unavailable.
    await(store.clear());
    EXPECT_FALSE(prefs->contains(kLegacyKey));
    EXPECT_EQ(await(store.read()), std::nullopt);
}

TEST(PrefsTokenStoreFailure, legacyTokenWhoseMoveFails_staysForTheNextRun)
{
    QTemporaryDir dir;
    qm::FakeClock clock;
    qm::Prefs prefs(dir.path(), clock);
    prefs.setString(kLegacyKey, QStringLiteral("legacy-token"));
    auto secrets = std::make_shared<FlakySecrets>();
    secrets->failWrites = true;
    PrefsTokenStore failing(prefs, [secrets] { return secrets; });
    // The older entry may be removed only once the write has succeeded. Removing it first would
    // lose the only copy of the token here.
    EXPECT_THROW(await(failing.read()), qm::IoError);
    EXPECT_EQ(prefs.getString(kLegacyKey), QStringLiteral("legacy-token"));

    secrets->failWrites = false;
    // A second token store over the same preferences plays the next run and completes the move
    // that failed before.
    PrefsTokenStore next(prefs, [secrets] { return secrets; });
    EXPECT_EQ(await(next.read()), QStringLiteral("legacy-token"));
    EXPECT_EQ(secrets->inner().contents().at(kSecret), QStringLiteral("legacy-token"));
    EXPECT_FALSE(prefs.contains(kLegacyKey));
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
    // The cache takes the new token although storage refused it, so the user stays signed in for
    // as long as this store lives. The empty inner store shows that nothing was saved.
    EXPECT_EQ(await(store.read()), QStringLiteral("abc"));
    EXPECT_TRUE(secrets->inner().contents().empty());
}

TEST(PrefsTokenStoreService, eachNamedDataFolderSignsInUnderItsOwnEntry)
{
    const QString standard = QStringLiteral("/home/a/.local/share/Quillmere");
    const auto serviceFor = [&standard](const QString& variable) {
        return PrefsTokenStore::secretServiceFor(DataFolder::resolve(variable, standard));
    };
    // The machine's own copy keeps the entry earlier versions wrote.
    EXPECT_EQ(serviceFor(QString()), QStringLiteral("Quillmere"));
    // A folder other than the standard one has its path added in brackets, so two copies of the
    // program do not share a token.
    EXPECT_EQ(serviceFor(QStringLiteral("/tmp/player-2")), QStringLiteral("Quillmere (/tmp/player-2)"));
    EXPECT_NE(serviceFor(QStringLiteral("/tmp/player-3")), serviceFor(QStringLiteral("/tmp/player-2")));
    // The trailing slash makes a different string but the same folder, so it must still give the
    // plain name.
    EXPECT_EQ(serviceFor(standard + QLatin1Char('/')), QStringLiteral("Quillmere"));
}

} // namespace
} // namespace qm

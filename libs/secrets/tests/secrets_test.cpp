/*
 * Checks two secret stores through awaited write, read and remove calls: one that keeps secrets in
 * memory, and one that wraps a protected store and moves to memory when that store is unavailable.
 * A scripted inner store either forwards each call to its own memory store or throws, and counts
 * the attempts. A capturing Qt message handler shows what was logged meanwhile. Together they
 * separate a missing service, which is absorbed, from other failures, which must reach the caller.
 */
#include "qm/secrets.h"
#include "qm/testsupport.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A protected store whose every call fails the way the test says, or works.
class ScriptedStore final : public qm::SecretStore {
public:
    enum class Mode { Works, Unavailable, Broken };
    explicit ScriptedStore(Mode mode) : m_mode(mode) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Runs before the inner store is touched, so a failing call changes nothing. Inside a
        // coroutine the exception is kept in the task and surfaces when it is awaited.
        check();
        co_return co_await m_inner.read(key);
    }
    QCoro::Task<> write(QString key, QString secret) override
    {
        check();
        co_await m_inner.write(key, secret);
    }
    QCoro::Task<> remove(QString key) override
    {
        check();
        co_await m_inner.remove(key);
    }
    // True in every mode, so a false answer from the wrapper reflects its own switch to memory.
    bool isProtected() const override { return true; }
    int calls() const { return m_calls; }

private:
    void check()
    {
        // Counted before any throw, so failed attempts show up in calls() too.
        ++m_calls;
        if (m_mode == Mode::Unavailable)
            throw qm::SecretStoreUnavailable(QStringLiteral("no keychain service"));
        if (m_mode == Mode::Broken)
            throw qm::IoError(QStringLiteral("keychain locked"));
    }
    Mode m_mode;
    qm::MemorySecretStore m_inner;
    int m_calls = 0;
};

// Collects debug lines while alive.
class DebugLines {
public:
    DebugLines() { m_previous = qInstallMessageHandler(&DebugLines::handle); s_lines = {}; }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // Static because Qt takes a plain function pointer, hence the static list. The message type is
    // ignored, so an empty list means nothing of any level was logged.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_lines.append(message); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

using qm::test::await;

TEST(MemorySecretStore, writeReadRemove_roundTrips)
{
    qm::MemorySecretStore store;
    EXPECT_EQ(await(store.read(QStringLiteral("token"))), std::nullopt);
    await(store.write(QStringLiteral("token"), QStringLiteral("abc")));
    EXPECT_EQ(await(store.read(QStringLiteral("token"))), QStringLiteral("abc"));
    await(store.remove(QStringLiteral("token")));
    // Removing a key that is already gone must succeed quietly.
    await(store.remove(QStringLiteral("token")));
    EXPECT_EQ(await(store.read(QStringLiteral("token"))), std::nullopt);
    // Misses count as well: three reads, one write and two removes make 6.
    EXPECT_EQ(store.operationCount(), 6);
    EXPECT_FALSE(store.isProtected());
    EXPECT_TRUE(qm::MemorySecretStore(qm::MemorySecretStore::Standing::AsProtected).isProtected());
}

TEST(MemoryFallbackSecretStore, workingProtectedStore_isUsedAndNothingIsSaid)
{
    DebugLines debug;
    auto inner = std::make_unique<ScriptedStore>(ScriptedStore::Mode::Works);
    // Taken before the move, which leaves inner null; usable only while the wrapper keeps the
    // object alive.
    ScriptedStore* protectedStore = inner.get();
    qm::MemoryFallbackSecretStore store(std::move(inner));
    await(store.write(QStringLiteral("token"), QStringLiteral("abc")));
    EXPECT_EQ(await(store.read(QStringLiteral("token"))), QStringLiteral("abc"));
    EXPECT_EQ(protectedStore->calls(), 2);
    EXPECT_FALSE(store.inMemory());
    EXPECT_TRUE(store.isProtected());
    EXPECT_TRUE(debug.lines().isEmpty());
}

TEST(MemoryFallbackSecretStore, noProtectedStorage_keepsSecretsInMemoryAndSaysSoOnce)
{
    DebugLines debug;
    auto inner = std::make_unique<ScriptedStore>(ScriptedStore::Mode::Unavailable);
    ScriptedStore* protectedStore = inner.get();
    qm::MemoryFallbackSecretStore store(std::move(inner));

    // The write that meets the missing storage is not lost.
    await(store.write(QStringLiteral("token"), QStringLiteral("abc")));
    EXPECT_TRUE(store.inMemory());
    EXPECT_FALSE(store.isProtected());
    EXPECT_EQ(await(store.read(QStringLiteral("token"))), QStringLiteral("abc"));
    await(store.remove(QStringLiteral("token")));
    EXPECT_EQ(await(store.read(QStringLiteral("token"))), std::nullopt);

    // Asked once; after that the run stays in memory.
    EXPECT_EQ(protectedStore->calls(), 1);
    ASSERT_EQ(debug.lines().size(), 1);
    EXPECT_TRUE(debug.lines().first().contains(QStringLiteral("kept in memory for this run only")));
    EXPECT_TRUE(debug.lines().first().contains(QStringLiteral("no keychain service")));
    // The log line may give the reason but must not leak the secret.
    EXPECT_FALSE(debug.lines().first().contains(QStringLiteral("abc")));
}

TEST(MemoryFallbackSecretStore, otherStorageFailure_reachesTheCallerAndDoesNotFallBack)
{
    qm::MemoryFallbackSecretStore store(std::make_unique<ScriptedStore>(ScriptedStore::Mode::Broken));
    EXPECT_THROW(await(store.write(QStringLiteral("token"), QStringLiteral("abc"))), qm::IoError);
    // Still throws after the failed write, so the error is not hidden behind an empty result from
    // memory.
    EXPECT_THROW(await(store.read(QStringLiteral("token"))), qm::IoError);
    EXPECT_FALSE(store.inMemory());
}

} // namespace

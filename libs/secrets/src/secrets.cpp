/*
 * Keeps secrets in the system keychain or in memory, with a wrapper that moves from the first to
 * the second. A keychain operation first makes sure a service is reachable, then runs one
 * QtKeychain job and turns its error into a missing value, SecretStoreUnavailable or IoError. Only
 * SecretStoreUnavailable makes the wrapper switch, and the switch is not undone, so a value the
 * protected store already held is no longer found through it.
 */
#include "qm/secrets.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>

#include <qt6keychain/keychain.h>

#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#define QM_SECRETS_DBUS 1
#endif

namespace qm {

// ---------------------------------------------------------------- memory

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    ++m_operations;
    const auto found = m_secrets.find(key);
    if (found == m_secrets.end())
        co_return std::nullopt;
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return QString(found->second);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString secret)
{
    ++m_operations;
    m_secrets[key] = std::move(secret);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    ++m_operations;
    m_secrets.erase(key);
    co_return;
}

// ---------------------------------------------------------------- keychain

namespace {

// Decides between falling back and failing: these two errors lead to memory storage, while others,
// such as a denied access, surface as IoError.
bool meansUnavailable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

// Starts the job and waits for it. The job is ours (no auto-delete) and is
// deleted later, not from inside its own finished signal.
QCoro::Task<> run(QKeychain::Job* job)
{
    // With auto-delete on, the job would destroy itself after finishing, and callers still read
    // error() and the data from it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // QPointer turns null when the job is destroyed, so a loss during the wait ends in an
    // exception and not in a stale pointer.
    QPointer<QKeychain::Job> guard(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (!guard)
        throw IoError(QStringLiteral("keychain job vanished"));
}

[[noreturn]] void raise(const char* what, QKeychain::Job& job)
{
    const QString message = QStringLiteral("keychain %1 failed: %2").arg(QLatin1String(what), job.errorString());
    if (meansUnavailable(job.error()))
        throw SecretStoreUnavailable(message);
    throw IoError(message);
}

#ifdef QM_SECRETS_DBUS
// The keychain library reports a missing secret service on the session bus
// as an unspecific error, so look for one first: the freedesktop secret
// service or a KDE wallet, running or startable on demand.
QCoro::Task<bool> keychainServiceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    static const QStringList services{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                      QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
    // ListNames covers services already running, ListActivatableNames those the bus can start. A
    // failed or empty reply skips to the next list, and two failures count as not reachable.
    for (const char* method : {"ListNames", "ListActivatableNames"}) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QLatin1String(method));
        const QDBusMessage reply = co_await bus.asyncCall(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const QStringList names = reply.arguments().first().toStringList();
        for (const QString& service : services) {
            if (names.contains(service))
                co_return true;
        }
    }
    co_return false;
}
#else
// Without D-Bus there is nothing to look up, so a missing keychain shows only through the job's
// own error.
QCoro::Task<bool> keychainServiceReachable()
{
    co_return true;
}
#endif

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<> KeychainSecretStore::requireService()
{
    if (!m_serviceChecked) {
        // The answer, even a negative one, is kept for the life of this store: a service started
        // later goes unnoticed. The flag is set after the await, so a check that throws is tried
        // again next time.
        m_serviceReachable = co_await keychainServiceReachable();
        m_serviceChecked = true;
    }
    if (!m_serviceReachable)
        throw SecretStoreUnavailable(QStringLiteral("no keychain service on the session bus"));
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    co_await requireService();
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get());
    // A missing entry is an ordinary answer here and must be told apart before the general error
    // check below.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        raise("read", *job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString secret)
{
    co_await requireService();
    std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        raise("write", *job);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    co_await requireService();
    std::unique_ptr<QKeychain::DeletePasswordJob, JobDeleter> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        raise("remove", *job);
}

// ---------------------------------------------------------------- fallback

MemoryFallbackSecretStore::MemoryFallbackSecretStore(std::unique_ptr<SecretStore> protectedStore)
    : m_protected(std::move(protectedStore))
{
}

void MemoryFallbackSecretStore::fallBack(const SecretStoreUnavailable& cause)
{
    // The debug line appears once even when several operations waiting on the protected store fail
    // in turn.
    if (m_inMemory)
        return;
    m_inMemory = true;
    qDebug().noquote() << "secrets: no protected storage on this machine (" + cause.message()
                              + "); secrets are kept in memory for this run only";
}

QCoro::Task<std::optional<QString>> MemoryFallbackSecretStore::read(QString key)
{
    if (!m_inMemory) {
        try {
            co_return co_await m_protected->read(key);
        } catch (const SecretStoreUnavailable& cause) {
            // co_await is not allowed inside a catch handler, so the handler only switches over
            // and the memory read follows after it.
            fallBack(cause);
        }
    }
    co_return co_await m_memory.read(key);
}

QCoro::Task<> MemoryFallbackSecretStore::write(QString key, QString secret)
{
    if (!m_inMemory) {
        try {
            // key and secret are passed without moving, since the same values are needed below
            // when this write fails.
            co_await m_protected->write(key, secret);
            co_return;
        } catch (const SecretStoreUnavailable& cause) {
            fallBack(cause);
        }
    }
    co_await m_memory.write(key, secret);
}

QCoro::Task<> MemoryFallbackSecretStore::remove(QString key)
{
    if (!m_inMemory) {
        try {
            // An IoError passes through to the caller and leaves the protected store in use.
            co_await m_protected->remove(key);
            co_return;
        } catch (const SecretStoreUnavailable& cause) {
            fallBack(cause);
        }
    }
    co_await m_memory.remove(key);
}

std::unique_ptr<SecretStore> openSecretStore(const QString& service)
{
    // Nothing is checked yet: the first operation finds out whether the keychain is there, and
    // until then isProtected() is true.
    return std::make_unique<MemoryFallbackSecretStore>(std::make_unique<KeychainSecretStore>(service));
}

} // namespace qm

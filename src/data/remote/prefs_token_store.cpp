#include "data/remote/prefs_token_store.h"

#include "data/local/data_folder.h"

#include "qm/prefs.h"

#include <QDebug>

namespace qm {

namespace {

QString secretKey()
{
    return QString::fromLatin1(PrefsTokenStore::kSecretKey);
}

QString legacyKey()
{
    return QString::fromLatin1(PrefsTokenStore::kLegacyPreferenceKey);
}

} // namespace

QString PrefsTokenStore::secretServiceFor(const DataFolder& folder)
{
    const QString standard = QString::fromLatin1(kSecretService);
    return folder.chosen ? QStringLiteral("%1 (%2)").arg(standard, folder.path) : standard;
}

PrefsTokenStore::PrefsTokenStore(qm::Prefs& prefs, StorageOpener openStorage)
    : m_prefs(prefs), m_openStorage(std::move(openStorage))
{
    if (!m_openStorage)
        m_openStorage = [] {
            return std::shared_ptr<qm::SecretStore>(qm::openSecretStore(secretServiceFor(DataFolder::current())));
        };
}

qm::SecretStore& PrefsTokenStore::storage()
{
    if (!m_storage)
        m_storage = m_openStorage();
    return *m_storage;
}

QCoro::Task<> PrefsTokenStore::migrateOnce()
{
    if (m_migration == Migration::Done)
        co_return;
    if (m_migration == Migration::Running) {
        co_await qm::firstOf(m_migrated.stream());
        co_return;
    }
    m_migration = Migration::Running;
    std::exception_ptr failure;
    try {
        if (const auto legacy = m_prefs.getString(legacyKey())) {
            qm::SecretStore& secrets = storage();
            if (!co_await secrets.read(secretKey()))
                co_await secrets.write(secretKey(), *legacy);
            // Out of the plain-text file only once the token is safe in
            // protected storage: a store that keeps it in memory forgets it at
            // exit, and the user would be signed out for good.
            if (secrets.isProtected()) {
                m_prefs.remove(legacyKey());
            } else {
                m_legacyKept = true;
                qDebug() << "token store: no protected storage, so the token of an earlier installation stays"
                            " under its old preference until it is replaced or cleared";
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // One attempt per run; a failure reaches the operation that made it.
    m_migration = Migration::Done;
    m_migrated.add(true);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> PrefsTokenStore::read()
{
    // Copies throughout: QCoro moves from an lvalue handed to co_return,
    // which would empty the cache.
    if (m_loaded)
        co_return std::optional<QString>(m_cached);
    co_await migrateOnce();
    if (m_loaded)
        co_return std::optional<QString>(m_cached);
    const std::optional<QString> stored = co_await storage().read(secretKey());
    // A write or clear that started meanwhile has the newer value.
    if (!m_loaded) {
        m_cached = stored;
        m_loaded = true;
    }
    co_return std::optional<QString>(m_cached);
}

QCoro::Task<> PrefsTokenStore::write(QString token)
{
    m_cached = token;
    m_loaded = true;
    co_await migrateOnce();
    dropKeptLegacyToken();
    co_await storage().write(secretKey(), token);
}

QCoro::Task<> PrefsTokenStore::clear()
{
    m_cached.reset();
    m_loaded = true;
    co_await migrateOnce();
    dropKeptLegacyToken();
    co_await storage().remove(secretKey());
}

void PrefsTokenStore::dropKeptLegacyToken()
{
    // A new token or a sign-out ends the old token's use.
    if (!m_legacyKept)
        return;
    m_prefs.remove(legacyKey());
    m_legacyKept = false;
}

} // namespace qm

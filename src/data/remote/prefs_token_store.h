#pragma once
// The token store of the application: the token in protected storage (the
// system keychain), cached in memory after the first use. A token that an
// earlier installation left in the preferences is moved into protected
// storage by the first operation of the run, and the preference removed once
// the token is there. Where the machine has no protected storage, the token
// is used from memory for the run and the preference stays, so its user stays
// signed in, until a new token or a sign-out replaces it.

#include "data/remote/token_store.h"

#include "qm/secrets.h"
#include "qm/streams.h"

#include <functional>
#include <memory>

namespace qm {
class Prefs;
struct DataFolder;
}

namespace qm {

class PrefsTokenStore final : public TokenStore {
public:
    // Where earlier installations kept the token, in plain text.
    static constexpr const char* kLegacyPreferenceKey = "quillmere.auth_token";
    // The name of the token in protected storage.
    static constexpr const char* kSecretKey = "auth_token";
    static constexpr const char* kSecretService = "Quillmere";

    // The service the token is kept under for a data folder: kSecretService
    // for the standard one; a folder named by QUILLMERE_DATA_DIR has an entry
    // of its own, so that each copy signs in as its own person.
    static QString secretServiceFor(const DataFolder& folder);

    using StorageOpener = std::function<std::shared_ptr<qm::SecretStore>()>;

    // The preferences must outlive the store. The opener runs at the first
    // operation; by default it opens the machine's protected storage, under the current data folder's service.
    explicit PrefsTokenStore(qm::Prefs& prefs, StorageOpener openStorage = {});

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> clear() override;

private:
    enum class Migration { NotStarted, Running, Done };

    qm::SecretStore& storage();
    QCoro::Task<> migrateOnce();
    void dropKeptLegacyToken();

    qm::Prefs& m_prefs;
    StorageOpener m_openStorage;
    std::shared_ptr<qm::SecretStore> m_storage;
    std::optional<QString> m_cached;
    bool m_loaded = false;
    Migration m_migration = Migration::NotStarted;
    // The old preference still holds the token: no protected storage took it.
    bool m_legacyKept = false;
    // Tells operations that arrived during the move that it has ended.
    qm::StreamController<bool> m_migrated{qm::StreamMode::Broadcast};
};

} // namespace qm

#pragma once
// Protected secret storage: small secrets (a bearer token) kept by the
// operating system's per-user secret store, never in a plain file.
//
// openSecretStore gives the store of the machine: the system keychain
// (QtKeychain, with its plain-text fallback switched off). Where the machine
// has no protected storage at all, secrets live in memory only, for the run,
// and one debug line says so; they are never written anywhere in the clear.
//
// Every operation is a QCoro task on the calling thread.

#include "qm/errors.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace qm {

// The machine offers no protected storage (no keychain service, or the
// platform has none). Other storage failures are IoError.
class SecretStoreUnavailable : public Failure {
public:
    using Failure::Failure;
    QString kind() const override { return QStringLiteral("SecretStoreUnavailable"); }
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret stored under the key, or none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString secret) = 0;
    // Removing a missing key succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Whether what was written is kept in protected storage beyond this run.
    virtual bool isProtected() const = 0;
};

// Secrets in memory; for tests, and where no protected storage exists.
class MemorySecretStore final : public SecretStore {
public:
    // A test may let the store stand in for protected storage.
    enum class Standing { MemoryOnly, AsProtected };
    explicit MemorySecretStore(Standing standing = Standing::MemoryOnly) : m_standing(standing) {}

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;
    bool isProtected() const override { return m_standing == Standing::AsProtected; }

    // What is stored right now, for tests.
    const std::map<QString, QString>& contents() const { return m_secrets; }
    // How many read, write and remove calls were made, for tests.
    int operationCount() const { return m_operations; }

private:
    Standing m_standing;
    std::map<QString, QString> m_secrets;
    int m_operations = 0;
};

// The system keychain under a service name. Throws SecretStoreUnavailable
// when the machine has no keychain service, IoError for other failures.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;
    bool isProtected() const override { return true; }

private:
    QCoro::Task<> requireService();

    QString m_service;
    bool m_serviceChecked = false;
    bool m_serviceReachable = false;
};

// Forwards to a protected store until it reports SecretStoreUnavailable; from
// then on, for the rest of the run, keeps secrets in memory (carrying over the
// value whose write met the failure) and says so in one debug line.
class MemoryFallbackSecretStore final : public SecretStore {
public:
    explicit MemoryFallbackSecretStore(std::unique_ptr<SecretStore> protectedStore);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;
    // False once it keeps secrets in memory.
    bool isProtected() const override { return !m_inMemory; }

    bool inMemory() const { return m_inMemory; }

private:
    void fallBack(const SecretStoreUnavailable& cause);

    std::unique_ptr<SecretStore> m_protected;
    MemorySecretStore m_memory;
    bool m_inMemory = false;
};

// The protected storage of this machine under the service name.
std::unique_ptr<SecretStore> openSecretStore(const QString& service);

} // namespace qm

#pragma once
// PBKDF2 password hashes on a small pool of worker threads, so that the event
// thread keeps serving while a sign-in is checked. Results come back on the
// thread that owns the hasher, from its event loop; jobs still queued when the
// hasher is destroyed are finished first and their results dropped.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace devserver {

class PasswordHasher {
public:
    // onHash, when set, runs as each hash begins, on the thread that hashes.
    PasswordHasher(int iterations, int threads, int maxQueued, std::function<void()> onHash = {});
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // The hash on the calling thread.
    QByteArray hashNow(const QString& password, const QByteArray& salt) const;
    // The hash on a worker; false (and done never called) when maxQueued jobs
    // are waiting already.
    bool hashLater(const QString& password, const QByteArray& salt, std::function<void(QByteArray)> done);

private:
    int m_iterations;
    int m_maxQueued;
    std::function<void()> m_onHash;
    int m_queued = 0;
    // Declared before the pool: the pool's destructor waits for the workers,
    // whose results are posted to this object.
    QObject m_home;
    QThreadPool m_pool;
};

} // namespace devserver

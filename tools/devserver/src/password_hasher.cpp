#include "password_hasher.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QPasswordDigestor>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace devserver {

namespace {

// Hashing takes whole cores for a while: on a busy machine the event thread
// comes first. (Only somewhat lower: lower still, a sign-in on a machine busy
// building takes many seconds.)
void lowerPriority()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        lowered = true;
    }
#endif
}

} // namespace

PasswordHasher::PasswordHasher(int iterations, int threads, int maxQueued, std::function<void()> onHash)
    : m_iterations(iterations), m_maxQueued(maxQueued), m_onHash(std::move(onHash))
{
    m_pool.setMaxThreadCount(std::max(1, threads));
}

PasswordHasher::~PasswordHasher()
{
    // Jobs not yet started are dropped; only the running ones are waited for.
    m_pool.clear();
    m_pool.waitForDone();
}

QByteArray PasswordHasher::hashNow(const QString& password, const QByteArray& salt) const
{
    if (m_onHash)
        m_onHash();
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, m_iterations, 32);
}

bool PasswordHasher::hashLater(const QString& password, const QByteArray& salt, std::function<void(QByteArray)> done)
{
    if (m_queued >= m_maxQueued)
        return false;
    ++m_queued;
    QObject* home = &m_home;
    const QByteArray utf8 = password.toUtf8();
    const int iterations = m_iterations;
    m_pool.start([this, home, utf8, salt, iterations, done = std::move(done)]() mutable {
        lowerPriority();
        if (m_onHash)
            m_onHash();
        QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, utf8, salt, iterations, 32);
        QMetaObject::invokeMethod(
            home,
            [this, hash = std::move(hash), done = std::move(done)] {
                --m_queued;
                done(hash);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace devserver

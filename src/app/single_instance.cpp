/*
 * Takes a non-blocking flock on a file in the given folder, and builds the window shown when
 * another copy has it. The constructor settles the outcome once; the descriptor it keeps open
 * carries the lock until the destructor.
 */
#include "app/single_instance.h"

#include "core/widgets/buttons.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qm {

SingleInstanceLock::SingleInstanceLock(const QString& folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock after this process ends.
    if (QDir().mkpath(folder))
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Also reached when the folder could not be made, as m_fd is then still -1.
    if (m_fd < 0) {
        qDebug().noquote() << QStringLiteral("single instance: cannot open %1 (%2); starting without the check")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        m_held = true;
        return;
    }
    // The lock belongs to the open file and ends with the process, however it ends.
    m_held = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

SingleInstanceLock::~SingleInstanceLock()
{
    // The file itself stays, and the next start opens it again.
    if (m_fd >= 0)
        ::close(m_fd);
}

AlreadyRunningNotice::AlreadyRunningNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("already_running"));
    setWindowTitle(QStringLiteral("Vesk"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* message = new QLabel(kMessage, this);
    message->setObjectName(QStringLiteral("already_running_message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    column->addWidget(message);
    // A bare close would name the button variable here, hence this->.
    auto* close = new KitButton(QStringLiteral("Close"), ButtonVariant::filled, [this] { this->close(); }, this);
    close->setObjectName(QStringLiteral("already_running_close"));
    column->addWidget(close);
}

} // namespace qm

#include "data/local/box_folder.h"

#include "data/local/data_folder.h"

#include "qm/boxstore.h"
#include "qm/errors.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace qm {

namespace {

bool holdsBox(const qm::BoxStore& store, const QString& name)
{
    return QFile::exists(store.dataFilePath(name)) || QFile::exists(store.compactFilePath(name));
}

bool holdsAny(const qm::BoxStore& store, const QStringList& boxes)
{
    return std::any_of(boxes.begin(), boxes.end(), [&store](const QString& name) { return holdsBox(store, name); });
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw qm::IoError(QStringLiteral("cannot open the folder %1 to sync it").arg(folder));
    const int result = ::fsync(fd);
    ::close(fd);
    if (result != 0)
        throw qm::IoError(QStringLiteral("cannot sync the folder %1").arg(folder));
}

// Writes the whole file through a synced temporary renamed into place.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw qm::IoError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qm::IoError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

} // namespace

QString BoxFolder::appData()
{
    return DataFolder::current().path;
}

QString BoxFolder::legacy()
{
    // A folder named for a second copy starts empty: what an earlier version
    // left in the documents folder belongs to the machine's own copy.
    if (DataFolder::current().chosen)
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString BoxFolder::settle(const QString& target, const QString& legacy, const QStringList& boxes,
                          const qm::Clock& clock)
{
    if (legacy.isEmpty() || QDir::cleanPath(target) == QDir::cleanPath(legacy))
        return target;
    const qm::BoxStore to(target, clock);
    const qm::BoxStore from(legacy, clock);
    const QString marker = QDir(target).filePath(QLatin1String(kMovingMarker));
    const bool resuming = QFile::exists(marker);
    if (!resuming && (holdsAny(to, boxes) || !holdsAny(from, boxes)))
        return target;

    std::vector<QString> moved;
    try {
        if (!QDir().mkpath(target))
            throw qm::IoError(QStringLiteral("cannot create the folder %1").arg(target));
        writeWhole(marker, QByteArray("moving the boxes from ") + QFile::encodeName(legacy) + '\n');
        // Open boxes hold their locks: no other instance writes them meanwhile.
        std::vector<std::unique_ptr<qm::Box>> open;
        for (const QString& name : boxes) {
            if (!holdsBox(from, name))
                continue;
            open.push_back(from.open(name));
            writeWhole(to.dataFilePath(name), readWhole(from.dataFilePath(name)));
            moved.push_back(name);
        }
        syncFolder(target);
        // Every box is whole in the target: from here on it is the store.
        if (!QFile::remove(marker))
            throw qm::IoError(QStringLiteral("cannot remove %1").arg(marker));
        syncFolder(target);
        for (const QString& name : moved) {
            if (!QFile::remove(from.dataFilePath(name)) || !QFile::remove(from.lockFilePath(name)))
                qDebug().noquote() << QStringLiteral("moving the boxes: could not remove the old copy of box \"%1\" in %2")
                                          .arg(name, legacy);
        }
        qDebug().noquote() << QStringLiteral("moved the boxes %1 from %2 to %3")
                                  .arg(QStringList(moved.begin(), moved.end()).join(QStringLiteral(", ")), legacy,
                                       target);
        return target;
    } catch (...) {
        qDebug().noquote() << QStringLiteral("moving the boxes from %1 to %2 failed, keeping them where they are: %3")
                                  .arg(legacy, target, qm::errorText(std::current_exception()));
        // The legacy boxes are untouched and still the store: drop every copy
        // of them, also one left by an earlier move cut short.
        for (const QString& name : boxes) {
            if (holdsBox(from, name))
                QFile::remove(to.dataFilePath(name));
        }
        QFile::remove(marker);
        return legacy;
    }
}

} // namespace qm

/*
 * Chooses the data folder from the environment variable, falling back to the standard location.
 */
#include "data/local/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace qm {

DataFolder DataFolder::current()
{
    return resolve(qEnvironmentVariable(kVariable),
                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

DataFolder DataFolder::resolve(const QString& variable, const QString& standard)
{
    const QString named = variable.trimmed();
    if (named.isEmpty())
        return {standard, false};
    const QString path = QDir::cleanPath(QDir(named).absolutePath());
    // Both sides are cleaned first, so naming the standard folder with a trailing slash still
    // leaves chosen false.
    return {path, path != QDir::cleanPath(standard)};
}

} // namespace qm

/*
 * Turns asset paths into file paths under one root folder. The root is the folder given to
 * setRoot, or, while that is empty, one worked out from the location of the running module on each
 * call.
 */
#include "data/local/asset_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace qm {

namespace {

const QString kAssetsPrefix = QStringLiteral("assets/");

QString g_root;

// The folder of the binary this code is linked into: app.so in the product.
QString moduleDir()
{
#if defined(Q_OS_UNIX)
    // Looking up this function's own address yields the library that contains it, even when a
    // different executable loaded that library.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleDir), &info) != 0 && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

} // namespace

QString AssetLocator::defaultRoot()
{
    return QDir(moduleDir()).filePath(QStringLiteral(QM_ASSETS_SUBDIR));
}

QString AssetLocator::root()
{
    return g_root.isEmpty() ? defaultRoot() : g_root;
}

void AssetLocator::setRoot(const QString& folder)
{
    g_root = folder;
}

QString AssetLocator::resolve(const QString& root, const QString& path)
{
    // "assets/cards/see.json" loses its first 7 characters and becomes "cards/see.json".
    const QString inside = path.startsWith(kAssetsPrefix) ? path.mid(kAssetsPrefix.size()) : path;
    return QDir(root).filePath(inside);
}

QString AssetLocator::resolve(const QString& path)
{
    return resolve(root(), path);
}

} // namespace qm

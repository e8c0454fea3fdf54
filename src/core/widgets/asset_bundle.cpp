#include "core/widgets/asset_bundle.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoroTimer>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

#include <chrono>

namespace qm {

namespace {

QString g_root;

// The folder of the binary this code is linked into: app.so in the product.
QString moduleDir()
{
#if defined(Q_OS_UNIX)
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleDir), &info) != 0 && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

} // namespace

QString AssetBundle::root()
{
    if (!g_root.isEmpty())
        return g_root;
    return QDir(moduleDir()).filePath(QStringLiteral(QM_ASSETS_SUBDIR));
}

void AssetBundle::setRoot(const QString& folder)
{
    g_root = folder;
}

QString AssetBundle::resolve(const QString& path)
{
    const QString inside = path.startsWith(QStringLiteral("assets/")) ? path.mid(7) : path;
    return QDir(root()).filePath(inside);
}

QCoro::Task<std::optional<QByteArray>> AssetBundle::load(QString path)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QFile file(resolve(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "asset load failed:" << path << file.errorString();
        co_return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qDebug().noquote() << "asset load failed:" << path << file.errorString();
        co_return std::nullopt;
    }
    co_return bytes;
}

} // namespace qm

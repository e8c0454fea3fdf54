/*
 * Reads a whole file into memory from the path AssetLocator resolves, logging a failed open or
 * read and giving no value for it.
 */
#include "core/widgets/asset_bundle.h"

#include "data/local/asset_locator.h"

#include <QCoroTimer>
#include <QDebug>
#include <QFile>

#include <chrono>

namespace qm {

QCoro::Task<std::optional<QByteArray>> AssetBundle::load(QString path)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QFile file(AssetLocator::resolve(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "asset load failed:" << path << file.errorString();
        co_return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // An empty array alone could mean an empty file, so the device's error state decides.
    if (file.error() != QFileDevice::NoError) {
        qDebug().noquote() << "asset load failed:" << path << file.errorString();
        co_return std::nullopt;
    }
    co_return bytes;
}

} // namespace qm

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

// The files delivered with the application, found by AssetLocator. Loads
// finish on a later turn of the event loop, never inside the call; a missing
// or unreadable file gives none.
struct AssetBundle {
    static QCoro::Task<std::optional<QByteArray>> load(QString path);
};

} // namespace qm

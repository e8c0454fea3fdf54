#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

// The files delivered with the application (the assets folder beside the
// module). Loads finish on a later turn of the event loop, never inside the
// call; a missing or unreadable file gives none.
struct AssetBundle {
    // The folder asset paths start from; tests point it at fixtures.
    static QString root();
    static void setRoot(const QString& folder);
    static QString resolve(const QString& path);

    static QCoro::Task<std::optional<QByteArray>> load(QString path);
};

} // namespace qm

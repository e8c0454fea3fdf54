#pragma once
// Where the files delivered with the application are: the folder named
// assets beside the module (app.so in the product, the executable in a test),
// unless a test or tool points the application at another folder.

#include <QString>

namespace qm {

struct AssetLocator {
    AssetLocator() = delete;

    // The assets folder beside the module.
    static QString defaultRoot();
    // The folder asset paths such as "assets/cards/see.json" start from: the
    // one set, else the default.
    static QString root();
    // Points every later look-up at the folder; "" goes back to the default.
    static void setRoot(const QString& folder);

    // The file of the asset path under the folder; the "assets/" in front is
    // optional ("assets/cards/see.json" and "cards/see.json" are one file).
    static QString resolve(const QString& root, const QString& path);
    // The same under root().
    static QString resolve(const QString& path);
};

} // namespace qm

#pragma once

#include <QString>

namespace qm {

// The folder of this copy's own data: the session boxes, the preferences and
// the single-instance lock; the sign-in token's entry in protected storage
// follows it too. The environment variable QUILLMERE_DATA_DIR names another
// folder, so that a second copy on the same machine runs as another person
// (a second player of a team session) without touching the first one's data.
struct DataFolder {
    static constexpr const char* kVariable = "QUILLMERE_DATA_DIR";

    // Absolute, without a trailing "/".
    QString path;
    // True when the variable named a folder other than the standard one.
    bool chosen = false;

    // From the environment; else the desktop's application data folder
    // (QStandardPaths::AppDataLocation).
    static DataFolder current();
    // The same rule for given values: a blank variable leaves the standard
    // folder; a relative one is taken from the working folder.
    static DataFolder resolve(const QString& variable, const QString& standard);
};

} // namespace qm

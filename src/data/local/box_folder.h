#pragma once

#include "qm/time.h"

#include <QString>
#include <QStringList>

namespace qm {

// Where the session store keeps its boxes: the desktop's application data
// folder, private to the app as a phone's application documents folder is.
// Earlier versions kept the boxes directly in the user's documents folder;
// the first start that finds boxes only there moves them over, once.
struct BoxFolder {
    // The application data folder (DataFolder).
    static QString appData();
    // Where earlier versions kept the boxes: the documents folder itself;
    // none when QUILLMERE_DATA_DIR names the data folder.
    static QString legacy();

    // The folder to open the boxes in. When the target holds none of the
    // boxes and the legacy folder holds some, they are moved: each legacy box
    // is opened (so that its lock is held, a compaction left half done is
    // settled and a torn tail is cut), copied into the target through a
    // synced temporary file renamed into place, and only once every copy is
    // in place are the legacy files removed. A move that fails leaves the
    // legacy boxes as they were and answers the legacy folder, so the store
    // keeps working where it was; a move cut short by a crash is done again
    // from the start at the next start (a marker file in the target says so).
    static QString settle(const QString& target, const QString& legacy, const QStringList& boxes,
                          const qm::Clock& clock);

    // The marker left in the target while a move is under way.
    static constexpr const char* kMovingMarker = "boxes-moving";
};

} // namespace qm

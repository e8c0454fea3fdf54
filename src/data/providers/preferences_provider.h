#pragma once

#include "qm/prefs.h"
#include "qm/state.h"

#include <QString>

#include <memory>

namespace qm {

// The one preferences store of the application, in its support folder. Every
// reader and writer of preferences goes through this one instance: two stores
// on the same file would overwrite each other's keys.
extern const qm::Provider<std::shared_ptr<qm::Prefs>> preferencesProvider;

// The application's support folder (where the preferences file lives).
QString applicationSupportFolder();

} // namespace qm

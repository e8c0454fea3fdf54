#include "data/providers/preferences_provider.h"

#include "data/local/data_folder.h"

#include "qm/time.h"

namespace qm {

QString applicationSupportFolder()
{
    return DataFolder::current().path;
}

const qm::Provider<std::shared_ptr<qm::Prefs>> preferencesProvider(
    [](qm::Ref&) {
        // The clock only names a corrupt file set aside; it lives as long as
        // the process.
        static const qm::SystemClock clock;
        return std::make_shared<qm::Prefs>(applicationSupportFolder(), clock);
    },
    {.name = "preferencesProvider"});

} // namespace qm

/*
 * Defines the shared media settings provider, whose initial value is a default-constructed
 * MediaSettings.
 */
#include "core/theme/media_settings.h"

namespace qm {

const qm::StateProvider<MediaSettings> mediaSettingsProvider([](qm::Ref&) { return MediaSettings{}; },
                                                             {.name = "mediaSettingsProvider"});

} // namespace qm

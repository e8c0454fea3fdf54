#include "core/theme/media_settings.h"

namespace quill {

const qm::StateProvider<MediaSettings> mediaSettingsProvider([](qm::Ref&) { return MediaSettings{}; },
                                                             {.name = "mediaSettingsProvider"});

} // namespace quill

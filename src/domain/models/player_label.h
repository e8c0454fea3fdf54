#pragma once

#include <QString>

namespace qm {

// The name a person goes by on screen: the display name when it is not blank
// (as given, blanks kept), else "Player", which also names someone not known.
QString playerLabel(const QString& displayName = QString());

} // namespace qm

/*
 * Picks the name to show, using "Player" when trimming leaves nothing.
 */
#include "domain/models/player_label.h"

namespace qm {

QString playerLabel(const QString& displayName)
{
    return displayName.trimmed().isEmpty() ? QStringLiteral("Player") : displayName;
}

} // namespace qm

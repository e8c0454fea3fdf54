#pragma once
// The rule every display name and nickname follows: at most 40 characters
// as seen (grapheme clusters, as the app's fields count them),
// no control characters and no text-direction controls (which would turn
// the text around it in the other members' views), and something visible.

#include "api_failure.h"

#include "qm/graphemes.h"

#include <QString>

namespace devserver {

constexpr int kMaxDisplayNameLength = 40;

// The name trimmed; throws ApiFailure 422 naming the field. An empty name
// passes (each caller has its own fallback for it).
inline QString checkedDisplayName(const QString& name, const char* field)
{
    const QString trimmed = name.trimmed();
    const QLatin1String what(field);
    if (qm::graphemeCount(trimmed) > kMaxDisplayNameLength)
        throw ApiFailure(422, QStringLiteral("%1 must be at most %2 characters").arg(what).arg(kMaxDisplayNameLength));
    bool visible = trimmed.isEmpty();
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool direction = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069);
        if (c.category() == QChar::Other_Control || direction)
            throw ApiFailure(422, QStringLiteral("%1 must not contain control or text-direction characters").arg(what));
        visible = visible || !(c.isSpace() || c.category() == QChar::Other_Format);
    }
    if (!visible)
        throw ApiFailure(422, QStringLiteral("%1 must have a visible character").arg(what));
    return trimmed;
}

} // namespace devserver

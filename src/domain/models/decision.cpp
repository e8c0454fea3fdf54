/*
 * Parses an optional decision text, passing absence through as no decision.
 */
#include "domain/models/decision.h"

namespace qm {

std::optional<Decision> DecisionX::tryParse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return fromValueName<Decision>(*text);
}

} // namespace qm

#include "domain/models/decision.h"

namespace quill {

std::optional<Decision> DecisionX::tryParse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return fromValueName<Decision>(*text);
}

} // namespace quill

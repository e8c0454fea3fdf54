#pragma once
// A hash of record ids (session, answer, insight and item ids) for the
// standard unordered containers. Qt's string hash is keyed and slow on this
// build's baseline, and the derived figures look ids up by the thousand; ids
// come from the user's own store and need no protection from crafted keys.

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace qm {

struct IdHash {
    std::size_t operator()(const QString& id) const noexcept
    {
        return std::hash<std::u16string_view>()(
            std::u16string_view(reinterpret_cast<const char16_t*>(id.utf16()), std::size_t(id.size())));
    }
};

} // namespace qm

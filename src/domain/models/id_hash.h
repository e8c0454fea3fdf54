#pragma once
// A hash of record ids (session, answer, insight and item ids) and of the
// keys they are stored under, for the standard unordered containers. Qt's
// string hash is keyed and slow on this build's baseline, and the derived
// figures look ids up by the thousand; ids come from the user's own store
// and need no protection from crafted keys.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace qm {

// Not noexcept on purpose: for a hash that may throw, libstdc++ keeps each
// key's hash in its node, so a look-up compares hashes before it compares
// strings and walking a bucket never hashes a stored key again. Without it
// every look-up in a table of a few thousand sessions compared and hashed
// the neighbours' ids as well, which grew with the table's size.
struct IdHash {
    std::size_t operator()(const QString& id) const
    {
        return std::hash<std::u16string_view>()(
            std::u16string_view(reinterpret_cast<const char16_t*>(id.utf16()), std::size_t(id.size())));
    }
    std::size_t operator()(const QByteArray& storedKey) const
    {
        return std::hash<std::string_view>()(std::string_view(storedKey.constData(), std::size_t(storedKey.size())));
    }
};

} // namespace qm

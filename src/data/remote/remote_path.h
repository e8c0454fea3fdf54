#pragma once
// Ids put into request paths and queries travel percent-encoded, so that an
// id holding "/", "?", "&" or "#" cannot reach another resource. Ordinary ids
// (letters, digits, "-", "_", ".", "~") are unchanged.

#include <QString>
#include <QUrl>

namespace quill {

inline QString pathSegment(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

inline QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace quill

#pragma once
// Ids put into request paths and queries travel percent-encoded, so that an
// id holding "/", "?", "&" or "#" cannot reach another resource. Ordinary ids
// (letters, digits, "-", "_", ".", "~") are unchanged.

#include "qm/json.h"

#include <QString>
#include <QUrl>

namespace qm {

inline QString pathSegment(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

inline QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A request body of one entry. (Braced JSON literals inside co_await trip GCC 12.)
inline qm::Json oneFieldBody(const char* key, qm::Json value)
{
    qm::Json body = qm::Json::object();
    body[key] = std::move(value);
    return body;
}

} // namespace qm

/*
 * Record ids come from QUuid's random generator, whose text is already lower case, so just the
 * braces are dropped.
 */
#include "data/providers/uuid_source.h"

#include <QUuid>

namespace qm {

QString RandomUuidSource::next()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const qm::Provider<std::shared_ptr<UuidSource>> uuidSourceProvider(
    [](qm::Ref&) -> std::shared_ptr<UuidSource> { return std::make_shared<RandomUuidSource>(); },
    {.name = "uuidSourceProvider"});

} // namespace qm

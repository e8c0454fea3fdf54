/*
 * Logs the id and marker of a record that its codec cannot decode, without its stored text.
 */
#include "data/local/reserved_records.h"

#include <QDebug>

namespace qm::detail {

void reportUndecodable(QLatin1String marker, const Insight& insight)
{
    qDebug().noquote() << QStringLiteral("insight \"%1\": skipping a %2 record that does not decode")
                              .arg(insight.id(), marker);
}

} // namespace qm::detail

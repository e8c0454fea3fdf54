#include "data/remote/api_error.h"

namespace qm {

ApiError ApiError::offline(const QString& cause)
{
    return ApiError(0, QStringLiteral("cannot reach the server (") + cause + QLatin1Char(')'));
}

QString ApiError::toString() const
{
    return QStringLiteral("ApiError(%1): %2").arg(m_statusCode).arg(message());
}

} // namespace qm

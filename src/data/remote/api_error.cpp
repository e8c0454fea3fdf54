/*
 * Words remote failures as text and classifies a captured exception by its type.
 */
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

bool isHiddenOrGone(const std::exception_ptr& failure)
{
    try {
        // Rethrowing is how the held type is found; the pointer must not be null.
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error.isHiddenOrGone();
    } catch (...) {
        return false;
    }
}

} // namespace qm

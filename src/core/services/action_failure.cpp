/*
 * Writes one debug line for a failed action, rethrowing the stored exception to learn its type.
 * The pointer must not be null, since rethrowing a null one is undefined.
 */
#include "core/services/action_failure.h"

#include "data/remote/api_error.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

void logActionFailure(const QString& what, const std::exception_ptr& failure)
{
    QString error;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& refused) {
        // With the server's status.
        error = refused.toString();
    } catch (...) {
        error = qm::errorText(failure);
    }
    qDebug().noquote() << what + QStringLiteral(" failed:") << error;
}

} // namespace qm

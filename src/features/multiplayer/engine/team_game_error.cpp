/*
 * Unpacks an exception once, at construction, into a bare message and an identity text. Equality
 * and hash then rest on the identity alone, so separate exceptions that say the same count as one
 * error.
 */
#include "features/multiplayer/engine/team_game_error.h"

#include "data/remote/api_error.h"
#include "qm/errors.h"

#include <QHashFunctions>

namespace qm {

TeamGameError::TeamGameError(std::exception_ptr error) : m_error(std::move(error))
{
    // Rethrowing a null pointer is not allowed, so it is handled first.
    if (!m_error) {
        m_message = m_identity = QStringLiteral("no error");
        return;
    }
    try {
        std::rethrow_exception(m_error);
    } catch (const ApiError& e) {
        m_message = e.message();
        m_identity = e.toString();
    } catch (const qm::Error& e) {
        m_message = e.message();
        m_identity = e.text();
    } catch (const std::exception& e) {
        m_message = m_identity = QString::fromUtf8(e.what());
    } catch (...) {
        m_message = m_identity = QStringLiteral("unknown error");
    }
}

std::size_t TeamGameError::hash() const
{
    return qHash(m_identity);
}

} // namespace qm

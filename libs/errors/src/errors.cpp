/*
 * Builds the text form of an error, kind and message joined by a colon, and classifies a captured
 * exception by rethrowing it into typed catch blocks.
 */
#include "qm/errors.h"

namespace qm {

Error::Error(QString message) : m_message(std::move(message)) {}

QString Error::text() const { return kind() + QStringLiteral(": ") + m_message; }

const char* Error::what() const noexcept
{
    // Built on the first call and kept, so the returned pointer does not refer to a temporary.
    if (m_what.empty())
        m_what = text().toStdString();
    return m_what.c_str();
}

bool isProgrammingError(const std::exception_ptr& error) noexcept
{
    // Rethrowing a null exception_ptr is undefined, so null is answered first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ProgrammingError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace qm

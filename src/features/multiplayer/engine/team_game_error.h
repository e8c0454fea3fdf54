#pragma once
// The last failure a team session's engine put into its state: a remote
// failure (ApiError), an action refused by the engine, or any other failure.
// Errors are values: two compare equal when they are of the same kind and say
// the same (an ApiError by status and message, others by their text), so a
// screen reports a repeated failure once.

#include <QString>

#include <exception>
#include <utility>

namespace qm {

class TeamGameError {
public:
    // A null pointer reads as "no error"; the engine never stores one.
    explicit TeamGameError(std::exception_ptr error);

    template <typename E>
    static TeamGameError of(E error)
    {
        return TeamGameError(std::make_exception_ptr(std::move(error)));
    }

    const std::exception_ptr& exception() const { return m_error; }
    // The error's own message, without its kind.
    const QString& message() const { return m_message; }
    // "<kind>: <message>", with the status for an ApiError: "ApiError(404): gone".
    const QString& text() const { return m_identity; }

    // True when the error is an E (or derives from one).
    template <typename E>
    bool is() const
    {
        try {
            std::rethrow_exception(m_error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    std::size_t hash() const;
    friend bool operator==(const TeamGameError& a, const TeamGameError& b) { return a.m_identity == b.m_identity; }

private:
    std::exception_ptr m_error;
    QString m_message;
    QString m_identity;
};

} // namespace qm

template <>
struct std::hash<qm::TeamGameError> {
    std::size_t operator()(const qm::TeamGameError& error) const noexcept { return error.hash(); }
};

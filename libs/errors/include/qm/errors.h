#pragma once
// The two kinds of error in the system.
//
// ProgrammingError: a bug or a misuse (a state, argument or type/shape error).
//   Retrying cannot help, so the state container never retries it.
// Failure: something outside the code went wrong (decoding, the remote side,
//   content, I/O). The state container retries these.
//
// Every error carries a human-readable message; text() gives "<Kind>: <message>".

#include <QString>
#include <exception>
#include <string>

namespace qm {

class Error : public std::exception {
public:
    explicit Error(QString message);
    const QString& message() const noexcept { return m_message; }
    // The error's kind name, such as "StateError".
    virtual QString kind() const = 0;
    // "<kind>: <message>"
    QString text() const;
    const char* what() const noexcept override;

private:
    QString m_message;
    mutable std::string m_what;
};

class ProgrammingError : public Error {
public:
    using Error::Error;
};

class Failure : public Error {
public:
    using Error::Error;
};

#define QM_DECLARE_ERROR(Name, Base)                          \
    class Name : public Base {                                \
    public:                                                   \
        using Base::Base;                                     \
        QString kind() const override { return QStringLiteral(#Name); } \
    };

QM_DECLARE_ERROR(StateError, ProgrammingError)
QM_DECLARE_ERROR(ArgumentError, ProgrammingError)
QM_DECLARE_ERROR(TypeError, ProgrammingError)
QM_DECLARE_ERROR(DecodeError, Failure)
QM_DECLARE_ERROR(ContentError, Failure)
QM_DECLARE_ERROR(IoError, Failure)

#undef QM_DECLARE_ERROR

// True when the exception is of the programming-error kind, which is never retried.
// Anything that is not a qm::Error (std::bad_alloc, a foreign exception) counts as a failure.
bool isProgrammingError(const std::exception_ptr& error) noexcept;

// The text form of any exception: text() for our errors, what() for standard ones.
QString errorText(const std::exception_ptr& error);

} // namespace qm

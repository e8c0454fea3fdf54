#pragma once
// Test helpers shared by every test executable.
//
// The shared test main (target qm::testmain) puts Qt on the offscreen platform,
// fixes the time zone to UTC unless a test sets another, starts a QApplication
// and runs GoogleTest.

#include "qm/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoroTask>

#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>

// Lets failed expectations print texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace qm::test {

// Sets the process time zone (a TZ database name such as "Asia/Bangkok") and
// restores the previous one when destroyed.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> m_previous;
};

// Collects the debug lines written while it lives; other messages go on to
// the handler that was installed before.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const QStringList& lines() const;
    // The lines that begin with the prefix.
    QStringList startingWith(const QString& prefix) const;
};

// The event-loop waits, shared with the benchmarks and the gallery.
using qm::await;
using qm::runUntil;
using qm::TaskTimeout;

} // namespace qm::test

/*
 * Swaps process-wide settings, the TZ variable and Qt's message handler, and puts them back on
 * destruction. Captured lines and the previous handler are shared statics, so only one LogCapture
 * may live at a time.
 */
#include "qm/testsupport.h"

#include <cstdlib>
#include <ctime>

namespace qm::test {

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* previous = std::getenv("TZ"))
        m_previous = QByteArray(previous);
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    // An unset TZ means the system's zone, unlike an empty one, so it is removed again.
    if (m_previous)
        setenv("TZ", m_previous->constData(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {

QStringList& capturedLines()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg)
        capturedLines().append(message);
    else if (previousHandler())
        previousHandler()(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    // Drops the lines of an earlier capture, which outlive it.
    capturedLines().clear();
    previousHandler() = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler());
}

const QStringList& LogCapture::lines() const
{
    return capturedLines();
}

QStringList LogCapture::startingWith(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : capturedLines()) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

} // namespace qm::test

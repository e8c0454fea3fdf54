#include "qm/testsupport.h"

#include <cstdlib>
#include <ctime>

namespace qm::test {

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    if (const char* previous = std::getenv("TZ"))
        m_previous = QByteArray(previous);
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_previous)
        setenv("TZ", m_previous->constData(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace qm::test

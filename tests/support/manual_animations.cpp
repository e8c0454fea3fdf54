#include "support/manual_animations.h"

#include <QCoreApplication>

namespace qm::test {

ManualAnimations::ManualAnimations()
{
    install();
    m_keepRunning.setStartValue(0.0);
    m_keepRunning.setEndValue(1.0);
    m_keepRunning.setDuration(1000);
    m_keepRunning.setLoopCount(-1);
    m_keepRunning.start();
    QCoreApplication::processEvents();
}

ManualAnimations::~ManualAnimations()
{
    m_keepRunning.stop();
    uninstall();
}

void ManualAnimations::advance(std::chrono::milliseconds by)
{
    // Animations started since the last step register on a queued call.
    QCoreApplication::processEvents();
    m_elapsed += by.count();
    advanceAnimation();
}

} // namespace qm::test

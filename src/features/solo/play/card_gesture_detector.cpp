/*
 * Turns one press at a time into a tap, a long press or a swipe. press() starts the record, move()
 * adds samples and marks a drag, and release() settles the result. While the pointer is down,
 * longPressDue() may report the long press early, and release() then stays silent.
 */
#include "features/solo/play/card_gesture_detector.h"

#include <QLineF>

namespace qm {

void CardGestureDetector::press(QPointF position, std::chrono::milliseconds time)
{
    m_pressed = true;
    m_dragging = false;
    m_longPressed = false;
    m_start = position;
    m_startTime = time;
    m_samples.clear();
    add(position, time);
}

void CardGestureDetector::move(QPointF position, std::chrono::milliseconds time)
{
    if (!m_pressed)
        return;
    add(position, time);
    // Once set, the drag lasts until the next press or a cancel, even if the pointer returns to
    // its start.
    if (!m_dragging && QLineF(m_start, position).length() > kSlop)
        m_dragging = true;
}

CardGestureDetector::Gesture CardGestureDetector::release(QPointF position, std::chrono::milliseconds time)
{
    if (!m_pressed)
        return {};
    // The release point counts as a last move, so a jump past the slop on release still makes a
    // swipe.
    move(position, time);
    m_pressed = false;
    if (m_longPressed)
        return {};
    if (m_dragging)
        return {Kind::swipe, horizontalVelocity()};
    if (time - m_startTime >= kLongPress)
        return {Kind::longPress, 0};
    return {Kind::tap, 0};
}

bool CardGestureDetector::longPressDue(std::chrono::milliseconds time)
{
    if (!m_pressed || m_dragging || m_longPressed || time - m_startTime < kLongPress)
        return false;
    m_longPressed = true;
    return true;
}

void CardGestureDetector::cancel()
{
    m_pressed = false;
    m_dragging = false;
    m_longPressed = false;
    m_samples.clear();
}

void CardGestureDetector::add(QPointF position, std::chrono::milliseconds time)
{
    m_samples.push_back({position, time});
    // Only the recent samples decide the release velocity.
    while (m_samples.size() > 2 && time - m_samples.front().time > kVelocityWindow)
        m_samples.erase(m_samples.begin());
}

qreal CardGestureDetector::horizontalVelocity() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample& last = m_samples.back();
    // The oldest sample still inside the window before the release.
    const Sample* first = nullptr;
    for (const Sample& sample : m_samples) {
        if (last.time - sample.time <= kVelocityWindow) {
            first = &sample;
            break;
        }
    }
    // After a pause of more than 100 ms before the last sample, that sample stands alone in the
    // window, and the swipe reports velocity 0.
    if (!first || first == &last)
        return 0;
    const auto span = (last.time - first->time).count();
    // Samples with equal times would divide by zero below.
    if (span <= 0)
        return 0;
    // Moving 30 px to the right in 60 ms gives 30 * 1000 / 60 = 500 px/s.
    return (last.position.x() - first->position.x()) * 1000.0 / qreal(span);
}

} // namespace qm

#pragma once
// Tells the gestures on a playing card apart from a stream of pointer
// samples (position in logical pixels, time in milliseconds of the event
// source): a tap, a long press and a horizontal swipe with its velocity. It
// reads no clock, so tests feed it samples with the times they choose.

#include <QPointF>

#include <chrono>
#include <optional>
#include <vector>

namespace qm {

class CardGestureDetector {
public:
    // A press held this long without moving past the slop is a long press.
    static constexpr std::chrono::milliseconds kLongPress{500};
    // Movement up to this distance still counts as holding still.
    static constexpr qreal kSlop = 18;
    // The velocity of a release is measured over the samples of this span.
    static constexpr std::chrono::milliseconds kVelocityWindow{100};

    enum class Kind { none, tap, longPress, swipe };
    struct Gesture {
        Kind kind = Kind::none;
        // Horizontal velocity at release in px/s (swipes only; positive to the right).
        qreal velocity = 0;
        friend bool operator==(const Gesture&, const Gesture&) = default;
    };

    void press(QPointF position, std::chrono::milliseconds time);
    void move(QPointF position, std::chrono::milliseconds time);
    // The gesture the press ended in; none when it was already reported as a
    // long press, or when nothing was pressed.
    Gesture release(QPointF position, std::chrono::milliseconds time);
    // Asked while the pointer is down (by a timer of the view): true once, when
    // the press has been held still for kLongPress by this time.
    bool longPressDue(std::chrono::milliseconds time);
    // Forgets the press (the pointer left or the view was hidden).
    void cancel();

    bool isPressed() const { return m_pressed; }
    // Moved past the slop since the press: a drag, not a press.
    bool isDragging() const { return m_dragging; }

private:
    struct Sample {
        QPointF position;
        std::chrono::milliseconds time;
    };
    void add(QPointF position, std::chrono::milliseconds time);
    qreal horizontalVelocity() const;

    bool m_pressed = false;
    bool m_dragging = false;
    bool m_longPressed = false;
    QPointF m_start;
    std::chrono::milliseconds m_startTime{0};
    std::vector<Sample> m_samples;
};

} // namespace qm

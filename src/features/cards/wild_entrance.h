#pragma once

#include <QWidget>

#include <chrono>

namespace qm {

class AnimatedValue;
class FlipCard;

// A wild card's entrance around its flip card: over 520 ms the card grows
// from 0.9 past 1.05 (ease-out cubic over the first 65 %) and settles to 1.0
// (ease-in-out cubic over the rest) while it fades in. It decides once, when
// first shown: without `animate`, or under reduced motion, the card is shown
// at once at full size and never plays later. It also paints what the card
// draws past its edges (its shadow, a turning side), which would otherwise be
// cut off there.
class WildEntrance : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{520};

    // Takes ownership of the card.
    WildEntrance(FlipCard* child, bool animate, std::chrono::milliseconds duration = kDuration,
                 QWidget* parent = nullptr);
    ~WildEntrance() override;

    FlipCard* child() const { return m_child; }
    bool animates() const { return m_animate; }
    bool started() const { return m_started; }
    // The controller, 0 to 1.
    qreal progress() const;
    // What is drawn now.
    qreal currentScale() const;
    qreal currentOpacity() const;
    // Ends a running entrance at once (tests, gallery captures).
    void finish();

    // The two-step scale at controller value t.
    static qreal scaleAt(qreal t);

    // While the card turns or fades, what is drawn stays within bounds (this
    // view's coordinates) and only that area is repainted: a host that draws
    // the card at rest beneath its other views keeps a turn's frames off
    // them. Empty: not confined.
    void setMotionBounds(const QRect& bounds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Effect;
    bool plays() const;
    bool confinesDrawing() const;
    // Repaints what the card's drawing changed; when it becomes confined,
    // or free again, all it may reach.
    void followDrawing();

    FlipCard* m_child;
    bool m_animate;
    std::chrono::milliseconds m_duration;
    AnimatedValue* m_controller;
    Effect* m_effect;
    bool m_started = false;
    QRect m_motionBounds;
    bool m_confined = false;
};

} // namespace qm

#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace qm {

class AnimatedValue;
class TransformEffect;

// Press feedback for anything tappable: the content shrinks to scale while
// pressed and springs back on release, a release that ends a press plays the
// selection haptic, and a tap anywhere on the area runs onTap. It sees the
// pointer events of every view inside it without taking them from those
// views. A press that wanders more than 18 px from where it began is over
// and does not come back.
class PressScale : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultScale = 0.97;
    static constexpr qreal kSlop = 18;
    static constexpr std::chrono::milliseconds kDuration{120};

    explicit PressScale(QWidget* child, std::function<void()> onTap = {}, qreal scale = kDefaultScale,
                        QWidget* parent = nullptr);
    ~PressScale() override;

    QWidget* child() const { return m_child; }
    void setOnTap(std::function<void()> onTap);
    bool hasTap() const { return bool(m_onTap); }

    bool isPressed() const { return m_pressed; }
    // Where the current (or last) press began, in this view's coordinates.
    std::optional<QPointF> pressStart() const { return m_start; }
    // The scale drawn now (animating towards 1 or the pressed scale).
    qreal currentScale() const;
    qreal pressedScale() const { return m_scale; }
    // Ends a running scale change (tests).
    void finishAnimation();

signals:
    void pressedChanged(bool pressed);
    void tapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void watch(QWidget* widget);
    void pointerDown(const QPointF& position, QWidget* target);
    void pointerMove(const QPointF& position);
    void pointerUp(const QPointF& position);
    void pointerCancel();
    void setPressed(bool pressed);
    void applyScale(qreal scale);
    void runTap();

    QWidget* m_child;
    std::function<void()> m_onTap;
    qreal m_scale;
    bool m_pressed = false;
    std::optional<QPointF> m_start;
    bool m_tapCandidate = false;
    struct SeenEvent {
        int type = 0;
        quint64 timestamp = 0;
        QPointF globalPosition;
        int button = 0;
        bool operator==(const SeenEvent&) const = default;
    };
    std::optional<SeenEvent> m_lastEvent;
    AnimatedValue* m_value;
    QPointer<TransformEffect> m_effect;
};

// Plays the selection haptic through the haptic service of the view's
// container; silent when haptics are off or no container is found.
void playSubmitHaptic(const QWidget* context);

} // namespace qm

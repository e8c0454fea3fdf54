#pragma once

#include "core/widgets/kit_text.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qm {

class AnimatedValue;
class PressScale;
class CardShadow;

// The app's standard card: a box with corner radius 28, filled with the
// colour (the palette's surface when none is given), casting the card shadow
// or the raised one, the child inside at the insets. With a tap action it
// gets press feedback (PressScale at 0.97) and an ink ripple of the same
// shape; without one it does not react to the pointer at all.
class AppCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 28;
    static QMarginsF insetsAll(qreal value) { return QMarginsF(value, value, value, value); }
    static QMarginsF insetsSymmetric(qreal horizontal, qreal vertical)
    {
        return QMarginsF(horizontal, vertical, horizontal, vertical);
    }

    explicit AppCard(QWidget* child, QMarginsF insets = insetsAll(20), bool raised = false,
                     std::function<void()> onTap = {}, ColorRole color = {}, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    QMarginsF insets() const { return m_insets; }
    bool raised() const { return m_raised; }
    bool isTappable() const { return m_press != nullptr; }
    // The press feedback around the box; null without a tap action.
    PressScale* pressScale() const { return m_press; }
    // The fill drawn now.
    QColor fillColor() const;
    // Whether an ink ripple is showing (tests).
    bool rippleVisible() const;
    CardShadow* shadow() const { return m_shadow; }

private:
    class Box;

    QWidget* m_child;
    QMarginsF m_insets;
    bool m_raised;
    ColorRole m_color;
    Box* m_box = nullptr;
    PressScale* m_press = nullptr;
    CardShadow* m_shadow = nullptr;
};

} // namespace qm

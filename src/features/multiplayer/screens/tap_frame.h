#pragma once

#include "core/widgets/kit_text.h"

#include <QColor>
#include <QWidget>

#include <chrono>
#include <functional>

namespace qm {

class AnimatedValue;

// How a frame is drawn: its fill, and its outline's colour and width.
struct FrameLook {
    ColorRole fill;
    ColorRole border;
    qreal borderWidth = 1;
};

// A rounded frame, outlined, that may be tapped (a click, or Space or Return
// with the focus on it) while it has an action. A frame that can be chosen
// has a second look; a change of choice moves between the two over 200 ms,
// at once under reduced motion.
class TapFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChoiceChange{200};

    TapFrame(ColorRole fill, ColorRole border, qreal borderWidth, std::function<void()> onTap, qreal radius = 28,
             QWidget* parent = nullptr);
    TapFrame(FrameLook look, FrameLook chosenLook, bool chosen, std::function<void()> onTap = {},
             QWidget* parent = nullptr);

    bool isTappable() const { return bool(m_onTap); }
    void setOnTap(std::function<void()> onTap);
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    // How far the frame is drawn in its chosen look, 0 to 1.
    qreal highlight() const;
    QColor fillColor() const;
    QColor borderColor() const;
    qreal borderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FrameLook m_look;
    FrameLook m_chosenLook;
    bool m_chosen;
    qreal m_radius;
    AnimatedValue* m_highlight;
    std::function<void()> m_onTap;
};

} // namespace qm

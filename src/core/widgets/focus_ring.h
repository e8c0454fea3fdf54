#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QFocusFrame>

#include <functional>

namespace qm {

// The kit's one focus look: a two-tone ring (2 px of ink on the control's
// edge, 2 px of the page background inside it) that follows the control's
// shape, so it reads on filled and on quiet controls alike and never looks
// like a selection. It shows for keyboard focus only: focus that arrives by
// Tab, Backtab or a shortcut, or while the keyboard was the last thing used;
// a mouse press anywhere takes it away until the keyboard is used again, and
// focus that moves on after a press because the focused control went (Qt
// gives it as Tab) shows none.
//
// The ring is a mouse-transparent child laid over the control (from the
// first time it shows), drawn inside the control's rectangle, so no layout or
// parent can clip it. It is a focus frame only so that assistive technology
// leaves it out of the tree; it follows its control itself.
class FocusRing : public QFocusFrame {
    Q_OBJECT
public:
    // The control's shape in its own coordinates.
    using Shape = std::function<QPainterPath(const QWidget* control)>;

    static constexpr qreal kWidth = 2;

    // A rounded rectangle over the whole control; a negative radius makes a
    // pill (half the height).
    static Shape rounded(qreal radius, QMarginsF inset = {});
    static Shape pill(QMarginsF inset = {});
    static Shape circle(QMarginsF inset = {});

    // Gives the control the ring (once; a second call changes the shape).
    static FocusRing* attach(QWidget* control, Shape shape);
    // The control's ring, or null.
    static FocusRing* of(const QWidget* control);
    // Whether the keyboard is what the user used last (rings show).
    static bool keyboardInUse();
    // Stages the last input as the keyboard or the pointer, for a tool that
    // shows the app as either user sees it; false hides the ring showing.
    static void setKeyboardInUse(bool keyboard);

    QWidget* control() const { return m_control; }
    void setShape(Shape shape);
    // The outline the ring follows, in the control's coordinates.
    QPainterPath shapePath() const;
    // Whether the ring is drawn now.
    bool isShowing() const { return !isHidden(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing(QWidget* control, Shape shape);
    friend class FocusVisibility;
    void setShowing(bool showing);

    QPointer<QWidget> m_control;
    Shape m_shape;
};

// Paints the ring along a shape with the colours of the context's palette;
// the kit's own ring and any view that draws a focus mark itself use it.
void paintFocusRing(QPainter& painter, const QPainterPath& shape, const QWidget* context);

} // namespace qm

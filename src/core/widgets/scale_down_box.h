#pragma once

#include <QPointer>
#include <QWidget>

namespace qm {

class TransformEffect;

// Holds one child laid out at the box's full width. When the child's height
// for that width passes maxHeight, the child is drawn shrunk uniformly (never
// enlarged) about its centre until it fits: wrapped text keeps its line
// breaks and its proportions, it only reads smaller. The box is as high as
// the child, at most maxHeight.
class ScaleDownBox : public QWidget {
    Q_OBJECT
public:
    ScaleDownBox(QWidget* child, qreal maxHeight, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    qreal maxHeight() const { return m_maxHeight; }
    // The factor the child is drawn at for the current width (1 when it fits).
    qreal scale() const;
    qreal scaleForWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int childHeightFor(int width) const;
    void place();

    QWidget* m_child;
    qreal m_maxHeight;
    QPointer<TransformEffect> m_effect;
};

} // namespace qm

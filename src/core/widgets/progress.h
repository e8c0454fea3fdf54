#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"

#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

namespace qm {

class AnimatedValue;

// An indeterminate circular spinner: a quarter-and-a-bit arc turning round.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(qreal size = 24, QWidget* parent = nullptr);

    void setColor(ColorRole color);
    void setStrokeWidth(qreal width);
    bool isSpinning() const { return m_turn.state() == QAbstractAnimation::Running; }
    void setSpinning(bool spinning);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_size;
    qreal m_stroke = 2.5;
    ColorRole m_color;
    bool m_wanted = true;
    QVariantAnimation m_turn;
};

// A rounded (pill-shaped) linear bar from 0 to 1: the track in the palette's
// border, the fill in ink unless other roles are given. A new value is
// reached over the duration given (take it through Motion::duration).
class LinearProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgressBar(qreal value = 0, qreal height = 4, QWidget* parent = nullptr);

    qreal value() const;
    // The value drawn now, mid-change too.
    qreal displayedValue() const;
    void setValue(qreal value, std::chrono::milliseconds duration = std::chrono::milliseconds(0),
                  const QEasingCurve& curve = QEasingCurve(QEasingCurve::InOutCubic));
    void setColors(ColorRole track, ColorRole fill);
    // Ends a running change (tests).
    void finish();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_height;
    ColorRole m_track;
    ColorRole m_fill;
    AnimatedValue* m_value;
};

// A row of equal segments, the first `filled` of them in ink (or the given
// colour), the rest in the border colour; `current`, when in range, is drawn
// a little stronger. One node for assistive technology, labelled by the
// caller.
class SegmentStrip : public QWidget {
    Q_OBJECT
public:
    explicit SegmentStrip(int count, int filled = 0, QWidget* parent = nullptr);

    int count() const { return m_count; }
    int filled() const { return m_filled; }
    void setCount(int count);
    void setFilled(int filled);
    void setCurrent(int current);
    void setFillColor(ColorRole color);
    void setSegmentHeight(qreal height);
    void setGap(qreal gap);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_filled;
    int m_current = -1;
    qreal m_height = 4;
    qreal m_gap = 4;
    ColorRole m_fill;
};

// A small pill with a timer glyph and the remaining time as "m:ss"; its
// colour turns to the error red at or below the warning threshold.
class CountdownPill : public QWidget {
    Q_OBJECT
public:
    explicit CountdownPill(long long seconds = 0, QWidget* parent = nullptr);

    long long seconds() const { return m_seconds; }
    void setSeconds(long long seconds);
    void setWarningAt(long long seconds);
    bool isWarning() const;
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long long m_seconds;
    long long m_warningAt = 10;
};

} // namespace qm

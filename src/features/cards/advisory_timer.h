#pragma once

#include "qm/scheduler.h"

#include <QColor>
#include <QWidget>

namespace qm {

struct AppPalette;

// A small pill that counts a card's suggested time down once a second while
// it runs. Advice only: reaching zero blocks nothing, the pill just says to
// take your time. Ticks come from the scheduler of the view's provider
// container; the count starts when the pill is first shown.
//
// Key: none of its own (the screen keys it). Assistive technology reads
// "Suggested time remaining 0:42", or the done sentence; it is not a live
// region, so the ticking is not spoken.
class AdvisoryTimer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 28;

    AdvisoryTimer(int seconds, bool running, QColor color, QWidget* parent = nullptr);

    int seconds() const { return m_seconds; }
    bool isRunning() const { return m_running; }
    QColor color() const { return m_color; }
    // Another suggested time: the count starts again from it.
    void setSeconds(int seconds);
    // Pauses, or resumes from the seconds left.
    void setRunning(bool running);
    // Only the look changes.
    void setColor(QColor color);
    // The pill sits on a coloured fill (a wild card's face): its tint, icon
    // and figures take that fill's foreground, which reads on it, instead of
    // the accent and the ink.
    void setOnFill(QColor fill);
    // The colour the figures are drawn in under the palette.
    QColor textColor(const AppPalette& palette) const;

    int remaining() const { return m_remaining; }
    bool isDone() const { return m_remaining < 1; }
    // "0:42", or "0:00 · take your time" once done.
    QString text() const;
    QString spokenLabel() const;
    // Whether a periodic tick is scheduled now.
    bool isTicking() const { return m_tick.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void remainingChanged(int remaining);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void tick();
    void refresh();

    int m_seconds;
    bool m_running;
    QColor m_color;
    QColor m_onFill; // invalid: on the palette's surfaces
    int m_remaining;
    bool m_started = false;
    qm::TimerHandle m_tick; // cancelled with the view
};

} // namespace qm

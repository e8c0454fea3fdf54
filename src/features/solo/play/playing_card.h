#pragma once
// The card in play on the card play screen: the card's back or face (with the
// advisory timer on the face) in a flip card, wrapped in the wild entrance,
// sized to the space it is given and centred in it. Pointer input anywhere on
// the card's box is read by a CardGestureDetector: a tap, a horizontal swipe
// (its release velocity in px/s) and a long press, which always counts even
// while the card takes no taps or swipes.
//
// Keys: wild_<card id>, flip_<card id>; wide_play_card on the box in the
// wide layout.

#include "domain/models/thinking_card.h"
#include "features/solo/play/card_gesture_detector.h"

#include "qm/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace qm {

class AdvisoryTimer;
class FlipCard;
class WildEntrance;

class PlayingCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onTap;
        std::function<void()> onLongPress;
        std::function<void(qreal velocity)> onSwipe;
    };

    // revealed: the face is up; wide: the wide layout's sizing and key.
    PlayingCard(const ThinkingCard& card, bool revealed, bool showWildTagline, bool timerRunning, bool wide,
                Callbacks callbacks, QWidget* parent = nullptr);
    ~PlayingCard() override;

    const ThinkingCard& card() const { return m_card; }
    bool isWide() const { return m_wide; }
    // Turns the card (animated) to the side the phase shows.
    void setRevealed(bool revealed);
    void setTimerRunning(bool running);
    // Taps and swipes are read only while set; a long press always.
    void setTakesGestures(bool takes);
    bool takesGestures() const { return m_takesGestures; }

    // The box the card is drawn in (receives the pointer).
    QWidget* box() const { return m_box; }
    FlipCard* flipCard() const { return m_flip; }
    WildEntrance* entrance() const;
    AdvisoryTimer* timer() const { return m_timer; }

    // The card's size in a space of the given size, in a window of the given
    // height, in the wide or the compact layout.
    static QSizeF cardSize(QSizeF space, qreal windowHeight, bool wide);

    // Draws the card at rest on host, an ancestor, beneath host's other views,
    // once this view is shown inside it: its glow then reaches under the
    // views around this one (the bottom bar) instead of ending at this view's
    // edge. A turn or a fade stays within this view's area. The card keeps
    // this view's place and the box here still reads the pointer.
    void drawOn(QWidget* host);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Puts the card on host, once it is inside it, or on this view, in its place.
    void placeDrawing();
    void longPressTimerFired();

    ThinkingCard m_card;
    bool m_wide;
    bool m_takesGestures = true;
    Callbacks m_callbacks;
    QWidget* m_box;
    // Guarded: drawn on the host, it may go with the host before this view.
    QPointer<WildEntrance> m_entrance;
    QPointer<QWidget> m_host;
    FlipCard* m_flip;
    AdvisoryTimer* m_timer;
    CardGestureDetector m_detector;
    std::chrono::milliseconds m_pressTime{0};
    qm::TimerHandle m_longPress; // cancelled with the view
};

} // namespace qm

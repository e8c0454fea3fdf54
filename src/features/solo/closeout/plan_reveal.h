#pragma once

#include "domain/models/deck_id.h"
#include "features/solo/closeout/plan_reveal_frame.h"
#include "features/solo/closeout/plan_reveal_front.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>

namespace qm {

class AnimatedValue;
class KitText;

// The moment a close-out's cards become a plan, played once over the plan
// step: mini cards of the answered decks fly in from a ring and gather into
// one idea card, which flips to show the plan; then the overlay fades out.
// Every frame is planRevealFrame at the controller's value; the controller
// runs once, linearly, from construction. The half-flip callback runs once,
// when the flip passes half way; the done callback runs once, when the run
// ends or on a tap (or Space, Enter) anywhere on the overlay, which stops it
// there. The overlay takes every click: what lies below waits for it to go.
//
// One node for assistive technology, a button. Keys: plan_reveal (the whole
// overlay), plan_reveal_title, plan_reveal_hint, plan_reveal_front.
class PlanReveal : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("การ์ดกลายเป็นแผน");
    static inline const QString kHint = QStringLiteral("แตะเพื่อข้าม");

    struct Content {
        QList<DeckId> decks;
        QString title;
        QString metric;
        QString dueAndOwner;
    };

    PlanReveal(Content content, std::function<void()> onDone, std::function<void()> onHalfFlip,
               std::chrono::milliseconds duration = PlanRevealTimeline::kDuration, QWidget* parent = nullptr);
    ~PlanReveal() override;

    // The flying decks: the given ones, at most the last ten.
    const QList<DeckId>& decks() const { return m_decks; }
    std::chrono::milliseconds duration() const { return m_duration; }
    // The controller's value, 0 to 1, and the frame drawn for it.
    qreal progress() const { return m_progress; }
    const PlanRevealFrame& frame() const { return m_frame; }
    bool isRunning() const { return m_controller != nullptr; }
    bool isFinished() const { return m_finished; }
    PlanRevealFront* front() const { return m_front; }

    // The tap: stops the run where it stands and ends the reveal.
    void skip();
    // Stops the run at controller value t and keeps it there (gallery
    // captures, tests); the half flip fires as it would on the way.
    void holdAt(qreal t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Stage;
    void setProgress(qreal t);
    void stopController();
    void finish();
    void place();

    QList<DeckId> m_decks;
    std::function<void()> m_onDone;
    std::function<void()> m_onHalfFlip;
    std::chrono::milliseconds m_duration;
    AnimatedValue* m_controller = nullptr;
    qreal m_progress = 0;
    PlanRevealFrame m_frame;
    bool m_halfFlipFired = false;
    bool m_finished = false;
    KitText* m_title;
    KitText* m_hint;
    Stage* m_stage;
    PlanRevealFront* m_front;
};

} // namespace qm

#pragma once

#include "qm/scheduler.h"
#include "qm/state.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;
class QVBoxLayout;
class QGraphicsOpacityEffect;

namespace qm {

// The first page: a card turns to face the user while the bootstrap runs
// (started once the first frame is painted), then the splash goes home, or
// to the onboarding on a first launch. It navigates once, at the later of
// the animation's end and the bootstrap's end; under reduced motion the card
// shows at once in its end position.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{1100};
    static constexpr std::chrono::milliseconds kFrame{16};
    static inline const QString kTagline = QStringLiteral("Stop chasing AI. Start with real problems.");
    static inline const QString kFailureLine = QStringLiteral("Could not load cards. Continuing anyway.");

    explicit SplashScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~SplashScreen() override;

    // The animation's value, 0 to 1 over 1100 ms.
    qreal value() const { return m_value; }
    bool animationDone() const { return m_animationDone; }
    bool hasNavigated() const { return m_navigated; }
    bool failureLineShown() const;

    // The flip progress and the wordmark's opacity at an animation value.
    static qreal flipAt(qreal t);
    static qreal logoFadeAt(qreal t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct CardArt;

    void showTexts();
    void startBootstrap();
    void startAnimation();
    void onCompleted();
    void maybeNavigate();
    bool prefersReducedMotion() const;
    void setValue(qreal t);
    void render(qm::WidgetRef& ref);

    qm::ProviderContainer* m_container;
    QVBoxLayout* m_column;
    QWidget* m_cardSlot;
    // Made once the first frame is painted.
    QLabel* m_tagline = nullptr;
    QGraphicsOpacityEffect* m_taglineOpacity = nullptr;
    QLabel* m_failure = nullptr;
    qm::TimerHandle m_animationStart;
    qm::TimerHandle m_tick;
    qm::TimerHandle m_done;
    int m_ticks = 0;
    qreal m_value = 0;
    bool m_afterFirstFrameAdded = false;
    bool m_bootstrapStarted = false;
    bool m_navigated = false;
    bool m_animationDone = false;
    std::unique_ptr<CardArt> m_art;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm

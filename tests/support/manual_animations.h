#pragma once
// Animation time that moves only when a test says so. While one of these
// lives, every Qt animation (AnimatedValue, RevealIn, ...) reads its time
// from here, so a test can look at a value 100 ms into a change without
// waiting for it.

#include <QAnimationDriver>
#include <QVariantAnimation>

#include <chrono>

namespace qm::test {

class ManualAnimations final : public QAnimationDriver {
public:
    ManualAnimations();
    ~ManualAnimations() override;
    ManualAnimations(const ManualAnimations&) = delete;
    ManualAnimations& operator=(const ManualAnimations&) = delete;

    // Lets animations that were just started register, then moves time on.
    void advance(std::chrono::milliseconds by);
    qint64 elapsed() const override { return m_elapsed; }

protected:
    // The platform's ticks do not move time here.
    void advance() override {}

private:
    qint64 m_elapsed = 0;
    // Runs for as long as this lives: with no animation running, Qt stops
    // the driver and its time follows the wall clock until the next one.
    QVariantAnimation m_keepRunning;
};

} // namespace qm::test

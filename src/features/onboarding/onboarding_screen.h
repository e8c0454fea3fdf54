#pragma once

#include "qm/state.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <optional>

namespace qm {

class KitButton;
class KitText;
class LinearProgressBar;
class PageView;
class QuestionSlide;

// The five-page introduction a new user sees once: three statements, the
// question of which friction eats the week, and the golden rule. "Skip" and
// the last page's button record that the first launch is done and go home.
// The friction chosen lives only as long as the screen.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 5;
    static constexpr std::chrono::milliseconds kTurn{320};

    explicit OnboardingScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~OnboardingScreen() override;

    int page() const { return m_page; }
    std::optional<int> friction() const { return m_friction; }

    // The bottom button: the next page, or on the last one, finish.
    void next();
    // "Skip" and the last button: store firstLaunchDone, then go home while
    // the screen is still there. A failed store leaves the screen as it is.
    QCoro::Task<> finish();

    PageView* pager() const { return m_pager; }
    LinearProgressBar* progressBar() const { return m_progress; }
    KitText* stepText() const { return m_step; }
    KitButton* nextButton() const { return m_next; }
    KitButton* skipButton() const { return m_skip; }
    QuestionSlide* questionSlide() const { return m_question; }

    // "STEP 3 OF 5", "Step 3 of 5".
    static QString stepText(int page);
    static QString stepLabel(int page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* slideFor(int index);
    void pageChanged(int index);
    void select(int index);
    void startFinish();
    void refresh(bool animate);

    qm::ProviderContainer* m_container;
    int m_page = 0;
    std::optional<int> m_friction;
    bool m_finishing = false;
    bool m_shown = false;
    PageView* m_pager = nullptr;
    LinearProgressBar* m_progress = nullptr;
    KitText* m_step = nullptr;
    KitButton* m_next = nullptr;
    KitButton* m_skip = nullptr;
    QuestionSlide* m_question = nullptr;
};

} // namespace qm

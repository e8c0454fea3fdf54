#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace qm {

class KitButton;
class KitText;
class LinearProgressBar;
class ValidationLine;

// The frame of a form that asks one question a page: where the form stands
// (a bar and its "n/m" text), the page on show, the line that says what
// keeps the form from going on, and the forward and back buttons. The owner
// builds each page, says where the form stands and what the buttons say; the
// frame swaps the page in, so that Tab reads it before the buttons, and keeps
// the buttons and the page off while the form is busy.
class StepperFrame : public QWidget {
    Q_OBJECT
public:
    // The forward button across the width with the back button centred
    // under it, or the forward button widening beside the back button.
    enum class Buttons { stacked, sideBySide };

    struct Keys {
        QString progressBar;
        QString progress;
        QString error;
        QString next;
        QString back;
    };

    // The room between the parts, top to bottom.
    struct Gaps {
        int progressToPage = 16;
        // Under the intro, when there is one.
        int introToPage = 24;
        int pageToError = 8;
        int errorToButtons = 12;
        int betweenButtons = 8;
    };

    struct Spec {
        Keys keys;
        std::function<void()> onNext;
        std::function<void()> onBack;
        // When given, the progress text ends the title's row and the bar
        // lies under it; else the text stands beside the bar.
        QWidget* title = nullptr;
        // A line between the progress and the page.
        QWidget* intro = nullptr;
        Buttons buttons = Buttons::stacked;
        Gaps gaps;
    };

    explicit StepperFrame(Spec spec, QWidget* parent = nullptr);

    // Step `step` (counted from 1) of `total`: the bar at step / total, moved
    // there over the duration, and the text "step/total".
    void showStep(int step, int total, std::chrono::milliseconds duration = std::chrono::milliseconds(0));
    // A state outside the count (a page opened from a review): the bar full
    // and the text given.
    void showOffCount(const QString& text);

    // Puts the page in place of the one shown (hidden at once, deleted
    // later); null leaves the frame without a page.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

    void setError(std::optional<QString> message);
    // Says the error again to assistive technology (a press that is blocked
    // by the same message as before).
    void announceError();

    void setNextLabel(const QString& label);
    void setBackLabel(const QString& label);
    void setBackShown(bool shown);
    // The progress and the buttons, for a form that has no pages yet.
    void setControlsShown(bool shown);
    // While busy the buttons and the page take no input.
    void setBusy(bool busy);

    LinearProgressBar* progressBar() const { return m_bar; }
    KitText* progressText() const { return m_progress; }
    ValidationLine* errorLine() const { return m_error; }
    KitButton* nextButton() const { return m_next; }
    KitButton* backButton() const { return m_back; }

private:
    LinearProgressBar* m_bar = nullptr;
    KitText* m_progress = nullptr;
    QWidget* m_progressRow = nullptr;
    QWidget* m_pageHolder = nullptr;
    QWidget* m_page = nullptr;
    // What the frame said of its page last.
    QString m_spoken;
    ValidationLine* m_error = nullptr;
    QWidget* m_buttonRow = nullptr;
    KitButton* m_next = nullptr;
    KitButton* m_back = nullptr;
};

} // namespace qm

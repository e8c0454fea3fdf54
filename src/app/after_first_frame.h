#pragma once

#include <QObject>

#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace qm {

// The one place where start-up work waits for a window's first frame: work
// added before that frame is painted runs once it is on screen, step by
// step in the order of Step whatever the order it was added in; work added
// later runs at once, queued, in the same order. The first frame of the
// window is its first paint once it is exposed: queued from there, the work
// runs when that frame has been painted and put on screen.
class AfterFirstFrame : public QObject {
    Q_OBJECT
public:
    // The order the steps run in: the desktop's settings are followed first
    // (asking for them opens the session bus), the window's style sheet is
    // set once the desktop has chosen the scheme it is made for, the font
    // faces are registered before any text is laid out (the faces the style
    // sheet gives the stock controls among them), and the texts show before
    // the store is opened.
    enum class Step { desktop, styleSheet, fonts, texts, bootstrap };

    // The hook of the widget's window, made on first use.
    static AfterFirstFrame& of(QWidget* widget);

    void add(Step step, std::function<void()> work);
    // Whether the window's first frame has been painted.
    bool passed() const { return m_passed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AfterFirstFrame(QWidget* window);
    void runSoon();
    void run();

    static constexpr int kSteps = int(Step::bootstrap) + 1;
    std::array<std::vector<std::function<void()>>, kSteps> m_work;
    bool m_passed = false;
    bool m_queued = false;
};

} // namespace qm

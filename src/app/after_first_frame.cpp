#include "app/after_first_frame.h"

#include <QEvent>
#include <QWindow>
#include <QWidget>

namespace qm {

AfterFirstFrame& AfterFirstFrame::of(QWidget* widget)
{
    QWidget* window = widget->window();
    if (auto* hook = window->findChild<AfterFirstFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return *hook;
    return *new AfterFirstFrame(window);
}

AfterFirstFrame::AfterFirstFrame(QWidget* window) : QObject(window)
{
    window->installEventFilter(this);
}

void AfterFirstFrame::add(Step step, std::function<void()> work)
{
    m_work[int(step)].push_back(std::move(work));
    if (m_passed)
        runSoon();
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_painted) {
        // The window is painted before anything inside it, so this is the
        // start of its first frame. A paint before the window is exposed
        // never reaches the screen.
        QWindow* handle = static_cast<QWidget*>(watched)->windowHandle();
        if (event->type() == QEvent::Paint && handle && handle->isExposed()) {
            watched->removeEventFilter(this);
            m_painted = true;
            handle->installEventFilter(this);
            handle->requestUpdate();
        }
        return false;
    }
    // The window system asks for the next frame: the first one is up. The
    // request was made here only to learn that; the window's own handling
    // of it would repaint the whole window.
    if (event->type() == QEvent::UpdateRequest) {
        watched->removeEventFilter(this);
        m_passed = true;
        runSoon();
        return true;
    }
    return false;
}

void AfterFirstFrame::runSoon()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &AfterFirstFrame::run, Qt::QueuedConnection);
}

void AfterFirstFrame::run()
{
    m_queued = false;
    for (std::vector<std::function<void()>>& step : m_work) {
        // Taken out first: a step's work may add more.
        const std::vector<std::function<void()>> work = std::exchange(step, {});
        for (const std::function<void()>& w : work)
            w();
    }
}

} // namespace qm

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
    // The window is painted before anything inside it, so this is the start
    // of its first frame: what is added while it paints still joins the run.
    // A paint before the window is exposed never reaches the screen.
    const QWindow* handle = static_cast<QWidget*>(watched)->windowHandle();
    if (event->type() == QEvent::Paint && handle && handle->isExposed()) {
        watched->removeEventFilter(this);
        m_passed = true;
        runSoon();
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

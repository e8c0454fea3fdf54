/*
 * Holds work back until a widget has painted once: an event filter, owned by that widget, waits
 * for the first paint event, passes the work to runWhenIdle and deletes itself.
 */
#include "core/widgets/after_first_paint.h"

#include "core/widgets/idle_work.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace qm {

namespace {

// Lives with the widget it watches, until its first paint.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, QObject* context, std::function<void()> work)
        : QObject(widget), m_context(context), m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Removed right away because deleteLater acts only back in the event loop, and another
            // paint before then would queue the already moved work.
            watched->removeEventFilter(this);
            runWhenIdle(m_context, std::move(m_work));
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget* widget, QObject* context, std::function<void()> work)
{
    new FirstPaintWatch(widget, context, std::move(work));
}

} // namespace qm

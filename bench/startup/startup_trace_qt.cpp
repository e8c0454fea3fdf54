// The Qt part of the start-up timeline (see startup_trace.cpp, which loads
// it once Qt's widgets are in the process): the platform up, the first
// widget given a child (the views being built), then the first time a
// window is shown, exposed and painted, and the turn
// of the event loop after that first paint, when its pixels have been sent,
// with the resident memory at that moment.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

extern "C" void qmStartupTraceMark(const char* what, const char* detail);

namespace {

long long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

class FirstEvents : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (!m_building && watched->isWidgetType()) {
                m_building = true;
                qmStartupTraceMark("first widget given a child", nullptr);
            }
            break;
        case QEvent::Show:
            if (!m_shown && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                m_shown = true;
                qmStartupTraceMark("window shown", nullptr);
            }
            break;
        case QEvent::Expose:
            if (!m_exposed && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
                m_exposed = true;
                qmStartupTraceMark("window exposed", nullptr);
            }
            break;
        case QEvent::Paint:
            if (!m_painted && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isWindow() && widget->windowHandle() && widget->windowHandle()->isExposed()) {
                    m_painted = true;
                    qmStartupTraceMark("first paint begins", nullptr);
                    // Queued: runs once this frame is painted and flushed,
                    // before what the application queued for after it.
                    QTimer::singleShot(0, this, [] {
                        qmStartupTraceMark("turn after the first paint", nullptr);
                        qmStartupTraceMark("resident KiB", QByteArray::number(residentKiB()).constData());
                    });
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_building = false;
    bool m_shown = false;
    bool m_exposed = false;
    bool m_painted = false;
};

// Qt calls this once its core and the platform's connection are up, while
// the application object is still being made.
void followApplication()
{
    qmStartupTraceMark("platform up", nullptr);
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstEvents(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(followApplication)

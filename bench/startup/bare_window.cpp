// The bare Qt window the start-up benchmark measures beside the application:
// a QApplication and one window painted in the splash's background colour,
// of the size and place the application's window takes on a first start (as
// large as 1280 x 820 allows within the work area, centred), so that both
// hold a backing store of the same size.
//
// Built a second time with QM_LOADED_MODULE, it first loads the application
// module as the runner does and never starts it: the first frame of a bare
// window that pays what loading the module and the libraries it brings costs.

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#ifdef QM_LOADED_MODULE
#include <dlfcn.h>

#include <cstdio>
#endif

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF8, 0xF6, 0xF2));
    }
};

} // namespace

int main(int argc, char** argv)
{
#ifdef QM_LOADED_MODULE
    if (!dlopen(QM_LOADED_MODULE, RTLD_LAZY | RTLD_LOCAL)) {
        std::fprintf(stderr, "cannot load the application module %s: %s\n", QM_LOADED_MODULE, dlerror());
        return 1;
    }
#endif
    QApplication application(argc, argv);
    BareWindow window;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(std::min(area.width(), 1280), std::min(area.height(), 820));
    window.setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                             size));
    window.show();
    return application.exec();
}

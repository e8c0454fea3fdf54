// The bare Qt window the start-up benchmark measures beside the application:
// a QApplication and one window of the application's size, painted in the
// splash's background colour.

#include <QApplication>
#include <QPainter>
#include <QWidget>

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
    QApplication application(argc, argv);
    BareWindow window;
    window.resize(420, 760);
    window.show();
    return application.exec();
}

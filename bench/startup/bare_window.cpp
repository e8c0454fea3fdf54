// The bare Qt window the start-up benchmark measures beside the application:
// a QApplication and one window painted in the splash's background colour,
// of the size and place the application's window takes on a first start (as
// large as 1280 x 820 allows within the work area, centred), so that both
// hold a backing store of the same size.

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(std::min(area.width(), 1280), std::min(area.height(), 820));
    window.setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                             size));
    window.show();
    return application.exec();
}

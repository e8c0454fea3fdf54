// The anchor the screens' frame figures are held against: a bare scroll page
// of 60 cards, plain Qt widgets that paint a rounded card with a title and
// two lines of text in the application's fonts, in a window 400 wide as the
// compact screens are measured. The page is scrolled a step at a time, as a
// wheel or a turn scrolls it, and the work of each frame painted is timed on
// the clock (median, 90th percentile, longest). Nothing of the application
// is made: what a frame costs the toolkit alone on this machine now.
//
//   scroll_page_bench [--frames N]   (240)

#include "frame_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

namespace {

class BareCard : public QWidget {
public:
    explicit BareCard(int index) : m_index(index) { setFixedHeight(132); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
        painter.fillPath(card, QColor(0xff, 0xfb, 0xf5));
        painter.setPen(QColor(0xd8, 0xcf, 0xc4));
        painter.drawPath(card);
        painter.setPen(QColor(0x22, 0x1e, 0x1a));
        QFont title = font();
        title.setPixelSize(18);
        title.setWeight(QFont::DemiBold);
        painter.setFont(title);
        painter.drawText(QRectF(20, 16, width() - 40, 28), QStringLiteral("การ์ดที่ %1 · Card %1").arg(m_index + 1));
        QFont body = font();
        body.setPixelSize(15);
        painter.setFont(body);
        painter.drawText(QRectF(20, 52, width() - 40, 64), Qt::TextWordWrap,
                         QStringLiteral("ถ้าปัญหานี้หายไปพรุ่งนี้ ใครจะสังเกตเห็นเป็นคนแรก? "
                                        "Who would notice first if this problem were gone tomorrow?"));
    }

private:
    int m_index;
};

} // namespace

int main(int argc, char** argv)
{
    int frames = 240;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--frames")
            frames = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    return qm::bench::runOffscreen(argc, argv, [] {}, [frames] {
        QWidget window;
        window.resize(400, 820);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 48);
        column->setSpacing(12);
        for (int i = 0; i < 60; ++i)
            column->addWidget(new BareCard(i));
        area->setWidget(page);
        (new QVBoxLayout(&window))->addWidget(area);
        window.show();
        QApplication::processEvents();
        window.repaint();

        QScrollBar* bar = area->verticalScrollBar();
        QList<double> times;
        int step = 40;
        for (int frame = 0; frame < frames; ++frame) {
            if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
                step = -step;
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->value() + step);
            window.repaint();
            times << timer.nsecsElapsed() / 1e6;
            QApplication::processEvents();
        }
        qm::bench::printFrames("bare scroll page of 60 cards", times);
    });
}

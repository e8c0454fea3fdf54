#include "core/widgets/after_first_paint.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm {
namespace {

// Notes how often the work had run by the end of each of its paints.
class Watched : public QWidget {
public:
    using QWidget::QWidget;
    const int* runs = nullptr;
    std::vector<int> runsAtPaint;

protected:
    void paintEvent(QPaintEvent*) override { runsAtPaint.push_back(runs ? *runs : -1); }
};

struct Shown {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Watched* watched = new Watched(window.get());
    Shown()
    {
        window->resize(200, 100);
        watched->resize(200, 100);
    }
    // Shown and exposed: before that a repaint paints nothing.
    void expose()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

// Once the first paint is over and the event loop is back: not while the
// widget is made, not inside the paint, and never a second time.
TEST(AfterFirstPaintTest, theWorkRunsOnceAfterTheFirstPaintWhenTheLoopIsBack)
{
    Shown shown;
    QObject context;
    int runs = 0;
    shown.watched->runs = &runs;
    afterFirstPaint(shown.watched, &context, [&] { ++runs; });
    QApplication::processEvents();
    EXPECT_EQ(runs, 0); // nothing painted yet

    shown.expose();
    QApplication::processEvents();
    ASSERT_FALSE(shown.watched->runsAtPaint.empty());
    EXPECT_EQ(shown.watched->runsAtPaint.front(), 0); // not run inside the first paint
    ASSERT_EQ(runs, 1);
    shown.watched->repaint();
    QApplication::processEvents();
    EXPECT_EQ(runs, 1); // never a second time
}

TEST(AfterFirstPaintTest, nothingRunsWhenTheContextOrTheWidgetIsGone)
{
    int runs = 0;
    {
        Shown shown;
        auto context = std::make_unique<QObject>();
        afterFirstPaint(shown.watched, context.get(), [&] { ++runs; });
        shown.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.window.get()));
        shown.watched->repaint();
        context.reset(); // before the queued call is delivered
        QApplication::processEvents();
    }
    {
        Shown shown;
        QObject context;
        afterFirstPaint(shown.watched, &context, [&] { ++runs; });
        delete shown.watched; // the watch goes with it
        shown.expose();
        shown.window->repaint();
        QApplication::processEvents();
    }
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace qm

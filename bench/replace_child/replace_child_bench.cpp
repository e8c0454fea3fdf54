// A content swapped into a KeyedSlot in a shown window of many widgets, as a
// screen does when its data changes (a team screen on every reload): a page of
// rows (a label and two buttons each, about 4 widgets a row), the slot in the
// middle of the page and a form of three fields as its content.
//   - BM_Swap/<rows>: one new key presented (the old content dropped, the new
//     one laid in and given the slot's place in the Tab order);
//   - BM_Replace/<rows>: the same content put in a plain holder by
//     replaceChild, the old one left to its deferred deletion.
// After the run it prints the medians against one 60 Hz frame; from 250 to
// 1,000 and 4,000 rows a swap that costs by the page grows 4x a step.

#include "core/widgets/keyed_slot.h"
#include "core/widgets/layouts.h"
#include "frame_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace qm {
namespace {

QWidget* row(int index)
{
    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    layout->addWidget(new QLabel(QStringLiteral("Row %1").arg(index)));
    layout->addWidget(new QPushButton(QStringLiteral("Open")));
    layout->addWidget(new QPushButton(QStringLiteral("Remove")));
    return view;
}

QWidget* form(int key)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new QLineEdit(QStringLiteral("field %1 of %2").arg(i).arg(key)));
    return view;
}

std::map<std::string, QList<double>> g_times;

// A shown window of `rows` rows with `middle` between its two halves.
std::unique_ptr<QWidget> pageAround(QWidget* middle, int rows)
{
    auto window = std::make_unique<bench::AppWindow>();
    auto* column = new QVBoxLayout(window.get());
    for (int i = 0; i < rows / 2; ++i)
        column->addWidget(row(i));
    column->addWidget(middle);
    for (int i = rows / 2; i < rows; ++i)
        column->addWidget(row(i));
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void BM_Swap(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto* slot = new KeyedSlot;
    const auto window = pageAround(slot, rows);
    int key = 0;
    for (auto _ : state) {
        ++key;
        QElapsedTimer timer;
        timer.start();
        slot->present(QString::number(key), [key] { return form(key); });
        g_times["swap/" + std::to_string(rows)] << timer.nsecsElapsed() / 1e6;
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Swap)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Replace(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto* holder = new QWidget;
    new QVBoxLayout(holder);
    const auto window = pageAround(holder, rows);
    int key = 0;
    for (auto _ : state) {
        ++key;
        QElapsedTimer timer;
        timer.start();
        replaceChild(holder, form(key));
        g_times["replace/" + std::to_string(rows)] << timer.nsecsElapsed() / 1e6;
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Replace)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] {}, [] {
        for (const auto& [name, times] : qm::g_times)
            qm::bench::printMedian("replaceChild " + name, times);
    });
}

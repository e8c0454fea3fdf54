#pragma once
// What every screen benchmark shares: its folder, its run on the offscreen
// platform and the report of each measured time against one 60 Hz frame
// (with the median and percentiles of bench_stats.h).

#include "bench_stats.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace qm::bench {

// Prints the median of the times beside one 60 Hz frame; nothing for none.
void printMedian(const std::string& what, const QList<double>& times);

// Prints how many frames, their median, 90th percentile and longest time,
// the longest against one 60 Hz frame; nothing for none.
void printFrames(const std::string& what, QList<double> times);

// The benchmark's own folder under QM_BENCH_DIR (else under a temporary
// folder kept for the run), emptied, with an empty "prefs" folder inside.
QString freshScreenFolder(const QString& name);

// A window that looks as the application's does: the theme (its palette,
// font and style sheet) attached, so that what the style sheet costs each
// widget is measured too.
class AppWindow : public QWidget {
public:
    AppWindow();
};

// Registers the application's font faces anew, as the start-up registers
// them once its first frame is painted: every font engine made so far is
// dropped, as it is then.
void registerFacesAsAtStartUp();

// Starts the application on the offscreen platform with the application's
// font faces loaded, runs prepare, then the benchmarks the command line asks
// for, then report.
int runOffscreen(int argc, char** argv, const std::function<void()>& prepare, const std::function<void()>& report);

} // namespace qm::bench

// Start-up against a bare Qt window, on a real X server (Xvfb, started here):
// the runner (Vesk, which loads data/app.so) with an empty data folder, the
// runner with the heavy store (1,000 sessions, ~10 MiB of boxes) in its data
// folder, and the bare window (startup_bare_window), interleaved round by
// round in a rotating order so that a busy moment of the machine falls on
// each of them alike.
//
// For each start it measures, from the spawn of the process:
//   - first frame: until the window's pixels show the splash's background
//     (the bare window paints the same colour), read back from the X server;
//   - resident memory (VmRSS) of the process at that moment and 3 s later.
// It prints the medians, the 90th percentiles and the ratios to the bare
// window. It asserts nothing.
//
//   startup_bench [--rounds N] [--against RUNNER]
//
// N rounds (9 by default); --against adds another build's runner (say, one
// before a change) to every round, with an empty folder and the heavy store.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "bench_stats.h"
#include "heavy_store.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The splash's background (AppPalette::light().background), which the bare
// window paints too.
constexpr std::uint8_t kRed = 0xF8, kGreen = 0xF6, kBlue = 0xF2;
constexpr auto kFirstFrameBound = 30s;
constexpr auto kSettledAfter = 3s;

struct Kind {
    std::string name;
    std::string program;
    QString home;  // empty for the bare window
};

struct Start {
    double firstFrameMs = 0;
    double rssAtFirstFrameMiB = 0;
    double rssSettledMiB = 0;
};

double residentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment;
    for (char** at = environ; *at; ++at) {
        const std::string entry(*at);
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string& e) {
            return e.substr(0, e.find('=')) == name;
        });
        if (!replaced && name != "WAYLAND_DISPLAY")
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string argument0 = program;
    char* argv[] = {argument0.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An Xvfb of its own, for the whole run.
class Server {
public:
    Server()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("no pipe");
        const std::string fd = std::to_string(fds[1]);
        std::string program = "/usr/bin/Xvfb";
        std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start Xvfb (Debian: xvfb)");
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb gave no display number");
        m_display = ":" + number;
        m_connection = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            throw std::runtime_error("cannot connect to Xvfb at " + m_display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~Server()
    {
        xcb_disconnect(m_connection);
        stop(m_pid);
    }
    const std::string& display() const { return m_display; }

    // The windows mapped on the root since the last call.
    std::vector<xcb_window_t> mapped()
    {
        std::vector<xcb_window_t> windows;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                windows.push_back(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            std::free(event);
        }
        return windows;
    }

    // Whether the window's pixel at (x, y) shows the splash's background.
    bool painted(xcb_window_t window, int x, int y)
    {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x), std::int16_t(y), 1, 1,
                          ~0u),
            nullptr);
        if (!reply)
            return false;
        const std::uint8_t* pixel = xcb_get_image_data(reply);
        // A 24-bit visual keeps blue, green, red, padding.
        const bool match = xcb_get_image_data_length(reply) >= 3 && pixel[0] == kBlue && pixel[1] == kGreen
            && pixel[2] == kRed;
        std::free(reply);
        return match;
    }

private:
    pid_t m_pid = 0;
    std::string m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

std::optional<Start> measure(Server& server, const Kind& kind, const QString& runtimeDir)
{
    server.mapped(); // what earlier starts left
    std::vector<std::string> environment = {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
                                            // No session bus: nothing waits on one.
                                            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                                            "XDG_RUNTIME_DIR=" + runtimeDir.toStdString()};
    if (!kind.home.isEmpty()) {
        const std::string home = kind.home.toStdString();
        environment.insert(environment.end(), {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                               "XDG_CONFIG_HOME=" + home + "/.config",
                                               "XDG_CACHE_HOME=" + home + "/.cache"});
    }
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawn(kind.program, environment);
    std::set<xcb_window_t> windows;
    std::optional<Start> result;
    while (Clock::now() - started < kFirstFrameBound) {
        for (xcb_window_t window : server.mapped())
            windows.insert(window);
        const bool seen = std::any_of(windows.begin(), windows.end(),
                                      [&](xcb_window_t window) { return server.painted(window, 30, 30); });
        if (seen) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            result = Start{ms, residentMiB(pid), 0};
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended before its first frame\n", kind.name.c_str());
            return std::nullopt;
        }
        std::this_thread::sleep_for(200us);
    }
    if (result) {
        std::this_thread::sleep_until(started + kSettledAfter);
        result->rssSettledMiB = residentMiB(pid);
    } else {
        std::fprintf(stderr, "%s showed no frame within %lld s\n", kind.name.c_str(),
                     static_cast<long long>(kFirstFrameBound.count()));
    }
    stop(pid);
    return result;
}

// The figures' one median and nearest-rank percentile; -1 for no values.
double percentile(const QList<double>& values, double p)
{
    return p == 0.5 ? qm::bench::median(values) : qm::bench::percentile(values, p);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    std::string against;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--against") == 0)
            against = argv[i + 1];
    }
    static QTemporaryDir temporary;
    const QByteArray chosen = qgetenv("QM_BENCH_DIR");
    const QString base = QDir(chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen))
                             .filePath(QStringLiteral("startup-bench"));
    QDir(base).removeRecursively();
    const QString runtimeDir = QDir(base).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString emptyHome = QDir(base).filePath(QStringLiteral("empty"));
    const QString heavyHome = QDir(base).filePath(QStringLiteral("heavy"));
    QDir().mkpath(emptyHome);
    const QString heavyData = QDir(heavyHome).filePath(QStringLiteral(".local/share/Quillmere"));
    QDir().mkpath(heavyData);
    qm::bench::writeHeavyStore(heavyData);

    std::vector<Kind> kinds = {{"bare Qt window", QM_BARE_WINDOW, QString()},
                               {"app, empty folder", QM_RUNNER, emptyHome},
                               {"app, heavy store", QM_RUNNER, heavyHome}};
    if (!against.empty()) {
        kinds.push_back({"other, empty folder", against, emptyHome});
        kinds.push_back({"other, heavy store", against, heavyHome});
    }
    Server server;
    std::map<std::string, std::vector<Start>> starts;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const Kind& kind = kinds[(k + std::size_t(round)) % kinds.size()];
            if (const std::optional<Start> start = measure(server, kind, runtimeDir))
                starts[kind.name].push_back(*start);
        }
    }

    const auto column = [&](const std::string& name, double Start::*field) {
        QList<double> values;
        for (const Start& start : starts[name])
            values.append(start.*field);
        return values;
    };
    std::printf("\n%-20s %6s %14s %10s %16s %12s\n", "start-up", "starts", "first frame ms", "p90 ms",
                "RSS at frame MiB", "RSS 3 s MiB");
    for (const Kind& kind : kinds) {
        std::printf("%-20s %6zu %14.1f %10.1f %16.1f %12.1f\n", kind.name.c_str(), starts[kind.name].size(),
                    percentile(column(kind.name, &Start::firstFrameMs), 0.5),
                    percentile(column(kind.name, &Start::firstFrameMs), 0.9),
                    percentile(column(kind.name, &Start::rssAtFirstFrameMiB), 0.5),
                    percentile(column(kind.name, &Start::rssSettledMiB), 0.5));
    }
    const auto ratio = [&](const std::string& name, double Start::*field) {
        const double bare = percentile(column(kinds[0].name, field), 0.5);
        return bare > 0 ? percentile(column(name, field), 0.5) / bare : 0.0;
    };
    std::printf("\n%-20s %22s %22s %16s\n", "against the bare one", "first frame (medians)", "RSS at frame",
                "RSS 3 s");
    for (std::size_t k = 1; k < kinds.size(); ++k) {
        std::printf("%-20s %21.2fx %21.2fx %15.2fx\n", kinds[k].name.c_str(), ratio(kinds[k].name, &Start::firstFrameMs),
                    ratio(kinds[k].name, &Start::rssAtFirstFrameMiB), ratio(kinds[k].name, &Start::rssSettledMiB));
    }
    std::printf("(%d rounds; a first frame is the first read-back of the splash's background at (30, 30))\n", rounds);
    return 0;
}

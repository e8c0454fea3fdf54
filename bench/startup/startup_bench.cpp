// Start-up against a bare Qt window, on a real X server (Xvfb, started here):
// the runner (Vesk, which loads data/app.so) with an empty data folder, the
// runner with the heavy store (1,000 sessions, ~10 MiB of boxes) in its data
// folder, the bare window (startup_bare_window) and the bare window that
// first loads the application module without starting it
// (startup_bare_window_loaded: what the module's load alone adds to a first
// frame), interleaved round by round in a rotating order so that a busy
// moment of the machine falls on each of them alike.
//
// All of them run in the same environment (the same home folders, one
// session bus started here for the whole run, as a desktop has one) and the
// bare window takes the window size the runner takes. The bus has no
// services to start: a name nobody owns (the settings portal, the
// accessibility bus) is answered at once as unknown.
// For each start it measures, from the spawn of the process:
//   - first frame: until the window's pixels show the splash's background
//     (the bare window paints the same colour), read back from the X server;
//   - resident memory (VmRSS) of the process at that moment and 3 s later.
// It prints the medians and the 90th percentiles, and the ratios to the bare
// window: of the medians, and round by round (each start against the bare
// window's of the same round, and the heavy store's against the empty
// folder's: their median, quartiles and range), which shows how far one
// round's ratio can be trusted. It asserts nothing.
//
// Then up to three more starts of each, followed from inside the process
// (startup_trace, preloaded), and their medians: the timeline from the
// spawn (each library loaded with dlopen, the platform up, the window shown,
// exposed and first painted, the first frame read back), and the resident
// memory at the first frame by mapping (/proc/PID/smaps: each library, the
// heap, anonymous memory, the window's pixels), and the resident memory read
// inside at the turn after the first paint (before what the application
// queued for after its first frame, which may already run by the time the
// frame is read back).
//
//   startup_bench [--rounds N] [--against RUNNER] [--no-bus]
//
// N rounds (9 by default); --against adds another build's runner (say, one
// before a change) to every round, with an empty folder and the heavy store;
// --no-bus starts them all without a session bus.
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
#include <tuple>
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
    QString home;
};

// Resident memory of one kind of mapping, in KiB.
struct Resident {
    long rss = 0;
    long privateDirty = 0;
};

struct Start {
    double firstFrameMs = 0;
    double rssAtFirstFrameMiB = 0;
    double rssSettledMiB = 0;
    // Of a followed start only: each moment's time from the spawn, in order,
    // and the resident memory at the first frame by mapping.
    std::vector<std::pair<std::string, double>> timeline;
    std::map<std::string, Resident> mappings;
    // Read inside, at the turn after the first paint: before anything the
    // application queued for after its first frame, which may already run
    // when the frame is read back.
    long rssInsideKiB = 0;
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

// What /proc/PID/smaps holds, summed by what is mapped: a file by its name
// (a library, a font), the heap, the stack, anonymous memory, shared memory.
std::map<std::string, Resident> residentByMapping(pid_t pid)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, Resident> sums;
    std::string line;
    Resident* current = nullptr;
    while (std::getline(smaps, line)) {
        const std::size_t colon = line.find(':');
        const bool field = colon != std::string::npos && colon + 1 < line.size() && line[colon + 1] == ' '
            && line.find(' ') > colon;
        if (!field) {
            // A mapping's first line: address range, permissions, offset,
            // device, inode, then its name, if any.
            std::size_t at = 0;
            for (int column = 0; column < 5 && at != std::string::npos; ++column)
                at = line.find_first_not_of(' ', line.find(' ', at));
            std::string name = at == std::string::npos ? std::string() : line.substr(at);
            if (name.empty())
                name = "anonymous";
            else if (name.rfind("/SYSV", 0) == 0 || name.rfind("/dev/shm", 0) == 0)
                name = "shared memory";
            else if (name.rfind("/memfd:", 0) == 0)
                name = "memfd (the window's pixels)";
            else if (name.find(".cache-") != std::string::npos)
                name = "fontconfig caches";
            else if (name.front() == '/')
                name = name.substr(name.rfind('/') + 1);
            current = &sums[name];
            continue;
        }
        if (!current)
            continue;
        const long kib = std::strtol(line.c_str() + colon + 1, nullptr, 10);
        if (line.rfind("Rss:", 0) == 0)
            current->rss += kib;
        else if (line.rfind("Private_Dirty:", 0) == 0)
            current->privateDirty += kib;
    }
    return sums;
}

// The moments startup_trace wrote, from the spawn: the first of each name,
// with a library's name after each dlopen; and the resident memory it read
// at the turn after the first paint.
std::vector<std::pair<std::string, double>> readTimeline(const QString& path, Clock::time_point started,
                                                         long* residentKiB)
{
    std::ifstream trace(path.toStdString());
    const long long zero =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    std::vector<std::pair<std::string, double>> moments;
    std::string line;
    while (std::getline(trace, line)) {
        const std::size_t tab = line.find('\t');
        const std::size_t second = line.find('\t', tab + 1);
        if (tab == std::string::npos || second == std::string::npos)
            continue;
        std::string name = line.substr(0, tab);
        const std::string detail = line.substr(tab + 1, second - tab - 1);
        if (name == "resident KiB") {
            // Not a moment: the memory at the turn after the first paint.
            *residentKiB = std::strtol(detail.c_str(), nullptr, 10);
            continue;
        }
        if (!detail.empty())
            name += " " + detail.substr(detail.rfind('/') + 1);
        const bool seen = std::any_of(moments.begin(), moments.end(), [&](const auto& m) { return m.first == name; });
        if (seen)
            continue;
        const double ms = double(std::strtoll(line.c_str() + second + 1, nullptr, 10) - zero) / 1e6;
        moments.emplace_back(name, ms);
    }
    return moments;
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

// A session bus of its own (dbus-daemon), for the whole run.
class Bus {
public:
    explicit Bus(const QString& folder)
    {
        // The session bus's usual policy, without the folders of services
        // it would start on demand.
        const QString config = QDir(folder).filePath(QStringLiteral("session-bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + config.toStdString());
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" + QDir(folder).absolutePath().toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                     "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("no pipe");
        std::string program = "/usr/bin/dbus-daemon";
        std::vector<std::string> args = {program, "--nofork", "--config-file=" + config.toStdString(),
                                         "--print-address=" + std::to_string(fds[1])};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start dbus-daemon (Debian: dbus)");
        close(fds[1]);
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            m_address += c;
        close(fds[0]);
        if (m_address.empty())
            throw std::runtime_error("dbus-daemon gave no address");
    }
    ~Bus() { stop(m_pid); }
    const std::string& address() const { return m_address; }

private:
    pid_t m_pid = 0;
    std::string m_address;
};

// One start; with a trace file, followed from inside (startup_trace) and
// its memory broken down at the first frame.
std::optional<Start> measure(Server& server, const std::string& busAddress, const Kind& kind, const QString& runtimeDir,
                             const QString& trace = {})
{
    server.mapped(); // what earlier starts left
    const std::string home = kind.home.toStdString();
    std::vector<std::string> environment = {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
                                            "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                                            "XDG_RUNTIME_DIR=" + runtimeDir.toStdString(), "HOME=" + home,
                                            "XDG_DATA_HOME=" + home + "/.local/share",
                                            "XDG_CONFIG_HOME=" + home + "/.config",
                                            "XDG_CACHE_HOME=" + home + "/.cache"};
    if (!trace.isEmpty()) {
        QFile::remove(trace);
        environment.insert(environment.end(), {std::string("LD_PRELOAD=") + QM_STARTUP_TRACE_LIBRARY,
                                               "QM_STARTUP_TRACE=" + trace.toStdString()});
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
            // Held still while its memory is read: what it does after its
            // first frame does not count.
            kill(pid, SIGSTOP);
            result = Start{ms, residentMiB(pid), 0, {}, {}};
            if (!trace.isEmpty()) {
                result->mappings = residentByMapping(pid);
                result->timeline.emplace_back("first frame read back", ms);
            }
            kill(pid, SIGCONT);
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
    if (result && !trace.isEmpty()) {
        std::vector<std::pair<std::string, double>> moments = readTimeline(trace, started, &result->rssInsideKiB);
        moments.insert(moments.end(), result->timeline.begin(), result->timeline.end());
        std::stable_sort(moments.begin(), moments.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        result->timeline = std::move(moments);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    std::string against;
    bool withBus = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-bus") == 0)
            withBus = false;
        else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--against") == 0)
            against = argv[++i];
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

    std::vector<Kind> kinds = {{"bare Qt window", QM_BARE_WINDOW, emptyHome},
                               {"app, empty folder", QM_RUNNER, emptyHome},
                               {"app, heavy store", QM_RUNNER, heavyHome}};
    if (!against.empty()) {
        kinds.push_back({"other, empty folder", against, emptyHome});
        kinds.push_back({"other, heavy store", against, heavyHome});
    }
    // The kinds before it come in pairs of an empty folder and a heavy store.
    const std::size_t paired = kinds.size();
    kinds.push_back({"bare, module loaded", QM_BARE_WINDOW_LOADED, emptyHome});
    Server server;
    std::optional<Bus> bus;
    if (withBus)
        bus.emplace(runtimeDir);
    // Without a bus, an address where none answers: nothing waits on one.
    const std::string busAddress = bus ? bus->address() : std::string("unix:path=/nonexistent");
    // Each kind's start of each round, if it showed a frame.
    std::map<std::string, std::vector<std::optional<Start>>> starts;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const Kind& kind = kinds[(k + std::size_t(round)) % kinds.size()];
            starts[kind.name].push_back(measure(server, busAddress, kind, runtimeDir));
        }
    }

    const auto column = [&](const std::string& name, double Start::*field) {
        QList<double> values;
        for (const std::optional<Start>& start : starts[name]) {
            if (start)
                values.append((*start).*field);
        }
        return values;
    };
    std::printf("\n%-20s %6s %14s %10s %16s %12s\n", "start-up", "starts", "first frame ms", "p90 ms",
                "RSS at frame MiB", "RSS 3 s MiB");
    for (const Kind& kind : kinds) {
        std::printf("%-20s %6lld %14.1f %10.1f %16.1f %12.1f\n", kind.name.c_str(),
                    static_cast<long long>(column(kind.name, &Start::firstFrameMs).size()),
                    qm::bench::median(column(kind.name, &Start::firstFrameMs)),
                    qm::bench::percentile(column(kind.name, &Start::firstFrameMs), 0.9),
                    qm::bench::median(column(kind.name, &Start::rssAtFirstFrameMiB)),
                    qm::bench::median(column(kind.name, &Start::rssSettledMiB)));
    }
    const auto ratio = [&](const std::string& name, double Start::*field) {
        const double bare = qm::bench::median(column(kinds[0].name, field));
        return bare > 0 ? qm::bench::median(column(name, field)) / bare : 0.0;
    };
    std::printf("\n%-20s %22s %22s %16s\n", "against the bare one", "first frame (medians)", "RSS at frame",
                "RSS 3 s");
    for (std::size_t k = 1; k < kinds.size(); ++k) {
        std::printf("%-20s %21.2fx %21.2fx %15.2fx\n", kinds[k].name.c_str(), ratio(kinds[k].name, &Start::firstFrameMs),
                    ratio(kinds[k].name, &Start::rssAtFirstFrameMiB), ratio(kinds[k].name, &Start::rssSettledMiB));
    }
    // Round by round: each start against the bare window's of its round,
    // and the heavy store's against the empty folder's of the same build.
    const auto roundRatios = [&](const std::string& name, const std::string& base, double Start::*field) {
        QList<double> values;
        for (std::size_t round = 0; round < starts[name].size(); ++round) {
            const std::optional<Start>& start = starts[name][round];
            const std::optional<Start>& against = starts[base][round];
            if (start && against && (*against).*field > 0)
                values.append((*start).*field / (*against).*field);
        }
        return values;
    };
    std::vector<std::tuple<std::string, std::string, std::string>> pairs;
    for (std::size_t k = 1; k < kinds.size(); ++k)
        pairs.emplace_back(kinds[k].name, kinds[k].name, kinds[0].name);
    for (std::size_t k = 2; k < paired; k += 2)
        pairs.emplace_back(kinds[k].name + " / empty", kinds[k].name, kinds[k - 1].name);
    std::printf("\n%-28s %-34s %-34s\n", "round by round", "first frame: median [quartiles] range",
                "RSS at frame: median [quartiles] range");
    for (const auto& [label, name, base] : pairs) {
        std::printf("%-28s", label.c_str());
        for (double Start::*field : {&Start::firstFrameMs, &Start::rssAtFirstFrameMiB}) {
            const QList<double> values = roundRatios(name, base, field);
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2fx [%.2f-%.2f] %.2f-%.2f", qm::bench::median(values),
                          qm::bench::percentile(values, 0.25), qm::bench::percentile(values, 0.75),
                          qm::bench::percentile(values, 0), qm::bench::percentile(values, 1));
            std::printf(" %-34s", cell);
        }
        std::printf("\n");
    }
    std::printf("(%d rounds, %s; a first frame is the first read-back of the splash's background at (30, 30))\n", rounds,
                withBus ? "one session bus" : "no session bus");

    // Starts followed from inside, interleaved as the rounds are; their
    // medians, moment by moment and mapping by mapping.
    const QString trace = QDir(base).filePath(QStringLiteral("trace.tsv"));
    const std::size_t count = kinds.size();
    std::vector<std::vector<Start>> followedStarts(count);
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = (k + std::size_t(round)) % count;
            if (std::optional<Start> start = measure(server, busAddress, kinds[at], runtimeDir, trace))
                followedStarts[at].push_back(std::move(*start));
        }
    }
    std::vector<std::map<std::string, double>> moments(count);
    std::vector<std::map<std::string, Resident>> resident(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::map<std::string, QList<double>> times;
        std::map<std::string, std::pair<QList<double>, QList<double>>> kib;
        for (const Start& start : followedStarts[k]) {
            for (const auto& moment : start.timeline)
                times[moment.first].append(moment.second);
            for (const auto& mapping : start.mappings) {
                kib[mapping.first].first.append(double(mapping.second.rss));
                kib[mapping.first].second.append(double(mapping.second.privateDirty));
            }
        }
        for (const auto& time : times)
            moments[k][time.first] = qm::bench::median(time.second);
        for (const auto& mapping : kib)
            resident[k][mapping.first] = Resident{long(qm::bench::median(mapping.second.first)),
                                                  long(qm::bench::median(mapping.second.second))};
    }
    // The heavy store's start leads the order of the moments and mappings.
    const std::size_t lead = 2;

    std::printf("\n%-40s", "followed starts: median ms from spawn");
    for (const Kind& kind : kinds)
        std::printf(" %20.20s", kind.name.c_str());
    std::printf("\n");
    std::set<std::string> momentNames;
    for (const auto& kind : moments) {
        for (const auto& moment : kind)
            momentNames.insert(moment.first);
    }
    const auto timeOf = [&](std::size_t k, const std::string& name) {
        const auto found = moments[k].find(name);
        return found == moments[k].end() ? -1.0 : found->second;
    };
    std::vector<std::string> timeline(momentNames.begin(), momentNames.end());
    const auto leadTime = [&](const std::string& name) {
        if (timeOf(lead, name) >= 0)
            return timeOf(lead, name);
        for (std::size_t k = 0; k < count; ++k) {
            if (timeOf(k, name) >= 0)
                return timeOf(k, name);
        }
        return 0.0;
    };
    std::stable_sort(timeline.begin(), timeline.end(),
                     [&](const std::string& a, const std::string& b) { return leadTime(a) < leadTime(b); });
    for (const std::string& name : timeline) {
        std::printf("%-40.40s", name.c_str());
        for (std::size_t k = 0; k < count; ++k) {
            if (timeOf(k, name) >= 0)
                std::printf(" %20.1f", timeOf(k, name));
            else
                std::printf(" %20s", "-");
        }
        std::printf("\n");
    }

    std::printf("\n%-40s", "at the first frame: Rss / dirty KiB");
    for (const Kind& kind : kinds)
        std::printf(" %20.20s", kind.name.c_str());
    std::printf("\n");
    std::set<std::string> mappingNames;
    for (const auto& kind : resident) {
        for (const auto& mapping : kind)
            mappingNames.insert(mapping.first);
    }
    const auto residentOf = [&](std::size_t k, const std::string& name) {
        const auto found = resident[k].find(name);
        return found == resident[k].end() ? Resident{} : found->second;
    };
    std::vector<std::string> mappings(mappingNames.begin(), mappingNames.end());
    std::stable_sort(mappings.begin(), mappings.end(), [&](const std::string& a, const std::string& b) {
        return residentOf(lead, a).rss > residentOf(lead, b).rss;
    });
    std::vector<Resident> small(count), total(count);
    const auto row = [&](const std::string& label, const std::vector<Resident>& values) {
        std::printf("%-40.40s", label.c_str());
        for (const Resident& value : values) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%ld / %ld", value.rss, value.privateDirty);
            std::printf(" %20s", cell);
        }
        std::printf("\n");
    };
    for (const std::string& name : mappings) {
        std::vector<Resident> values;
        bool large = false;
        for (std::size_t k = 0; k < count; ++k) {
            values.push_back(residentOf(k, name));
            large = large || values.back().rss >= 256;
            total[k].rss += values.back().rss;
            total[k].privateDirty += values.back().privateDirty;
        }
        if (large) {
            row(name, values);
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                small[k].rss += values[k].rss;
                small[k].privateDirty += values[k].privateDirty;
            }
        }
    }
    row("the rest (each under 256 KiB)", small);
    row("in all", total);

    std::printf("\n%-40s", "resident inside, after the first paint");
    QList<double> bare;
    for (const Start& start : followedStarts[0])
        bare.append(double(start.rssInsideKiB));
    for (std::size_t k = 0; k < count; ++k) {
        QList<double> values;
        for (const Start& start : followedStarts[k])
            values.append(double(start.rssInsideKiB));
        char cell[32];
        std::snprintf(cell, sizeof cell, "%.1f MiB %.2fx", qm::bench::median(values) / 1024,
                      qm::bench::median(values) / std::max(1.0, qm::bench::median(bare)));
        std::printf(" %20s", cell);
    }
    std::printf("\n");
    return 0;
}

// How fast a change made by one member reaches every other member's engine.
//
// The development server runs on loopback in a thread of this process, with
// its usual limits; every member is a process of its own (this program in
// its member mode, member_app.h) with the application's own repositories,
// realtime socket and TeamGameEngine, as each member runs their own app.
// Teams of 3 and of 10 play cards of one session through the engines'
// actions, as the screens do: the host adds time, everyone answers, the host
// reveals, two members react, the host opens the vote, everyone votes (the
// last ballot closes the round) and the host deals the next card. For each
// kind of change the figure is the time from the action's start in the
// actor's process until the last of the other members' engines has published
// a state that shows it, every moment read on CLOCK_MONOTONIC (bench_link.h).
// Runs alternate the team sizes, each on a new server; printed per team size
// and kind of change: the samples of all runs, their median, each run's 95th
// percentile, the median of those and the worst sample.
//
// With --trace it also prints, as medians per kind of change, where the time
// of the slowest member went: the actor's writes (from the action to the
// server's last event of it), the push of that event to the member, the wait
// until the reload that showed the change began, that reload's state request,
// the rest of it up to the publish (the reload's other requests), and that
// member's reloads and requests; every member's requests (the actor's too);
// and the processor time per change of the server's thread and of a member's
// process (median over the members).
//
//   team_propagation_bench [--cards N] [--runs R] [--sizes 3,10] [--trace]
//       cards per session (6), runs of every size (3), team sizes (3,10)

#include "bench_link.h"
#include "bench_stats.h"
#include "member_app.h"

#include "devserver/card_catalog.h"
#include "devserver/dev_server.h"

#include "qm/errors.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>

namespace {

using namespace std::chrono_literals;
using team_bench::monotonicNs;

long long cpuNsOf(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return static_cast<long long>(spent.tv_sec) * 1000000000LL + spent.tv_nsec;
}

// The server lives and answers in its own thread, as a separate server would.
class ServerThread final : public QThread {
public:
    ~ServerThread() override
    {
        quit();
        wait();
    }
    QString startServer()
    {
        std::future<QString> url = m_url.get_future();
        start();
        return url.get();
    }
    // When the server published its latest event.
    long long lastEventAt() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastEventAt;
    }
    // The processor time the server's thread has spent so far.
    long long cpuNs() const { return cpuNsOf(m_cpuClock); }

protected:
    void run() override
    {
        const qm::SystemClock clock;
        devserver::DevServerOptions options;
        options.cards = devserver::CardCatalog::load(QDir(QStringLiteral(QM_SHIPPED_ASSETS)).filePath(QStringLiteral("cards")));
        // Only the host registers; the hash's cost is not what is measured.
        options.passwordIterations = 1000;
        devserver::DevServer server(std::move(options), clock);
        if (!server.listen(0)) {
            m_url.set_value(QString());
            return;
        }
        server.eventLog().subscribe([this](const devserver::ServerEvent&) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lastEventAt = monotonicNs();
        });
        pthread_getcpuclockid(pthread_self(), &m_cpuClock);
        m_url.set_value(server.baseUrl());
        exec();
    }

private:
    std::promise<QString> m_url;
    mutable std::mutex m_mutex;
    long long m_lastEventAt = 0;
    clockid_t m_cpuClock{};
};

// Runs the event loop until the condition holds, asleep while nothing
// arrives. The condition is looked at after every wake and at least every
// 20 ms.
bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds bound = 30s)
{
    QTimer look;
    look.start(20);
    const long long until = monotonicNs() + std::chrono::nanoseconds(bound).count();
    while (!holds()) {
        if (monotonicNs() >= until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the event loop run for a while.
void idle(std::chrono::milliseconds span)
{
    bool over = false;
    QTimer::singleShot(span, [&over] { over = true; });
    waitUntil([&over] { return over; }, span + 1s);
}

// One member's process and the lines it answers.
class MemberProcess {
public:
    MemberProcess(const QString& url, int index) : m_index(index)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.push_back(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--member"), url, QString::number(index)});
        if (!m_process.waitForStarted())
            throw qm::StateError(QStringLiteral("member %1 did not start: %2").arg(index).arg(m_process.errorString()));
    }
    ~MemberProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            send(QStringLiteral("quit"));
            if (!m_process.waitForFinished(5000))
                m_process.kill();
        }
        m_process.waitForFinished(5000);
    }
    MemberProcess(const MemberProcess&) = delete;
    MemberProcess& operator=(const MemberProcess&) = delete;

    void send(const QString& line) { m_process.write(line.toUtf8() + '\n'); }
    bool hasLine() const { return !m_lines.empty(); }
    // The next line, waited for; an error line or a member that ended throws.
    QString next(const QString& what)
    {
        if (!waitUntil([this] { return hasLine() || m_process.state() == QProcess::NotRunning; }))
            throw qm::StateError(QStringLiteral("member %1 did not answer %2").arg(m_index).arg(what));
        if (!hasLine())
            throw qm::StateError(QStringLiteral("member %1 ended during %2").arg(m_index).arg(what));
        QString line = m_lines.front();
        m_lines.pop_front();
        if (line.startsWith(QLatin1String("error ")))
            throw qm::StateError(QStringLiteral("member %1, %2: %3").arg(m_index).arg(what, line.mid(6)));
        return line;
    }
    // Sends a command and gives what follows the "ok" of its answer.
    QString ask(const QString& command)
    {
        send(command);
        const QString line = next(command);
        if (!line.startsWith(QLatin1String("ok")))
            throw qm::StateError(QStringLiteral("member %1 answered %2 with: %3").arg(m_index).arg(command, line));
        return line.mid(3);
    }

private:
    int m_index;
    QProcess m_process;
    std::deque<QString> m_lines;
};

double msOf(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

// Where the slowest member's time went in one change.
struct Parts {
    double writes = 0;
    double push = 0;
    double wait = 0;
    double state = 0;
    double rest = 0;
    double reloads = 0;
    double requests = 0;
    // Every member's requests, the actor's too.
    double allRequests = 0;
    double serverCpu = 0;
    double memberCpu = 0;
};

// The slowest member's path, from its trace: the actor's writes end at
// `written`; the reload that showed the change is the last one whose state
// came back by `seen`.
Parts partsOf(const qm::Json& trace, long long began, long long written, long long seen)
{
    Parts parts;
    parts.writes = msOf(written - began);
    long long heard = written;
    for (const qm::Json& push : trace.at("pushes")) {
        if (push.get<long long>() >= written) {
            heard = push.get<long long>();
            break;
        }
    }
    parts.push = msOf(heard - written);
    std::pair<long long, long long> shown{seen, seen};
    int reloads = 0;
    for (const qm::Json& request : trace.at("requests")) {
        const std::string path = request.at(1).get<std::string>();
        if (path.size() < 6 || path.compare(path.size() - 6, 6, "/state") != 0)
            continue;
        ++reloads;
        if (request.at(3).get<long long>() <= seen)
            shown = {request.at(2).get<long long>(), request.at(3).get<long long>()};
    }
    parts.wait = msOf(shown.first - heard);
    parts.state = msOf(shown.second - shown.first);
    parts.rest = msOf(seen - shown.second);
    parts.reloads = reloads;
    parts.requests = static_cast<double>(trace.at("requests").size());
    return parts;
}

// Per team size and kind of change, over every run.
struct Figures {
    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, std::vector<double>> runP95;
    std::map<std::string, std::vector<Parts>> parts;
};

class Team {
public:
    Team(int size, const ServerThread& server, const QString& baseUrl, bool trace, Figures& figures)
        : m_size(size), m_server(server), m_trace(trace), m_figures(figures)
    {
        for (int i = 0; i < m_size; ++i)
            m_members.push_back(std::make_unique<MemberProcess>(baseUrl, i));
    }

    void play(int cards)
    {
        for (auto& member : m_members)
            member->ask(QStringLiteral("signin"));
        const QStringList room = host().ask(QStringLiteral("room %1").arg(std::max(m_size, 2))).split(QLatin1Char(' '));
        for (int i = 1; i < m_size; ++i)
            member(i).ask(QStringLiteral("join ") + room.value(1));
        const QString sessionId = host().ask(QStringLiteral("start %1 %2").arg(room.value(0)).arg(cards));
        for (auto& member : m_members)
            member->ask(QStringLiteral("follow ") + sessionId);
        waitAll(QStringLiteral("thinking"));
        for (int card = 0; card < cards; ++card)
            playCard(card + 1 < cards);
        for (const auto& [kind, samples] : m_run)
            m_figures.runP95[kind].push_back(qm::bench::percentile(samples, 0.95));
    }

private:
    MemberProcess& member(int i) { return *m_members[static_cast<std::size_t>(i)]; }
    MemberProcess& host() { return member(0); }

    static QString awaitOf(const QString& kind, int n) { return QStringLiteral("await %1 %2").arg(kind).arg(n); }

    // Every member's engine shows it, however long ago it came.
    void waitAll(const QString& kind, int n = 0)
    {
        for (auto& m : m_members)
            m->send(awaitOf(kind, n));
        for (auto& m : m_members) {
            if (m->next(kind) != QLatin1String("armed"))
                throw qm::StateError(QStringLiteral("a member did not arm ") + kind);
            m->next(kind);
        }
    }

    // Times one change: from the action's start in the actor's process until
    // every other member has published a state that shows it.
    void time(const std::string& label, int actor, const QString& action, const QString& shows, int n = 0)
    {
        const QString what = QString::fromStdString(label);
        std::vector<int> others;
        for (int i = 0; i < m_size; ++i) {
            if (i != actor)
                others.push_back(i);
        }
        for (const int i : others)
            member(i).send(awaitOf(shows, n));
        for (const int i : others) {
            if (member(i).next(what) != QLatin1String("armed"))
                throw qm::StateError(QStringLiteral("a member did not arm ") + what);
        }
        // The actor's trace starts with its action.
        if (m_trace)
            member(actor).ask(QStringLiteral("trace"));
        const long long serverCpu = m_server.cpuNs();
        member(actor).send(QStringLiteral("act ") + action);
        const QStringList acted = member(actor).next(what).split(QLatin1Char(' '));
        if (acted.value(0) != QLatin1String("ok"))
            throw qm::StateError(QStringLiteral("the actor answered: ") + acted.join(QLatin1Char(' ')));
        const long long began = acted.value(1).toLongLong();
        const long long written = std::max(began, m_server.lastEventAt());
        long long last = began;
        int slowest = others.front();
        for (const int i : others) {
            const QString seen = member(i).next(what);
            if (!seen.startsWith(QLatin1String("seen ")))
                throw qm::StateError(QStringLiteral("a member answered: ") + seen);
            const long long at = seen.mid(5).toLongLong();
            if (at < began)
                throw qm::StateError(QStringLiteral("a member showed it before it was made: ") + what);
            if (at > last) {
                last = at;
                slowest = i;
            }
        }
        m_run[label].push_back(msOf(last - began));
        m_figures.samples[label].push_back(msOf(last - began));
        if (m_trace) {
            std::vector<double> memberCpu;
            std::optional<Parts> parts;
            std::size_t allRequests = 0;
            for (int i = 0; i < m_size; ++i) {
                const qm::Json trace = qm::parseJson(member(i).ask(QStringLiteral("trace")));
                allRequests += trace.at("requests").size();
                if (i == actor)
                    continue;
                memberCpu.push_back(msOf(trace.at("cpu").get<long long>()));
                if (i == slowest)
                    parts = partsOf(trace, began, written, last);
            }
            parts->serverCpu = msOf(m_server.cpuNs() - serverCpu);
            parts->memberCpu = qm::bench::median(memberCpu);
            parts->allRequests = static_cast<double>(allRequests);
            m_figures.parts[label].push_back(*parts);
        }
        // The reloads that trail a change end before the next change is timed.
        idle(150ms);
    }

    QString nameOf(int i) const { return i == 0 ? QStringLiteral("host") : QStringLiteral("member %1").arg(i); }

    void playCard(bool more)
    {
        waitAll(QStringLiteral("timer"));
        time("host adds time", 0, QStringLiteral("add-time"), QStringLiteral("time-added"));
        for (int i = 0; i < m_size; ++i)
            time("member answers", i, QStringLiteral("answer"), QStringLiteral("answers"), i + 1);
        time("host reveals", 0, QStringLiteral("reveal"), QStringLiteral("revealed"), m_size);
        for (int i = 0; i < std::min(2, m_size); ++i)
            time("member reacts", m_size - 1 - i, QStringLiteral("react"), QStringLiteral("reactions"), i + 1);
        time("host opens the vote", 0, QStringLiteral("open-vote"), QStringLiteral("voting"));
        for (int i = 0; i < m_size; ++i) {
            if (i + 1 < m_size)
                time("member votes", i, QStringLiteral("vote"), QStringLiteral("votes"), i + 1);
            else
                time("last vote closes the round", i, QStringLiteral("vote"), QStringLiteral("vote-closed"), i + 1);
        }
        // The skip is nextCard, then the draw once a reload has found it,
        // then the new card's thinking, which the host's engine opens once a
        // reload has found the card in its intro.
        if (more)
            time("host deals the next card", 0, QStringLiteral("deal"), QStringLiteral("next-card"));
    }

    int m_size;
    const ServerThread& m_server;
    bool m_trace;
    Figures& m_figures;
    std::vector<std::unique_ptr<MemberProcess>> m_members;
    std::map<std::string, std::vector<double>> m_run;
};

void print(int size, int runs, const Figures& figures, bool trace)
{
    std::printf("\n%d members, %d runs (the time until every other member's engine has published the change)\n", size,
                runs);
    std::printf("  %-28s %7s %9s %9s %9s   %s\n", "change", "samples", "median", "p95", "worst", "p95 of each run");
    for (const auto& [kind, samples] : figures.samples) {
        const std::vector<double>& p95s = figures.runP95.at(kind);
        std::string each;
        for (const double p : p95s) {
            if (!each.empty())
                each += ' ';
            each += std::to_string(std::lround(p));
        }
        std::printf("  %-28s %7zu %6.1f ms %6.1f ms %6.1f ms   %s\n", kind.c_str(), samples.size(), qm::bench::median(samples),
                    qm::bench::median(p95s), qm::bench::percentile(samples, 1.0), each.c_str());
    }
    if (!trace)
        return;
    std::printf("\n  where the slowest member's time went (medians, ms), its reloads and requests, every member's\n"
                "  requests, and the processor time per change of the server's thread and of a member's process\n");
    std::printf("  %-28s %7s %7s %7s %7s %7s %7s %8s %8s %8s %8s\n", "change", "writes", "push", "wait", "state", "rest",
                "reloads", "requests", "all reqs", "srv cpu", "mbr cpu");
    for (const auto& [kind, kindParts] : figures.parts) {
        const std::vector<Parts>& parts = kindParts;
        const auto medianOf = [&parts](double Parts::*field) {
            std::vector<double> values;
            for (const Parts& p : parts)
                values.push_back(p.*field);
            return qm::bench::median(values);
        };
        std::printf("  %-28s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %8.1f %8.1f %8.1f %8.1f\n", kind.c_str(),
                    medianOf(&Parts::writes), medianOf(&Parts::push), medianOf(&Parts::wait), medianOf(&Parts::state),
                    medianOf(&Parts::rest), medianOf(&Parts::reloads), medianOf(&Parts::requests),
                    medianOf(&Parts::allRequests), medianOf(&Parts::serverCpu), medianOf(&Parts::memberCpu));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--member"))
        return team_bench::runMember(args[2], args[3].toInt());

    const auto valueOf = [&args](const char* option, const QString& fallback) {
        const qsizetype at = args.indexOf(QLatin1String(option));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int cards = std::max(1, valueOf("--cards", QStringLiteral("6")).toInt());
    const int runs = std::max(1, valueOf("--runs", QStringLiteral("3")).toInt());
    std::vector<int> sizes;
    for (const QString& size : valueOf("--sizes", QStringLiteral("3,10")).split(QLatin1Char(',')))
        sizes.push_back(std::max(2, size.toInt()));
    const bool trace = args.contains(QStringLiteral("--trace"));

    std::map<int, Figures> figures;
    try {
        for (int run = 0; run < runs; ++run) {
            for (const int size : sizes) {
                // A server per team: its limits on new accounts from one
                // address hold per server.
                ServerThread server;
                const QString url = server.startServer();
                if (url.isEmpty())
                    throw qm::StateError(QStringLiteral("the development server cannot listen"));
                Team team(size, server, url, trace, figures[size]);
                team.play(cards);
                std::fprintf(stderr, "run %d of %d, %d members: done\n", run + 1, runs, size);
            }
        }
    } catch (...) {
        std::fprintf(stderr, "team_propagation_bench: %s\n", qPrintable(qm::errorText(std::current_exception())));
        return 1;
    }
    for (const int size : sizes)
        print(size, runs, figures[size], trace);
    return 0;
}

// The development server under abuse on loopback: while other clients loop
// bad sign-ins, hold a thousand idle sockets and pipeline requests without
// reading the replies, how an honest client's latency compares with the
// quiet server's just before and just after (a server that stalls, as one
// hashing on its event thread does, shows a p99 many times the quiet one).
// The server runs on this thread's event loop with its default limits; every
// client is a plain blocking socket on a thread of its own. A trial takes
// about four seconds; five are run and printed, with the limits seen.
//
//   devserver_load_bench [TRIALS]

#include "bench_stats.h"
#include "devserver/dev_server.h"
#include "devserver/http_message.h"
#include "loopback_client.h"
#include "numbered_catalog.h"

#include "qm/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace devserver::bench {
namespace {

using namespace std::chrono_literals;
using qm::bench::percentile;

// One honest caller: GET /auth/me with its token, one every 4 ms or so (within
// its request budget of 100 a second after a burst of 300).
std::vector<double> honestLatencies(int fd, const QByteArray& token, int count, std::atomic<int>& failures)
{
    const QByteArray request = "GET /auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    std::vector<double> latencies;
    QByteArray buffer;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!sendAll(fd, request) || readReply(fd, buffer) != 200) {
            ++failures;
            continue;
        }
        latencies.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3);
        std::this_thread::sleep_for(4ms);
    }
    return latencies;
}

struct Trial {
    std::vector<double> quiet;        // before and after
    std::vector<double> underAttack;
    int failures = 0;
    int signInAttempts = 0;
    int refusedSignIns = 0;
    int mostConnections = 0;
    qint64 mostUnsent = 0;
    qint64 pipelinedBytes = 0;

    double quietP99() const { return percentile(quiet, 0.99); }
    double attackP99() const { return percentile(underAttack, 0.99); }
};

Trial runTrial(int idleSockets)
{
    qm::SystemClock clock;
    DevServerOptions options;
    options.cards = test::numberedCatalog({{"see", 3}, {"think", 3}, {"imagine", 3}, {"build", 3}, {"prove", 3}});
    options.seed = 3;
    DevServer server(std::move(options), clock);
    Trial trial;
    if (!server.listen(0)) {
        ++trial.failures;
        return trial;
    }
    const quint16 port = server.port();

    // The honest caller signs up before the attack (one real hash).
    const QByteArray signUp = R"({"email":"honest@example.com","password":"correct horse"})";
    const HttpResponse signedUp = server.handle(
        parseRequest("POST /auth/register HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(signUp.size())
                     + "\r\n\r\n" + signUp)
            .request);
    const QByteArray token = QByteArray::fromStdString(Json::parse(signedUp.body.toStdString())["token"].get<std::string>());

    std::atomic<bool> holding{false};
    std::atomic<bool> attacking{false};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> honestDone{false};
    std::atomic<int> failures{0};
    std::atomic<int> attempts{0};
    std::atomic<int> refused{0};
    std::atomic<int> idleOpened{0};
    std::atomic<qint64> pipelined{0};
    std::vector<double> before;
    std::vector<double> after;

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        const int fd = connectTo(port);
        if (fd >= 0) {
            before = honestLatencies(fd, token, 120, failures);
            holding = true;
            while (idleOpened < idleSockets)
                std::this_thread::sleep_for(10ms);
            // Past the refusals of the sockets over the cap: they are held now.
            std::this_thread::sleep_for(ConnectionLimits().linger + 300ms);
            // Measured from the first bad sign-in on, while the ones let
            // through are hashed.
            attacking = true;
            measuring = true;
            trial.underAttack = honestLatencies(fd, token, 300, failures);
            measuring = false;
            stop = true;
            std::this_thread::sleep_for(300ms);
            after = honestLatencies(fd, token, 120, failures);
            ::close(fd);
        } else {
            ++failures;
            stop = true;
        }
        honestDone = true;
    });
    // The attackers live in this process only because it is a test: they
    // run at a lower priority, as other processes would not take this one's
    // time slices.
    const auto waitForAttack = [&] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        while (!attacking && !stop)
            std::this_thread::sleep_for(1ms);
    };
    // Four looping attackers, each with eight connections at once, going
    // through addresses; each sends again as soon as an answer comes and never
    // waits for a Retry-After.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            int guess = 0;
            const auto request = [&] {
                const QByteArray body = QStringLiteral(R"({"email":"victim%1-%2@example.com","password":"guess"})")
                                            .arg(i)
                                            .arg(++guess % 3)
                                            .toUtf8();
                return "POST /auth/login HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n" + body;
            };
            waitForAttack();
            constexpr int kConnections = 8;
            std::vector<pollfd> polls(kConnections, pollfd{-1, POLLIN, 0});
            std::vector<QByteArray> buffers(kConnections);
            std::vector<bool> asked(kConnections, false);
            while (!stop) {
                for (int c = 0; c < kConnections; ++c) {
                    if (polls[c].fd < 0) {
                        polls[c].fd = connectTo(port);
                        buffers[c].clear();
                        asked[c] = false;
                    }
                    if (polls[c].fd >= 0 && !asked[c]) {
                        asked[c] = sendAll(polls[c].fd, request());
                        if (!asked[c]) {
                            ::close(polls[c].fd);
                            polls[c].fd = -1;
                        }
                    }
                }
                if (::poll(polls.data(), polls.size(), 20) <= 0)
                    continue;
                for (int c = 0; c < kConnections; ++c) {
                    if (polls[c].fd < 0 || !(polls[c].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    char chunk[4096];
                    const ssize_t n = ::recv(polls[c].fd, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n <= 0) {
                        ::close(polls[c].fd);
                        polls[c].fd = -1;
                        continue;
                    }
                    buffers[c].append(chunk, n);
                    const qsizetype headEnd = buffers[c].indexOf("\r\n\r\n");
                    const qsizetype bodyEnd = buffers[c].indexOf("}", headEnd);
                    if (headEnd < 0 || bodyEnd < 0)
                        continue;
                    ++attempts;
                    refused += buffers[c].mid(9, 3) == "429" ? 1 : 0;
                    buffers[c].remove(0, bodyEnd + 1);
                    asked[c] = false;
                }
            }
            for (const pollfd& entry : polls) {
                if (entry.fd >= 0)
                    ::close(entry.fd);
            }
        });
    }
    // Pipelines requests and never reads a reply. It starts a little after
    // the others, as it soon spends the whole address's request budget.
    threads.emplace_back([&] {
        waitForAttack();
        std::this_thread::sleep_for(200ms);
        const int fd = connectTo(port);
        QByteArray many;
        for (int i = 0; i < 200; ++i)
            many += "GET /health HTTP/1.1\r\nHost: h\r\n\r\n";
        while (fd >= 0 && !stop) {
            const ssize_t n = ::send(fd, many.constData(), static_cast<size_t>(many.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                pipelined += n;
            else
                std::this_thread::sleep_for(5ms);
        }
        if (fd >= 0)
            ::close(fd);
    });
    // Opens idle sockets and holds them.
    threads.emplace_back([&] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        while (!holding && !stop)
            std::this_thread::sleep_for(1ms);
        std::vector<int> held;
        for (int i = 0; i < idleSockets && !stop; ++i) {
            const int fd = connectTo(port);
            if (fd >= 0)
                held.push_back(fd);
            ++idleOpened;
        }
        while (!stop)
            std::this_thread::sleep_for(10ms);
        for (int fd : held)
            ::close(fd);
    });

    const bool finished = qm::runUntil(
        [&] {
            if (measuring) {
                trial.mostConnections = std::max(trial.mostConnections, server.httpServer().connectionCount());
                trial.mostUnsent = std::max(trial.mostUnsent, server.httpServer().unsentBytes());
            }
            return honestDone.load();
        },
        20s);
    stop = true;
    // The attackers' blocking reads end with their connections.
    server.httpServer().close();
    for (std::thread& thread : threads)
        thread.join();

    trial.failures = failures + (finished ? 0 : 1);
    trial.quiet = before;
    trial.quiet.insert(trial.quiet.end(), after.begin(), after.end());
    trial.signInAttempts = attempts;
    trial.refusedSignIns = refused;
    trial.pipelinedBytes = pipelined;
    return trial;
}

int run(int trials)
{
    // A thousand sockets held by the attacker, as many accepted by the
    // server, the honest and the bench's own: above the common 1024.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1;
    if (files.rlim_cur < 4096) {
        files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int idleSockets = std::min(1000, static_cast<int>(files.rlim_cur) - 1400);
    if (idleSockets < 500) {
        std::fprintf(stderr, "devserver_load_bench: the open-files limit is too low\n");
        return 1;
    }
    std::printf("honest client, GET /auth/me: p50 and p99 in us, quiet / under attack\n");
    for (int attempt = 1; attempt <= trials; ++attempt) {
        const Trial trial = runTrial(idleSockets);
        if (trial.quiet.empty() || trial.underAttack.empty()) {
            std::printf("trial %d: no replies measured (%d failed requests)\n", attempt, trial.failures);
            continue;
        }
        std::printf("trial %d: p50 %.0f / %.0f, p99 %.0f / %.0f (%.1fx); %d failed requests; %d sign-in attempts, "
                    "%d refused 429; %lld bytes pipelined; at most %d connections open (cap %d) and %lld bytes "
                    "unsent (cap %lld)\n",
                    attempt, percentile(trial.quiet, 0.5), percentile(trial.underAttack, 0.5), trial.quietP99(),
                    trial.attackP99(), trial.attackP99() / trial.quietP99(), trial.failures, trial.signInAttempts,
                    trial.refusedSignIns, static_cast<long long>(trial.pipelinedBytes), trial.mostConnections,
                    ConnectionLimits().maxConnections, static_cast<long long>(trial.mostUnsent),
                    static_cast<long long>(ConnectionLimits().maxUnsentBytes));
    }
    return 0;
}

} // namespace
} // namespace devserver::bench

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    return devserver::bench::run(trials);
}

// What the development server's event thread spends on the largest bodies
// and realtime messages a client may send: an object at the cap of keys, the
// most values a text may hold, and, past the caps, a body of 90,000 keys or
// one of half a million values, and a megabyte of text (what reading a body
// at the size limit costs at the least). Each request goes over loopback from
// a client thread, then `GET /health` right after it shows how long the
// server was busy. Printed per case: the body's size, the answer, and the
// median and largest time of the request and of the health check after it.
//
//   devserver_read_bench [ROUNDS]

#include "bench_stats.h"
#include "devserver/dev_server.h"
#include "loopback_client.h"
#include "numbered_catalog.h"

#include "qm/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace devserver::bench {
namespace {

using qm::bench::percentile;

// {"0":0,"1":0,...}: the keys of one object, from `first` on.
QByteArray keys(int count, int first = 0)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += (i > first ? ",\"" : "\"") + QByteArray::number(i) + "\":0";
    return text;
}

QByteArray guestBody(const QByteArray& rest)
{
    return R"({"nickname":"Noi")" + (rest.isEmpty() ? QByteArray() : "," + rest) + "}";
}

struct Case {
    const char* name;
    QByteArray body;       // of POST /auth/guest; empty: a realtime case
    QByteArray message;    // a realtime text message, answered by a "pong" when it is read
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"guest, 256 keys (the cap)", guestBody(keys(255)), {}});
    QByteArray objects;
    for (int i = 0; i < 16; ++i)
        objects += (i ? ",{" : "{") + keys(254) + "}";
    all.push_back({"guest, 16 objects of 254 keys (most values)", guestBody("\"list\":[" + objects + "]"), {}});
    all.push_back({"guest, 1,024 keys", guestBody(keys(1023)), {}});
    all.push_back({"guest, 90,000 keys", guestBody(keys(89999)), {}});
    QByteArray arrays;
    while (arrays.size() < 1000 * 1000 - 4200) {
        QByteArray one = "[";
        for (int i = 0; i < 1024; ++i)
            one += i ? ",0" : "0";
        arrays += (arrays.isEmpty() ? "" : ",") + one + "]";
    }
    all.push_back({"guest, 1 MB of arrays of 1,024 values", guestBody("\"list\":[" + arrays + "]"), {}});
    all.push_back({"guest, 1 MB of text", guestBody("\"note\":\"" + QByteArray(1000 * 1000 - 40, 'a') + "\""), {}});
    all.push_back({"socket: ping of 256 keys (the cap)", {}, R"({"type":"ping",)" + keys(255) + "}"});
    all.push_back({"socket: 64 KB ping of 7,341 keys", {}, R"({"type":"ping",)" + keys(7340) + "}"});
    return all;
}

QByteArray post(const QByteArray& body)
{
    return "POST /auth/guest HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A masked client text frame.
QByteArray textFrame(const QByteArray& payload)
{
    QByteArray frame;
    frame += char(0x81);
    if (payload.size() < 126) {
        frame += char(0x80 | payload.size());
    } else {
        frame += char(0x80 | 126);
        frame += char(payload.size() >> 8);
        frame += char(payload.size() & 0xFF);
    }
    const QByteArray mask = "\x37\x52\x19\x6e";
    frame += mask;
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame += char(payload[i] ^ mask[i % 4]);
    return frame;
}

// A realtime connection signed in as a new guest, or -1.
int realtimeClient(quint16 port)
{
    const int http = connectTo(port);
    QByteArray buffer;
    QByteArray body;
    if (http < 0 || !sendAll(http, post(guestBody({}))) || readReply(http, buffer, &body) != 201)
        return -1;
    ::close(http);
    const QByteArray token = QByteArray::fromStdString(Json::parse(body.toStdString())["token"].get<std::string>());
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    sendAll(fd, "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    sendAll(fd, textFrame(R"({"type":"auth","token":")" + token + "\"}"));
    return fd;
}

// Reads into `buffer` until it holds `text`; false when the connection ends first.
bool readUntil(int fd, QByteArray& buffer, const QByteArray& text)
{
    char chunk[16384];
    while (!buffer.contains(text)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
    }
    return true;
}

struct Result {
    qsizetype bytes = 0;
    QByteArray answer;
    std::vector<double> request; // ms
    std::vector<double> health;  // ms
};

// A socket that waits as long as a stalled server takes to answer.
int patientSocket(int fd)
{
    timeval limit{120, 0};
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

Result measure(quint16 port, const Case& c, int rounds)
{
    Result result;
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int checker = patientSocket(connectTo(port));
    QByteArray checkBuffer;
    const bool realtime = c.body.isEmpty();
    const int socket = patientSocket(realtime ? realtimeClient(port) : connectTo(port));
    QByteArray buffer;
    if (realtime && !readUntil(socket, buffer, "\"ready\"")) {
        result.answer = "no realtime connection";
        return result;
    }
    buffer.clear();
    // A realtime message is followed by a plain ping and a marker that is
    // always answered, so that the replies up to the marker tell whether the
    // message was read (two pongs) or ignored (one).
    const QByteArray request = realtime ? textFrame(c.message) + textFrame(R"({"type":"ping"})")
            + textFrame(R"({"type":"unsubscribe","channel":"room:none"})")
                                        : post(c.body);
    result.bytes = realtime ? c.message.size() : c.body.size();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The health check is sent as soon as the request is out, and waits behind it.
        sendAll(socket, request);
        sendAll(checker, health);
        if (realtime) {
            const bool answered = readUntil(socket, buffer, "\"unsubscribed\"");
            result.request.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            result.answer = !answered ? "closed" : buffer.count("\"pong\"") > 1 ? "read, answered" : "ignored";
            buffer.clear();
        } else {
            QByteArray body;
            const int status = readReply(socket, buffer, &body);
            result.request.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            result.answer = QByteArray::number(status) + (status == 201 ? QByteArray() : " " + body);
        }
        readReply(checker, checkBuffer);
        result.health.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    ::close(socket);
    ::close(checker);
    return result;
}

int run(int rounds)
{
    qm::SystemClock clock;
    DevServerOptions options;
    options.cards = test::numberedCatalog({{"see", 3}, {"think", 3}, {"imagine", 3}, {"build", 3}, {"prove", 3}});
    options.seed = 3;
    options.throttles = Throttles::none();
    DevServer server(std::move(options), clock);
    if (!server.listen(0)) {
        std::fprintf(stderr, "could not listen\n");
        return 1;
    }
    const std::vector<Case> all = cases();
    std::vector<Result> results(all.size());
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (std::size_t i = 0; i < all.size(); ++i)
            results[i] = measure(server.port(), all[i], rounds);
        done = true;
    });
    qm::runUntil([&] { return done.load(); }, std::chrono::hours(1));
    client.join();

    std::printf("%-48s %9s  %-40s %21s %21s\n", "case", "bytes", "answer", "request ms p50 / max",
                "health ms p50 / max");
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Result& r = results[i];
        std::printf("%-48s %9lld  %-40.40s %10.2f / %8.2f %10.2f / %8.2f\n", all[i].name, static_cast<long long>(r.bytes),
                    r.answer.constData(), percentile(r.request, 0.5), *std::max_element(r.request.begin(), r.request.end()),
                    percentile(r.health, 0.5), *std::max_element(r.health.begin(), r.health.end()));
    }
    return 0;
}

} // namespace
} // namespace devserver::bench

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    return devserver::bench::run(rounds);
}

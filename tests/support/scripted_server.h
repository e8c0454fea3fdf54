#pragma once
// A raw HTTP server that plays a script of byte chunks and pauses on each
// connection, for streamed replies: split lines, slow heads and silent gaps.

#include "devserver/http_message.h"
#include "qm/scheduler.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qm::test {

// One step of a reply: wait, then write the bytes.
struct Chunk {
    std::chrono::milliseconds delay{0};
    QByteArray bytes;
};

class ScriptedServer {
public:
    // The chunks' delays run on Qt timers, or on the given scheduler (a fake
    // one lets the test say when each chunk goes; a chunk without a delay
    // goes at once either way).
    explicit ScriptedServer(qm::Scheduler* scheduler = nullptr);
    ~ScriptedServer();
    QString baseUrl() const;

    // Every connection whose request arrives from now on is answered with
    // these chunks, in order; then the connection is closed unless holdOpen.
    void play(std::vector<Chunk> chunks, bool holdOpen = false);
    // Answers nothing at all (the head never comes).
    void hang() { play({}, true); }

    const std::vector<devserver::HttpRequest>& requests() const { return m_requests; }
    // Requests whose connection the client closed before the server ended
    // it (the server closes only at the end of a script that does not hold
    // the connection open). An HTTP client may open a spare connection and
    // close it without sending anything on it: that is no request and is not
    // counted.
    int droppedByClient() const { return m_droppedByClient; }
    // Connections the server took, with a request or without, that have not
    // ended yet.
    int openConnections() const;
    // Chunks written so far, over all connections.
    int chunksWritten() const { return m_chunksWritten; }

private:
    struct Connection;
    void onConnection();

    qm::Scheduler* m_scheduler;
    QTcpServer m_server;
    std::vector<Chunk> m_chunks;
    bool m_holdOpen = false;
    std::vector<devserver::HttpRequest> m_requests;
    std::vector<std::unique_ptr<Connection>> m_connections;
    int m_droppedByClient = 0;
    int m_chunksWritten = 0;
};

// The head of a 200 reply of server-sent events, then its body.
QByteArray eventStreamHead(int status = 200);

} // namespace qm::test

#pragma once
// The socket under the realtime channel, behind an interface so that tests
// can stand in for the server.

#include "qm/streams.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QWebSocket;

namespace qm {

class RealtimeSocket {
public:
    virtual ~RealtimeSocket() = default;
    // The incoming text frames; ends when the socket closes, carries an error
    // when it fails. One listener.
    virtual qm::Stream<QString> stream() = 0;
    // One text frame.
    virtual void send(const QString& frame) = 0;
    virtual QCoro::Task<> close() = 0;
};

// Opens a socket at the address; fails when it does not open.
using SocketConnector = std::function<QCoro::Task<std::shared_ptr<RealtimeSocket>>(QString url)>;

class WebSocketRealtimeSocket final : public RealtimeSocket {
public:
    // Opens the WebSocket at the address as it is, without extra headers, and
    // completes once the opening handshake has succeeded. Throws qm::IoError
    // when it does not.
    static QCoro::Task<std::shared_ptr<RealtimeSocket>> connect(QString url);

    WebSocketRealtimeSocket();
    ~WebSocketRealtimeSocket() override;
    WebSocketRealtimeSocket(const WebSocketRealtimeSocket&) = delete;
    WebSocketRealtimeSocket& operator=(const WebSocketRealtimeSocket&) = delete;

    qm::Stream<QString> stream() override { return m_frames.stream(); }
    void send(const QString& frame) override;
    QCoro::Task<> close() override;

private:
    void finish();

    // Released with deleteLater: the socket may still be inside one of its signals.
    QWebSocket* m_socket;
    qm::StreamController<QString> m_frames{qm::StreamMode::SingleListener};
};

} // namespace qm

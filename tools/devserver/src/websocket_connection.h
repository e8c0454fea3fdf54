#pragma once
// The server side of one WebSocket connection (RFC 6455), framed here rather
// than by QWebSocket so that the rules a server must enforce are enforced:
// client frames must be masked, reserved bits and opcodes refused, control
// frames short and whole, fragments in order, text valid UTF-8 and messages
// within a size limit. A broken rule closes the connection with its code
// (1002 protocol error, 1007 bad text, 1009 too big). Nothing more is read
// while the peer leaves too many of our bytes unread, so that a client that
// sends without reading waits in TCP instead of growing our memory.

#include "devserver/http_message.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWebSocketProtocol>

class QTcpSocket;

namespace devserver {

class WebSocketConnection final : public QObject {
    Q_OBJECT
public:
    // The "Sec-WebSocket-Accept" value for a handshake key.
    static QByteArray acceptKey(const QByteArray& key);

    // Takes the socket, whose unread bytes begin with the handshake that
    // `request` was parsed from, and answers it with 101.
    // `maxUnsentBytes`: our bytes the peer may leave unread before nothing
    // more is read from it.
    WebSocketConnection(QTcpSocket* socket, const HttpRequest& request, qint64 maxMessageBytes, qint64 maxUnsentBytes,
                        QObject* parent = nullptr);
    ~WebSocketConnection() override;

    void sendTextMessage(const QString& text);
    // Sends a close frame; the connection ends when the peer answers it (or
    // is aborted). Nothing more is read or sent after it.
    void close(QWebSocketProtocol::CloseCode code, const QString& reason = {});
    void abort();
    // Our bytes the peer has not taken yet.
    qint64 unsentBytes() const;
    bool isBackedUp() const { return unsentBytes() > m_maxUnsentBytes; }

signals:
    // Every frame as it is read, control frames and fragments too, before
    // it is acted on: a budget of frames counts them all.
    void frameReceived();
    void textMessageReceived(const QString& text);
    void disconnected();

private:
    void onReadyRead();
    // Reads one frame from the front of the buffer; false when it is not all there yet.
    bool readFrame();
    void onMessage(int opcode, const QByteArray& payload);
    void sendFrame(int opcode, const QByteArray& payload);
    void fail(QWebSocketProtocol::CloseCode code, const QString& reason);

    QTcpSocket* m_socket;
    qint64 m_maxMessageBytes;
    qint64 m_maxUnsentBytes;
    QByteArray m_buffer;
    int m_messageOpcode = -1;     // of the fragmented message being read; -1 when none
    QByteArray m_message;
    bool m_closeSent = false;
    bool m_gone = false;
};

} // namespace devserver

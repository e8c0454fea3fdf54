/*
 * Turns the byte stream of one upgraded TCP socket into WebSocket messages and writes the
 * answering frames. The constructor consumes the handshake and answers it; after that onReadyRead
 * moves bytes from the socket into m_buffer, readFrame cuts one frame off its front and unmasks
 * it, and onMessage acts on whole messages and control frames. m_closeSent and m_gone are the
 * shared stop signs: once either is set, the reading loop ends and sendTextMessage drops its text.
 * Too many unsent bytes pause the loop, and bytesWritten starts it again.
 */
#include "websocket_connection.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QtEndian>

namespace devserver {

namespace {

// What is taken from the network at once; a paused connection holds no more.
constexpr qint64 kReadChunk = 16 * 1024;

enum Opcode { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

bool isControl(int opcode)
{
    return opcode >= 0x8;
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy result, so building the QString is what runs the decoder and sets
    // its error flag; without this line hasError() would report nothing.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QByteArray WebSocketConnection::acceptKey(const QByteArray& key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

WebSocketConnection::WebSocketConnection(QTcpSocket* socket, const HttpRequest& request, qint64 maxMessageBytes,
                                         qint64 maxUnsentBytes, QObject* parent)
    : QObject(parent), m_socket(socket), m_maxMessageBytes(maxMessageBytes), m_maxUnsentBytes(maxUnsentBytes)
{
    socket->setParent(this);
    // Qt stops taking bytes from the network once this much waits unread,
    // so that a paused reader leaves the rest to TCP.
    socket->setReadBufferSize(kReadChunk);
    // The handshake itself: the hook was handed the socket with it unread.
    const ParseResult handshake = parseRequest(socket->peek(socket->bytesAvailable()));
    socket->read(handshake.consumed);
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
                  + acceptKey(request.header("Sec-WebSocket-Key").value_or(QByteArray())) + "\r\n\r\n");
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketConnection::onReadyRead);
    // Reading goes on once the peer has taken enough of our bytes.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!isBackedUp() && (m_socket->bytesAvailable() > 0 || !m_buffer.isEmpty()))
            onReadyRead();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (!std::exchange(m_gone, true))
            emit disconnected();
    });
    // Frames the client sent right behind the handshake cause no new readyRead, so the read is
    // started here. It is queued because the creator can connect to the signals only after the
    // constructor returns; a direct call would emit into nothing.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &WebSocketConnection::onReadyRead, Qt::QueuedConnection);
}

WebSocketConnection::~WebSocketConnection()
{
    // Without this, abort() would emit the socket's disconnected signal into the lambda of an
    // object that is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

qint64 WebSocketConnection::unsentBytes() const
{
    return m_socket->bytesToWrite();
}

void WebSocketConnection::onReadyRead()
{
    // A frame at a time, so that the replies to one read cannot run past the bound.
    while (!m_closeSent && !m_gone && !isBackedUp()) {
        if (readFrame())
            continue;
        if (m_closeSent || m_socket->bytesAvailable() == 0)
            break;
        m_buffer += m_socket->read(kReadChunk);
    }
    if (m_closeSent)
        m_buffer.clear();
}

bool WebSocketConnection::readFrame()
{
    if (m_buffer.size() < 2)
        return false;
    const auto b0 = static_cast<quint8>(m_buffer[0]);
    const auto b1 = static_cast<quint8>(m_buffer[1]);
    const bool fin = b0 & 0x80;
    const int opcode = b0 & 0x0F;
    if (b0 & 0x70) {
        fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("reserved bits set"));
        return false;
    }
    if (!(b1 & 0x80)) {
        fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("client frames must be masked"));
        return false;
    }
    if (opcode != Continuation && opcode != Text && opcode != Binary && opcode != Close && opcode != Ping
        && opcode != Pong) {
        fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unknown opcode"));
        return false;
    }
    quint64 length = b1 & 0x7F;
    qsizetype at = 2;
    // Lengths up to 125 stand in the second byte itself; 126 announces a 16-bit length and 127 a
    // 64-bit one, both big-endian. `at` ends up where the mask begins: 2, 4 or 10.
    if (length == 126) {
        if (m_buffer.size() < 4)
            return false;
        length = qFromBigEndian<quint16>(m_buffer.constData() + 2);
        at = 4;
    } else if (length == 127) {
        if (m_buffer.size() < 10)
            return false;
        length = qFromBigEndian<quint64>(m_buffer.constData() + 2);
        at = 10;
    }
    if (isControl(opcode) && (!fin || length > 125)) {
        fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("control frames must be whole and short"));
        return false;
    }
    // Checked before waiting for the payload, so m_buffer does not collect an oversized one, and
    // before the casts to qsizetype below, which a 64-bit length could overflow. Fragments count
    // together: with a limit of 100, a fragment of 50 after 60 stored bytes makes 110 and is
    // refused.
    if (length > static_cast<quint64>(m_maxMessageBytes)
        || (!isControl(opcode) && static_cast<quint64>(m_message.size()) + length > static_cast<quint64>(m_maxMessageBytes))) {
        fail(QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("message too big"));
        return false;
    }
    // Nothing has been removed yet, so the next call parses the same header again with more bytes
    // behind it.
    if (m_buffer.size() < at + 4 + static_cast<qsizetype>(length))
        return false;
    const QByteArray mask = m_buffer.mid(at, 4);
    QByteArray payload = m_buffer.mid(at + 4, static_cast<qsizetype>(length));
    m_buffer.remove(0, at + 4 + static_cast<qsizetype>(length));
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    emit frameReceived();
    // A listener may have closed or aborted the connection during the signal; the frame is then
    // dropped without being acted on.
    if (m_closeSent || m_gone)
        return false;

    // Control frames may arrive between the fragments of a message, so they are handled without
    // touching m_message or m_messageOpcode. True is returned even after a close frame; the loop
    // in onReadyRead stops on m_closeSent.
    if (isControl(opcode)) {
        onMessage(opcode, payload);
        return true;
    }
    if (opcode == Continuation) {
        if (m_messageOpcode < 0) {
            fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("continuation without a message"));
            return false;
        }
        m_message += payload;
    } else {
        if (m_messageOpcode >= 0) {
            fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("a new message inside another"));
            return false;
        }
        m_messageOpcode = opcode;
        m_message = payload;
    }
    if (fin) {
        // The state is reset before onMessage emits, so the next frame starts with no message
        // open. The opcode of the first fragment was kept for this, since a last fragment says
        // only Continuation.
        const int whole = std::exchange(m_messageOpcode, -1);
        onMessage(whole, std::exchange(m_message, {}));
    }
    return true;
}

void WebSocketConnection::onMessage(int opcode, const QByteArray& payload)
{
    switch (opcode) {
    case Text: {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(payload);
        if (decoder.hasError()) {
            fail(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("text is not valid UTF-8"));
            return;
        }
        emit textMessageReceived(text);
        return;
    }
    case Binary:
        return; // no part of the protocol; it counted as a frame
    case Ping:
        sendFrame(Pong, payload);
        return;
    case Close: {
        // A payload is a status code of two bytes (then a reason); a code of
        // one byte, or one no endpoint may send, breaks the rules.
        if (payload.size() == 1) {
            fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("a close code has two bytes"));
            return;
        }
        if (payload.size() >= 2) {
            const int sent = (quint8(payload[0]) << 8) | quint8(payload[1]);
            // The bytes 0x03 0xE8 give 3 * 256 + 232 = 1000, which passes. 1004 to 1006 and 1012
            // to 2999 are refused, along with anything below 1000 or above 4999.
            const bool allowed = (sent >= 1000 && sent <= 1003) || (sent >= 1007 && sent <= 1011) || (sent >= 3000 && sent <= 4999);
            if (!allowed) {
                fail(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("close code %1 may not be sent").arg(sent));
                return;
            }
            if (!isUtf8(payload.mid(2))) {
                fail(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("close reason is not valid UTF-8"));
                return;
            }
        }
        // Answered with the peer's own code; then the server ends the TCP connection.
        const QByteArray code = payload.size() >= 2 ? payload.left(2) : QByteArray();
        if (!m_closeSent) {
            m_closeSent = true;
            sendFrame(Close, code);
        }
        // Qt writes out what is still pending, the close frame included, before it ends the
        // connection.
        m_socket->disconnectFromHost();
        return;
    }
    default:
        return; // a pong
    }
}

void WebSocketConnection::sendFrame(int opcode, const QByteArray& payload)
{
    QByteArray frame;
    // The top bit marks a final frame, as nothing sent here is fragmented: a text frame starts
    // with 0x81. The mask bit of the length byte stays clear, because a server sends unmasked.
    frame += static_cast<char>(0x80 | opcode);
    if (payload.size() < 126) {
        frame += static_cast<char>(payload.size());
    } else if (payload.size() <= 0xFFFF) {
        frame += static_cast<char>(126);
        char length[2];
        qToBigEndian<quint16>(static_cast<quint16>(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame += static_cast<char>(127);
        char length[8];
        qToBigEndian<quint64>(static_cast<quint64>(payload.size()), length);
        frame.append(length, 8);
    }
    m_socket->write(frame + payload);
}

void WebSocketConnection::sendTextMessage(const QString& text)
{
    if (!m_closeSent && !m_gone)
        sendFrame(Text, text.toUtf8());
}

void WebSocketConnection::close(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (m_closeSent || m_gone)
        return;
    m_closeSent = true;
    char codeBytes[2];
    qToBigEndian<quint16>(static_cast<quint16>(code), codeBytes);
    // A control frame holds at most 125 bytes; the code takes 2, which leaves 123 for the reason.
    sendFrame(Close, QByteArray(codeBytes, 2) + reason.toUtf8().left(123));
}

void WebSocketConnection::fail(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    close(code, reason);
    m_buffer.clear();
    // A failed connection is not waited on: once the close frame is out,
    // the TCP connection ends too.
    m_socket->disconnectFromHost();
}

void WebSocketConnection::abort()
{
    // Drops unsent bytes. If the socket was still connected, disconnected() is emitted before this
    // call returns, so an owner's handler may already have run.
    m_socket->abort();
}

} // namespace devserver

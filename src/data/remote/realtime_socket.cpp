/*
 * Carries text frames between a QWebSocket and a single-listener stream. The connect() coroutine
 * builds the object, waits for the handshake and hands it over only once it is open. From then on
 * Qt signals feed m_frames: messages become values, failures become errors, and a disconnect ends
 * the stream. Both the disconnect signal and close() end it through finish().
 */
#include "data/remote/realtime_socket.h"

#include "qm/errors.h"

#include <QCoroSignal>
#include <QCoroWebSocket>
#include <QDebug>
#include <QUrl>
#include <QWebSocket>

#include <chrono>

namespace qm {

namespace {

// A server that never answers the closing handshake does not hold close() up
// for longer than this; the connection is then cut.
constexpr std::chrono::milliseconds kCloseBound{2000};

} // namespace

WebSocketRealtimeSocket::WebSocketRealtimeSocket() : m_socket(new QWebSocket())
{
    // m_socket is the context of every connection, and the destructor cuts
    // them all before this object goes.
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, m_socket, [this](const QString& text) {
        // Frames arriving after finish() has closed the stream are dropped.
        if (!m_frames.isClosed())
            m_frames.add(text);
    });
    QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), m_socket,
                     [this](QAbstractSocket::SocketError) {
                         // An error leaves the stream open; its end comes separately, through
                         // finish().
                         if (!m_frames.isClosed())
                             m_frames.addError(std::make_exception_ptr(
                                 qm::IoError(QStringLiteral("websocket failed: ") + m_socket->errorString())));
                     });
    QObject::connect(m_socket, &QWebSocket::disconnected, m_socket, [this] { finish(); });
}

WebSocketRealtimeSocket::~WebSocketRealtimeSocket()
{
    // Must precede abort(), which can emit disconnected and would then run finish() on an object
    // being destroyed.
    m_socket->disconnect();
    m_socket->abort();
    m_socket->deleteLater();
}

QCoro::Task<std::shared_ptr<RealtimeSocket>> WebSocketRealtimeSocket::connect(QString url)
{
    auto socket = std::make_shared<WebSocketRealtimeSocket>();
    QWebSocket* raw = socket->m_socket;
    const bool opened = co_await qCoro(raw).open(QUrl(url));
    // Throwing here releases the last pointer to the new object, so its destructor aborts the
    // half-open socket.
    if (!opened || raw->state() != QAbstractSocket::ConnectedState)
        throw qm::IoError(QStringLiteral("websocket did not open at %1: %2").arg(url, raw->errorString()));
    co_return socket;
}

void WebSocketRealtimeSocket::send(const QString& frame)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        throw qm::IoError(QStringLiteral("websocket is not open"));
    m_socket->sendTextMessage(frame);
}

QCoro::Task<> WebSocketRealtimeSocket::close()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        finish();
        co_return;
    }
    QWebSocket* raw = m_socket;
    m_socket->close();
    // If the socket is already down, its signal has passed, and waiting for it would use up the
    // full 2000 ms.
    if (raw->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(raw, &QWebSocket::disconnected, kCloseBound);
    if (raw->state() != QAbstractSocket::UnconnectedState)
        raw->abort();
    // Touches m_frames after the wait, so the object has to stay alive until this task ends.
    finish();
}

void WebSocketRealtimeSocket::finish()
{
    // Makes a second call harmless, as when the signal and close() both get here.
    if (!m_frames.isClosed())
        m_frames.close();
}

} // namespace qm

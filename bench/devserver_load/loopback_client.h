#pragma once
// Blocking loopback sockets for the development server's benchmarks: the
// clients run on threads of their own while the server runs on the main
// thread's event loop.

#include <QByteArray>

namespace devserver::bench {

// A connected socket to 127.0.0.1:port without Nagle's delay and with a 5 s
// receive time limit, or -1.
int connectTo(quint16 port);

bool sendAll(int fd, const QByteArray& bytes);

// Reads one reply (head and Content-Length body) from the socket, after what
// `buffer` already holds, and removes it from `buffer`; its status, or -1.
// The body goes to `body` when given.
int readReply(int fd, QByteArray& buffer, QByteArray* body = nullptr);

} // namespace devserver::bench

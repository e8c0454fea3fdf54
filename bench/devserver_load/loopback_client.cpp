/*
 * Opens TCP connections to the local server, writes whole byte strings and cuts HTTP replies out
 * of the received stream. A caller closes its own descriptors and passes the same buffer to each
 * readReply on a connection, because bytes that arrive beyond one reply wait there for the next
 * call.
 */
#include "loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver::bench {

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    // send may take only part of the bytes, so the loop goes on from what was accepted.
    // MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

int readReply(int fd, QByteArray& buffer, QByteArray* body)
{
    char chunk[16384];
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const qsizetype at = buffer.indexOf("Content-Length: ");
            // The header must start before the blank line, so the same text in a body does not
            // count; without it the length is 0. After "HTTP/1.1 200 OK" the header is at 17, and
            // for "Content-Length: 12" its line ends at 35: 35 - 17 - 16 leaves the two digits.
            const qsizetype length = at >= 0 && at < headEnd ? buffer.mid(at + 16, buffer.indexOf("\r\n", at) - at - 16).toLongLong() : 0;
            if (buffer.size() >= headEnd + 4 + length) {
                const int status = buffer.mid(9, 3).toInt();
                if (body)
                    *body = buffer.mid(headEnd + 4, length);
                buffer.remove(0, headEnd + 4 + length);
                return status;
            }
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Covers a closed connection and an expired receive limit alike; a partial reply stays in
        // the buffer.
        if (n <= 0)
            return -1;
        buffer.append(chunk, n);
    }
}

} // namespace devserver::bench

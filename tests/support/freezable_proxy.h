#pragma once
// A TCP relay in front of a server on loopback that can stop passing bytes,
// both ways, and start again: to its clients the server looks frozen (its
// connections stay open and say nothing, as a stopped process's do) and then
// carries on with everything held back meanwhile.

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

namespace qm::test {

class FreezableProxy : public QObject {
public:
    explicit FreezableProxy(quint16 upstreamPort);
    ~FreezableProxy() override;

    // "http://127.0.0.1:<port>" of the relay.
    QString baseUrl() const;

    void freeze();
    // Passes on what each side sent meanwhile, and ends the connections
    // whose other side ended.
    void thaw();
    bool isFrozen() const { return m_frozen; }

private:
    struct Pair;
    void accept();
    void pump(Pair& pair);

    quint16 m_upstreamPort;
    QTcpServer m_server;
    bool m_frozen = false;
    std::vector<std::unique_ptr<Pair>> m_pairs;
};

} // namespace qm::test

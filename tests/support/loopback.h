// SPDX-License-Identifier: Apache-2.0
#pragma once

// Loopback helpers shared by the tests that talk TCP: everything stays on 127.0.0.1.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that nothing listens on at the moment.
inline quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A loopback port held bound but not listening: connections to it are refused, and no other
// program (another test running beside this one) can take it until listen() hands it to a
// server. A port merely found free can be taken by a neighbour, which then answers instead.
class ReservedLoopbackPort
{
public:
    ReservedLoopbackPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~ReservedLoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReservedLoopbackPort(const ReservedLoopbackPort &) = delete;
    ReservedLoopbackPort &operator=(const ReservedLoopbackPort &) = delete;

    quint16 port() const { return m_port; }

    // Starts listening on the reserved port; the server owns the socket from then on. Address
    // reuse only now, as QTcpServer sets it, so that the same port can be listened on again
    // while its closed connections wait out their time.
    bool listen(QTcpServer &server)
    {
        const int on = 1;
        if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
            || ::listen(m_fd, SOMAXCONN) != 0 || !server.setSocketDescriptor(m_fd))
            return false;
        m_fd = -1;
        return true;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A connected loopback pair: the client is the device the wizard adopts, the server side plays
// the transaction device. The client has no parent; whoever adopts it owns it.
struct LoopbackPair
{
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QTcpSocket *peer = nullptr;

    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        client = new QTcpSocket;
        client->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!server.waitForNewConnection(5000))
            return false;
        peer = server.nextPendingConnection();
        return peer && client->waitForConnected(5000);
    }

    void send(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
    }
};

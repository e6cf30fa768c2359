#pragma once

// Loopback helpers shared by the tests that talk TCP: everything stays on 127.0.0.1.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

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

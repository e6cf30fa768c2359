// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "pages/tcpinfopage.h"
#include "pages/tcpkeepalive.h"
#include "support/loopback.h"
#include "support/testmain.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                       .size());
}

int socketOption(qintptr descriptor, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    if (::getsockopt(int(descriptor), level, name, &value, &size) != 0)
        return -1;
    return value;
}

// Ends a server-side connection with a reset instead of a FIN.
void resetConnection(QTcpSocket *peer)
{
    const linger abortive{ 1, 0 };
    ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    peer->abort();
}

// A wizard on the TCP page, connected through the page to a loopback port, with a log of every
// connection attempt and every error of its socket.
struct Client
{
    Wizard wizard{ nullptr };
    QPointer<QTcpSocket> socket;
    QElapsedTimer clock;
    QList<qint64> attempts;
    QList<qint64> errors;

    bool connectTo(quint16 port)
    {
        clock.start();
        wizard.start();
        wizard.pageFlow()->goTo(WizardFlow::TcpInfo);
        auto *page = qobject_cast<TcpInfoPage *>(wizard.page(WizardFlow::TcpInfo));
        if (!page)
            return false;
        const QList<QLineEdit *> edits =
                page->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        if (edits.size() != 2)
            return false;
        edits.at(0)->setText(QStringLiteral("127.0.0.1"));
        edits.at(1)->setText(QString::number(port));
        // The first attempt starts inside validatePage; watch the socket from its creation on.
        attempts << 0;
        if (!page->validatePage())
            return false;
        socket = qobject_cast<QTcpSocket *>(wizard.attachedDevice());
        if (!socket)
            return false;
        QObject::connect(socket, &QAbstractSocket::stateChanged, socket,
                         [this](QAbstractSocket::SocketState state) {
                             if (state == QAbstractSocket::HostLookupState)
                                 attempts << clock.elapsed();
                         });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                         [this] { errors << clock.elapsed(); });
        return true;
    }

    QByteArray received() const { return wizard.model()->data(); }

    // Every error is followed by exactly one attempt, a second later, and attempts never come
    // closer together than that. Gives the first fault found, or an empty text.
    QString cadenceFault() const
    {
        if (attempts.size() != errors.size() && attempts.size() != errors.size() + 1)
            return QStringLiteral("%1 attempts after %2 errors")
                    .arg(attempts.size())
                    .arg(errors.size());
        for (int i = 1; i < attempts.size(); ++i) {
            const qint64 delay = attempts.at(i) - errors.at(i - 1);
            if (delay < 900 || delay > 4000)
                return QStringLiteral("attempt %1 came %2 ms after the error").arg(i).arg(delay);
            if (i < errors.size() && errors.at(i) < attempts.at(i))
                return QStringLiteral("error %1 came before its attempt").arg(i);
        }
        return QString();
    }
};

} // namespace

class TestConnectionFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QAbstractSocket::SocketState>();
        qRegisterMetaType<QAbstractSocket::SocketError>();
    }

    void keepAliveIsSetOnEveryConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Client client;
        QVERIFY(client.connectTo(server.serverPort()));
        for (int connection = 0; connection < 2; ++connection) {
            QTRY_VERIFY(server.hasPendingConnections());
            QTcpSocket *peer = server.nextPendingConnection();
            QTRY_COMPARE(client.socket->state(), QAbstractSocket::ConnectedState);
            const qintptr fd = client.socket->socketDescriptor();
            QCOMPARE(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
            QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), TcpKeepAlive::IdleSeconds);
            QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), TcpKeepAlive::IntervalSeconds);
            QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), TcpKeepAlive::ProbeCount);
            QCOMPARE(TcpKeepAlive::IdleSeconds, 10);
            QCOMPARE(TcpKeepAlive::IntervalSeconds, 5);
            QCOMPARE(TcpKeepAlive::ProbeCount, 3);
            // The device closes; the reconnection a second later gets the same options.
            peer->disconnectFromHost();
            peer->deleteLater();
            QTRY_COMPARE(client.socket->state(), QAbstractSocket::UnconnectedState);
        }
        QTRY_VERIFY(server.hasPendingConnections());
        QCOMPARE(client.cadenceFault(), QString());
    }

    // One link through everything that can go wrong at a device, in turn.
    void refusedFinResetAndRestart()
    {
        ReservedLoopbackPort reserved;
        const quint16 port = reserved.port();
        QVERIFY(port);
        Client client;
        QVERIFY(client.connectTo(port));

        // Nobody listens: refused, once a second.
        QTRY_VERIFY_WITH_TIMEOUT(client.attempts.size() >= 3, TestSupport::Patience);
        QCOMPARE(client.cadenceFault(), QString());
        QVERIFY(client.received().isEmpty());

        QTcpServer server;
        QVERIFY(reserved.listen(server));
        auto nextPeer = [&server]() -> QTcpSocket * {
            if (!QTest::qWaitFor([&server] { return server.hasPendingConnections(); },
                                 TestSupport::Patience))
                return nullptr;
            return server.nextPendingConnection();
        };

        QTcpSocket *peer = nextPeer();
        QVERIFY(peer);
        peer->write("refused then accepted\n");
        QTRY_COMPARE(client.received(), QByteArray("refused then accepted\n"));

        // FIN.
        peer->disconnectFromHost();
        peer = nextPeer();
        QVERIFY(peer);
        peer->write("after FIN\n");
        QTRY_VERIFY(client.received().endsWith("after FIN\n"));

        // RST.
        resetConnection(peer);
        peer = nextPeer();
        QVERIFY(peer);
        peer->write("after RST\n");
        QTRY_VERIFY(client.received().endsWith("after RST\n"));

        // The device restarts: gone for a while, then listening on the same port again.
        server.close();
        peer->abort();
        const int attemptsBefore = client.attempts.size();
        QTest::qWait(2500);
        QVERIFY(client.attempts.size() - attemptsBefore >= 2);
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        peer = nextPeer();
        QVERIFY(peer);
        peer->write("after restart\n");
        QTRY_VERIFY(client.received().endsWith("after restart\n"));

        QCOMPARE(client.received(),
                 QByteArray("refused then accepted\nafter FIN\nafter RST\nafter restart\n"));
        QCOMPARE(client.cadenceFault(), QString());
        QCOMPARE(client.socket->state(), QAbstractSocket::ConnectedState);
    }

    // Two hundred connections that the device closes as soon as it has sent its line, shared by
    // a few links at once so that it takes seconds, not minutes.
    void rapidConnectCloseCycles()
    {
        const int clientCount = 20;
        const int cycles = 200;
        const int baseline = openDescriptors();
        int peak = baseline;
        {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            int accepted = 0;
            QByteArray sent;
            // Connections to be reset once their line has arrived: a reset drops what the other
            // side has not read yet, so resetting at once would lose data by design of TCP.
            QHash<int, QPointer<QTcpSocket>> toReset;
            connect(&server, &QTcpServer::newConnection, &server, [&] {
                while (QTcpSocket *peer = server.nextPendingConnection()) {
                    connect(peer, &QAbstractSocket::disconnected, peer, &QObject::deleteLater);
                    if (accepted >= cycles) {
                        peer->abort();
                        peer->deleteLater();
                        continue;
                    }
                    const QByteArray line =
                            QByteArray("connection ") + QByteArray::number(accepted) + '\n';
                    sent += line;
                    peer->write(line);
                    peer->flush();
                    // Half of them closed politely, half reset.
                    if (accepted % 2)
                        peer->disconnectFromHost();
                    else
                        toReset.insert(accepted, peer);
                    ++accepted;
                    peak = qMax(peak, openDescriptors());
                }
            });
            auto resetWhenRead = [&toReset](const QByteArray &bytes) {
                for (const QByteArray &line : bytes.split('\n')) {
                    if (!line.startsWith("connection "))
                        continue;
                    QPointer<QTcpSocket> peer = toReset.take(line.mid(11).toInt());
                    if (peer) {
                        resetConnection(peer);
                        peer->deleteLater();
                    }
                }
            };

            std::vector<std::unique_ptr<Client>> clients;
            for (int i = 0; i < clientCount; ++i) {
                clients.push_back(std::make_unique<Client>());
                QVERIFY(clients.back()->connectTo(server.serverPort()));
                connect(&clients.back()->wizard, &Wizard::dataRead, &server, resetWhenRead);
            }
            QTRY_VERIFY_WITH_TIMEOUT(accepted >= cycles, 60000);
            server.close();
            QTRY_VERIFY(toReset.isEmpty());
            QTest::qWait(300);

            // Every line of every connection arrived, at the link that made the connection.
            QByteArray received;
            int lines = 0;
            for (const auto &client : clients) {
                QCOMPARE(client->cadenceFault(), QString());
                received += client->received();
                lines += client->received().count('\n');
            }
            QCOMPARE(lines, cycles);
            QList<QByteArray> sentLines = sent.split('\n');
            QList<QByteArray> receivedLines = received.split('\n');
            std::sort(sentLines.begin(), sentLines.end());
            std::sort(receivedLines.begin(), receivedLines.end());
            QCOMPARE(receivedLines, sentLines);
        }
        // Each link holds at most one descriptor and the server one per open connection: a leak
        // of one per cycle would show as hundreds.
        QVERIFY2(peak <= baseline + 2 * clientCount + 8,
                 qPrintable(QStringLiteral("peak %1, baseline %2").arg(peak).arg(baseline)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY2(
                openDescriptors() <= baseline + 1,
                qPrintable(
                        QStringLiteral("%1 open, %2 before").arg(openDescriptors()).arg(baseline)));
    }
};

TARNWICK_TEST_MAIN(TestConnectionFaults)
#include "tst_connectionfaults.moc"

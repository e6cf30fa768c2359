// SPDX-License-Identifier: Apache-2.0
// The trace a technician turns on with QT_LOGGING_RULES='tarnwick.*=true' (or --log FILE): off
// by default; once on, a connection, its retry after the device hung up, the reads' sizes and
// the memory cap's drops are logged, and never the received bytes themselves.

#include "support/loopback.h"
#include "support/modeltesting.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category).startsWith("tarnwick."))
        captured.append(QLatin1String(context.category) + QLatin1String(": ") + text);
    else if (previous)
        previous(type, context, text);
}

bool saidOnce(const QString &part)
{
    return std::any_of(captured.cbegin(), captured.cend(),
                       [&](const QString &line) { return line.contains(part); });
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previous = qInstallMessageHandler(capture); }
    void cleanupTestCase() { qInstallMessageHandler(previous); }
    void init() { captured.clear(); }

    void offByDefault()
    {
        QLoggingCategory::setFilterRules(QString());
        connectAndHangUp(QByteArray(3000, 'x'));
        QVERIFY2(captured.isEmpty(), qPrintable(captured.join(QLatin1Char('\n'))));
    }

    void connectionRetryReadsAndCap()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.*=true"));
        // A line of its own, so that its bytes would stand out in the trace if they were logged.
        const QByteArray secret = QByteArray("PIN 4711 ") + QByteArray(3000, 'y');
        const quint16 port = connectAndHangUp(secret);
        QLoggingCategory::setFilterRules(QString());
        const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
        QVERIFY2(saidOnce(QStringLiteral("tarnwick.device: connecting to ") + endpoint),
                 qPrintable(captured.join(QLatin1Char('\n'))));
        QVERIFY2(saidOnce(QStringLiteral("tarnwick.device: connecting again to ") + endpoint),
                 qPrintable(captured.join(QLatin1Char('\n'))));
        QVERIFY(saidOnce(QStringLiteral("tarnwick.device: read ")));
        QVERIFY2(saidOnce(QStringLiteral("tarnwick.model: memory cap: ")),
                 qPrintable(captured.join(QLatin1Char('\n'))));
        QVERIFY(!saidOnce(QStringLiteral("PIN 4711")));
    }

private:
    // Connects the wizard to a loopback device that sends the bytes and hangs up, and waits
    // until the wizard tries again; the model keeps 1 KB, so the bytes overflow it.
    quint16 connectAndHangUp(const QByteArray &bytes)
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 0;
        Wizard wizard(nullptr);
        ModelTestAccess::setDataCap(wizard.model()->core(), 1024);
        if (!TestSupport::openConnectionPage(wizard, TestSupport::Connection::Tcp)
            || !TestSupport::fillTcpPage(wizard, QStringLiteral("127.0.0.1"),
                                         QString::number(server.serverPort()))
            || !TestSupport::press(wizard, WizardButtonBar::Next))
            return 0;
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, TestSupport::Patience))
            return 0;
        QTcpSocket *client = server.nextPendingConnection();
        client->write(bytes);
        const qint64 received = wizard.model()->core()->bytesReceived();
        if (!QTest::qWaitFor(
                    [&] {
                        return wizard.model()->core()->bytesReceived() >= received + bytes.size();
                    },
                    TestSupport::Patience))
            return 0;
        client->disconnectFromHost();
        // The wizard connects again a second after the hang-up.
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, TestSupport::Patience))
            return 0;
        return server.serverPort();
    }
};

TARNWICK_TEST_MAIN(TestLogging)
#include "tst_logging.moc"

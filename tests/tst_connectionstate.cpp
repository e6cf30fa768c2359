// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "pages/serialinfopage.h"
#include "support/loopback.h"
#include "support/pseudoterminal.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/messagelabel.h"
#include "widgets/velmocombobox.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// Runs a real wizard against loopback sockets and pseudo-terminals and checks what its labels and
// its ConnectionStatus say about the device. For whatThePagesSay each value selects how the device
// behaves: the test sets up the peer, fills in the connection page, presses Next, makes the event
// happen and then reads the labels. The order of the values matters, because everything from
// PortOpen on is treated as a serial line, so a new TCP scenario has to stand before it. The later
// tests take the same route but follow the counters and texts through release, reconnection and
// the later pages. The helpers report failure by null or false, so that the test functions
// themselves can stop with QVERIFY.
enum class Scenario {
    Connecting, // the device does not answer
    Refused, // nothing listens; two attempts so far
    ConnectedSilent, // accepted, nothing sent
    ConnectedData, // accepted, 12,345 bytes sent
    Lost, // accepted, 5 bytes, then closed by the device
    PortOpen, // a serial line, nothing sent
    PortLost, // the line went away
    PortBack, // it came back under the same path and sent 3 bytes
    PtyClosed // a pseudo-terminal chosen by its own path went away
};

// The search goes by object name through the page's whole widget tree. Null means either that the
// page does not exist or that it has no such label, so callers check before they read.
MessageLabel *labelOf(Wizard &w, WizardFlow::Page page, const char *name)
{
    WizardPage *widget = w.page(page);
    return widget ? widget->findChild<MessageLabel *>(QLatin1String(name)) : nullptr;
}

// The expected text with %1 standing for the endpoint or the line's path and %2 for the
// refusals so far (they go on while the test looks).
QString filled(QString text, const QString &subject, int refusals = 0)
{
    return text.replace(QLatin1String("%1"), subject)
            .replace(QLatin1String("%2"), QString::number(refusals));
}

QString toneOf(MessageLabel *label)
{
    // A missing label gives a text that no row expects, so the comparison fails and shows why. A
    // label without the property gives an empty string, which is what the rows with no tone
    // expect.
    return label ? label->property("Tone").toString() : QStringLiteral("(no label)");
}

// The row must exist and hold a widget in its field column, since neither is checked here. The
// result is null if that widget is not itself a VelmoComboBox.
VelmoComboBox *comboAt(WizardPage *page, int row)
{
    return qobject_cast<VelmoComboBox *>(
            page->formLayout()->itemAt(row, QFormLayout::FieldRole)->widget());
}

bool choose(VelmoComboBox *box, const QString &text)
{
    // By default findText wants the whole text in the same case, so "7" cannot pick an entry that
    // merely contains a 7. It returns -1 when nothing matches.
    const int index = box->findText(text);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

// Types a path into the port box, replacing what it shows (the first of the machine's own
// ports, which must never be opened).
bool typePortPath(Wizard &w, const QString &path)
{
    WizardPage *page = w.page(WizardFlow::SerialInfo);
    // The click and keys below need a box that is on show, so the page has to be the current one
    // already.
    if (!page || w.currentPage() != page)
        return false;
    VelmoComboBox *ports = comboAt(page, 0);
    if (!ports || !ports->lineEdit())
        return false;
    QTest::mouseClick(ports->lineEdit(), Qt::LeftButton);
    // Selected after the click, because a click in a line edit clears the selection; the first key
    // then replaces the whole text.
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), path);
    // Reading the text back catches a path that did not arrive letter for letter, before the
    // wizard could open some other port.
    return ports->currentText() == path;
}

} // namespace

// Lets QtTest carry the enum in a data column. It has to stand at global scope, outside the
// anonymous namespace, and before addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(Scenario)

class TestConnectionState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(); }

    // Every text of the connection state, the byte count and the no data page's line, once each,
    // from real connections: a loopback listener that does not answer, refuses, accepts, closes;
    // a pseudo-terminal that goes away and comes back.
    void whatThePagesSay_data()
    {
        // QFETCH finds the columns by these names, so a renamed column needs the same change in
        // whatThePagesSay.
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QString>("state"); // %1: 127.0.0.1:port or the line's path
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("summary");

        QTest::newRow("no answer")
                << Scenario::Connecting << QString::fromUtf8("Connecting to %1\u2026") << ""
                << "0 bytes"
                << "Connecting to %1; no answer yet";
        // The state has a fixed "2 tries", which the test catches while it is shown; the summary
        // is read later, when more refusals may have come, and so takes the count through %2.
        QTest::newRow("refused") << Scenario::Refused
                                 << "Connection refused; trying again every second (2 tries)"
                                 << "problem"
                                 << "0 bytes"
                                 << "Connection to %1 refused %2 times";
        QTest::newRow("silent device") << Scenario::ConnectedSilent << "Connected to %1"
                                       << "good"
                                       << "0 bytes"
                                       << "Connected, but 0 bytes received";
        QTest::newRow("device sends") << Scenario::ConnectedData << "Connected to %1"
                                      << "good"
                                      << "12,345 bytes"
                                      << "Connected to %1; 12,345 bytes received";
        QTest::newRow("device closes") << Scenario::Lost << "Connection lost; reconnecting"
                                       << "problem"
                                       << "5 bytes"
                                       << "Connection to %1 lost; reconnecting (5 bytes received)";
        // 19200 7-E-2 is put together from the choices made on the page: speed 19200, 7 data bits,
        // even parity, 2 stop bits.
        QTest::newRow("serial line") << Scenario::PortOpen << "%1, 19200 7-E-2, RTS/CTS"
                                     << ""
                                     << "0 bytes"
                                     << "%1 open at 19200 7-E-2, RTS/CTS, but 0 bytes received";
        QTest::newRow("line gone") << Scenario::PortLost << "Port lost; trying to open it again"
                                   << "problem"
                                   << "0 bytes"
                                   << "%1 lost; trying to open it again";
        QTest::newRow("line back") << Scenario::PortBack << "%1, 19200 7-E-2, RTS/CTS"
                                   << ""
                                   << "3 bytes"
                                   << "%1 open at 19200 7-E-2, RTS/CTS; 3 bytes received";
        QTest::newRow("terminal closed")
                << Scenario::PtyClosed << "Pseudo-terminal closed; choose the port again"
                << "problem"
                << "0 bytes"
                << "%1 closed; choose the port again";
    }

    void whatThePagesSay()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QString, state);
        QFETCH(QString, tone);
        QFETCH(QString, bytes);
        QFETCH(QString, summary);

        const bool serial = scenario >= Scenario::PortOpen;
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, serial ? Connection::Serial : Connection::Tcp));

        SilentListener silent;
        ReservedLoopbackPort reserved;
        QTcpServer server;
        // The accepted socket is a child of the server and is deleted with it, so this pointer
        // does not own it.
        QPointer<QTcpSocket> peer;
        QTemporaryDir dir;
        // On the heap so that reset() can close the terminal in mid-test and a new one can take
        // its place, while the directory and the link's name stay.
        auto pty = std::make_unique<PseudoTerminal>();
        QString subject;

        if (serial) {
            // A link, as the names udev gives adapters, so the line can come back under it. The
            // serial port locks by file name, so the name is this test's own.
            QVERIFY(dir.isValid());
            // The process id keeps two runs at the same time from using the same file name.
            subject = dir.filePath(
                    QStringLiteral("ttyStateTest%1").arg(QCoreApplication::applicationPid()));
            QVERIFY(pty->open());
            // Which path is typed decides the outcome: a terminal's own path ends in PortClosed, a
            // link in PortLost with further attempts to open it.
            if (scenario == Scenario::PtyClosed)
                subject = pty->path;
            else
                QVERIFY(QFile::link(pty->path, subject));
            QVERIFY(typePortPath(w, subject));
            WizardPage *page = w.page(WizardFlow::SerialInfo);
            QVERIFY(choose(comboAt(page, 1), QStringLiteral("19200")));
            QVERIFY(choose(comboAt(page, 2), QStringLiteral("7")));
            QVERIFY(choose(comboAt(page, 3), QStringLiteral("Even")));
            QVERIFY(choose(comboAt(page, 4), QStringLiteral("2")));
            QVERIFY(choose(comboAt(page, 5), QStringLiteral("RTS/CTS")));
        } else {
            quint16 port = 0;
            if (scenario == Scenario::Connecting) {
                QVERIFY(silent.open());
                port = silent.port;
            } else if (scenario == Scenario::Refused) {
                port = reserved.port();
            } else {
                // Port 0 lets the system pick a free port, so the number can be read only after
                // listen() has succeeded.
                QVERIFY(server.listen(QHostAddress::LocalHost, 0));
                port = server.serverPort();
            }
            QVERIFY(port != 0);
            subject = QStringLiteral("127.0.0.1:%1").arg(port);
            QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(port)));
        }
        QVERIFY(press(w, WizardButtonBar::Next));
        // Compared without waiting for the device: the page has to change even in the scenario
        // where no answer ever comes.
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);

        switch (scenario) {
        case Scenario::ConnectedData:
        case Scenario::Lost:
            QVERIFY(server.waitForNewConnection(5000));
            peer = server.nextPendingConnection();
            peer->write(scenario == Scenario::Lost ? QByteArray("hello") : QByteArray(12345, 'x'));
            peer->flush();
            if (scenario == Scenario::Lost) {
                // The five bytes must be counted before the connection ends, or the loss could be
                // noticed with fewer of them received.
                QTRY_COMPARE(w.connectionStatus()->bytesReceived(), qint64(5));
                // Listening stops before the peer goes, so that a quick retry is not accepted and
                // the lost state replaced by a new connection. The accepted socket stays usable.
                server.close();
                peer->disconnectFromHost();
            }
            break;
        case Scenario::PortLost:
        case Scenario::PortBack:
            pty.reset();
            // The loss has to be noticed before the path is put back; otherwise the wait for
            // PortOpen below could be met by the state from before.
            QTRY_COMPARE(w.connectionStatus()->state(), ConnectionStatus::PortLost);
            if (scenario == Scenario::PortBack) {
                pty = std::make_unique<PseudoTerminal>();
                QVERIFY(pty->open());
                // The old link still exists although its target is gone, and QFile::link fails if
                // the name is taken.
                QFile::remove(subject);
                QVERIFY(QFile::link(pty->path, subject));
                QTRY_COMPARE_WITH_TIMEOUT(w.connectionStatus()->state(), ConnectionStatus::PortOpen,
                                          5000);
                // Sent once the line is open again, so that "abc" is counted on the reopened line
                // and gives "3 bytes".
                QVERIFY(pty->send("abc"));
            }
            break;
        case Scenario::PtyClosed:
            pty.reset();
            QTRY_COMPARE(w.connectionStatus()->state(), ConnectionStatus::PortClosed);
            break;
        // The remaining scenarios need no further event. The silent device need not even accept:
        // the system completes the connection for a listening socket.
        default:
            break;
        }

        MessageLabel *stateLabel = labelOf(w, WizardFlow::RetrieveData, "ConnectionState");
        MessageLabel *bytesLabel = labelOf(w, WizardFlow::RetrieveData, "BytesReceived");
        QVERIFY(stateLabel && bytesLabel);
        QTRY_COMPARE(stateLabel->text(), filled(state, subject));
        QTRY_COMPARE(bytesLabel->text(), bytes);
        // Not waited for: the tone has to be right as soon as the text is.
        QCOMPARE(toneOf(stateLabel), tone);
        if (scenario == Scenario::Connecting) {
            // Still no answer a while later.
            QTest::qWait(300);
            QCOMPARE(stateLabel->text(), filled(state, subject));
        }
        // On show, inside the page, under the raw data area.
        QVERIFY(stateLabel->isVisible());
        QVERIFY(bytesLabel->isVisible());
        QAbstractScrollArea *area = nullptr;
        for (auto *candidate :
             w.page(WizardFlow::RetrieveData)->findChildren<QAbstractScrollArea *>()) {
            // The raw data area is recognised by its exact size among the page's scroll areas. If
            // the layout changes that size, the search finds nothing and the check below fails.
            if (candidate->size() == QSize(740, 181))
                area = candidate;
        }
        QVERIFY(area);
        // Both points are converted to the page's coordinates. With the area's top at 100, its
        // lower edge is at 281, and the label may start at 281 or below.
        QVERIFY(stateLabel->mapTo(w.currentPage(), QPoint()).y()
                >= area->mapTo(w.currentPage(), QPoint(0, area->height())).y());

        QVERIFY(press(w, WizardButtonBar::NoData));
        MessageLabel *summaryLabel = labelOf(w, WizardFlow::NoData, "ConnectionSummary");
        QVERIFY(summaryLabel);
        // The refusals are read at the moment of comparison, so a third one that came in meanwhile
        // is expected in the text as well.
        QCOMPARE(summaryLabel->text(), filled(summary, subject, w.connectionStatus()->refusals()));
        if (scenario == Scenario::Refused)
            QVERIFY(w.connectionStatus()->refusals() >= 2);
        QVERIFY(summaryLabel->isVisible());
    }

    // Every attachment starts counting anew: tries, refusals and bytes belong to one socket.
    void countsStartAgainWithEveryAttachment()
    {
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        ReservedLoopbackPort reserved;
        const quint16 port = reserved.port();
        QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(port)));
        QVERIFY(press(w, WizardButtonBar::Next));
        ConnectionStatus *status = w.connectionStatus();
        QTRY_COMPARE(status->failedAttempts(), 2);
        // Every failed try here is a refusal, so the two counters agree.
        QCOMPARE(status->refusals(), 2);

        QVERIFY(press(w, WizardButtonBar::Previous));
        // Going back releases the device at once, so the state is compared without waiting.
        QCOMPARE(status->state(), ConnectionStatus::NoDevice);
        // Longer than the one second between tries, so a retry left over from the released socket
        // would show by now.
        QTest::qWait(1200);
        // Released: the old socket's retries no longer count.
        QCOMPARE(status->state(), ConnectionStatus::NoDevice);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
        QVERIFY(press(w, WizardButtonBar::Next));
        QTRY_COMPARE(status->state(), ConnectionStatus::Connected);
        // The same status object had reached at least 2 in both counters before, so zeros prove
        // that the new attachment reset them.
        QCOMPARE(status->failedAttempts(), 0);
        QCOMPARE(status->refusals(), 0);
        QCOMPARE(status->bytesReceived(), qint64(0));
    }

    // A connection that drops and is refused from then on counts its tries from the drop; once
    // the device listens again, the state is back to connected.
    void reconnectionIsFollowed()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Kept because serverPort() returns 0 once the server is closed, and the wizard goes on
        // trying this port.
        const quint16 port = server.serverPort();
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(port)));
        QVERIFY(press(w, WizardButtonBar::Next));
        ConnectionStatus *status = w.connectionStatus();
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_COMPARE(status->state(), ConnectionStatus::Connected);

        // Closed before the peer disconnects, so that the next try is refused instead of accepted.
        server.close();
        peer->disconnectFromHost();
        QTRY_COMPARE(status->state(), ConnectionStatus::Lost);
        QTRY_COMPARE_WITH_TIMEOUT(status->state(), ConnectionStatus::Retrying,
                                  TestSupport::Patience);
        // The first refused try after the drop moves the state from Lost to Retrying. The count is
        // read straight away, before another try can raise it.
        QCOMPARE(status->failedAttempts(), 1);

        // The same port again, since the wizard's next try goes there and must succeed without any
        // action on the page.
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE_WITH_TIMEOUT(status->state(), ConnectionStatus::Connected,
                                  TestSupport::Patience);
        QCOMPARE(status->failedAttempts(), 0);
        // The refusals since the attachment stay known.
        QVERIFY(status->refusals() >= 1);
    }

    // The device dies while the user defines the data or confirms: those pages show it too,
    // in the theme's red, and the byte count while it works.
    void laterPagesShowTheDevice_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("data definition") << int(WizardFlow::DataDefinition);
        QTest::newRow("confirmation") << int(WizardFlow::Confirm);
    }

    // Brings the wizard to the page with a working connection and data received, checks its device
    // line, then takes the device away and follows the line through loss and refusal.
    void laterPagesShowTheDevice()
    {
        QFETCH(int, page);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        w.show();
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
        QVERIFY(press(w, WizardButtonBar::Next));
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        peer->write(QByteArray(12345, 'x'));
        // Waits for the whole block to reach the model, so that the count in the line is final
        // when it is compared below.
        QTRY_COMPARE(w.model()->data().size(), 12345);
        // The flow is moved directly, without the page's buttons; confirmation is reached by way
        // of the data definition.
        w.pageFlow()->goTo(WizardFlow::DataDefinition);
        if (page == WizardFlow::Confirm)
            w.pageFlow()->goTo(WizardFlow::Confirm);
        QCOMPARE(currentPageValue(w), WizardFlow::Page(page));

        MessageLabel *line = labelOf(w, WizardFlow::Page(page), "DeviceState");
        QVERIFY(line);
        QVERIFY(line->isVisible());
        const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        QCOMPARE(line->text(), QStringLiteral("Connected to %1; 12,345 bytes").arg(endpoint));
        QCOMPARE(toneOf(line), QStringLiteral("good"));

        server.close();
        peer->disconnectFromHost();
        // The bytes received before the loss stay in the line while the wizard tries to reconnect.
        QTRY_COMPARE(line->text(), QStringLiteral("Connection lost; reconnecting; 12,345 bytes"));
        QCOMPARE(toneOf(line), QStringLiteral("problem"));
        // Only the start is compared, because the number of tries in the text grows with each
        // second.
        QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith(QStringLiteral("Connection refused")),
                                 3000);
        QCOMPARE(toneOf(line), QStringLiteral("problem"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output is included after it, at
// the very end.
TARNWICK_TEST_MAIN(TestConnectionState)
#include "tst_connectionstate.moc"

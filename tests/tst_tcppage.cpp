// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "pages/tcpinfopage.h"
#include "panels/livetextview.h"
#include "support/loopback.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using TestSupport::Connection;
using TestSupport::currentPageValue;
using TestSupport::openConnectionPage;
using TestSupport::press;

// Drives a real Wizard against sockets on the loopback interface and checks the TCP page from the
// text in its boxes to the bytes in the model. A test builds its own Wizard, opens the page, types
// or sets the text and, where it connects, presses Next; after that the wizard's attached device
// is the socket, and a QTcpServer in the same thread plays the other end. Both sides need the
// event loop to make progress, so the tests wait with QTRY macros and signal spies instead of
// checking at once. The small helpers look up the boxes and the socket afresh on each call.
class TestTcpPage : public QObject
{
    Q_OBJECT

private:
    // Only direct children of the page are searched, so a line edit inside a nested widget cannot
    // shift the positions: index 0 is the address, 1 the port. value() gives null when there is no
    // such index.
    static QLineEdit *addressEdit(Wizard &w)
    {
        return w.page(WizardFlow::TcpInfo)
                ->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)
                .value(0);
    }

    static QLineEdit *portEdit(Wizard &w)
    {
        return w.page(WizardFlow::TcpInfo)
                ->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)
                .value(1);
    }

    // Null both when nothing is attached and when the device is not a TCP socket, so a check for
    // null also settles the kind of device.
    static QTcpSocket *socketOf(Wizard &w)
    {
        return qobject_cast<QTcpSocket *>(w.attachedDevice());
    }

    // Enters a loopback address and port and presses Next.
    [[nodiscard]] static bool connectTo(Wizard &w, quint16 port)
    {
        // Next is not pressed when the page could not be filled, and the result is then false.
        return TestSupport::fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(port))
                && press(w, WizardButtonBar::Next);
    }

private slots:
    void layoutOfThePage()
    {
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        WizardPage *page = w.page(WizardFlow::TcpInfo);
        QVERIFY(qobject_cast<TcpInfoPage *>(page));
        QCOMPARE(page->title(), QStringLiteral("Information"));
        QCOMPARE(w.bar()->button(WizardButtonBar::Previous)->isVisible(), true);
        QCOMPARE(w.bar()->button(WizardButtonBar::Next)->isVisible(), true);
        QCOMPARE(w.bar()->button(WizardButtonBar::NoData)->isVisible(), false);

        QFormLayout *form = page->formLayout();
        auto *addressLabel = qobject_cast<QLabel *>(form->labelForField(addressEdit(w)));
        auto *portLabel = qobject_cast<QLabel *>(form->labelForField(portEdit(w)));
        QVERIFY(addressLabel && portLabel);
        QCOMPARE(addressLabel->text(), QStringLiteral("IP address:"));
        QCOMPARE(portLabel->text(), QStringLiteral("Port:"));
        QVERIFY(addressLabel->width() >= 185);
        QCOMPARE(addressEdit(w)->width(), 300);
        QCOMPARE(portEdit(w)->width(), 300);
        QVERIFY(addressEdit(w)->text().isEmpty());
        QVERIFY(portEdit(w)->text().isEmpty());
    }

    // Each refused row spoils only one of the two boxes, so a failure points to the rule behind
    // it.
    void inputRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<QString>("locale");

        const QString c = QStringLiteral("C");

        QTest::newRow("private address") << "192.168.1.20"
                                         << "9100" << true << c;
        QTest::newRow("highest octets, lowest port") << "255.255.255.255"
                                                     << "1" << true << c;
        QTest::newRow("zero address") << "0.0.0.0"
                                      << "9100" << true << c;
        // Zeros in front are fine as long as an octet keeps to three digits; the row with 0004
        // lies just beyond that.
        QTest::newRow("leading zeros") << "010.001.001.001"
                                       << "9100" << true << c;
        QTest::newRow("highest port") << "192.168.1.20"
                                      << "65535" << true << c;
        QTest::newRow("octet 256") << "192.168.1.256"
                                   << "9100" << false << c;
        QTest::newRow("octet 300") << "300.1.1.1"
                                   << "9100" << false << c;
        QTest::newRow("three octets") << "192.168.1"
                                      << "9100" << false << c;
        QTest::newRow("trailing dot") << "192.168.1."
                                      << "9100" << false << c;
        QTest::newRow("five octets") << "1.2.3.4.5"
                                     << "9100" << false << c;
        QTest::newRow("four-digit octet") << "1.2.3.0004"
                                          << "9100" << false << c;
        QTest::newRow("empty address") << ""
                                       << "9100" << false << c;
        QTest::newRow("host name") << "localhost"
                                   << "9100" << false << c;
        QTest::newRow("IPv6") << "::1"
                              << "9100" << false << c;
        QTest::newRow("spaces") << " 192.168.1.20"
                                << "9100" << false << c;
        QTest::newRow("port 0") << "192.168.1.20"
                                << "0" << false << c;
        QTest::newRow("port 65536") << "192.168.1.20"
                                    << "65536" << false << c;
        QTest::newRow("empty port") << "192.168.1.20"
                                    << "" << false << c;
        QTest::newRow("negative port") << "192.168.1.20"
                                       << "-1" << false << c;
        QTest::newRow("port with letters") << "192.168.1.20"
                                           << "91a" << false << c;
        // Acceptable text always reads as the port shown: no group separators, native digits
        // or spaces in any locale; a plus sign or leading zeros read fine.
        QTest::newRow("port with comma, C") << "192.168.1.20"
                                            << "9,100" << false << c;
        QTest::newRow("port with comma, en_US") << "192.168.1.20"
                                                << "9,100" << false << "en_US";
        QTest::newRow("port with dot, de_DE") << "192.168.1.20"
                                              << "9.100" << false << "de_DE";
        QTest::newRow("port with comma, de_DE") << "192.168.1.20"
                                                << "9,100" << false << "de_DE";
        // The character between 9 and 100 is U+202F, the narrow no-break space that French puts
        // between thousands.
        QTest::newRow("port with space, fr_FR") << "192.168.1.20"
                                                << "9\u202F100" << false << "fr_FR";
        // These are the digits 9, 1, 0 and 0 in their Arabic-Indic form. They are a number in that
        // locale, but QString::toInt() does not read them.
        QTest::newRow("Arabic-Indic digits, ar_EG")
                << "192.168.1.20"
                << "\u0669\u0661\u0660\u0660" << false << "ar_EG";
        QTest::newRow("plain port, de_DE") << "192.168.1.20"
                                           << "9100" << true << "de_DE";
        QTest::newRow("plain port, en_US") << "192.168.1.20"
                                           << "9100" << true << "en_US";
        QTest::newRow("plus sign") << "192.168.1.20"
                                   << "+9100" << true << c;
        QTest::newRow("leading zero, de_DE") << "192.168.1.20"
                                             << "09100" << true << "de_DE";
    }

    void inputRules()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, acceptable);
        QFETCH(QString, locale);

        // The page is built in the locale the user runs.
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        Wizard w(nullptr);
        const bool opened = openConnectionPage(w, Connection::Tcp);
        // Put back before the QVERIFY below, which returns on failure; the changed locale would
        // otherwise stay in force for the tests that follow.
        QLocale::setDefault(previous);
        QVERIFY(opened);
        // setText() does not ask the validator, so even text that could not be typed gets into the
        // box and hasAcceptableInput() is put to the test.
        addressEdit(w)->setText(address);
        portEdit(w)->setText(port);
        QCOMPARE(addressEdit(w)->hasAcceptableInput() && portEdit(w)->hasAcceptableInput(),
                 acceptable);
        if (acceptable) {
            bool converted = false;
            // Base 10 makes 09100 read as 9100, and toInt() takes the plus sign of +9100 as well.
            const int number = portEdit(w)->text().toInt(&converted, 10);
            QVERIFY(converted);
            QCOMPARE(number, port.toInt());
            QVERIFY(number >= 1 && number <= 65535);
            return; // Next would reach out to that address; loopback cases follow below.
        }

        // The press itself succeeds; what shows the refusal is that the page stays, no device is
        // attached and both texts are kept.
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::TcpInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        QCOMPARE(addressEdit(w)->text(), address);
        QCOMPARE(portEdit(w)->text(), port);
    }

    void typingRefusesImpossibleInput()
    {
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        // Letters never; a fifth digit may still be corrected, a sixth cannot.
        QTest::keyClicks(portEdit(w), QStringLiteral("6553x6"));
        QCOMPARE(portEdit(w)->text(), QStringLiteral("65536"));
        // 65536 is one above the highest port. It may stand in the box as unfinished input, but it
        // does not count as acceptable.
        QVERIFY(!portEdit(w)->hasAcceptableInput());
        QTest::keyClicks(portEdit(w), QStringLiteral("6"));
        QCOMPARE(portEdit(w)->text(), QStringLiteral("65536"));
    }

    // The address box takes digits and up to three dots: a letter, a sign or a fifth number is
    // refused at the keystroke, every digit is kept.
    void addressTakesDigitsAndDots_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a letter") << "10.0.0.1o"
                                  << "10.0.0.1";
        QTest::newRow("letters between") << "19x2.16a8.1.2O"
                                         << "192.168.1.2";
        QTest::newRow("host name") << "localhost"
                                   << "";
        // The fourth dot is refused but the digit after it is not, so the 5 lands behind the 4 and
        // the last number becomes 45.
        QTest::newRow("a fifth number") << "1.2.3.4.5"
                                        << "1.2.3.45";
        QTest::newRow("IPv6") << "::1"
                              << "1";
        // The spaces, the comma and the signs drop out, and 1, 0, 0, 0, 1 remain in the order
        // typed.
        QTest::newRow("spaces, signs, comma") << " 10, 0 -0+1"
                                              << "10001";
        QTest::newRow("digits out of range kept") << "999.1.1.1"
                                                  << "999.1.1.1";
        QTest::newRow("a long number kept") << "1.2.3.99999999999"
                                            << "1.2.3.99999999999";
    }

    void addressTakesDigitsAndDots()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QTest::keyClicks(addressEdit(w), typed);
        QCOMPARE(addressEdit(w)->text(), kept);
    }

    void addressKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("outOfRange");
        QTest::newRow("999 first") << "999.1.1.1" << true;
        QTest::newRow("300 first") << "300.1.1.1" << true;
        QTest::newRow("256 last") << "192.168.1.256" << true;
        // Too large for a 32-bit integer, so the range check cannot count on such a conversion to
        // succeed.
        QTest::newRow("a long number") << "1.2.3.99999999999" << true;
        // Unfinished but with no number above 255: nothing is said while typing, and the message
        // about four numbers comes with Next.
        QTest::newRow("three numbers") << "192.168.1" << false;
    }

    // A refused keystroke would connect to another host ("999.1.1.1" becoming "99.1.1.1"):
    // the box keeps every key, says at once what is wrong and Next refuses.
    void addressKeepsWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, outOfRange);
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        auto *problem =
                w.page(WizardFlow::TcpInfo)->findChild<QLabel *>(QStringLiteral("InputProblem"));
        QVERIFY(problem);
        QTest::keyClicks(addressEdit(w), typed);
        // Typed key by key and not set, so each character had to get past the validator.
        QCOMPARE(addressEdit(w)->text(), typed);
        QVERIFY(!addressEdit(w)->hasAcceptableInput());
        const QString rangeMessage = QStringLiteral("Each of the four numbers is from 0 to 255");
        QCOMPARE(problem->text(), outOfRange ? rangeMessage : QString());

        // Typing the port leaves the message in place.
        QTest::keyClicks(portEdit(w), QStringLiteral("9100"));
        QCOMPARE(problem->text(), outOfRange ? rangeMessage : QString());
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::TcpInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        QCOMPARE(addressEdit(w)->text(), typed);
        QCOMPARE(problem->text(),
                 outOfRange
                         ? rangeMessage
                         : QStringLiteral("Enter an IPv4 address of four numbers from 0 to 255"));

        // Corrected, the message goes at once.
        if (outOfRange) {
            // With everything selected, the first key replaces the old address, so the two do not
            // mix.
            addressEdit(w)->selectAll();
            QTest::keyClicks(addressEdit(w), QStringLiteral("127.0.0.1"));
            QCOMPARE(problem->text(), QString());
            QVERIFY(addressEdit(w)->hasAcceptableInput());
        }
    }

    void loopbackAddressIsUsedAsTyped_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "127.0.0.1";
        // The zeros must not change the number: the socket has to reach the loopback address
        // although its name stays as typed.
        QTest::newRow("leading zeros") << "127.000.000.001";
    }

    void loopbackAddressIsUsedAsTyped()
    {
        QFETCH(QString, address);
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() then reports; a fixed number
        // could be taken.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));

        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        addressEdit(w)->setText(address);
        portEdit(w)->setText(QString::number(server.serverPort()));
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);
        QTcpSocket *socket = socketOf(w);
        QVERIFY(socket);
        // As its parent, the wizard deletes the socket along with itself, unless it has been
        // deleted earlier.
        QCOMPARE(socket->parent(), &w);
        // peerName() returns the name given to connectToHost(), so this shows that the text was
        // passed on unchanged. The numeric address is compared below, once the connection is up.
        QCOMPARE(socket->peerName(), address);
        QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(socket->peerPort(), server.serverPort());
        QCOMPARE(socket->peerAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    void dataFromTheDeviceReachesTheRetrievePage()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(connectTo(w, server.serverPort()));
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);

        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *device = server.nextPendingConnection();
        device->write("SALE  12.50\n");
        device->flush();
        auto *area = w.page(WizardFlow::RetrieveData)->findChild<LiveTextView *>();
        QVERIFY(area);
        // Waiting for the first line before the second is written makes them arrive apart, so the
        // later check shows that the view appends and does not replace.
        QTRY_COMPARE(area->toPlainText(), QStringLiteral("SALE  12.50\n"));
        device->write("TOTAL 12.50\n");
        device->flush();
        QTRY_COMPARE(area->toPlainText(), QStringLiteral("SALE  12.50\nTOTAL 12.50\n"));
        QCOMPARE(w.model()->data(), QByteArray("SALE  12.50\nTOTAL 12.50\n"));
    }

    void refusedConnectionIsRetriedUntilAServerListens()
    {
        ReservedLoopbackPort reserved;
        // Nobody listens on this port yet, so attempts are refused until reserved.listen() opens
        // the server below.
        const quint16 port = reserved.port();
        QVERIFY(port != 0);
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(connectTo(w, port));
        // Next does not wait for the device.
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);
        QTcpSocket *socket = socketOf(w);
        QVERIFY(socket);

        QSignalSpy errors(socket, &QAbstractSocket::errorOccurred);
        QElapsedTimer clock;
        clock.start();
        // Two errors are needed to measure the gap between attempts, since the first refusal may
        // come at once.
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 2, TestSupport::Patience);
        QCOMPARE(errors.at(0).at(0).value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::ConnectionRefusedError);
        // Attempts are a second apart, not a busy loop.
        QVERIFY(clock.elapsed() >= 900);
        // The wait ends soon after the second error, so more than three by now would mean attempts
        // in quick succession.
        QVERIFY(errors.count() <= 3);

        QTcpServer server;
        QVERIFY(reserved.listen(server));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestSupport::Patience);
        QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectedState);
        // The retries reuse one socket object, so pointers to it held by the test and the wizard
        // remain good.
        QCOMPARE(socketOf(w), socket);
        server.nextPendingConnection()->write("late device");
        QTRY_COMPARE(w.model()->data(), QByteArray("late device"));
    }

    void reconnectsAboutASecondAfterTheDeviceCloses()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(connectTo(w, server.serverPort()));
        QTcpSocket *socket = socketOf(w);
        QVERIFY(socket);

        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *first = server.nextPendingConnection();
        first->write("first receipt\n");
        // The first receipt has to be in the model before the connection is closed, so that the
        // end of the test can show it was kept.
        QTRY_COMPARE(w.model()->data(), QByteArray("first receipt\n"));

        QElapsedTimer clock;
        first->disconnectFromHost();
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestSupport::Patience);
        // 900 and not 1000 ms, because the clock and the retry timer need not start at the same
        // moment and timers may fire a little early.
        QVERIFY(clock.elapsed() >= 900);
        QTcpSocket *second = server.nextPendingConnection();
        second->write("second receipt\n");
        // The same socket carries on, so the data of both connections is kept.
        QTRY_COMPARE(w.model()->data(), QByteArray("first receipt\nsecond receipt\n"));
        QCOMPARE(socketOf(w), socket);
    }

    // A device whose path is lost answers nothing: no refusal, no reset. A listening socket
    // with a full queue that nobody accepts from drops every new handshake, which makes a
    // loopback connection attempt hang exactly so. An attempt is given up after ten seconds and
    // made anew, so the wizard connects soon after the device takes connections again.
    void hungAttemptIsMadeAnew()
    {
        // Made with plain system calls so that listen() can be given a queue length of 0; the
        // QTcpServer takes the socket over afterwards.
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(descriptor >= 0);
        // The braces zero the structure and with it the port, so bind() gets a free one from the
        // system.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(descriptor, 0) == 0);
        QTcpServer server;
        // Has to follow listen(), as QTcpServer expects a descriptor that is already listening.
        QVERIFY(server.setSocketDescriptor(descriptor));
        // Has to come before the event loop runs; otherwise the server would take the filler and
        // free its place in the queue.
        server.pauseAccepting();
        // One connection the server does not take fills its queue.
        QTcpSocket filler;
        filler.connectToHost(QHostAddress::LocalHost, server.serverPort());
        // The system completes the handshake without waiting for an accept, so the filler connects
        // although the server takes nothing. From here on the queue is full.
        QVERIFY(filler.waitForConnected(5000));

        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(connectTo(w, server.serverPort()));
        QTcpSocket *socket = socketOf(w);
        QVERIFY(socket);
        const ConnectionStatus *status = w.connectionStatus();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(status->state(), ConnectionStatus::Connecting);
        // 13 seconds cover the ten of one attempt with three to spare.
        QTRY_COMPARE_WITH_TIMEOUT(status->state(), ConnectionStatus::NotAnswering, 13000);
        // A coarse timer may fire a little early.
        QVERIFY(clock.elapsed() >= TcpInfoPage::AttemptMilliseconds * 9 / 10);
        QCOMPARE(status->stateText(), QStringLiteral("Not answering; trying again"));
        QVERIFY(status->isProblem());
        // The status speaks of the attempt that was given up while the socket is already busy with
        // the next one, so both hold at the same time.
        QCOMPARE(socket->state(), QAbstractSocket::ConnectingState);
        QCOMPARE(socketOf(w), socket);

        // The device takes connections again: the filler is taken and the queue has room.
        server.resumeAccepting();
        QTRY_VERIFY(server.hasPendingConnections());
        // The first connection taken is the filler's. With it gone, the next one that turns up is
        // the wizard's.
        delete server.nextPendingConnection();
        clock.restart();
        // The attempt under way may hang for the rest of its ten seconds before a new one gets
        // through, hence the longer limit.
        QTRY_COMPARE_WITH_TIMEOUT(status->state(), ConnectionStatus::Connected, 15000);
        qInfo("connected %lld ms after the device took connections again", clock.elapsed());
        QCOMPARE(socketOf(w), socket);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *device = server.nextPendingConnection();
        device->write("back again");
        QTRY_COMPARE(w.model()->data(), QByteArray("back again"));
    }

    void showingThePageAgainStopsRetries()
    {
        ReservedLoopbackPort reserved;
        const quint16 port = reserved.port();
        QVERIFY(port != 0);
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(connectTo(w, port));
        // A QPointer turns null when the socket is deleted, which the test waits for after
        // Previous; a plain pointer would dangle.
        QPointer<QTcpSocket> socket = socketOf(w);
        QVERIFY(socket);
        QSignalSpy errors(socket.data(), &QAbstractSocket::errorOccurred);
        // Waits for a failed attempt, so that a retry is due when Previous is pressed and there is
        // something to stop.
        QVERIFY(errors.wait(5000));

        QVERIFY(press(w, WizardButtonBar::Previous));
        QCOMPARE(currentPageValue(w), WizardFlow::TcpInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        QTRY_VERIFY(socket.isNull());

        // A device that comes up now is not contacted any more.
        QTcpServer server;
        QVERIFY(reserved.listen(server));
        // Retries are a second apart, so 2.2 seconds would have had room for two of them.
        QTest::qWait(2200);
        QVERIFY(!server.hasPendingConnections());

        // The fields kept their text; Next starts a new socket with empty received data.
        QCOMPARE(portEdit(w)->text(), QString::number(port));
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);
        QVERIFY(socketOf(w));
        QTRY_VERIFY(server.hasPendingConnections());
        // The server has sent nothing on the new connection, so any bytes here would be left over
        // from before.
        QVERIFY(w.model()->data().isEmpty());
    }

    void leavingAConnectedDeviceClosesIt()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QVERIFY(connectTo(w, server.serverPort()));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *device = server.nextPendingConnection();
        device->write("before");
        QTRY_COMPARE(w.model()->data(), QByteArray("before"));

        // The spy sits on the server's end of the connection: the close has to reach the other
        // side and not only clear the wizard's pointer.
        QSignalSpy closed(device, &QTcpSocket::disconnected);
        QVERIFY(press(w, WizardButtonBar::Previous));
        QVERIFY(closed.wait(5000));
        QCOMPARE(w.attachedDevice(), nullptr);
    }
};

TARNWICK_TEST_MAIN(TestTcpPage)
#include "tst_tcppage.moc"

// SPDX-License-Identifier: Apache-2.0
#include "pages/serialinfopage.h"
#include "support/pseudoterminal.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/messagelabel.h"
#include "widgets/velmocombobox.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace TestSupport;

namespace {

// Checks what the connection wizard says when it refuses the user's input on the welcome, TCP and
// serial pages. A test builds its own Wizard, brings it to a page with the shared driver helpers,
// presses Next, and then looks at three things together: the page stayed, no device was attached,
// and the InputProblem label holds the expected words. The small functions here find a page's
// label and fields by position, so the row numbers used in the tests must match the order of the
// forms. Later tests cover input that is accepted: a typed path opens with its settings, and the
// port box keeps the user's choice when its list is read again.
MessageLabel *problemOf(Wizard &w, WizardFlow::Page page)
{
    WizardPage *widget = w.page(page);
    return widget ? widget->findChild<MessageLabel *>(QStringLiteral("InputProblem")) : nullptr;
}

// Row 0 is the address and row 1 the port, in the order findChildren returns them. value() gives
// null for a row that does not exist.
QLineEdit *tcpEdit(Wizard &w, int row)
{
    return w.page(WizardFlow::TcpInfo)->findChildren<QLineEdit *>().value(row);
}

// Rows are those of the page's form layout: 0 is the port box, 1 the rate. The row must have a
// field, since its layout item is dereferenced; a field of another type gives null.
VelmoComboBox *serialCombo(Wizard &w, int row)
{
    return qobject_cast<VelmoComboBox *>(w.page(WizardFlow::SerialInfo)
                                                 ->formLayout()
                                                 ->itemAt(row, QFormLayout::FieldRole)
                                                 ->widget());
}

QStringList listedPorts(VelmoComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

// Asks the system at the moment of the call and keeps its order, so comparing with listedPorts()
// checks order and duplicates as well as names.
QStringList reportedPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

// Types into the port box, replacing what it shows (at first one of the machine's own ports,
// which must never be opened); true only when the box then holds exactly that text.
bool typePortPath(Wizard &w, const QString &text)
{
    VelmoComboBox *ports = serialCombo(w, 0);
    // The page object exists even when another page is on show, so the current page is checked
    // before any keys are sent.
    if (!ports || !ports->lineEdit() || w.currentPage() != w.page(WizardFlow::SerialInfo))
        return false;
    // The click comes before selectAll() because a click places the cursor and would drop the
    // selection.
    QTest::mouseClick(ports->lineEdit(), Qt::LeftButton);
    ports->lineEdit()->selectAll();
    // keyClicks() with an empty text sends nothing and would leave the old port name in the box,
    // so the selection is deleted instead.
    if (text.isEmpty())
        QTest::keyClick(ports->lineEdit(), Qt::Key_Delete);
    else
        QTest::keyClicks(ports->lineEdit(), text);
    return ports->currentText() == text;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row; initTestCase() runs once before them all.
class TestInputProblems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(); }

    void welcomeWithoutAChoiceSaysSo()
    {
        Wizard w(nullptr);
        QVERIFY(openWizard(w));
        MessageLabel *problem = problemOf(w, WizardFlow::Welcome);
        QVERIFY(problem);
        QVERIFY(problem->text().isEmpty());
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::Welcome);
        QCOMPARE(problem->text(), QStringLiteral("Choose how the device is connected."));
        QCOMPARE(problem->property("Tone").toString(), QStringLiteral("problem"));
        QVERIFY(problem->isVisible());

        // Choosing answers it.
        QVERIFY(chooseConnection(w, Connection::Tcp));
        // The text has to go on the choice itself, before Next is pressed again.
        QVERIFY(problem->text().isEmpty());
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::TcpInfo);
    }

    void tcpFieldsShowExamples()
    {
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QCOMPARE(tcpEdit(w, 0)->placeholderText(), QStringLiteral("e.g. 192.168.1.20"));
        QCOMPARE(tcpEdit(w, 1)->placeholderText(), QStringLiteral("e.g. 9100"));
    }

    void tcpRefusalSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");

        const QString address =
                QStringLiteral("Enter an IPv4 address of four numbers from 0 to 255");
        const QString port = QStringLiteral("Enter a port from 1 to 65535");
        QTest::newRow("three numbers") << "192.168.1"
                                       << "9100" << address;
        QTest::newRow("octet above 255")
                << "192.168.1.256"
                << "9100" << QStringLiteral("Each of the four numbers is from 0 to 255");
        QTest::newRow("empty address") << ""
                                       << "9100" << address;
        QTest::newRow("both wrong: the address first") << "192.168."
                                                       << "" << address;
        // 0 and 65536 lie just outside the accepted range of 1 to 65535, one on each side.
        QTest::newRow("port 0") << "192.168.1.20"
                                << "0" << port;
        QTest::newRow("port 65536") << "192.168.1.20"
                                    << "65536" << port;
        QTest::newRow("empty port") << "192.168.1.20"
                                    << "" << port;
    }

    void tcpRefusalSaysWhatIsWrong()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, message);

        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        MessageLabel *problem = problemOf(w, WizardFlow::TcpInfo);
        QVERIFY(problem);
        // Set, not typed: the validators would refuse some of these keystrokes.
        tcpEdit(w, 0)->setText(address);
        tcpEdit(w, 1)->setText(port);
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::TcpInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        QCOMPARE(problem->text(), message);
        QCOMPARE(problem->property("Tone").toString(), QStringLiteral("problem"));
        // One line under the fields.
        QVERIFY(problem->isVisible());
        QVERIFY(problem->y() >= tcpEdit(w, 1)->geometry().bottom());
        // Less than two line spacings high means that the message has not wrapped.
        QVERIFY(problem->height() < 2 * problem->fontMetrics().lineSpacing());

        // The next keystroke in either field takes it away, but a number above 255 stays said
        // until it is fixed; acceptable input goes on.
        QTest::mouseClick(tcpEdit(w, 1), Qt::LeftButton);
        tcpEdit(w, 1)->selectAll();
        QTest::keyClick(tcpEdit(w, 1), Qt::Key_9);
        const bool outOfRange = message.startsWith(QLatin1String("Each of the four numbers"));
        QCOMPARE(problem->text(), outOfRange ? message : QString());
        QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QStringLiteral("9100")));
        QVERIFY(press(w, WizardButtonBar::Next));
        // This test starts no listener on port 9100, so reaching the next page shows that the
        // input was accepted, not that a connection was made.
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);
        QVERIFY(problem->text().isEmpty());
    }

    void serialRefusalSaysWhy_data()
    {
        // The kind selects the branch that prepares the path in the test. "empty" has no branch
        // and leaves the path empty.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // %1: the typed path

        QTest::newRow("nothing chosen") << "empty"
                                        << "Choose a serial port or type its path";
        QTest::newRow("no such device") << "missing"
                                        << "%1 was not found";
        QTest::newRow("held by another program") << "busy"
                                                 << "%1 is in use by another program";
        QTest::newRow("a plain file") << "file"
                                      << "%1 is not a serial port";
        QTest::newRow("a folder") << "folder"
                                  << "%1 is not a serial port";
        QTest::newRow("not a terminal") << "null"
                                        << "%1 is not a serial port";
        QTest::newRow("no permission") << "forbidden"
                                       << "No permission to open %1";
    }

    void serialRefusalSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);

        // The folder, the pseudo-terminal and the second port are declared before the wizard, so
        // they are destroyed after it and the path stays as prepared throughout the test.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PseudoTerminal pty;
        QSerialPort other;
        QString path;
        if (kind == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("ttyNothing"));
        } else if (kind == QLatin1String("busy")) {
            QVERIFY(pty.open());
            path = pty.path;
            other.setPortName(path);
            // QSerialPort opens a port for exclusive access, so holding it here makes the wizard's
            // own attempt fail as busy.
            QVERIFY(other.open(QIODevice::ReadOnly));
        } else if (kind == QLatin1String("file")) {
            path = dir.filePath(QStringLiteral("capture.txt"));
            // The file closes at the end of this branch, before the wizard tries the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a line");
        } else if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind == QLatin1String("null")) {
            // A character device like a real port, but not a terminal, so it differs from the
            // plain file and the folder.
            path = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("forbidden")) {
            // Permission bits do not stop root, so the refusal this row expects would not happen.
            if (::geteuid() == 0)
                QSKIP("root may open any device");
            QVERIFY(pty.open());
            path = pty.path;
            // Only the owner's write bit is left, so opening the terminal for reading is denied.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }

        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Serial));
        MessageLabel *problem = problemOf(w, WizardFlow::SerialInfo);
        QVERIFY(problem);
        QVERIFY(typePortPath(w, path));
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        // replace() is used because the "empty" message has no %1, for which arg() would print a
        // warning. It changes the string in place, hence the copy.
        QCOMPARE(problem->text(), QString(message).replace(QLatin1String("%1"), path));
        QCOMPARE(problem->property("Tone").toString(), QStringLiteral("problem"));
        QVERIFY(problem->isVisible());
        QVERIFY(problem->y() >= serialCombo(w, 5)->geometry().bottom());

        // Changing the port takes the reason away.
        QVERIFY(typePortPath(w, path + QStringLiteral("x")));
        QVERIFY(problem->text().isEmpty());
    }

    // A typed path, here a link to a pseudo-terminal as socat makes them, opens with the
    // chosen settings and its data arrives.
    void typedPathOpensWithTheChosenSettings()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PseudoTerminal pty;
        QVERIFY(pty.open());
        // The serial port locks by file name, so the name is this test's own.
        const QString link = dir.filePath(
                QStringLiteral("ttyTypedTest%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::link(pty.path, link));

        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Serial));
        VelmoComboBox *rates = serialCombo(w, 1);
        rates->setCurrentIndex(rates->findText(QStringLiteral("38400")));
        QVERIFY(typePortPath(w, link));
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::RetrieveData);
        auto *port = qobject_cast<QSerialPort *>(w.attachedDevice());
        QVERIFY(port);
        QVERIFY(port->isOpen());
        // The rate is read back from the terminal, not from the QSerialPort, so this shows that
        // the setting reached the device. termios speeds are constants, so the comparison is with
        // B38400 and not the number 38400.
        const termios tio = pty.attributes();
        QCOMPARE(int(cfgetispeed(&tio)), int(B38400));
        QCOMPARE(w.connectionStatus()->stateText(), link + QStringLiteral(", 38400 8-N-1"));
        QVERIFY(pty.send("receipt"));
        // "receipt" is seven bytes. They arrive through the event loop, so the count is polled.
        QTRY_COMPARE(w.connectionStatus()->bytesReceived(), qint64(7));

        // The typed path is still there when the user comes back.
        QVERIFY(press(w, WizardButtonBar::Previous));
        QCOMPARE(serialCombo(w, 0)->currentText(), link);
    }

    // The list is read again each time the page is shown; what the user chose or typed stays.
    void portListIsReadAgainOnEveryVisit_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("a typed path") << true;
        QTest::newRow("a listed port") << false;
    }

    void portListIsReadAgainOnEveryVisit()
    {
        QFETCH(bool, typed);
        const QStringList reported = reportedPorts();
        // The listed case picks the second reported port, so it needs at least two. The typed case
        // works even with none.
        if (!typed && reported.size() < 2)
            QSKIP("needs two ports that the system lists");

        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Serial));
        VelmoComboBox *ports = serialCombo(w, 0);
        QCOMPARE(listedPorts(ports), reported);

        // As if the list had been read before an adapter was plugged in and after another
        // one was pulled.
        ports->clear();
        ports->appendItem(QStringLiteral("ttyGone"), QStringLiteral("ttyGone"));
        QString chosen;
        if (typed) {
            chosen = QStringLiteral("/dev/tarnwick-typed");
            QVERIFY(typePortPath(w, chosen));
        } else {
            // The second port is taken so that a page falling back to the first entry after
            // reading the list would fail the last check.
            chosen = reported.at(1);
            ports->appendItem(chosen, chosen);
            // ttyGone is at index 0, which puts the chosen port at 1.
            ports->setCurrentIndex(1);
        }
        QCOMPARE(ports->currentText(), chosen);

        QVERIFY(press(w, WizardButtonBar::Previous));
        QVERIFY(chooseConnection(w, Connection::Serial));
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
        // An exact match means that ttyGone has gone and that a typed path was not added to the
        // list as an entry.
        QCOMPARE(listedPorts(ports), reported);
        QCOMPARE(ports->currentText(), chosen);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output included below must come after its
// definition.
TARNWICK_TEST_MAIN(TestInputProblems)
#include "tst_inputproblems.moc"

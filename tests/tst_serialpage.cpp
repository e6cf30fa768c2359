// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "pages/serialinfopage.h"
#include "pages/serialportkeeper.h"
#include "support/pseudoterminal.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <termios.h>

namespace {

// One row of the line settings table: what is chosen on the page, then what the port and the
// line must have been given.
void addSettingsRow(const char *name, const char *baud, const char *dataBits, const char *parity,
                    const char *stopBits, const char *flow, int speed,
                    QSerialPort::Parity parityValue, QSerialPort::FlowControl flowValue)
{
    QTest::newRow(name) << QString::fromLatin1(baud) << QString::fromLatin1(dataBits)
                        << QString::fromLatin1(parity) << QString::fromLatin1(stopBits)
                        << QString::fromLatin1(flow) << speed << parityValue << flowValue;
}

} // namespace

using TestSupport::Connection;
using TestSupport::currentPageValue;
using TestSupport::press;

class TestSerialPage : public QObject
{
    Q_OBJECT

private:
    // Starts the wizard and goes from the welcome page to the serial page. Next is not pressed
    // on the serial page with one of the machine's ports chosen.
    static SerialInfoPage *openSerialPage(Wizard &w)
    {
        if (!TestSupport::openConnectionPage(w, Connection::Serial))
            return nullptr;
        return qobject_cast<SerialInfoPage *>(w.page(WizardFlow::SerialInfo));
    }

    // The six combos in row order: port, baud rate, data bits, parity, stop bits, flow control.
    static VelmoComboBox *combo(SerialInfoPage *page, int row)
    {
        return qobject_cast<VelmoComboBox *>(
                page->formLayout()->itemAt(row, QFormLayout::FieldRole)->widget());
    }

    static bool choose(VelmoComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        if (index < 0)
            return false;
        box->setCurrentIndex(index);
        return true;
    }

    static QSerialPort *portOf(Wizard &w)
    {
        return qobject_cast<QSerialPort *>(w.attachedDevice());
    }

private slots:
    void initTestCase() { qRegisterMetaType<QSerialPort::SerialPortError>(); }

    // Under ctest as root the test runs with the machine's ports hidden (tests/isolated_tty.sh).
    void machinePortsAreHiddenWhereIsolated()
    {
        if (!qEnvironmentVariableIsSet("TARNWICK_ISOLATED_TTY"))
            QSKIP("not isolated: needs root and unshare");
        QVERIFY(QDir(QStringLiteral("/sys/class/tty"))
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                        .isEmpty());
        QVERIFY(QSerialPortInfo::availablePorts().isEmpty());
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QCOMPARE(combo(page, 0)->count(), 0);
    }

    void rowsItemsAndDefaults()
    {
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Information"));
        QVERIFY(w.bar()->button(WizardButtonBar::Previous)->isVisible());
        QVERIFY(w.bar()->button(WizardButtonBar::Next)->isVisible());

        const QStringList labels{ "Serial Port:",  "Baud rate:", "Data bits",
                                  "Parity check:", "Stop bits:", "Flow control:" };
        // The six settings, then the line that says why a port did not open.
        QCOMPARE(page->formLayout()->rowCount(), labels.size() + 1);
        QWidget *firstLabel = page->formLayout()->labelForField(combo(page, 0));
        QVERIFY(firstLabel);
        QVERIFY(firstLabel->width() >= 185);
        for (int row = 0; row < labels.size(); ++row) {
            VelmoComboBox *box = combo(page, row);
            QVERIFY(box);
            auto *label = qobject_cast<QLabel *>(page->formLayout()->labelForField(box));
            QVERIFY(label);
            QCOMPARE(label->text(), labels.at(row));
            QCOMPARE(box->width(), 300);
            // One field column, right of a label column at least 185 wide.
            QVERIFY(box->x() >= firstLabel->x() + 185);
            QCOMPARE(box->x(), combo(page, 0)->x());
        }

        // The ports the system reports, first one chosen (or the placeholder when none).
        QStringList reported;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            reported << info.portName();
        VelmoComboBox *ports = combo(page, 0);
        QStringList listed;
        for (int i = 0; i < ports->count(); ++i) {
            listed << ports->itemText(i);
            QCOMPARE(ports->itemData(i).toString(), ports->itemText(i));
        }
        QCOMPARE(listed, reported);
        QCOMPARE(ports->currentIndex(), reported.isEmpty() ? -1 : 0);

        auto itemsOf = [](VelmoComboBox *box) {
            QList<QPair<QString, int>> items;
            for (int i = 0; i < box->count(); ++i)
                items << qMakePair(box->itemText(i), box->itemData(i).toInt());
            return items;
        };
        using Items = QList<QPair<QString, int>>;
        Items rates;
        for (int rate : { 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200 })
            rates << qMakePair(QString::number(rate), rate);
        QCOMPARE(itemsOf(combo(page, 1)), rates);
        QCOMPARE(itemsOf(combo(page, 2)),
                 (Items{ { "5", 5 }, { "6", 6 }, { "7", 7 }, { "8", 8 } }));
        QCOMPARE(itemsOf(combo(page, 3)),
                 (Items{ { "None", 0 },
                         { "Odd", 3 },
                         { "Even", 2 },
                         { "Mark", 5 },
                         { "Space", 4 } }));
        QCOMPARE(itemsOf(combo(page, 4)), (Items{ { "1", 1 }, { "2", 2 } }));
        QCOMPARE(itemsOf(combo(page, 5)),
                 (Items{ { "None", 0 }, { "RTS/CTS", 1 }, { "XON/XOFF", 2 } }));

        QCOMPARE(combo(page, 1)->currentText(), QStringLiteral("9600"));
        QCOMPARE(combo(page, 2)->currentText(), QStringLiteral("8"));
        QCOMPARE(combo(page, 3)->currentText(), QStringLiteral("None"));
        QCOMPARE(combo(page, 4)->currentText(), QStringLiteral("1"));
        QCOMPARE(combo(page, 5)->currentText(), QStringLiteral("None"));
    }

    void nextWithoutAPortStaysOnThePage()
    {
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        VelmoComboBox *ports = combo(page, 0);
        // As on a machine without serial ports.
        ports->clear();
        QCOMPARE(ports->currentIndex(), -1);
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
    }

    void nextWithAVanishedPortStaysOnThePage()
    {
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        VelmoComboBox *ports = combo(page, 0);
        // A port that was listed once and is gone now.
        ports->appendItem(QStringLiteral("ttyTarnwickGone"), QStringLiteral("ttyTarnwickGone"));
        ports->setCurrentIndex(ports->count() - 1);
        QCOMPARE(ports->currentText(), QStringLiteral("ttyTarnwickGone"));
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        QCOMPARE(ports->currentText(), QStringLiteral("ttyTarnwickGone"));
    }

    void openingAMissingDeviceFails()
    {
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        w.model()->appendData("kept");
        QVERIFY(!page->openPort(QStringLiteral("/dev/tarnwick-no-such-port")));
        QCOMPARE(w.attachedDevice(), nullptr);
        QCOMPARE(w.model()->data(), QByteArray("kept"));
    }

    void openingABusyPortFails()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        QSerialPort other(pty.path);
        QVERIFY(other.open(QIODevice::ReadOnly));

        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(!page->openPort(pty.path));
        QCOMPARE(w.attachedDevice(), nullptr);

        // Once the other program lets go, the next attempt succeeds.
        other.close();
        QVERIFY(page->openPort(pty.path));
        QVERIFY(portOf(w));
    }

    void settingsReachTheLine_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("dataBits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("stopBits");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QSerialPort::Parity>("parityValue");
        QTest::addColumn<QSerialPort::FlowControl>("flowValue");

        addSettingsRow("defaults", "9600", "8", "None", "1", "None", int(B9600),
                       QSerialPort::NoParity, QSerialPort::NoFlowControl);
        addSettingsRow("slowest, odd", "300", "7", "Odd", "2", "RTS/CTS", int(B300),
                       QSerialPort::OddParity, QSerialPort::HardwareControl);
        addSettingsRow("fastest, even", "115200", "5", "Even", "1", "XON/XOFF", int(B115200),
                       QSerialPort::EvenParity, QSerialPort::SoftwareControl);
        addSettingsRow("mark", "1800", "6", "Mark", "2", "None", int(B1800),
                       QSerialPort::MarkParity, QSerialPort::NoFlowControl);
        addSettingsRow("space", "57600", "8", "Space", "1", "None", int(B57600),
                       QSerialPort::SpaceParity, QSerialPort::NoFlowControl);
    }

    void settingsReachTheLine()
    {
        QFETCH(QString, baud);
        QFETCH(QString, dataBits);
        QFETCH(QString, parity);
        QFETCH(QString, stopBits);
        QFETCH(QString, flow);
        QFETCH(int, speed);
        QFETCH(QSerialPort::Parity, parityValue);
        QFETCH(QSerialPort::FlowControl, flowValue);

        PseudoTerminal pty;
        QVERIFY(pty.open());
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(choose(combo(page, 1), baud));
        QVERIFY(choose(combo(page, 2), dataBits));
        QVERIFY(choose(combo(page, 3), parity));
        QVERIFY(choose(combo(page, 4), stopBits));
        QVERIFY(choose(combo(page, 5), flow));

        QVERIFY(page->openPort(pty.path));
        QSerialPort *port = portOf(w);
        QVERIFY(port);
        QCOMPARE(port->parent(), &w);
        QCOMPARE(port->openMode(), QIODevice::ReadOnly);
        QCOMPARE(port->baudRate(QSerialPort::Input), baud.toInt());
        QCOMPARE(port->baudRate(QSerialPort::Output), baud.toInt());
        QCOMPARE(port->dataBits(), QSerialPort::DataBits(dataBits.toInt()));
        QCOMPARE(port->parity(), parityValue);
        QCOMPARE(port->stopBits(), QSerialPort::StopBits(stopBits.toInt()));
        QCOMPARE(port->flowControl(), flowValue);

        // What the line itself was told. A Linux pseudo-terminal keeps the speed, stop bits and
        // flow control it is given, but always has eight data bits and no parity.
        const termios tio = pty.attributes();
        QCOMPARE(int(cfgetispeed(&tio)), speed);
        QCOMPARE(int(cfgetospeed(&tio)), speed);
        QCOMPARE(bool(tio.c_cflag & CSTOPB), stopBits == QLatin1String("2"));
        QCOMPARE(bool(tio.c_cflag & CRTSCTS), flowValue == QSerialPort::HardwareControl);
        QCOMPARE(bool(tio.c_iflag & IXON), flowValue == QSerialPort::SoftwareControl);
        QCOMPARE(bool(tio.c_iflag & IXOFF), flowValue == QSerialPort::SoftwareControl);
    }

    void bytesFromTheLineReachTheModel()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        w.model()->appendData("from an earlier device");
        QSignalSpy reads(&w, &Wizard::dataRead);

        QVERIFY(page->openPort(pty.path));
        // A new device starts with no data.
        QVERIFY(w.model()->data().isEmpty());

        const QByteArray receipt("\x1b@SALE\r\nCOFFEE   2.50\r\n\x1dV\x00", 26);
        QVERIFY(pty.send(receipt.left(10)));
        QTRY_COMPARE(w.model()->data(), receipt.left(10));
        QVERIFY(pty.send(receipt.mid(10)));
        QTRY_COMPARE(w.model()->data(), receipt);
        QVERIFY(reads.count() >= 2);
    }

    // The device's path is a link, as the names udev gives adapters: the line goes away and
    // comes back, as a new terminal, under the same path.
    void lostLineIsOpenedAgainWithTheSameSettings()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ttyDevice"));
        auto pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->open());
        QVERIFY(QFile::link(pty->path, path));

        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(choose(combo(page, 1), QStringLiteral("19200")));
        QVERIFY(choose(combo(page, 4), QStringLiteral("2")));
        QVERIFY(choose(combo(page, 5), QStringLiteral("RTS/CTS")));
        QVERIFY(page->openPort(path));
        QPointer<QSerialPort> port = portOf(w);
        QVERIFY(port);
        SerialPortKeeper *keeper = SerialPortKeeper::of(port);
        QVERIFY(keeper);
        QSignalSpy lost(keeper, &SerialPortKeeper::portLost);
        QSignalSpy failed(keeper, &SerialPortKeeper::reopenFailed);
        QSignalSpy reopened(keeper, &SerialPortKeeper::portReopened);
        QSignalSpy errors(port.data(), &QSerialPort::errorOccurred);
        QVERIFY(pty->send("before the cable was pulled\n"));
        QTRY_COMPARE(w.model()->data(), QByteArray("before the cable was pulled\n"));

        // The adapter is unplugged: its terminal and its link go away. (A terminal number that
        // is free may be taken by anyone, so the link must not point at it meanwhile.)
        pty.reset();
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(keeper->isLost());
        QVERIFY(!port->isOpen());
        // Still attached, and the error storm of a dead line is cut at its first report.
        QCOMPARE(w.attachedDevice(), port.data());
        int readErrors = 0;
        for (const QList<QVariant> &args : errors) {
            const auto error = args.at(0).value<QSerialPort::SerialPortError>();
            if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
                ++readErrors;
        }
        QCOMPARE(readErrors, 1);

        // Nothing behind the path: an attempt a second, each one failing.
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 2, TestSupport::Patience);
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY(!failed.first().at(0).toString().isEmpty());
        QCOMPARE(reopened.count(), 0);

        // The device is back under the same path.
        pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->open());
        QVERIFY(QFile::link(pty->path, path));
        QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, TestSupport::Patience);
        QVERIFY(!keeper->isLost());
        QCOMPARE(portOf(w), port.data());
        QVERIFY(port->isOpen());
        // The new line has the settings chosen on the page.
        const termios tio = pty->attributes();
        QCOMPARE(int(cfgetispeed(&tio)), int(B19200));
        QVERIFY(tio.c_cflag & CSTOPB);
        QVERIFY(tio.c_cflag & CRTSCTS);

        QVERIFY(pty->send("after it came back\n"));
        QTRY_COMPARE(w.model()->data(),
                     QByteArray("before the cable was pulled\nafter it came back\n"));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
    }

    // A terminal chosen by its own path (/dev/pts/N) is not opened again once it went away: the
    // next terminal anyone opens gets its number, and its keystrokes are not ours to read.
    void closedPseudoTerminalIsNotOpenedAgain()
    {
        auto pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->open());
        const QString path = pty->path;
        QVERIFY(SerialPortKeeper::namesPseudoTerminal(path));
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(page->openPort(path));
        QPointer<QSerialPort> port = portOf(w);
        QVERIFY(port);
        SerialPortKeeper *keeper = SerialPortKeeper::of(port);
        QVERIFY(keeper);
        QSignalSpy lost(keeper, &SerialPortKeeper::portLost);
        QSignalSpy reopened(keeper, &SerialPortKeeper::portReopened);
        QVERIFY(pty->send("mine\n"));
        QTRY_COMPARE(w.model()->data(), QByteArray("mine\n"));

        pty.reset();
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(keeper->isGivenUp());
        QVERIFY(!port->isOpen());

        // Someone opens a terminal window; it gets the freed number (the lowest free one).
        std::vector<std::unique_ptr<PseudoTerminal>> others;
        PseudoTerminal *other = nullptr;
        for (int i = 0; i < 64 && !other; ++i) {
            others.push_back(std::make_unique<PseudoTerminal>());
            QVERIFY(others.back()->open());
            if (others.back()->path == path)
                other = others.back().get();
        }
        if (!other)
            QSKIP("another program took the freed terminal number");
        QVERIFY(other->send("password\n"));
        QTest::qWait(2 * SerialPortKeeper::ReopenInterval + 300);
        QCOMPARE(reopened.count(), 0);
        QVERIFY(!port->isOpen());
        QVERIFY(keeper->isLost());
        QCOMPARE(w.model()->data(), QByteArray("mine\n"));
        QCOMPARE(w.attachedDevice(), port.data());
    }

    // Only the path as chosen counts: a link made by a terminal's creator is followed as any
    // port name (lostLineIsOpenedAgainWithTheSameSettings gets its line back through one).
    void pseudoTerminalNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("typed path") << "/dev/pts/3" << true;
        QTest::newRow("short name") << "pts/12" << true;
        QTest::newRow("roundabout path") << "/dev/./pts//7" << true;
        QTest::newRow("multiplexer") << "/dev/pts/ptmx" << false;
        QTest::newRow("adapter") << "ttyUSB0" << false;
        QTest::newRow("modem") << "/dev/ttyACM0" << false;
        QTest::newRow("windows name") << "COM3" << false;
        QTest::newRow("socat link") << "/tmp/ttyDevice" << false;
    }

    void pseudoTerminalNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, terminal);
        QCOMPARE(SerialPortKeeper::namesPseudoTerminal(name), terminal);
    }

    // QtSerialPort takes a read notification with nothing to read (EAGAIN) for a vanished
    // device and stops reading the port for good; here that happens on a live line.
    void spuriousResourceErrorDoesNotDropThePort()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(page->openPort(pty.path));
        QPointer<QSerialPort> port = portOf(w);
        QVERIFY(port);
        SerialPortKeeper *keeper = SerialPortKeeper::of(port);
        QVERIFY(keeper);
        QSignalSpy reopened(keeper, &SerialPortKeeper::portReopened);
        QSignalSpy errors(port.data(), &QSerialPort::errorOccurred);
        QVERIFY(pty.send("first\n"));
        QTRY_COMPARE(w.model()->data(), QByteArray("first\n"));

        QSocketNotifier *reader = nullptr;
        for (QSocketNotifier *notifier : port->findChildren<QSocketNotifier *>()) {
            if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled())
                reader = notifier;
        }
        QVERIFY(reader);
        QEvent activation(QEvent::SockAct);
        QCoreApplication::sendEvent(reader, &activation);
        // A terminal reads nothing (ReadError), a real adapter EAGAIN (ResourceError); either
        // way the port reads no more until it is opened again.
        QCOMPARE(errors.count(), 1);
        const auto error = errors.first().at(0).value<QSerialPort::SerialPortError>();
        QVERIFY(error == QSerialPort::ReadError || error == QSerialPort::ResourceError);

        // What the device sends meanwhile waits in the line and arrives after the re-opening.
        QVERIFY(pty.send("second\n"));
        QTRY_COMPARE_WITH_TIMEOUT(reopened.count(), 1, TestSupport::Patience);
        QVERIFY(pty.send("third\n"));
        QTRY_COMPARE(w.model()->data().right(6), QByteArray("third\n"));
        QVERIFY(w.model()->data().startsWith("first\n"));
        QCOMPARE(w.attachedDevice(), port.data());
    }

    void releasedPortIsNotOpenedAgain()
    {
        auto pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->open());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ttyDevice"));
        QVERIFY(QFile::link(pty->path, path));
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(page->openPort(path));
        QPointer<QSerialPort> port = portOf(w);
        QVERIFY(port);
        QSignalSpy lost(SerialPortKeeper::of(port), &SerialPortKeeper::portLost);
        pty.reset();
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE(lost.count(), 1);

        // The user goes back to the page while the line is gone; then it comes back.
        w.pageFlow()->goTo(WizardFlow::RetrieveData);
        QVERIFY(press(w, WizardButtonBar::Previous));
        QCOMPARE(w.attachedDevice(), nullptr);
        QTRY_VERIFY(port.isNull());
        pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->open());
        QVERIFY(QFile::link(pty->path, path));
        QTest::qWait(2 * SerialPortKeeper::ReopenInterval + 200);
        // Nobody holds the line: another program can open it.
        QSerialPort other(pty->path);
        QVERIFY(other.open(QIODevice::ReadOnly));
    }

    void showingThePageAgainReleasesThePort()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        Wizard w(nullptr);
        SerialInfoPage *page = openSerialPage(w);
        QVERIFY(page);
        QVERIFY(page->openPort(pty.path));
        QPointer<QSerialPort> port = portOf(w);
        QVERIFY(pty.send("first visit"));
        QTRY_COMPARE(w.model()->data(), QByteArray("first visit"));

        // The flow moves on as after a successful Next, and the user comes back.
        w.pageFlow()->goTo(WizardFlow::RetrieveData);
        QVERIFY(press(w, WizardButtonBar::Previous));
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
        QCOMPARE(w.attachedDevice(), nullptr);
        QTRY_VERIFY(port.isNull());

        // The port is free again: another program can have it, and so can the page.
        {
            QSerialPort other(pty.path);
            QVERIFY(other.open(QIODevice::ReadOnly));
        }
        QVERIFY(page->openPort(pty.path));
        QVERIFY(w.model()->data().isEmpty());
        QVERIFY(pty.send("second visit"));
        QTRY_COMPARE(w.model()->data(), QByteArray("second visit"));
    }
};

TARNWICK_TEST_MAIN(TestSerialPage)
#include "tst_serialpage.moc"

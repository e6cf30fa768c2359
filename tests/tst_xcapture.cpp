// Saving a capture as a person does it, on a real X server with a window manager: the program
// itself, the sample device serving a capture, a right click on the raw data area, the menu,
// the real file dialog, and the message box when the folder refuses the file. Input goes in
// through the X server (xdotool), so popups, focus and dialogs behave as they do for a user.

#include "support/paths.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// NUL bytes, bytes that are no UTF-8, CR LF, every byte value.
QByteArray captureBytes()
{
    QByteArray data("\x1b@STORE 7\r\nCaf\xc3\xa9 ", 18);
    data += QByteArray("\x00\x00 2.50\r\n", 9);
    data += "bad \x80 \xc0\xaf \xff\xfe \xe2\x82\r\nTOTAL 2.50\r\n\x1dVA\x03";
    for (int i = 0; i < 256; ++i)
        data += char(i);
    return data;
}

QByteArray readAllOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestXCapture : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QProcessEnvironment environment;
    QProcess xvfb;
    QProcess windowManager;
    QProcess device;
    QProcess wizard;
    QString window;
    quint16 devicePort = 0;

    // Runs xdotool against the test's display; its output, or a null string when it failed.
    QString xdo(const QStringList &arguments, int timeoutMs = 10000)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(timeoutMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            tool.kill();
            tool.waitForFinished(1000);
            return QString();
        }
        return QString::fromLocal8Bit(tool.readAllStandardOutput()) + QLatin1Char(' ');
    }

    // The visible top-level windows whose title is exactly this one.
    QStringList windowsNamed(const QString &title)
    {
        const QString found = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
        return found.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }

    bool waitForWindow(const QString &title, QString *id = nullptr)
    {
        QStringList found;
        const bool ok = QTest::qWaitFor([&] { return !(found = windowsNamed(title)).isEmpty(); }, 15000);
        if (ok && id)
            *id = found.constLast();
        return ok;
    }

    bool waitUntilGone(const QString &title)
    {
        return QTest::qWaitFor([&] { return windowsNamed(title).isEmpty(); }, 15000);
    }

    // A click at a place given in the wizard window's own coordinates.
    bool clickAt(int x, int y, int button = 1)
    {
        return !xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                     QString::number(y), QStringLiteral("click"), QString::number(button)})
                    .isNull();
    }

    bool typeText(const QString &text)
    {
        return !xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}).isNull();
    }

    bool key(const QString &name)
    {
        return !xdo({QStringLiteral("key"), name}).isNull();
    }

    // Right click on the raw data area, then the menu's last entry, "Save Received Data…",
    // chosen with the keyboard, and the file name typed into the real dialog.
    bool saveThroughTheMenu(const QString &fileName)
    {
        if (!clickAt(300, 240, 3))
            return false;
        QTest::qWait(500);
        if (!key(QStringLiteral("Up")) || !key(QStringLiteral("Return")))
            return false;
        QString dialog;
        if (!waitForWindow(QStringLiteral("Save Received Data"), &dialog))
            return false;
        QTest::qWait(500);
        return key(QStringLiteral("ctrl+a")) && typeText(fileName) && key(QStringLiteral("Return"));
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool)));
        }
        QVERIFY(dir.isValid());

        // The server picks a free display number and writes it to its standard output.
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
        QVERIFY(xvfb.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([this] { return xvfb.canReadLine(); }, 20000));
        const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed();

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The file dialog opens in the home folder; keep it to the test's own.
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        windowManager.setProcessEnvironment(environment);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(windowManager.waitForStarted(10000));

        const QString capture = dir.filePath(QStringLiteral("at-the-counter.bin"));
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(captureBytes()), qint64(captureBytes().size()));
        file.close();
        device.start(TestSupport::sampleDeviceProgram(),
                     {QStringLiteral("--file"), capture, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--hold"), QStringLiteral("--chunk"), QStringLiteral("4096"),
                      QStringLiteral("--interval"), QStringLiteral("0")});
        QVERIFY(QTest::qWaitFor([this] { return device.canReadLine(); }, 10000));
        const QRegularExpressionMatch listening = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
                                                      .match(QString::fromLocal8Bit(device.readLine()));
        QVERIFY(listening.hasMatch());
        devicePort = quint16(listening.captured(1).toUInt());

        wizard.setProcessEnvironment(environment);
        wizard.setProcessChannelMode(QProcess::ForwardedChannels);
        wizard.start(QStringLiteral(TARNWICK_WIZARD_PROGRAM), QStringList());
        QVERIFY(wizard.waitForStarted(10000));
        // The main window is the program's only visible window at first.
        QStringList windows;
        QVERIFY(QTest::qWaitFor([&] {
            windows = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                           QStringLiteral("tarnwick")})
                          .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            return !windows.isEmpty();
        }, 15000));
        window = windows.constFirst();
        QVERIFY(!xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).isNull());

        // Welcome: TCP; the TCP page: 127.0.0.1 and the device's port; Next.
        QTest::qWait(500);
        QVERIFY(clickAt(400, 95));
        QVERIFY(clickAt(755, 577));
        QTest::qWait(500);
        QVERIFY(clickAt(360, 96));
        QVERIFY(typeText(QStringLiteral("127.0.0.1")));
        QVERIFY(clickAt(360, 130));
        QVERIFY(typeText(QString::number(devicePort)));
        QVERIFY(clickAt(755, 577));
        // The capture is small and sent without pauses; give it time to arrive.
        QTest::qWait(1500);
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&wizard, &device, &windowManager, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
    }

    void savedFileHoldsTheBytesAsSent()
    {
        const QString target = dir.filePath(QStringLiteral("saved.bin"));
        QVERIFY(saveThroughTheMenu(target));
        QVERIFY(waitUntilGone(QStringLiteral("Save Received Data")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), 10000);
        QCOMPARE(readAllOf(target), captureBytes());
    }

    void refusedFolderShowsAMessageAndLeavesNoFile()
    {
        // The kernel's sysfs refuses new files to everyone, root included.
        if (QStorageInfo(QStringLiteral("/sys")).fileSystemType() != "sysfs")
            QSKIP("no sysfs at /sys");
        const QString target = QStringLiteral("/sys/tarnwick-capture.bin");
        QVERIFY(saveThroughTheMenu(target));
        // The file dialog closes and the message box, under the same title, takes its place:
        // a small window instead of the large dialog.
        QString box;
        QVERIFY(QTest::qWaitFor([&] {
            for (const QString &id : windowsNamed(QStringLiteral("Save Received Data"))) {
                const QString geometry = xdo({QStringLiteral("getwindowgeometry"), id});
                const QRegularExpressionMatch size =
                    QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
                if (size.hasMatch() && size.captured(1).toInt() < 450 && size.captured(2).toInt() < 250) {
                    box = id;
                    return true;
                }
            }
            return false;
        }, 15000));
        QTest::qWait(300);
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(waitUntilGone(QStringLiteral("Save Received Data")));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(wizard.state(), QProcess::Running);
    }
};

TARNWICK_TEST_MAIN(TestXCapture)

#include "tst_xcapture.moc"

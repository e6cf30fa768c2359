// SPDX-License-Identifier: Apache-2.0
// The program's command line and start-up as a user meets them: --help, --version, refused
// arguments with exit code 2, a start without a display, the window's title, where the
// program looks for its help pages (beside itself, then in the installed tree), and a start
// with settings or a connection that connects at once.

#include "app/commandline.h"
#include "app/helplanguage.h"
#include "app/mainwindow.h"
#include "app/version.h"
#include "model/settingsfile.h"
#include "support/paths.h"
#include "support/pseudoterminal.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// Checks the command line on two levels: some slots call parseCommandLine, helpFolderFor or
// MainWindow directly, while others start a built executable as a child and judge its exit status,
// exit code and output. Qt Test fills each data-driven slot from the slot of the same name ending
// in _data. Children expected to end by themselves mostly go through run(), which pins the locale
// so that messages can be compared. startsConnected and helpAndVersionEverywhere drive their own
// QProcess, since one needs a program that keeps running and the other starts several different
// executables. Slots share no state, so each can run alone.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        // These defaults mean "did not finish": run() returns them untouched after a timeout, so a
        // comparison with NormalExit or with a real exit code such as 0, 1 or 2 fails.
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QString out;
        QString err;
    };

    // The real program, with the given environment changes; it is expected to end by itself.
    static Run run(const QStringList &arguments, const QStringList &unset = {},
                   const QList<QPair<QString, QString>> &set = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Names are removed before others are added, so a name given in both lists ends up set.
        for (const QString &name : unset)
            environment.remove(name);
        for (const auto &pair : set)
            environment.insert(pair.first, pair.second);
        // Inserted last, so a caller cannot override the locale through the list of variables to
        // set. The tests compare English message text, which a translated run would not match.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWICK_PROGRAM), arguments);
        Run result;
        // False when 30 seconds pass and also when the program could not be started; both give the
        // default result.
        if (!process.waitForFinished(30000)) {
            process.kill();
            // kill() only sends the signal. Waiting lets the child end before the QProcess goes
            // out of scope, which would otherwise warn about a process still running.
            process.waitForFinished();
            return result;
        }
        result.status = process.exitStatus();
        result.code = process.exitCode();
        // The two channels are not merged, so a test can demand that one stays empty while the
        // other carries the message.
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

private slots:
    void parsing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The action travels as an int, which needs no metatype declaration for the enum.
        QTest::addColumn<int>("action");
        // Text that the error message must contain; an empty value means that the message is not
        // checked.
        QTest::addColumn<QString>("named");

        QTest::newRow("nothing") << QStringList() << int(CommandLine::Run) << QString();
        QTest::newRow("help") << QStringList{ "--help" } << int(CommandLine::ShowHelp) << "";
        QTest::newRow("h") << QStringList{ "-h" } << int(CommandLine::ShowHelp) << "";
        QTest::newRow("version") << QStringList{ "--version" } << int(CommandLine::ShowVersion)
                                 << "";
        // The parser has to take "fusion" as the value of -style. Read as an argument of its own,
        // it would be refused like capture.bin below.
        QTest::newRow("help after a Qt option")
                << QStringList{ "-style", "fusion", "--help" } << int(CommandLine::ShowHelp) << "";
        // Covers options with and without a value, with one dash or two, and with the value after
        // a space or after an equals sign.
        QTest::newRow("Qt options")
                << QStringList{ "-platform",      "offscreen",        "-reverse",
                                "--style=fusion", "-qwindowgeometry", "800x600+0+0" }
                << int(CommandLine::Run) << "";
        QTest::newRow("unknown long")
                << QStringList{ "--bogus" } << int(CommandLine::Refuse) << "--bogus";
        QTest::newRow("unknown short") << QStringList{ "-x" } << int(CommandLine::Refuse) << "-x";
        // The same option passes without a value in the row above for Qt options; the error must
        // quote the whole argument, value included.
        QTest::newRow("value on a flag")
                << QStringList{ "--reverse=1" } << int(CommandLine::Refuse) << "--reverse=1";
        QTest::newRow("stray argument")
                << QStringList{ "capture.bin" } << int(CommandLine::Refuse) << "capture.bin";
        QTest::newRow("missing value")
                << QStringList{ "-platform" } << int(CommandLine::Refuse) << "-platform";
        QTest::newRow("help-all") << QStringList{ "--help-all" } << int(CommandLine::ShowHelp)
                                  << "";
        QTest::newRow("log") << QStringList{ "--log", "trace.log" } << int(CommandLine::Run) << "";
        QTest::newRow("log=") << QStringList{ "--log=trace.log" } << int(CommandLine::Run) << "";
        QTest::newRow("log without its file")
                << QStringList{ "--log" } << int(CommandLine::Refuse) << "--log";
        // A bad argument that comes first is not forgiven by a later --help.
        QTest::newRow("unknown before help")
                << QStringList{ "--bogus", "--help" } << int(CommandLine::Refuse) << "--bogus";
        QTest::newRow("settings file")
                << QStringList{ "--settings", "counter.txt" } << int(CommandLine::Run) << "";
        QTest::newRow("settings without a file")
                << QStringList{ "--settings" } << int(CommandLine::Refuse) << "--settings";
        QTest::newRow("connect tcp")
                << QStringList{ "--connect=tcp:127.0.0.1:9100" } << int(CommandLine::Run) << "";
        QTest::newRow("connect serial") << QStringList{ "--connect", "serial:/dev/pts/4:19200:7E1" }
                                        << int(CommandLine::Run) << "";
        QTest::newRow("connect to a host name") << QStringList{ "--connect", "tcp:localhost:9100" }
                                                << int(CommandLine::Refuse) << "IPv4";
        QTest::newRow("connect to nothing known")
                << QStringList{ "--connect", "usb:1" } << int(CommandLine::Refuse) << "--connect";
        // One dash is enough for Qt's options above, but not for the program's own --settings.
        QTest::newRow("single dash settings")
                << QStringList{ "-settings", "x" } << int(CommandLine::Refuse) << "-settings";
    }

    void parsing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, named);
        const CommandLine commandLine = parseCommandLine(arguments);
        QCOMPARE(int(commandLine.action), action);
        // Only accepted rows whose first argument starts with --log expect a file, so both "--log
        // trace.log" and "--log=trace.log" must give trace.log, and every other row must leave
        // logFile empty. A new accepted --log row has to use that same name. value(0) gives an
        // empty string for the row without arguments, where at(0) would be out of range.
        QCOMPARE(commandLine.logFile,
                 action == CommandLine::Run
                                 && arguments.value(0).startsWith(QStringLiteral("--log"))
                         ? QStringLiteral("trace.log")
                         : QString());
        if (!named.isEmpty())
            QVERIFY2(commandLine.error.contains(named), qPrintable(commandLine.error));
        if (arguments.value(0) == QLatin1String("--settings") && action == CommandLine::Run)
            QCOMPARE(commandLine.settingsFile, arguments.at(1));
        // Joining with an equals sign gives both spellings one form: "--connect" and "usb:1" would
        // become "--connect=usb:1". The parsed connection is then compared with the end of that
        // text.
        if (arguments.value(0).startsWith(QLatin1String("--connect")) && action == CommandLine::Run)
            QVERIFY(arguments.join(QLatin1Char('=')).endsWith(commandLine.connection));
    }

    void unreadableSettingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // This file exists and can be opened, but holds an encoding line and nothing else. The
        // loop thus covers a file that is absent and one whose content is not enough.
        const QString summaryOnly = dir.filePath(QStringLiteral("summary.txt"));
        QFile file(summaryOnly);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Encoding: UTF-8\n");
        // Closing flushes the text to disk before the child process reads it.
        file.close();
        for (const QString &path : { dir.filePath(QStringLiteral("missing.txt")), summaryOnly }) {
            const Run refused =
                    run({ QStringLiteral("--settings"), path }, {},
                        { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen") } });
            QCOMPARE(refused.status, QProcess::NormalExit);
            // The same code as for a refused argument, although the arguments themselves parse;
            // the fault only shows when the file is loaded.
            QCOMPARE(refused.code, 2);
            QVERIFY2(refused.err.contains(QStringLiteral("could not be loaded from ") + path),
                     qPrintable(refused.err));
        }
    }

    // The program started with a connection opens it at once, without a click.
    void startsConnected_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<bool>("serial");
        QTest::newRow("--connect tcp") << false << false;
        QTest::newRow("--connect serial") << false << true;
        QTest::newRow("--settings with tcp") << true << false;
        QTest::newRow("--settings with serial") << true << true;
    }

    void startsConnected()
    {
        QFETCH(bool, fromFile);
        QFETCH(bool, serial);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        PseudoTerminal pty;
        QVERIFY(pty.open());
        const QString connection = serial
                ? QStringLiteral("serial:%1:38400").arg(pty.path)
                : QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort());
        QStringList arguments{ QStringLiteral("--connect"), connection };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The connection text is turned into settings and written by SettingsFile itself, so the
        // child loads what the program's own writer produces. The arguments are then replaced,
        // leaving the file as the only place that names the connection.
        if (fromFile) {
            Settings settings;
            settings.connection = ConnectionSettings::fromText(connection, nullptr);
            settings.encoding = "BIG5";
            const QString path = dir.filePath(QStringLiteral("counter.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(SettingsFile::write(QString(), settings));
            file.close();
            arguments = QStringList{ QStringLiteral("--settings"), path };
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWICK_PROGRAM), arguments);
        QVERIFY(process.waitForStarted());
        if (serial) {
            // The program has opened the terminal with the line settings given.
            QTRY_COMPARE(cfgetispeed(&static_cast<const termios &>(pty.attributes())),
                         speed_t(B38400));
        } else {
            // A queued connection is asked for first, because QTRY_VERIFY handles events between
            // tries and may already have accepted it; waitForNewConnection would then wait for
            // another one.
            QTRY_VERIFY(server.hasPendingConnections() || server.waitForNewConnection(10));
            // The server owns this socket and deletes it with itself.
            QTcpSocket *device = server.nextPendingConnection();
            QVERIFY(device);
            QCOMPARE(device->peerAddress(), QHostAddress(QHostAddress::LocalHost));
        }
        // Connecting must not be followed by an exit. If a check before this one fails, the slot
        // returns early and the QProcess destructor kills the child.
        QCOMPARE(process.state(), QProcess::Running);
        // Asks the child to end, as SIGTERM does on Unix. Only the fact that it ends is checked,
        // not its exit code.
        process.terminate();
        QVERIFY(process.waitForFinished());
    }

    void helpAndVersion()
    {
        const Run help = run({ QStringLiteral("--help") });
        QCOMPARE(help.status, QProcess::NormalExit);
        QCOMPARE(help.code, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: tarnwick ")), qPrintable(help.out));
        QVERIFY(help.out.contains(QStringLiteral("--version")));
        // Help that was asked for belongs on standard output alone; refusals() expects the
        // reverse.
        QCOMPARE(help.err, QString());

        const Run version = run({ QStringLiteral("--version") });
        QCOMPARE(version.status, QProcess::NormalExit);
        QCOMPARE(version.code, 0);
        // The whole output is compared, newline included. The version macro must be a string
        // literal, since it is joined to its neighbours at compile time.
        QCOMPARE(version.out, QStringLiteral("tarnwick " TARNWICK_DISPLAY_VERSION "\n"));
    }

    // Every program of the package answers --help, --help-all and --version at once, without a
    // display and without starting its work (the device does not listen, the checker asks for no
    // capture).
    void helpAndVersionEverywhere_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        const QStringList programs{ QStringLiteral(TARNWICK_PROGRAM),
                                    TestSupport::sampleDeviceProgram(),
                                    TestSupport::checkProgram() };
        // Three programs with three options each give nine rows, named after the executable so
        // that a failure shows which one it was.
        for (const QString &program : programs) {
            const QString name = QFileInfo(program).fileName();
            const QByteArray row = name.toUtf8();
            QTest::newRow(row + " --help") << program << "--help"
                                           << "--version";
            // The expected word is an option of Qt's own application classes, so finding it shows
            // that the long listing includes Qt's options.
            QTest::newRow(row + " --help-all") << program << "--help-all"
                                               << "qmljsdebugger";
            // The expected name is taken from the executable's file name, so the two have to
            // agree.
            QTest::newRow(row + " --version")
                    << program << "--version" << QString(name + " " TARNWICK_DISPLAY_VERSION);
        }
    }

    void helpAndVersionEverywhere()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
        process.start(program, { option });
        QVERIFY2(process.waitForFinished(30000), "still running: it started its work");
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(out.contains(expected), qPrintable(out));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // Both streams are searched, so the notice counts wherever it is printed.
        QVERIFY2(!(out + err).contains(QStringLiteral("listening on")), qPrintable(out + err));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{ "--bogus" };
        QTest::newRow("stray argument") << QStringList{ "capture.bin" };
        QTest::newRow("missing value") << QStringList{ "-style" };
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        // Refused before any window: no display is needed to say so.
        const Run refused = run(arguments, { QStringLiteral("DISPLAY") },
                                { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") } });
        QCOMPARE(refused.status, QProcess::NormalExit);
        // With xcb and no DISPLAY, a start that got as far as the window system would end with
        // code 1, as startFailures() expects. Code 2 therefore shows that the arguments were
        // judged first.
        QCOMPARE(refused.code, 2);
        QCOMPARE(refused.out, QString());
        QVERIFY2(refused.err.startsWith(QStringLiteral("tarnwick: ")), qPrintable(refused.err));
        QVERIFY2(refused.err.contains(arguments.first()), qPrintable(refused.err));
        QVERIFY(refused.err.contains(QStringLiteral("--help")));
    }

    // Our line says what is wrong, then Qt's own lines follow: a missing display is not the only
    // cause, and a broken plugin must not be called one.
    void startFailures_data()
    {
        QTest::addColumn<QString>("platform");
        // "ours" must appear in the first line of the error output and "qts" in the lines after
        // it.
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QString>("qts");
        QTest::newRow("no display") << "xcb"
                                    << "no display was found"
                                    << "could not connect";
        QTest::newRow("missing plugin") << "nosuchplugin"
                                        << "platform plugin"
                                        << "\"nosuchplugin\"";
    }

    void startFailures()
    {
        QFETCH(QString, platform);
        QFETCH(QString, ours);
        QFETCH(QString, qts);
        // The local variable hides the function of the same name, so the call needs the class
        // name.
        const Run run = TestCommandLine::run(
                {}, { QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY") },
                { { QStringLiteral("QT_QPA_PLATFORM"), platform } });
        QCOMPARE(run.status, QProcess::NormalExit); // no abort signal
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QString());
        // Skipping empty parts drops the piece after the final newline, which would otherwise
        // count as a line.
        const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Has to come before first(), which needs a list that is not empty.
        QVERIFY2(lines.size() >= 2, qPrintable(run.err));
        QVERIFY2(lines.first().startsWith(QStringLiteral("tarnwick: ")), qPrintable(run.err));
        QVERIFY2(lines.first().contains(ours), qPrintable(run.err));
        // The first line is left out, so the program's own message cannot satisfy the check meant
        // for Qt's text.
        QVERIFY2(lines.mid(1).join(QLatin1Char('\n')).contains(qts), qPrintable(run.err));
    }

    void windowTitle()
    {
        // The window is never shown, so the title has to be set by construction alone.
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarnwick"));
    }

    void helpFolderBesideThenInstalled()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("usr/bin")));
        const QString bin = dir.filePath(QStringLiteral("usr/bin"));
        // cleanPath resolves ".." in the text alone, so the folder need not exist yet. A relative
        // part such as "../share/x" would turn usr/bin into usr/share/x.
        const QString installed =
                QDir::cleanPath(bin + QLatin1Char('/') + QStringLiteral(TARNWICK_HELP_FROM_BINDIR));
        // Makes sure that the folders created below land in the share folder of the temporary
        // tree.
        QVERIFY(installed.startsWith(dir.filePath(QStringLiteral("usr/share/"))));

        // Nothing anywhere: the place beside the program, which gives a blank page.
        QCOMPARE(helpFolderFor(bin, QStringLiteral("enu")), bin + QStringLiteral("/help/enu"));
        // The steps build on each other: folders are only added, so the first check needs an empty
        // tree and the last one needs both places present.
        QVERIFY(QDir().mkpath(installed + QStringLiteral("/enu")));
        // Only enu was created, yet asking for cht must give the installed path: the tree is
        // chosen even though that language has no folder in it.
        QCOMPARE(helpFolderFor(bin, QStringLiteral("cht")), installed + QStringLiteral("/cht"));
        // A help folder beside the program wins over the installed one.
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/help/enu")));
        QCOMPARE(helpFolderFor(bin, QStringLiteral("enu")), bin + QStringLiteral("/help/enu"));
    }
};

// Because the Q_OBJECT class is defined in a source file, its moc output is included below, after
// the full definition it depends on.
TARNWICK_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

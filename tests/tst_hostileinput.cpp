// SPDX-License-Identifier: Apache-2.0
// Files and values as someone might hand them over to do harm: captures larger than memory,
// pipes, folders and devices in place of files, and names and values holding terminal escapes.
// The command-line tools and "Load settings…" refuse them with a message, never stalling,
// aborting or passing an escape to the terminal.

#include "model/inputfile.h"
#include "model/settingsfile.h"
#include "pages/wizardsettings.h"
#include "support/paths.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(Patience)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A file of `size` bytes that takes no room on the disk (its bytes read as zeros).
QString sparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return QString();
    return path;
}

QString fifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Characters a terminal acts on: set the window title, ring, clear the screen; a C1 CSI.
const QString Escapes = QStringLiteral("\x1b]0;owned\x07\x1b[2J\u009b1m");
const QString EscapesNamed = QStringLiteral("<ESC>]0;owned<BEL><ESC>[2J<U+009B>1m");

bool hasControlBytes(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\n') || u == 0x7f)
            return true;
    }
    // The UTF-8 form of a C1 control.
    return bytes.contains("\xc2\x9b");
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString capture;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        capture = writeFile(dir.filePath(QStringLiteral("receipts.bin")),
                            "S1 coffee E\n" + QByteArray(40, 'a') + "cb\nS2 cake E\n");
        QVERIFY(!capture.isEmpty());
    }

    // What tarnwick-check cannot read is refused with a message and exit 1, before it reads:
    // never an empty read, an abort, a read without end or a wait for a writer.
    void checkRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("capturePath");
        QTest::addColumn<QString>("settingsPath");
        QTest::addColumn<QString>("message");

        const QString settings =
                writeFile(dir.filePath(QStringLiteral("good.txt")),
                          SettingsFile::write(QString(), "UTF-8", stringMarkers("S", "E")));
        // A capture of any size is read, in pieces (tst_tarnwickcheck); only what is no file
        // is refused.
        const QString notRegular =
                QStringLiteral("it is not a regular file (but a folder, a device or a pipe)");
        QTest::newRow("capture is a folder") << dir.path() << settings << notRegular;
        QTest::newRow("capture is a device") << "/dev/zero" << settings << notRegular;
        QTest::newRow("capture is a pipe")
                << fifo(dir.filePath(QStringLiteral("capture.fifo"))) << settings << notRegular;
        QTest::newRow("settings of 5 MB")
                << capture << sparseFile(dir.filePath(QStringLiteral("big.txt")), 5 << 20)
                << QStringLiteral("it is larger than 4 MB, more than is read here");
        QTest::newRow("settings are a pipe")
                << capture << fifo(dir.filePath(QStringLiteral("settings.fifo"))) << notRegular;
        QTest::newRow("settings are a device") << capture << "/dev/zero" << notRegular;
    }

    void checkRefusesWhatItCannotRead()
    {
        QFETCH(QString, capturePath);
        QFETCH(QString, settingsPath);
        QFETCH(QString, message);
        QVERIFY(!capturePath.isEmpty() && !settingsPath.isEmpty());
        const Run r =
                run(checkProgram(), { capturePath, QStringLiteral("--settings"), settingsPath });
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QVERIFY(r.out.isEmpty());
    }

    // A name or a value with terminal escapes reaches the terminal with each control character
    // named, in messages and in the text printed.
    void checkQuotesEscapesByName_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("onStandardError");

        QJsonObject marker{ { QStringLiteral("text"), QStringLiteral("S") },
                            { QStringLiteral("type"), Escapes } };
        const QString badType = writeFile(
                dir.filePath(QStringLiteral("type.txt")),
                QJsonDocument(QJsonObject{ { QStringLiteral("encoding"), QStringLiteral("UTF-8") },
                                           { QStringLiteral("markers"),
                                             QJsonObject{ { QStringLiteral("start"), marker } } } })
                        .toJson(QJsonDocument::Compact));
        QTest::newRow("a settings file's value")
                << QStringList{ capture, QStringLiteral("--settings"), badType } << true;
        QTest::newRow("a file name")
                << QStringList{ dir.filePath(Escapes), QStringLiteral("--suggest") } << true;
        const QString escapedReceipts = writeFile(dir.filePath(QStringLiteral("escaped.bin")),
                                                  "S1 " + Escapes.toUtf8() + " E\n");
        const QString settings =
                writeFile(dir.filePath(QStringLiteral("plain.txt")),
                          SettingsFile::write(QString(), "UTF-8", stringMarkers("S", "E")));
        QTest::newRow("received text")
                << QStringList{ escapedReceipts, QStringLiteral("--settings"), settings } << false;
    }

    void checkQuotesEscapesByName()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, onStandardError);
        const Run r = run(checkProgram(), arguments);
        const QByteArray &said = onStandardError ? r.err : r.out;
        QVERIFY2(said.contains(EscapesNamed.toUtf8()), said.constData());
        QVERIFY2(!hasControlBytes(r.err), r.err.toPercentEncoding().constData());
        QVERIFY2(!hasControlBytes(r.out), r.out.toPercentEncoding().constData());
    }

    void deviceQuotesEscapesByName()
    {
        const Run r = run(sampleDeviceProgram(),
                          { QStringLiteral("--file"), dir.filePath(Escapes),
                            QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0") });
        QVERIFY(r.code > 0);
        QVERIFY2(r.err.contains(EscapesNamed.toUtf8()), r.err.constData());
        QVERIFY2(!hasControlBytes(r.err), r.err.toPercentEncoding().constData());
    }

    // --settings names each marker's problem as the wizard does under its rule table.
    void checkNamesMarkerProblems()
    {
        const QString settings = writeFile(
                dir.filePath(QStringLiteral("problems.txt")),
                SettingsFile::write(
                        QString(), "UTF-8",
                        ruleSet({ marker(MarkerUsage::Start, QStringLiteral("(*LIMIT_MATCH=9)S"),
                                         MatchType::RegularExpression),
                                  marker(MarkerUsage::End, QStringLiteral("E|(a+)+b"),
                                         MatchType::RegularExpression),
                                  marker(MarkerUsage::Canceled, QStringLiteral("(VOID"),
                                         MatchType::RegularExpression) })));
        const QString start = QStringLiteral(
                "starts with the setting (*LIMIT_MATCH=9), which is not allowed: the program "
                "sets the engine's limits itself");
        const QString end = QStringLiteral("hit the matching limit on 1 line, which is skipped");
        const QString canceled = QStringLiteral("missing closing parenthesis at offset 5");

        const Run text = run(checkProgram(), { capture, QStringLiteral("--settings"), settings });
        const QString out = QString::fromUtf8(text.out);
        QVERIFY2(out.contains(QStringLiteral("Start marker: ") + start), text.out.constData());
        QVERIFY2(out.contains(QStringLiteral("End marker: ") + end), text.out.constData());
        QVERIFY2(out.contains(QStringLiteral("Canceled marker: ") + canceled),
                 text.out.constData());

        const Run json =
                run(checkProgram(),
                    { capture, QStringLiteral("--settings"), settings, QStringLiteral("--json") });
        const QJsonObject problems = QJsonDocument::fromJson(json.out)
                                             .object()
                                             .value(QStringLiteral("problems"))
                                             .toObject();
        QCOMPARE(problems.value(QStringLiteral("start")).toString(), start);
        QCOMPARE(problems.value(QStringLiteral("end")).toString(), end);
        QCOMPARE(problems.value(QStringLiteral("canceled")).toString(), canceled);

        // Markers that work have no problem: null.
        const QString good =
                writeFile(dir.filePath(QStringLiteral("fine.txt")),
                          SettingsFile::write(QString(), "UTF-8", stringMarkers("S", "E")));
        const Run fine =
                run(checkProgram(),
                    { capture, QStringLiteral("--settings"), good, QStringLiteral("--json") });
        const QJsonObject none = QJsonDocument::fromJson(fine.out)
                                         .object()
                                         .value(QStringLiteral("problems"))
                                         .toObject();
        QVERIFY(none.value(QStringLiteral("start")).isNull());
        QVERIFY(!QString::fromUtf8(
                         run(checkProgram(), { capture, QStringLiteral("--settings"), good }).out)
                         .contains(QStringLiteral("marker:")));
    }

    // "Load settings…" refuses a pipe or a device at once (the window never waits for a writer)
    // and a file too large to be one.
    void loadRefusesPipesDevicesAndLargeFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString notRegular =
                QStringLiteral("it is not a regular file (but a folder, a device or a pipe)");
        QTest::newRow("pipe") << fifo(dir.filePath(QStringLiteral("load.fifo"))) << notRegular;
        QTest::newRow("device") << "/dev/zero" << notRegular;
        QTest::newRow("large") << sparseFile(dir.filePath(QStringLiteral("large.txt")), 64 << 20)
                               << QStringLiteral("it is larger than 4 MB, more than is read here");
    }

    void loadRefusesPipesDevicesAndLargeFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QVERIFY(!path.isEmpty());
        Wizard w(nullptr);
        QVERIFY(openWizard(w));
        QString said;
        std::function<void()> answer;
        answer = [&said, &answer] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                    said = box->text();
                    box->accept();
                    return;
                }
            }
            QTimer::singleShot(0, answer);
        };
        QTimer::singleShot(0, answer);
        WizardSettings::setOpenFileNameChooser([path](QWidget *) { return path; });
        const bool loaded = WizardSettings::load(&w, &w);
        WizardSettings::setOpenFileNameChooser({});
        QVERIFY(!loaded);
        QVERIFY2(said.contains(reason), qPrintable(said));
    }
};

TARNWICK_TEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"

// SPDX-License-Identifier: Apache-2.0
// The sample Transaction Device (tools/tarnwick-device) run as a real process, and the sample
// streams it serves.

#include "app/version.h"
#include "model/notation.h"
#include "support/loopback.h"
#include "support/paths.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::readAllOf;

QString devicePath()
{
    return TestSupport::sampleDeviceProgram();
}

QString samplesDir()
{
    return TestSupport::sourcePath(QStringLiteral("samples"));
}

// Every byte value, CR and LF alone and as a pair, the flow-control characters DC1 and DC3:
// anything a line discipline or a text conversion would alter.
QByteArray awkwardBytes(int size)
{
    // The loop runs on the size, not on i, because an insertion adds six bytes at every 37th
    // value. For 50 bytes, i = 0 gives 7, i = 1 to 36 brings 43 and i = 37 fills it to 50. Every
    // byte value is present only from 298 bytes on (256 values and seven insertions), so the tests
    // with 40 or 50 bytes carry just the low values and the inserted run.
    QByteArray data;
    for (int i = 0; data.size() < size; ++i) {
        data.append(char(i % 256));
        if (i % 37 == 0)
            data.append("\r\n\r\x11\x13\n");
    }
    // The last insertion can run past the wanted size; a size of 45, for example, grows from 43 to
    // 50 and is cut back here.
    data.truncate(size);
    return data;
}

// A TCP client that records what arrives and when.
struct Client
{
    // The socket works through the event loop, so nothing arrives until the test waits with a QTRY
    // macro or qWait.
    QTcpSocket socket;
    QByteArray received;
    // The running total after each read that brought data. Chunks of 7 read as one, one and two at
    // a time give 7, 14, 28.
    QList<int> totalsAfterRead;
    QElapsedTimer clock;
    // Stays -1 until the first byte arrives, which is how take() recognizes the first read. Both
    // times count from just before the connection attempt, so only their difference measures the
    // device's pacing.
    qint64 firstArrivalMs = -1;
    qint64 lastArrivalMs = -1;
    int sizeAtFirstArrival = 0;
    // Set only once the last bytes have been taken, so a test that waits for it can compare the
    // received data at once.
    bool closed = false;

    // The constructor only starts connecting to the loopback address. A refused connection is not
    // reported here; it shows as a wait for data or for closed that times out.
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { take(); });
        // Bytes may still lie in the socket's buffer when the peer hangs up. They are taken before
        // closed is set; the other way round, a test could see a finished stream with its end
        // missing.
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] {
            take();
            closed = true;
        });
        clock.start();
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    void take()
    {
        const QByteArray data = socket.readAll();
        // The call from the disconnected handler often finds nothing left. Returning here keeps
        // such a call from moving lastArrivalMs or adding a repeated total.
        if (data.isEmpty())
            return;
        if (firstArrivalMs < 0) {
            firstArrivalMs = clock.elapsed();
            sizeAtFirstArrival = data.size();
        }
        lastArrivalMs = clock.elapsed();
        received += data;
        totalsAfterRead.append(received.size());
    }
};

} // namespace

// Each test runs the device as a separate process, talks to it over loopback or a pseudo-terminal
// and compares bytes. Processes go through startDevice(), which registers them, so a test may
// return early from a failed check and leave its device running; cleanup() ends it. The later
// tests, named after the samples, mostly need no device: they check the sample files themselves
// and how the wizard's model cuts them.
class TestSampleDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void helpListsTheOptions();
    void sendsTheFileExactlyOnceThenHangsUp();
    void servesAnyFileByteForByte_data();
    void servesAnyFileByteForByte();
    void servesAFileLargerThanOneByteArray();
    void survivesAFileCutShortWhileServed_data();
    void survivesAFileCutShortWhileServed();
    void holdKeepsTheLineOpenAfterTheCopy();
    void fifoSaysWhatItWaitsFor();
    void sendsTheBuiltInSampleByDefault();
    void sendsInChunksOfTheGivenSize();
    void pacesTheChunks_data();
    void pacesTheChunks();
    void loopSendsCopyAfterCopy();
    void replaysTheSavedPacing();
    void servesThePrinterSamplesByName();
    void servesEveryPrinterSample_data();
    void servesEveryPrinterSample();
    void clientsHaveTheirOwnStreams();
    void writesIntoAPseudoTerminal();
    void failsWithOneLine_data();
    void failsWithOneLine();

    void samplesDecodeInTheirEncodings_data();
    void samplesDecodeInTheirEncodings();
    void samplesUseCrLfAndMarkTheirTransactions_data();
    void samplesUseCrLfAndMarkTheirTransactions();
    void utf8SampleHoldsEveryStoresReceipts_data();
    void utf8SampleHoldsEveryStoresReceipts();
    void samplesAreWhatTheirScriptWrites();
    void suggestedMarkersCutTheSamplesIntoReceipts_data();
    void suggestedMarkersCutTheSamplesIntoReceipts();

private:
    QProcess *startDevice(const QStringList &arguments);
    QProcess *startListening(const QStringList &arguments, quint16 *port);
    QString writeTempFile(const QString &name, const QByteArray &data);
    QProcess *serveFile(const QString &name, const QByteArray &data, int chunk, int interval,
                        quint16 *port, const QStringList &more = {});
    static void sampleFiles();

    // One directory for the whole run, removed with the test object. Files outlive the test that
    // wrote them, and a later test that uses the same name, as two do with paced.bin, overwrites
    // the file.
    QTemporaryDir m_dir;
    // Owns every process since the last cleanup(). Tests hold plain pointers, which are valid only
    // until their own row ends.
    QList<QProcess *> m_processes;
};

void TestSampleDevice::initTestCase()
{
    // A failure in initTestCase() keeps Qt Test from running any test function, so a missing
    // program is reported once and not as a timeout in every test.
    QVERIFY2(QFileInfo(devicePath()).isExecutable(), qPrintable(devicePath() + " is not built"));
    QVERIFY(m_dir.isValid());
}

// Qt Test calls this after every test function and every data row, also after a failed one, so no
// device carries over into the next row.
void TestSampleDevice::cleanup()
{
    for (QProcess *process : qAsConst(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            // A device that serves goes on running after its clients leave, so it has to be
            // killed. Waiting for its end keeps the QProcess from being deleted while the program
            // still runs.
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    m_processes.clear();
}

QProcess *TestSampleDevice::startDevice(const QStringList &arguments)
{
    auto *process = new QProcess;
    // Registered before the start, so cleanup() deletes it whatever happens next. The call returns
    // without waiting; a program that fails to start shows up in the caller's wait.
    m_processes.append(process);
    process->start(devicePath(), arguments);
    return process;
}

// Starts the device on a free loopback port and waits for its start-up line.
QProcess *TestSampleDevice::startListening(const QStringList &arguments, quint16 *port)
{
    *port = unusedLoopbackPort();
    // The port was free a moment ago but is not reserved, so the device may still fail to bind it.
    // The port is handed back even when this method returns null.
    const QString address = QStringLiteral("127.0.0.1:%1").arg(*port);
    QProcess *process = startDevice(QStringList{ QStringLiteral("--listen"), address } + arguments);
    // A read may bring only part of a line, so the loop goes on until a whole one is there. The
    // wait fails when ten seconds pass without output or when the device exits, and callers check
    // for the null that follows.
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(10000))
            return nullptr;
    }
    const QString line = QString::fromLocal8Bit(process->readLine());
    // The start-up line must name the requested address; otherwise a client would connect to a
    // port that nobody announced.
    if (!line.contains(address))
        return nullptr;
    return process;
}

// The four sample files, the encoding to choose for each (as named on the retrieve data
// page) and the number of receipts in each.
void TestSampleDevice::sampleFiles()
{
    // Shared by two data functions, which is why the columns are added here. A test may leave a
    // column unread, as the one that checks line ends does with the encoding.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("receipts");

    // The UTF-8 file holds the receipts of all three stores, 3 times 5; the other files hold one
    // store's five each.
    QTest::newRow("UTF-8") << "receipts-utf8.txt" << QByteArray("UTF-8") << 15;
    QTest::newRow("Big5") << "receipts-big5.txt" << QByteArray("BIG5") << 5;
    QTest::newRow("Shift_JIS") << "receipts-shift_jis.txt" << QByteArray("SHIFT-JIS") << 5;
    QTest::newRow("ISO-8859-1") << "receipts-latin1.txt" << QByteArray("ISO-8859-1") << 5;
}

QString TestSampleDevice::writeTempFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A failed open or a short write gives an empty path, which callers check. Empty data is no
    // failure, since 0 bytes written equals a size of 0. The file is flushed and closed when the
    // function returns, before a device can be started on it.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

// Writes the data to a file of that name and serves it on a free loopback port, in chunks of
// the given size that many milliseconds apart.
QProcess *TestSampleDevice::serveFile(const QString &name, const QByteArray &data, int chunk,
                                      int interval, quint16 *port, const QStringList &more)
{
    const QString path = writeTempFile(name, data);
    if (path.isEmpty())
        return nullptr;
    // The extra options come last, so a test can add --hold, --loop or --timing to the same basic
    // call.
    return startListening(QStringList{ QStringLiteral("--file"), path, QStringLiteral("--chunk"),
                                       QString::number(chunk), QStringLiteral("--interval"),
                                       QString::number(interval) }
                                  + more,
                          port);
}

void TestSampleDevice::helpListsTheOptions()
{
    QProcess *process = startDevice({ QStringLiteral("--help") });
    QVERIFY(process->waitForFinished(10000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process->readAllStandardOutput());
    // The option itself is the failure message, so a missing one is named in the output.
    for (const char *option : { "--listen", "--chunk", "--interval", "--loop", "--hold", "--file",
                                "--timing", "--sample", "--pty", "--version" })
        QVERIFY2(help.contains(QLatin1String(option)), option);

    // The one version of the project, as the wizard and the manual pages give it.
    QProcess *version = startDevice({ QStringLiteral("--version") });
    QVERIFY(version->waitForFinished(10000));
    QCOMPARE(version->exitCode(), 0);
    // The whole output is compared, newline included, so neither a further line nor a different
    // spelling of the version passes.
    QCOMPARE(QString::fromLocal8Bit(version->readAllStandardOutput()),
             QStringLiteral("tarnwick-device " TARNWICK_DISPLAY_VERSION "\n"));
}

// A FIFO without a writer: the device says what it waits for at once, instead of hanging
// silently before it listens; once written and closed, its bytes are served.
void TestSampleDevice::fifoSaysWhatItWaitsFor()
{
    const QString fifo = m_dir.filePath(QStringLiteral("capture.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const quint16 port = unusedLoopbackPort();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    // startListening() would not do here: it waits for the start-up line, which this device prints
    // only after the FIFO has been written and closed.
    QProcess *device =
            startDevice({ QStringLiteral("--listen"), address, QStringLiteral("--file"), fifo });
    QByteArray said;
    // The macro evaluates its expression again and again, and each read empties the process's
    // buffer. Adding to said keeps the earlier pieces, so a message that arrives in two parts is
    // still found.
    QTRY_VERIFY_WITH_TIMEOUT((said += device->readAllStandardError()).contains(fifo.toLocal8Bit()),
                             10000);
    QVERIFY2(said.contains("waiting for a program to write into it"), said.constData());
    // Checked before the FIFO is opened for writing: that open blocks until a reader has the other
    // end, so with a dead device the test would hang.
    QCOMPARE(device->state(), QProcess::Running);

    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    QVERIFY(writer >= 0);
    const QByteArray data("from the fifo\r\n");
    // Fifteen bytes are few enough for the pipe to take in one write, so a single call without a
    // loop is enough.
    QCOMPARE(::write(writer, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(writer);
    // The close just above gives the reader its end of file. Only then does the device know the
    // whole capture and announce its address.
    while (!device->canReadLine())
        QVERIFY(device->waitForReadyRead(10000));
    QVERIFY(QString::fromLocal8Bit(device->readLine()).contains(address));
    Client client(port);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 10000);
    QCOMPARE(client.received, data);
}

void TestSampleDevice::sendsTheFileExactlyOnceThenHangsUp()
{
    const QByteArray data = awkwardBytes(1000);
    quint16 port = 0;
    // Ten chunks of 100 bytes, 5 ms apart, so the stream arrives in several steps.
    QProcess *device = serveFile(QStringLiteral("stream.bin"), data, 100, 5, &port);
    QVERIFY(device);

    Client client(port);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, TestSupport::Patience);
    // Comparing the sizes first makes a missing piece or a second copy show as a plain number
    // before the bytes are compared.
    QCOMPARE(client.received.size(), data.size());
    QCOMPARE(client.received, data);
    // Hanging up on a client must not end the device, which stays ready for the next one.
    QCOMPARE(device->state(), QProcess::Running);
}

// A saved capture is replayed as it lies on disk: one byte, sizes that are no multiple of the
// chunk, several megabytes of every byte value, to two clients at once.
void TestSampleDevice::servesAnyFileByteForByte_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunk");
    // The chunk is larger than the file, so the first chunk is also a short one.
    QTest::newRow("one byte") << 1 << 64;
    // 100003 bytes in chunks of 1000 make 100 full chunks and a last one of 3 bytes.
    QTest::newRow("odd size, small chunks") << 100003 << 1000;
    // Eight chunks of 1 MiB and a ninth of a single byte.
    QTest::newRow("8 MiB and one byte") << 8 * 1024 * 1024 + 1 << 1024 * 1024;
}

void TestSampleDevice::servesAnyFileByteForByte()
{
    QFETCH(int, size);
    QFETCH(int, chunk);
    QByteArray data(size, Qt::Uninitialized);
    // A linear congruential generator with a fixed start gives the same bytes on every run. The
    // unsigned arithmetic wraps at 2^32 by definition.
    quint32 state = 12345;
    for (char &byte : data) {
        state = state * 1103515245u + 12345u;
        // The byte comes from bits 23 to 30, because the low bits of such a generator repeat after
        // short periods. A repeating pattern could hide a chunk sent twice or out of place.
        byte = char(state >> 23);
    }
    const QString name = QStringLiteral("capture-%1.bin").arg(size);
    quint16 port = 0;
    QVERIFY(serveFile(name, data, chunk, 0, &port));

    Client first(port);
    Client second(port);
    // Both clients are connected before either is waited for, so the device serves two copies side
    // by side.
    QTRY_VERIFY_WITH_TIMEOUT(first.closed && second.closed, 60000);
    QCOMPARE(first.received.size(), data.size());
    QVERIFY(first.received == data);
    QVERIFY(second.received == data);
    // Removed at once so that the large file does not lie in the shared directory until the end of
    // the run.
    QFile::remove(m_dir.filePath(name));
}

// More than a byte array holds: the device starts, announces the whole size and serves from the
// start. The file is sparse, so it takes no room on disk.
void TestSampleDevice::servesAFileLargerThanOneByteArray()
{
    const QString path = m_dir.filePath(QStringLiteral("huge.bin"));
    // 3 GiB are 3221225472 bytes, above the 2147483647 that a signed 32-bit size can count. The LL
    // suffix makes the product 64 bits wide; in int it would overflow.
    const qint64 size = 3LL * 1024 * 1024 * 1024;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the bytes contain a NUL, at which a plain C string would end.
    // The 0xff after it shows that the device reads past the NUL too.
    QVERIFY(file.write(QByteArray("\x1b@HEAD\0\xff", 8)) == 8);
    // Growing the file leaves a hole that reads as zeros, which the check of the received bytes
    // relies on.
    QVERIFY(file.resize(size));
    file.close();

    const quint16 port = unusedLoopbackPort();
    QProcess *device = startDevice(
            { QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
              QStringLiteral("--file"), path, QStringLiteral("--chunk"), QStringLiteral("65536"),
              QStringLiteral("--interval"), QStringLiteral("0") });
    // The wait also ends when the device exits, so a refusal is reported at once with its error
    // output and not after ten seconds. startListening() is not used because it keeps the start-up
    // line to itself, and the size is checked in that line.
    QVERIFY(QTest::qWaitFor(
            [device] { return device->canReadLine() || device->state() == QProcess::NotRunning; },
            10000));
    const QString line = QString::fromLocal8Bit(device->readLine());
    QVERIFY2(line.contains(QStringLiteral("(%1 bytes)").arg(size)),
             qPrintable(line + device->readAllStandardError()));

    Client client(port);
    // One MiB is enough to show that serving starts at the beginning; reading all 3 GiB would take
    // far too long.
    QTRY_VERIFY_WITH_TIMEOUT(client.received.size() >= 1024 * 1024, TestSupport::Patience);
    QCOMPARE(client.received.left(8), QByteArray("\x1b@HEAD\0\xff", 8));
    // After the 8 written bytes come zeros from the hole, 1048568 of them up to the first MiB.
    QCOMPARE(client.received.mid(8, 1024 * 1024 - 8), QByteArray(1024 * 1024 - 8, '\0'));
    // Drops the connection in the middle of the stream, so the device does not go on sending the
    // rest.
    client.socket.abort();
    QFile::remove(path);
}

// A capture truncated while it is being sent must not take the device down: the copy being
// sent ends where the file now ends, and later clients get what the file still holds.
void TestSampleDevice::survivesAFileCutShortWhileServed_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("loop");
    // 1048583 bytes, which is 256 chunks of 4096 and 7 more, so the new end falls inside a chunk.
    QTest::newRow("cut in the middle") << 1024 * 1024 + 7 << false;
    QTest::newRow("emptied") << 0 << false;
    // With looping, the cut decides where the first copy ends and the next begins, so both clients
    // can be checked across that seam.
    QTest::newRow("looping, cut in the middle") << 300001 << true;
}

void TestSampleDevice::survivesAFileCutShortWhileServed()
{
    QFETCH(int, cut);
    QFETCH(bool, loop);
    // 4 MiB in chunks of 4096 are 1024 chunks, at 2 ms apart about two seconds. That leaves time
    // to shorten the file during the first copy.
    const QByteArray data = awkwardBytes(4 * 1024 * 1024);
    const QString path = writeTempFile(QStringLiteral("shrinking.bin"), data);
    QVERIFY(!path.isEmpty());
    QStringList arguments{ QStringLiteral("--file"),     path,
                           QStringLiteral("--chunk"),    QStringLiteral("4096"),
                           QStringLiteral("--interval"), QStringLiteral("2") };
    if (loop)
        arguments << QStringLiteral("--loop");
    quint16 port = 0;
    QProcess *device = startListening(arguments, &port);
    QVERIFY(device);

    Client during(port);
    // The first 64 KiB are 16 chunks: the copy is clearly under way but well before the smallest
    // cut that is not zero, 300001.
    QTRY_VERIFY_WITH_TIMEOUT(during.received.size() >= 64 * 1024, TestSupport::Patience);
    // The client must not have passed the cut yet, or its first copy could not end there. An
    // emptied file is exempt, since its end lies before whatever has been sent.
    QVERIFY(during.received.size() < cut || cut == 0);
    QVERIFY(QFile::resize(path, cut));
    const QByteArray left = data.left(cut);

    Client after(port);
    if (loop) {
        // Copy after copy of what is left, for the client that was there (its first copy ends
        // at the cut) and for a new one.
        QTRY_VERIFY_WITH_TIMEOUT(during.received.size() >= 2 * cut + 10
                                         && after.received.size() >= 2 * cut + 10,
                                 20000);
        // With a cut of 300001 the wait is for 600012 bytes: two whole copies and ten bytes of a
        // third, which show that the loop goes on.
        QVERIFY(during.received.left(2 * cut) == left + left);
        QVERIFY(after.received.left(2 * cut) == left + left);
        QVERIFY(!during.closed && !after.closed);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(during.closed && after.closed, TestSupport::Patience);
        // Where the interrupted copy stops is left open. It must only be an unbroken beginning of
        // the original and shorter than the whole.
        QVERIFY(during.received.size() >= 64 * 1024);
        QVERIFY(during.received.size() < data.size());
        QVERIFY(during.received == data.left(during.received.size()));
        // For the emptied file this means that the later client gets no bytes at all, yet is hung
        // up on properly.
        QCOMPARE(after.received.size(), cut);
        QVERIFY(after.received == left);
    }
    QCOMPARE(device->state(), QProcess::Running);
    // The shortened file is handled quietly: the device prints no complaint and keeps running.
    QCOMPARE(device->readAllStandardError(), QByteArray());
}

void TestSampleDevice::holdKeepsTheLineOpenAfterTheCopy()
{
    const QByteArray data = awkwardBytes(500);
    quint16 port = 0;
    QVERIFY(serveFile(QStringLiteral("held.bin"), data, 100, 5, &port,
                      { QStringLiteral("--hold") }));
    Client client(port);
    // With --hold the connection stays open, so the test waits for the size and not for closed.
    QTRY_COMPARE_WITH_TIMEOUT(client.received.size(), data.size(), TestSupport::Patience);
    // Half a second is a hundred times the chunk interval, so a hang-up after the last chunk would
    // have shown by now.
    QTest::qWait(500);
    QVERIFY(!client.closed);
    QCOMPARE(client.received, data);
}

void TestSampleDevice::sendsTheBuiltInSampleByDefault()
{
    const QByteArray sample = readAllOf(samplesDir() + QStringLiteral("/receipts-utf8.txt"));
    QVERIFY(!sample.isEmpty());
    quint16 port = 0;
    // Neither --file nor --sample is given, so the device has to fall back on its built-in stream,
    // which must equal the UTF-8 receipts file.
    QVERIFY(startListening({ QStringLiteral("--chunk"), QStringLiteral("4096"),
                             QStringLiteral("--interval"), QStringLiteral("1") },
                           &port));

    Client client(port);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, TestSupport::Patience);
    QCOMPARE(client.received, sample);
}

void TestSampleDevice::sendsInChunksOfTheGivenSize()
{
    // Reads may join chunks that arrived together, but one written chunk is never split on
    // loopback; so every read ends on a chunk boundary or at the end of the stream.
    const QByteArray data = awkwardBytes(50);
    quint16 port = 0;
    // 50 bytes in chunks of 7 give the totals 7, 14 and so on up to 49, then 50. The 40 ms between
    // chunks make it likely that they are read one by one.
    QVERIFY(serveFile(QStringLiteral("chunks.bin"), data, 7, 40, &port));

    Client client(port);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, TestSupport::Patience);
    QCOMPARE(client.received, data);
    // A single read of all 50 bytes would satisfy the check below without showing anything about
    // chunks, so it is ruled out first.
    QVERIFY(client.totalsAfterRead.size() > 1);
    for (int total : qAsConst(client.totalsAfterRead))
        QVERIFY2(total % 7 == 0 || total == data.size(), qPrintable(QString::number(total)));
}

void TestSampleDevice::pacesTheChunks_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("size");

    QTest::newRow("4 chunks, 150 ms apart") << 10 << 150 << 40;
    QTest::newRow("2 chunks, 300 ms apart") << 20 << 300 << 40;
    // 40 bytes in chunks of 16 go out as 16, 16 and 8. The short chunk must wait for its interval
    // like a full one.
    QTest::newRow("3 chunks, the last one short") << 16 << 200 << 40;
}

void TestSampleDevice::pacesTheChunks()
{
    QFETCH(int, chunk);
    QFETCH(int, interval);
    QFETCH(int, size);

    quint16 port = 0;
    QVERIFY(serveFile(QStringLiteral("paced.bin"), awkwardBytes(size), chunk, interval, &port));

    Client client(port);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, TestSupport::Patience);
    QCOMPARE(client.received.size(), size);
    // The first chunk goes out at once, each further one an interval later.
    QVERIFY(client.sizeAtFirstArrival < size);
    // Division rounded up: (40 + 16 - 1) / 16 = 3, so the short last chunk is counted.
    const int chunks = (size + chunk - 1) / chunk;
    const qint64 spread = client.lastArrivalMs - client.firstArrivalMs;
    // There is one interval fewer than there are chunks. Three chunks 200 ms apart need 400 ms, of
    // which 360 are demanded, since a late first arrival shortens the measured spread. No upper
    // limit is set, because a busy machine may delay the chunks.
    QVERIFY2(spread >= (chunks - 1) * interval * 9 / 10, qPrintable(QString::number(spread)));
}

void TestSampleDevice::loopSendsCopyAfterCopy()
{
    const QByteArray data = awkwardBytes(50);
    quint16 port = 0;
    QVERIFY(serveFile(QStringLiteral("loop.bin"), data, 25, 2, &port,
                      { QStringLiteral("--loop") }));

    Client client(port);
    // 160 bytes are three whole copies of 50 and ten bytes of a fourth, so the seam between copies
    // is crossed three times.
    QTRY_VERIFY_WITH_TIMEOUT(client.received.size() >= 3 * data.size() + 10, TestSupport::Patience);
    QVERIFY(!client.closed);
    // How much has arrived is not known in advance, so the expected stream is built to the
    // received length. For 175 bytes, four copies make 200 and are cut to 175.
    QByteArray expected;
    while (expected.size() < client.received.size())
        expected += data;
    expected.truncate(client.received.size());
    QCOMPARE(client.received, expected);
}

void TestSampleDevice::clientsHaveTheirOwnStreams()
{
    const QByteArray data = awkwardBytes(300);
    quint16 port = 0;
    // 30 chunks, 10 ms apart, take about 0.3 seconds, long enough for one client to leave and
    // another to join within a stream.
    QProcess *device = serveFile(QStringLiteral("clients.bin"), data, 10, 10, &port);
    QVERIFY(device);

    // The first client goes away in the middle of its stream.
    {
        Client quitter(port);
        QTRY_VERIFY_WITH_TIMEOUT(quitter.received.size() >= 30, TestSupport::Patience);
        // If the whole stream had already arrived, leaving would no longer interrupt anything and
        // the test would prove nothing.
        QVERIFY(quitter.received.size() < data.size());
        quitter.socket.abort();
    }

    // The next one starts from the beginning; one that joins while it is half way through
    // starts from the beginning too.
    Client second(port);
    QTRY_VERIFY_WITH_TIMEOUT(second.received.size() >= 100, TestSupport::Patience);
    Client third(port);
    QTRY_VERIFY_WITH_TIMEOUT(second.closed && third.closed, TestSupport::Patience);
    QCOMPARE(second.received, data);
    QCOMPARE(third.received, data);
    // The client that broke off must not have taken the device down with it.
    QCOMPARE(device->state(), QProcess::Running);
}

void TestSampleDevice::writesIntoAPseudoTerminal()
{
    const QByteArray data = awkwardBytes(2000);
    const QString path = writeTempFile(QStringLiteral("pty.bin"), data);
    QProcess *device = startDevice({ QStringLiteral("--pty"), QStringLiteral("--file"), path,
                                     QStringLiteral("--chunk"), QStringLiteral("100"),
                                     QStringLiteral("--interval"), QStringLiteral("5") });
    // With --pty there is no address to look for, so the test waits for the first line itself and
    // shows the error output if none comes.
    while (!device->canReadLine())
        QVERIFY2(device->waitForReadyRead(10000), device->readAllStandardError().constData());
    // The line holds the path of the terminal to open; trimming takes off the newline that
    // readLine() leaves on it.
    const QString terminal = QString::fromLocal8Bit(device->readLine()).trimmed();
    QVERIFY2(terminal.startsWith(QLatin1String("/dev/")), qPrintable(terminal));

    // Opened as it is, without touching its settings: the device must have made it raw, or
    // CR, LF and DC1/DC3 would not come through unchanged.
    const int fd =
            ::open(QFile::encodeName(terminal).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK lets a
    // read return at once when nothing is there, which the polling below depends on.
    QVERIFY2(fd >= 0, qPrintable(terminal));
    QByteArray received;
    // Takes what is there until a read would block or fails, then tells whether enough has
    // arrived. The waiting macro calls it again and again and runs the event loop in between.
    auto readSome = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, int(n));
        return received.size() >= data.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(readSome(), TestSupport::Patience);
    ::close(fd);
    // The wait ends at 2000 bytes or more, so this comparison also catches bytes that a terminal
    // setting added, such as a CR before each LF.
    QCOMPARE(received, data);
}

void TestSampleDevice::failsWithOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A port in use cannot be written down as an argument, since the number is known only when the
    // test runs. The flag asks the test to occupy one and add it.
    QTest::addColumn<bool>("portInUse");

    const QString empty = writeTempFile(QStringLiteral("empty.bin"), QByteArray());
    QTest::newRow("missing file") << QStringList{ QStringLiteral("--file"),
                                                  m_dir.filePath(QStringLiteral("none")) }
                                  << false;
    QTest::newRow("empty file") << QStringList{ QStringLiteral("--file"), empty } << false;
    QTest::newRow("port in use") << QStringList() << true;
    QTest::newRow("unknown option") << QStringList{ QStringLiteral("--speed") } << false;
    QTest::newRow("option without value") << QStringList{ QStringLiteral("--chunk") } << false;
    QTest::newRow("chunk 0") << QStringList{ QStringLiteral("--chunk"), QStringLiteral("0") }
                             << false;
    QTest::newRow("chunk not a number")
            << QStringList{ QStringLiteral("--chunk"), QStringLiteral("lots") } << false;
    QTest::newRow("negative interval")
            << QStringList{ QStringLiteral("--interval"), QStringLiteral("-5") } << false;
    QTest::newRow("listen without port")
            << QStringList{ QStringLiteral("--listen"), QStringLiteral("127.0.0.1") } << false;
    // One above 65535, the highest TCP port; cut to 16 bits it would turn into port 0.
    QTest::newRow("listen on port 65536")
            << QStringList{ QStringLiteral("--listen"), QStringLiteral("127.0.0.1:65536") }
            << false;
    // The device takes an IP address only, so a name is refused and not looked up.
    QTest::newRow("listen on a host name")
            << QStringList{ QStringLiteral("--listen"), QStringLiteral("till.example:9100") }
            << false;
    QTest::newRow("stray argument") << QStringList{ QStringLiteral("receipts.txt") } << false;
    QTest::newRow("pty and listen")
            << QStringList{ QStringLiteral("--pty"), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:9100") }
            << false;
}

void TestSampleDevice::failsWithOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, portInUse);

    // Declared outside the branch so that it holds its port until the test ends, while the device
    // tries to bind it.
    QTcpServer occupant;
    QStringList all = arguments;
    if (portInUse) {
        // Port 0 lets the system pick a free one, which serverPort() then reports.
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        all << QStringLiteral("--listen")
            << QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort());
    } else if (!all.contains(QLatin1String("--listen")) && !all.contains(QLatin1String("--pty"))) {
        // Should the arguments be taken after all, the device must not land on a real port.
        all << QStringLiteral("--listen")
            << QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
    }

    // Started directly, since these runs must end by themselves; a device that accepts the
    // arguments and goes on serving fails the wait below.
    QProcess *device = startDevice(all);
    QVERIFY(device->waitForFinished(10000));
    QCOMPARE(device->exitStatus(), QProcess::NormalExit);
    QVERIFY(device->exitCode() != 0);
    const QByteArray error = device->readAllStandardError();
    // The only newline stands at the end, so neither a usage text nor a second message may follow
    // the error.
    QVERIFY2(error.endsWith('\n') && error.count('\n') == 1 && error.trimmed().size() > 10,
             error.constData());
    QVERIFY(error.startsWith("tarnwick-device: "));
    // An error belongs on standard error alone, so a program that reads the start-up line from
    // standard output never takes a message for it.
    QCOMPARE(device->readAllStandardOutput(), QByteArray());
}

void TestSampleDevice::samplesDecodeInTheirEncodings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QStringList>("names");

    // In Big5 the second byte of 許, 功 and 蓋 is 0x5C, the code of a backslash in ASCII, so a reader
    // that treats bytes as single characters would damage this name.
    const QStringList chinese{ QString::fromUtf8("珍珠奶茶"), QString::fromUtf8("許記功夫蓋飯"),
                               QString::fromUtf8("鳳梨酥"), QString::fromUtf8("謝謝光臨") };
    // Shift_JIS writes half-width katakana in one byte each and the other Japanese characters here
    // in two, so the text mixes both widths.
    const QStringList japanese{ QString::fromUtf8("抹茶ラテ"), QString::fromUtf8("幕の内弁当"),
                                QString::fromUtf8("ﾎﾟｲﾝﾄ"), QString::fromUtf8("￥1,500") };
    const QStringList french{ QString::fromUtf8("Café Lumière & Fils"),
                              QString::fromUtf8("Crème brûlée"), QString::fromUtf8("Käsekuchen"),
                              QString::fromUtf8("Espèces") };

    // The encoding names are those the user picks on the retrieve data page.
    QTest::newRow("UTF-8") << "receipts-utf8.txt" << QByteArray("UTF-8")
                           << chinese + japanese + french;
    QTest::newRow("Big5") << "receipts-big5.txt" << QByteArray("BIG5") << chinese;
    QTest::newRow("Shift_JIS") << "receipts-shift_jis.txt" << QByteArray("SHIFT-JIS") << japanese;
    QTest::newRow("ISO-8859-1") << "receipts-latin1.txt" << QByteArray("ISO-8859-1") << french;
}

void TestSampleDevice::samplesDecodeInTheirEncodings()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    QFETCH(QStringList, names);

    const QByteArray bytes = readAllOf(samplesDir() + QLatin1Char('/') + file);
    QVERIFY(!bytes.isEmpty());
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    // The codecs depend on how Qt was built; a missing one fails here and not as a null pointer
    // below.
    QVERIFY(codec);

    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // The converter state counts bytes that form no character and those left over from a character
    // cut off at the end. Both must be zero, or the file is not wholly in this encoding.
    QCOMPARE(state.invalidChars, 0);
    QCOMPARE(state.remainingChars, 0);
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    // Qt reads the bytes back exactly as the script's codec wrote them.
    QCOMPARE(codec->fromUnicode(text), bytes);
    for (const QString &name : names)
        QVERIFY2(text.contains(name), qPrintable(name));
    // These angle brackets are ordinary characters of the receipt, not the notation for a control
    // character, and must come through decoding as they are.
    QVERIFY(text.contains(QLatin1String("<VOID> ")));

    // Decoded the wrong way, the names are lost: the encodings are real.
    if (encoding != "UTF-8") {
        const QString asUtf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes);
        // ASCII reads the same in all four encodings, so only names with other characters can show
        // that the wrong codec was used.
        for (const QString &name : names) {
            if (name.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]"))))
                QVERIFY2(!asUtf8.contains(name), qPrintable(name));
        }
    }
}

void TestSampleDevice::samplesUseCrLfAndMarkTheirTransactions_data()
{
    sampleFiles();
}

void TestSampleDevice::samplesUseCrLfAndMarkTheirTransactions()
{
    QFETCH(QString, file);
    QFETCH(int, receipts);

    const QByteArray bytes = readAllOf(samplesDir() + QLatin1Char('/') + file);
    QVERIFY(!bytes.isEmpty());
    // If pairs, CRs and LFs are equally many, no CR or LF stands alone.
    const int lineEnds = bytes.count("\r\n");
    QVERIFY(lineEnds > 10 * receipts);
    QCOMPARE(bytes.count('\r'), lineEnds);
    QCOMPARE(bytes.count('\n'), lineEnds);

    // One canceled transaction per store; the markers of samples/README.md cut the stream into
    // exactly its receipts: every one starts with ESC @, a sale or no-sale ends with GS V A 3,
    // a canceled one with the VOID line, followed by a cut that the End marker does not match.
    const QByteArray start("\x1b@");
    const QByteArray end("\x1dVA\x03");
    const QByteArray canceled("*** VOID ***");
    // Each store has five receipts and one of them is canceled: 15 / 5 = 3 in the UTF-8 file and 5
    // / 5 = 1 in the others. That leaves 12 and 4 End markers.
    const int voids = receipts / 5;
    QVERIFY(bytes.startsWith(start));
    QCOMPARE(bytes.count(start), receipts);
    QCOMPARE(bytes.count(canceled), voids);
    QCOMPARE(bytes.count(end), receipts - voids);
    QCOMPARE(bytes.count("NO SALE"), voids);

    int from = 0;
    // Walks the file receipt by receipt. The counts above could be right with the markers in the
    // wrong places; this shows that they alternate properly.
    for (int i = 0; i < receipts; ++i) {
        // The receipt must begin exactly where the one before it ended, so no bytes lie between
        // two receipts.
        QCOMPARE(bytes.indexOf(start, from), from);
        // The search starts behind the receipt's own Start marker, or it would find that one
        // again. The last receipt has no successor and reaches to the end of the file.
        int next = bytes.indexOf(start, from + start.size());
        if (next < 0)
            next = bytes.size();
        const QByteArray receipt = bytes.mid(from, next - from);
        // Exactly one marker closes a receipt. With none it would run into the next one; with two
        // it would be cut twice.
        const int closers = receipt.count(end) + receipt.count(canceled);
        QVERIFY2(closers == 1, qPrintable(QStringLiteral("receipt %1").arg(i)));
        // A canceled receipt needs its cut after the VOID line. If the cut were missing, indexOf()
        // would give -1, which is smaller than any position, so the check would fail as well.
        if (receipt.contains(canceled))
            QVERIFY(receipt.indexOf("\x1dV\x01") > receipt.indexOf(canceled));
        else
            QVERIFY(receipt.endsWith(end));
        from = next;
    }
}

void TestSampleDevice::utf8SampleHoldsEveryStoresReceipts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");

    QTest::newRow("Big5") << "receipts-big5.txt" << QByteArray("BIG5");
    QTest::newRow("Shift_JIS") << "receipts-shift_jis.txt" << QByteArray("SHIFT-JIS");
    QTest::newRow("ISO-8859-1") << "receipts-latin1.txt" << QByteArray("ISO-8859-1");
}

void TestSampleDevice::utf8SampleHoldsEveryStoresReceipts()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);

    // Not QString::fromUtf8(QByteArray), which stops at the first NUL byte; the receipts
    // have some (ESC E 0, GS ! 0).
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(
            readAllOf(samplesDir() + QStringLiteral("/receipts-utf8.txt")));
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    QVERIFY(codec);
    const QString text = codec->toUnicode(readAllOf(samplesDir() + QLatin1Char('/') + file));
    // The split removes the Start markers and leaves an empty piece before the first one, which is
    // skipped. The marker is put back for the search below.
    const QStringList receipts = text.split(QStringLiteral("\x1b@"), Qt::SkipEmptyParts);
    QCOMPARE(receipts.size(), 5);
    // Each store's receipt must occur character for character in the UTF-8 text; the order of the
    // receipts is not checked.
    for (const QString &receipt : receipts)
        QVERIFY2(utf8.contains(QStringLiteral("\x1b@") + receipt), qPrintable(receipt.left(60)));
}

void TestSampleDevice::samplesAreWhatTheirScriptWrites()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without Python the comparison is skipped and not failed, so the other tests can run on a
    // machine that lacks it.
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    // The script writes into the temporary directory, so the samples in the source tree stay
    // untouched and can be compared.
    const QString out = m_dir.filePath(QStringLiteral("samples"));
    QProcess script;
    script.start(python,
                 { TestSupport::sourcePath(QStringLiteral("tools/samples/make_samples.py")),
                   QStringLiteral("--output-dir"), out });
    QVERIFY(script.waitForFinished(30000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());

    const QStringList files{ QStringLiteral("receipts-utf8.txt"),
                             QStringLiteral("receipts-big5.txt"),
                             QStringLiteral("receipts-shift_jis.txt"),
                             QStringLiteral("receipts-latin1.txt") };
    // Comparing bytes ties each sample to the script: a change to one of them alone fails here.
    // The list names the four receipt files; the printer streams are not compared.
    for (const QString &name : files) {
        // Checked for being empty first, so that two empty results cannot count as equal.
        const QByteArray written = readAllOf(out + QLatin1Char('/') + name);
        QVERIFY2(!written.isEmpty(), qPrintable(name));
        QVERIFY2(written == readAllOf(samplesDir() + QLatin1Char('/') + name),
                 qPrintable(name + " differs from what tools/samples/make_samples.py writes"));
    }
}

void TestSampleDevice::suggestedMarkersCutTheSamplesIntoReceipts_data()
{
    sampleFiles();
}

// The markers that samples/README.md suggests, typed in the notation, give one transaction per
// receipt in the wizard's own model, fed in small pieces as a device would send them.
void TestSampleDevice::suggestedMarkersCutTheSamplesIntoReceipts()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    QFETCH(int, receipts);

    const QByteArray bytes = readAllOf(samplesDir() + QLatin1Char('/') + file);
    QVERIFY(!bytes.isEmpty());

    Wizard wizard(nullptr);
    WizardModel *model = wizard.model();
    model->setEncoding(encoding);
    // The notation becomes the real characters: <ESC>@ is two characters and <GS>VA<ETX> four, as
    // the comparisons with the cut markers below confirm.
    model->setFilterRule(TestSupport::stringMarkers(fromNotation(QStringLiteral("<ESC>@")),
                                                    fromNotation(QStringLiteral("<GS>VA<ETX>")),
                                                    fromNotation(QStringLiteral("*** VOID ***"))));
    // Pieces of 64 bytes end wherever they fall, also inside a marker or a character of several
    // bytes, so the model has to carry the unfinished part over to the next piece.
    for (int from = 0; from < bytes.size(); from += 64)
        model->appendData(bytes.mid(from, 64));

    const QList<TransactionText> transactions = model->transactionList();
    QCOMPARE(transactions.size(), receipts);
    int canceled = 0;
    // Each transaction closes with either the Canceled or the End marker, and none is left open.
    for (const TransactionText &transaction : transactions) {
        QCOMPARE(transaction.startMarker, QStringLiteral("\x1b@"));
        if (transaction.endMarker == QLatin1String("*** VOID ***"))
            ++canceled;
        else
            QCOMPARE(transaction.endMarker, QStringLiteral("\x1dVA\x03"));
        // An End marker inside a body would mean that two receipts had run together.
        QVERIFY(!transaction.body.contains(QStringLiteral("\x1dVA\x03")));
    }
    QCOMPARE(canceled, receipts / 5);
    // The stream begins with a Start marker, so nothing precedes the first receipt. Only the first
    // is checked, since the cut that follows a canceled receipt stands before the next Start.
    QVERIFY(transactions.constFirst().leadingText.isEmpty());
}

// --timing sends each arrival whole at its recorded time: the capture comes back byte for byte
// with the gaps it had.
void TestSampleDevice::replaysTheSavedPacing()
{
    // The arrivals are 6 + 3000 = 3006 bytes, then 7 up to offset 3013, then 5 up to 3018. The
    // offsets in the timing file are the points where each arrival begins.
    const QByteArray data = QByteArray("first|") + QByteArray(3000, 'x') + "second|third";
    const QString times = writeTempFile(QStringLiteral("paced.bin.times"),
                                        "# offset milliseconds\n0 0\n3006 400\n3013 800\n");
    QVERIFY(!times.isEmpty());
    quint16 port = 0;
    // The chunk and interval given here would need 48 chunks and 47 pauses of 200 ms, over nine
    // seconds. The wait below allows five, so the test passes only if the timing file takes their
    // place.
    QVERIFY(serveFile(QStringLiteral("paced.bin"), data, 64, 200, &port,
                      { QStringLiteral("--timing"), times, QStringLiteral("--hold") }));
    Client client(port);
    QTRY_COMPARE_WITH_TIMEOUT(client.received.size(), data.size(), 5000);
    QCOMPARE(client.received, data);
    // Each arrival came whole before the next one's gap (not in 64-byte chunks), the last
    // after both gaps.
    QVERIFY(client.totalsAfterRead.contains(3006));
    // Together with the total of 3006 this shows that the second arrival was read alone, neither
    // joined to the first nor to the third.
    QVERIFY(client.totalsAfterRead.contains(3013));
    // The last arrival is due 800 ms after the first; 100 ms are allowed for a late first read.
    QVERIFY2(client.lastArrivalMs - client.firstArrivalMs >= 700,
             qPrintable(QString::number(client.lastArrivalMs - client.firstArrivalMs)));

    // A timing file that goes backwards is refused with its line.
    const QString bad = writeTempFile(QStringLiteral("bad.times"), "0 0\n10 50\n5 60\n");
    QProcess *device =
            startDevice({ QStringLiteral("--file"), writeTempFile(QStringLiteral("b.bin"), data),
                          QStringLiteral("--timing"), bad });
    QVERIFY(device->waitForFinished(10000));
    QVERIFY(device->exitCode() != 0);
    // The message counts the lines of the timing file from 1, so the user can find the entry.
    QVERIFY(device->readAllStandardError().contains("line 3"));
}

void TestSampleDevice::servesThePrinterSamplesByName()
{
    quint16 port = 0;
    QVERIFY(startListening({ QStringLiteral("--sample"), QStringLiteral("printer-deli-star-latin1"),
                             QStringLiteral("--chunk"), QStringLiteral("4096"),
                             QStringLiteral("--interval"), QStringLiteral("0") },
                           &port));
    Client client(port);
    const QByteArray expected =
            readAllOf(samplesDir() + QStringLiteral("/printer-deli-star-latin1.bin"));
    QVERIFY(!expected.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    QCOMPARE(client.received, expected);

    QProcess *unknown = startDevice({ QStringLiteral("--sample"), QStringLiteral("nowhere") });
    QVERIFY(unknown->waitForFinished(10000));
    QVERIFY(unknown->exitCode() != 0);
    // A wrong name must be answered with the names that exist; one of them stands for the list.
    QVERIFY(unknown->readAllStandardError().contains("printer-bakery-latin1"));
}

void TestSampleDevice::servesEveryPrinterSample_data()
{
    QTest::addColumn<QString>("file");
    // The rows come from the table itself, so a stream added to it is tested without a change
    // here, and fails if the device does not have it built in.
    QFile table(samplesDir() + QStringLiteral("/printer-streams.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!table.atEnd()) {
        // The file name is the first field. Trimming takes off the newline where a row has no tab,
        // and a blank row gives an empty name and is passed over.
        const QByteArray file = table.readLine().split('\t').first().trimmed();
        if (!file.isEmpty())
            QTest::newRow(file.constData()) << QString::fromLatin1(file);
    }
}

// Every printer stream of the samples' table is built in, by its name without ".bin".
void TestSampleDevice::servesEveryPrinterSample()
{
    QFETCH(QString, file);
    quint16 port = 0;
    // Four characters are cut off without a look at them, so every file in the table has to end in
    // .bin.
    QVERIFY(startListening({ QStringLiteral("--sample"), file.chopped(4), QStringLiteral("--chunk"),
                             QStringLiteral("65536"), QStringLiteral("--interval"),
                             QStringLiteral("0") },
                           &port));
    Client client(port);
    const QByteArray expected = readAllOf(samplesDir() + QLatin1Char('/') + file);
    QVERIFY(!expected.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    QCOMPARE(client.received, expected);
}

TARNWICK_TEST_MAIN(TestSampleDevice)
#include "tst_sampledevice.moc"

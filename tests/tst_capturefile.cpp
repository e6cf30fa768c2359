// SPDX-License-Identifier: Apache-2.0
// "Keep a capture file" on the retrieve page, over a real loopback connection: off by default;
// once on, the file holds exactly what arrived since the connection opened (the same bytes
// "Save Received Data…" writes) and grows as bytes arrive; each connection gets a new file
// named with its date and time; a file that cannot be made or written is shown as a problem
// while receiving goes on.

#include "wizard/wizardmodel.h"
#include "pages/retrievedatapage.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/capturefile.h"
#include "widgets/messagelabel.h"
#include "wizard/wizard.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#  include <csignal>
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

using namespace TestSupport;

class TestCaptureFile : public QObject
{
    Q_OBJECT

private:
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray someBytes(char tag)
    {
        QByteArray bytes("\x1b@RECEIPT ");
        bytes += tag;
        static const char tail[] = "\r\n\x00\xff\xfe caf\xc3\xa9 \x80\r\n\x1dVA\x03";
        bytes += QByteArray(tail, sizeof tail - 1);
        return bytes;
    }

    // The wizard on the retrieve page, connected to the server; the device side in *peer.
    static RetrieveDataPage *connect(Wizard &w, QTcpServer &server, QTcpSocket **peer)
    {
        if (!fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(server.serverPort()))
            || !press(w, WizardButtonBar::Next) || !server.waitForNewConnection(5000))
            return nullptr;
        *peer = server.nextPendingConnection();
        return qobject_cast<RetrieveDataPage *>(w.page(WizardFlow::RetrieveData));
    }

private slots:
    void namedWithDateAndTime()
    {
        const QDateTime when(QDate(2026, 3, 14), QTime(9, 5, 7));
        QCOMPARE(CaptureFile::fileNameFor(when), QStringLiteral("capture-2026-03-14-090507.bin"));

        // Two connections within one second get two files.
        QTemporaryDir dir;
        CaptureFile first(nullptr);
        CaptureFile second(nullptr);
        first.setFolder(dir.filePath(QStringLiteral("made/on/demand")));
        second.setFolder(first.folder());
        QVERIFY(first.start("one", when));
        QVERIFY(second.start("two", when));
        QVERIFY(first.filePath() != second.filePath());
        first.waitForWrites();
        second.waitForWrites();
        QCOMPARE(fileBytes(first.filePath()), QByteArray("one"));
        QCOMPARE(fileBytes(second.filePath()), QByteArray("two"));
    }

    void followsTheConnection()
    {
        QTemporaryDir dir;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QTcpSocket *peer = nullptr;
        RetrieveDataPage *page = connect(w, server, &peer);
        QVERIFY(page && peer);
        auto *keep = page->findChild<QCheckBox *>(QStringLiteral("KeepCapture"));
        auto *state = page->findChild<MessageLabel *>(QStringLiteral("CaptureState"));
        QVERIFY(keep && state);
        QVERIFY(!keep->isChecked());
        QVERIFY(keep->isVisible());
        CaptureFile *capture = page->captureFile();
        capture->setFolder(dir.path());

        // Off: nothing is written.
        peer->write(someBytes('A'));
        QTRY_COMPARE(w.model()->data(), someBytes('A'));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        // On during the connection: the file starts with what has arrived and grows with it.
        keep->click();
        QVERIFY(capture->isWriting());
        const QString firstPath = capture->filePath();
        QVERIFY(firstPath.startsWith(dir.path()));
        QVERIFY(state->text().contains(QDir::toNativeSeparators(firstPath)));
        QCOMPARE(state->kind(), MessageLabel::Good);
        QTRY_COMPARE(fileBytes(firstPath), someBytes('A'));
        peer->write(someBytes('B'));
        QTRY_COMPARE(w.model()->data(), someBytes('A') + someBytes('B'));
        // Unbuffered: on disk as soon as the writing thread has it, before any second has passed.
        QTRY_COMPARE(fileBytes(firstPath), w.model()->data());

        // Back to the connection page: the file is complete; a new connection, a new file.
        QVERIFY(press(w, WizardButtonBar::Previous));
        QVERIFY(!capture->isWriting());
        QTest::qWait(1100); // the next file is named by a later second
        QTcpSocket *secondPeer = nullptr;
        QVERIFY(connect(w, server, &secondPeer) == page && secondPeer);
        QVERIFY(capture->isWriting());
        QVERIFY(capture->filePath() != firstPath);
        secondPeer->write(someBytes('C'));
        QTRY_COMPARE(w.model()->data(), someBytes('C'));
        QTRY_COMPARE(fileBytes(capture->filePath()), someBytes('C'));
        QCOMPARE(fileBytes(firstPath), someBytes('A') + someBytes('B'));

        // Off again: the file stays as it is, and the path is still shown.
        const QString secondPath = capture->filePath();
        keep->click();
        secondPeer->write(someBytes('D'));
        QTRY_COMPARE(w.model()->data(), someBytes('C') + someBytes('D'));
        capture->waitForWrites();
        QCOMPARE(fileBytes(secondPath), someBytes('C'));
        QVERIFY(state->text().contains(QDir::toNativeSeparators(secondPath)));
    }

    void failureIsShownAndReceivingGoesOn()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QTcpSocket *peer = nullptr;
        RetrieveDataPage *page = connect(w, server, &peer);
        QVERIFY(page && peer);
        auto *keep = page->findChild<QCheckBox *>(QStringLiteral("KeepCapture"));
        auto *state = page->findChild<MessageLabel *>(QStringLiteral("CaptureState"));
        page->captureFile()->setFolder(blocker.fileName() + QStringLiteral("/captures"));
        keep->click();
        QVERIFY(!page->captureFile()->isWriting());
        QCOMPARE(state->kind(), MessageLabel::Problem);
        QVERIFY2(state->text().contains(QStringLiteral("not-a-folder")), qPrintable(state->text()));
        peer->write(someBytes('A'));
        QTRY_COMPARE(w.model()->data(), someBytes('A'));
        QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::RetrieveData);
    }

    // A folder removed under the running capture (a stick pulled out) is noticed within the
    // second, not written into unseen.
    void removedFolderIsNoticed()
    {
        QTemporaryDir dir;
        CaptureFile capture(nullptr);
        QSignalSpy changed(&capture, &CaptureFile::stateChanged);
        capture.setFolder(dir.filePath(QStringLiteral("stick")));
        QVERIFY(capture.start("first bytes"));
        QVERIFY(QDir(capture.folder()).removeRecursively());
        capture.append("more");
        QTRY_VERIFY_WITH_TIMEOUT(!capture.errorText().isEmpty(), 2500);
        QVERIFY(!capture.isWriting());
        QVERIFY(changed.count() >= 2);
    }

#ifdef Q_OS_UNIX
    // A disk that stops taking bytes (a frozen file system, a share gone quiet) stands here as a
    // pipe nobody reads: the window's thread never waits on it. Once the queue is full what
    // arrives is counted as lost and said; when the disk takes bytes again the file goes on.
    void stalledDiskStallsNothing()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("stalled"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        CaptureFile capture(nullptr);
        QVERIFY(capture.startAt(pipe, QByteArray()));
        QVERIFY(capture.isWriting());
        // Twice the queue: if a write waited for the pipe, this loop would never end.
        const QByteArray piece(64 * 1024, 'x');
        qint64 handed = 0;
        for (; handed < 2 * CaptureFile::QueueLimit; handed += piece.size())
            capture.append(piece);
        QVERIFY(capture.bytesLost() >= CaptureFile::QueueLimit / 2);
        QVERIFY(capture.isWriting());

        // A loss is no failure: the file goes on.
        QVERIFY(capture.errorText().isEmpty());

        // The disk comes back: everything not lost arrives, in order, and nothing else.
        QByteArray arrived;
        bool drained = false;
        QElapsedTimer patience;
        patience.start();
        while (!drained && patience.elapsed() < TestSupport::Patience) {
            char buffer[65536];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                arrived.append(buffer, int(n));
            else
                QTest::qWait(1);
            drained = arrived.size() + capture.bytesLost() == handed;
        }
        QVERIFY2(drained,
                 qPrintable(QStringLiteral("%1 arrived, %2 lost, %3 handed")
                                    .arg(arrived.size())
                                    .arg(capture.bytesLost())
                                    .arg(handed)));
        QVERIFY(!arrived.contains('\0'));
        capture.stop();
        capture.waitForWrites();
        ::close(reader);
    }

    // The retrieve data page says that bytes are missing from the capture, and how many.
    void lossIsShownOnThePage()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("stalled"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Tcp));
        QTcpSocket *peer = nullptr;
        RetrieveDataPage *page = connect(w, server, &peer);
        QVERIFY(page && peer);
        auto *keep = page->findChild<QCheckBox *>(QStringLiteral("KeepCapture"));
        auto *state = page->findChild<MessageLabel *>(QStringLiteral("CaptureState"));
        page->captureFile()->setFolder(dir.path());
        keep->click();
        QVERIFY(page->captureFile()->startAt(pipe, QByteArray()));
        const QByteArray chunk(1024 * 1024, 'y');
        for (int i = 0; i < 24; ++i)
            peer->write(chunk);
        QTRY_VERIFY(page->captureFile()->bytesLost() > 0);
        QTRY_VERIFY2(state->text().contains(QStringLiteral("the disk is not keeping up")),
                     qPrintable(state->text()));
        QCOMPARE(state->kind(), MessageLabel::Problem);
        QVERIFY(state->text().contains(QLocale().toString(page->captureFile()->bytesLost())));
        // Receiving goes on all the same.
        QTRY_COMPARE(w.model()->data().size(), 24 * chunk.size());
        // Let the writing thread finish before the page goes.
        char buffer[65536];
        page->captureFile()->stop();
        while (::read(reader, buffer, sizeof buffer) != 0)
            QTest::qWait(0);
        ::close(reader);
    }

    // The disk fills up: the write fails, the file is closed and the reason kept.
    void fullDiskIsNoticed()
    {
        QTemporaryDir dir;
        CaptureFile capture(nullptr);
        capture.setFolder(dir.path());
        QVERIFY(capture.start(QByteArray(100, 'a')));
        // The file-size limit stands in for a full disk: the write is refused with EFBIG.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        capture.append(QByteArray(8192, 'b'));
        capture.waitForWrites();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QTRY_VERIFY(!capture.isWriting());
        QVERIFY(!capture.errorText().isEmpty());
        QCOMPARE(fileBytes(capture.filePath()).left(100), QByteArray(100, 'a'));
        QCOMPARE(fileBytes(capture.filePath()).size(), 4096);
        // Later bytes go nowhere and change nothing.
        capture.append("late");
        capture.waitForWrites();
        QCOMPARE(fileBytes(capture.filePath()).size(), 4096);
    }
#endif
};

TARNWICK_TEST_MAIN(TestCaptureFile)
#include "tst_capturefile.moc"

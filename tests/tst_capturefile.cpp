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
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#  include <csignal>
#  include <sys/resource.h>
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
        QCOMPARE(fileBytes(firstPath), someBytes('A'));
        peer->write(someBytes('B'));
        QTRY_COMPARE(w.model()->data(), someBytes('A') + someBytes('B'));
        // Unbuffered: on disk the moment it arrived, before any second has passed.
        QCOMPARE(fileBytes(firstPath), w.model()->data());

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
        QCOMPARE(fileBytes(capture->filePath()), someBytes('C'));
        QCOMPARE(fileBytes(firstPath), someBytes('A') + someBytes('B'));

        // Off again: the file stays as it is, and the path is still shown.
        const QString secondPath = capture->filePath();
        keep->click();
        secondPeer->write(someBytes('D'));
        QTRY_COMPARE(w.model()->data(), someBytes('C') + someBytes('D'));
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
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!capture.isWriting());
        QVERIFY(!capture.errorText().isEmpty());
        QCOMPARE(fileBytes(capture.filePath()).left(100), QByteArray(100, 'a'));
        QCOMPARE(fileBytes(capture.filePath()).size(), 4096);
        // Later bytes go nowhere and change nothing.
        capture.append("late");
        QCOMPARE(fileBytes(capture.filePath()).size(), 4096);
    }
#endif
};

TARNWICK_TEST_MAIN(TestCaptureFile)
#include "tst_capturefile.moc"

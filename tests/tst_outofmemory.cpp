// SPDX-License-Identifier: Apache-2.0
// Memory running out under a stream that does not stop: the program lives on, says on the page
// that the data kept was dropped and the views emptied, and goes on receiving. The wizard runs
// in a child process of this test under an address-space limit, where the allocation really
// fails.

#include "pages/connectionstateline.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardmodel.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <sys/resource.h>

namespace {

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define TARNWICK_SANITIZED 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define TARNWICK_SANITIZED 1
#endif

// The address space in use now, in bytes.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Receipts of about 1 MiB, numbered, in UTF-8.
QByteArray receipts(int n)
{
    QByteArray out;
    for (int i = 0; out.size() < 1024 * 1024; ++i)
        out += "S receipt " + QByteArray::number(n) + "-" + QByteArray::number(i)
                + " coffee 3.20\r\nE\r\n";
    return out;
}

// The child: the wizard on the data definition page, fed until memory runs out, then once more.
int runChild(int argc, char *argv[])
{
    TestSupport::preferOffscreenPlatform();
    QApplication app(argc, argv);
    Wizard w(nullptr);
    w.show();
    w.start();
    w.model()->setEncoding("UTF-8");
    w.model()->setFilterRule(TestSupport::stringMarkers(QStringLiteral("S"), QStringLiteral("E")));
    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    auto *line = w.currentPage()->findChild<ConnectionStateLine *>();
    if (!line)
        return 3;
    // Room for a few tens of MiB more than now: far less than the memory cap's 64 MiB of bytes,
    // their text and their transactions need.
    const rlim_t limit = rlim_t(addressSpace() + qint64(160) * 1024 * 1024);
    const rlimit small{ limit, limit };
    if (setrlimit(RLIMIT_AS, &small) != 0)
        return 4;
    int n = 0;
    for (; n < 400 && w.model()->memoryShortages() == 0; ++n)
        emit w.dataRead(receipts(n));
    if (w.model()->memoryShortages() == 0)
        return 5;
    QCoreApplication::processEvents();
    std::printf("line: %s\n", line->text().toUtf8().constData());
    std::printf("kind: %d\n", int(line->kind()));
    // Receiving goes on: the next arrival is kept.
    const QByteArray next = receipts(n);
    emit w.dataRead(next);
    std::printf("kept: %d\n", w.model()->data().endsWith(next) ? 1 : 0);
    std::printf("transactions: %d\n", w.model()->transactionList().size());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestOutOfMemory : public QObject
{
    Q_OBJECT

private slots:
    void saidOnThePageAndReceivingGoesOn()
    {
#ifdef TARNWICK_SANITIZED
        QSKIP("the sanitizers reserve more address space than any limit leaves");
#endif
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child") });
        QVERIFY(child.waitForFinished(10 * TestSupport::Patience));
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 (out + child.readAllStandardError()).constData());
        QVERIFY2(out.contains("line: Memory ran out: the "), out.constData());
        QVERIFY2(out.contains("were dropped and the views emptied; receiving goes on."),
                 out.constData());
        QVERIFY(out.contains(QByteArray("kind: ") + QByteArray::number(MessageLabel::Problem)));
        QVERIFY2(out.contains("kept: 1"), out.constData());
        QVERIFY2(!out.contains("transactions: 0\n"), out.constData());
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return TestSupport::runTests<TestOutOfMemory>(argc, argv);
}

#include "tst_outofmemory.moc"

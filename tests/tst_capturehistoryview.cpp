// SPDX-License-Identifier: Apache-2.0
// With "Keep a capture file" on, the raw panel shows above the kept text the lines the memory
// cap dropped, read back from the file: over a real loopback connection, the panel on the data
// definition page shows the same lines as a view whose model kept everything (and no note that
// data were discarded), Ctrl+Home reaches
// the oldest line, the reader's place holds while more arrive, and without the file the lines
// the cap dropped are gone again.

#include "model/modelcore.h"
#include "pages/retrievedatapage.h"
#include "panels/findbar.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "support/modeltesting.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/capturefile.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

class TestCaptureHistoryView : public QObject
{
    Q_OBJECT

private slots:
    void olderLinesComeFromTheFile();
    void findReachesTheOlderLines();
};

namespace {

QByteArray receipts(int from, int count)
{
    QByteArray bytes;
    for (int n = from; n < from + count; ++n) {
        bytes += "\x1b@RECEIPT " + QByteArray::number(n) + "\r\n";
        for (int i = 0; i < 1 + n % 5; ++i)
            bytes += "  CAF\xc3\x89 " + QByteArray::number(i) + "   3.50\r\n";
        if (n % 7 == 0)
            bytes += QByteArray(300, '=') + "\n";
        bytes += "TOTAL\r\n\x1dVA\x03";
    }
    return bytes;
}

bool rendered(LiveTextView *view, int lines)
{
    view->renderNow();
    return view->lineCount() == lines;
}

} // namespace

void TestCaptureHistoryView::olderLinesComeFromTheFile()
{
    QTemporaryDir dir;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Wizard w(nullptr);
    QVERIFY(openConnectionPage(w, Connection::Tcp));
    QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
    QVERIFY(press(w, WizardButtonBar::Next));
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    auto *page = qobject_cast<RetrieveDataPage *>(w.page(WizardFlow::RetrieveData));
    QVERIFY(page && peer);
    ModelTestAccess::setDataCap(w.model()->core(), 48 * 1024);
    CaptureFile *capture = page->captureFile();
    capture->setFolder(dir.path());
    auto *keep = page->findChild<QCheckBox *>(QStringLiteral("KeepCapture"));
    QVERIFY(keep);
    keep->click();
    QVERIFY(capture->isWriting());

    const QByteArray first = receipts(0, 3000);
    peer->write(first);
    QTRY_COMPARE(w.model()->bytesReceived(), qint64(first.size()));
    QVERIFY(w.model()->core()->bytesDiscarded() > first.size() / 2);
    capture->waitForWrites();
    QVERIFY(press(w, WizardButtonBar::Next));
    auto *panel = w.page(WizardFlow::DataDefinition)->findChild<RawDataPanel *>();
    QVERIFY(panel);
    auto *view = panel->findChild<LiveTextView *>();
    QVERIFY(view);

    // What a model without a cap shows of the same bytes; the panel has the note above.
    ModelCore whole;
    whole.setEncoding(w.model()->encoding());
    whole.appendData(first);
    LiveTextView reference(&whole, LiveTextView::ControlNames, nullptr);
    reference.resize(view->size());
    reference.renderNow();
    const int lines = reference.lineCount();
    QVERIFY(lines > 10000);
    // Everything since the connection began is on show: no note that data were discarded.
    QTRY_VERIFY(rendered(view, lines));
    for (int line = 0; line < lines; line += line < 200 || line > lines - 200 ? 1 : 37)
        QCOMPARE(view->lineText(line), reference.lineText(line));

    // Ctrl+Home: the oldest line, from the file.
    QVERIFY(view->firstVisibleLine() > lines / 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    view->renderNow();
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(view->firstVisibleLine(), 0);
    QCOMPARE(view->lineText(0), QStringLiteral("<ESC>@RECEIPT 0<CR><LF>"));
    // The keys scroll through the older lines, which have no cursor.
    const int pageStep = view->verticalScrollBar()->pageStep();
    QVERIFY(pageStep > 1);
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_Down);
    view->renderNow();
    QCOMPARE(view->firstVisibleLine(), pageStep + 1);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_PageUp);
    view->renderNow();
    QCOMPARE(view->firstVisibleLine(), 0);

    // More arrives and the cap drops more: the reader stays on the oldest lines.
    const QByteArray more = receipts(3000, 500);
    peer->write(more);
    QTRY_COMPARE(w.model()->bytesReceived(), qint64(first.size() + more.size()));
    whole.appendData(more);
    reference.renderNow();
    capture->waitForWrites();
    QTRY_VERIFY(rendered(view, reference.lineCount()));
    QCOMPARE(view->firstVisibleLine(), 0);
    QCOMPARE(view->lineText(0), QStringLiteral("<ESC>@RECEIPT 0<CR><LF>"));
    const int last = reference.lineCount() - 1;
    QCOMPARE(view->lineText(last), reference.lineText(last));
    // From the kept text's first line, where Ctrl+Home puts the cursor, Up goes on into the
    // older lines.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    const int firstKept = view->cursorPlace().line;
    QVERIFY(firstKept > 1000);
    view->verticalScrollBar()->setValue(firstKept);
    view->renderNow();
    QCOMPARE(view->firstVisibleLine(), firstKept);
    QTest::keyClick(view, Qt::Key_Up);
    view->renderNow();
    QCOMPARE(view->firstVisibleLine(), firstKept - 1);
    QCOMPARE(view->cursorPlace().line, firstKept);

    // Another encoding: the older lines are read again with it, as the model decodes anew.
    w.model()->setEncoding("ISO-8859-1");
    whole.setEncoding("ISO-8859-1");
    reference.renderNow();
    QTRY_VERIFY(rendered(view, reference.lineCount()));
    QVERIFY(reference.lineText(1) != QStringLiteral("  CAFÉ 0   3.50<CR><LF>"));
    for (int line = 0; line < reference.lineCount(); line += 97)
        QCOMPARE(view->lineText(line), reference.lineText(line));

    // The capture switched off: what the cap dropped is gone from the view again, and the note
    // says so.
    keep->click();
    QVERIFY(!capture->isWriting());
    LiveTextView kept(w.model()->core(), LiveTextView::ControlNames, nullptr);
    kept.resize(view->size());
    kept.renderNow();
    QVERIFY(kept.lineCount() < lines / 2);
    QTRY_VERIFY(rendered(view, kept.lineCount()));
    QCOMPARE(view->lineText(0), kept.lineText(0));
    QVERIFY(view->lineText(0).startsWith(QStringLiteral("Earlier data were discarded")));
    QCOMPARE(view->lineText(1), kept.lineText(1));
}

// Find counts the older lines' matches first and steps from the text into them and back; a match
// there is scrolled to.
void TestCaptureHistoryView::findReachesTheOlderLines()
{
    QTemporaryDir dir;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Wizard w(nullptr);
    QVERIFY(openConnectionPage(w, Connection::Tcp));
    QVERIFY(fillTcpPage(w, QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
    QVERIFY(press(w, WizardButtonBar::Next));
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    auto *page = qobject_cast<RetrieveDataPage *>(w.page(WizardFlow::RetrieveData));
    QVERIFY(page && peer);
    ModelTestAccess::setDataCap(w.model()->core(), 48 * 1024);
    page->captureFile()->setFolder(dir.path());
    page->findChild<QCheckBox *>(QStringLiteral("KeepCapture"))->click();
    const QByteArray bytes = receipts(0, 3000);
    peer->write(bytes);
    QTRY_COMPARE(w.model()->bytesReceived(), qint64(bytes.size()));
    page->captureFile()->waitForWrites();
    QVERIFY(press(w, WizardButtonBar::Next));
    auto *view = w.page(WizardFlow::DataDefinition)->findChild<LiveTextView *>();
    QVERIFY(view);
    QTRY_VERIFY(view->lineCount() > 10000 && (view->renderNow(), view->lineCount() > 10000));
    LiveTextView kept(w.model()->core(), LiveTextView::ControlNames, nullptr);
    kept.renderNow();
    // The first kept line, after the note and the older lines.
    const int keptFrom = view->lineCount() - (kept.lineCount() - 1);
    QVERIFY(keptFrom > 10000);

    FindBar *bar = view->findBar();
    bar->open();
    // Only in the oldest lines: shown by scrolling there.
    QTest::keyClicks(bar->editor(), QStringLiteral("RECEIPT 12<CR>"));
    QTRY_COMPARE(bar->status(), QStringLiteral("1 of 1"));
    QTRY_COMPARE(view->lineText(view->firstVisibleLine()),
                 QStringLiteral("<GS>VA<ETX><ESC>@RECEIPT 12<CR><LF>"));
    QVERIFY(view->firstVisibleLine() < keptFrom);

    // In both: the text's first match comes after all of the older lines'.
    bar->editor()->clear();
    QTest::keyClicks(bar->editor(), QStringLiteral("TOTAL"));
    const QRegularExpression counted(QStringLiteral("^(\\d+) of 3000$"));
    QTRY_VERIFY(counted.match(bar->status()).hasMatch());
    const int firstInText = counted.match(bar->status()).captured(1).toInt();
    QVERIFY(firstInText > 2000);
    // The text's match is selected and on show.
    QVERIFY(view->cursorPlace().line >= keptFrom);
    QCOMPARE(view->selectedText(), QStringLiteral("TOTAL"));
    QVERIFY(view->cursorPlace().line >= view->firstVisibleLine());
    bar->findPrevious();
    QTRY_COMPARE(bar->status(), QStringLiteral("%1 of 3000").arg(firstInText - 1));
    QVERIFY(view->firstVisibleLine() < keptFrom);
    QCOMPARE(view->lineText(view->firstVisibleLine()), QStringLiteral("TOTAL<CR><LF>"));
    bar->findNext();
    QTRY_COMPARE(bar->status(), QStringLiteral("%1 of 3000").arg(firstInText));
    QVERIFY(view->firstVisibleLine() <= view->cursorPlace().line);
    QVERIFY(view->cursorPlace().line - view->firstVisibleLine()
            < view->verticalScrollBar()->pageStep() + 1);
}

TARNWICK_TEST_MAIN(TestCaptureHistoryView)
#include "tst_capturehistoryview.moc"

// SPDX-License-Identifier: Apache-2.0
// The live views of the received text: they append what arrives, show one block per line,
// keep spaces and the reader's place, and render the same as a rendering from scratch.

#include "model/filterrule.h"
#include "model/transactiontext.h"
#include "wizard/wizardmodel.h"
#include "pages/datadefinitionpage.h"
#include "pages/retrievedatapage.h"
#include "panels/filtereddatapanel.h"
#include "model/notation.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "support/modeltesting.h"
#include "support/paths.h"
#include "support/shownlines.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCodec>
#include <QtTest>

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *widget, int *count) : count(count) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*count;
        return false;
    }

private:
    int *count;
};

// Waits until no view has a rendering scheduled (they render within a frame of an arrival).
bool settled()
{
    QElapsedTimer clock;
    clock.start();
    while (LiveTextView::pendingRenders() > 0 && clock.elapsed() < 10000)
        QTest::qWait(1);
    QCoreApplication::processEvents();
    return LiveTextView::pendingRenders() == 0;
}

TransactionMarker marker(MarkerUsage usage, MatchType matchType, const QString &text)
{
    TransactionMarker result;
    result.usage = usage;
    result.matchType = matchType;
    result.text = text;
    return result;
}

FilterRule plainMarkers(const QString &start, const QString &end,
                        const QString &canceled = QString())
{
    FilterRule rule;
    rule.markers = { marker(MarkerUsage::Start, MatchType::String, start),
                     marker(MarkerUsage::End, MatchType::String, end),
                     marker(MarkerUsage::Canceled, MatchType::String, canceled) };
    return rule;
}

QByteArray sampleReceipts()
{
    QFile file(TestSupport::sourcePath(QStringLiteral("samples/receipts-utf8.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray receipts(int size)
{
    const QByteArray one = sampleReceipts();
    QByteArray stream;
    while (stream.size() < size)
        stream += one;
    stream.truncate(size);
    return stream;
}

// The bold runs of a document as "position:text"; each must also be blue.
QStringList boldBlueRuns(const QTextDocument *document)
{
    QStringList result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.fontWeight() < QFont::Bold)
                continue;
            QString run = QStringLiteral("%1:%2").arg(fragment.position()).arg(fragment.text());
            if (format.foreground().color() != QColor(Qt::blue))
                run += QStringLiteral(" (not blue)");
            // Neighbouring bold fragments are one range, whatever the document split them into.
            if (!result.isEmpty()) {
                const QString &last = result.last();
                const int colon = last.indexOf(':');
                const int lastEnd = last.left(colon).toInt() + last.size() - colon - 1;
                if (lastEnd == fragment.position() && !run.endsWith(QLatin1String(")"))
                    && !last.endsWith(QLatin1String(")"))) {
                    result.last() += fragment.text();
                    continue;
                }
            }
            result.append(run);
        }
    }
    return result;
}

QStringList boldBlueRuns(const std::unique_ptr<QTextDocument> &document)
{
    return boldBlueRuns(document.get());
}

LiveTextView *viewOf(QWidget *widget)
{
    return widget->findChild<LiveTextView *>();
}

// The block at the top of a view, as the reader sees it.
QString topLine(LiveTextView *view)
{
    return view->lineText(view->lineAt(QPoint(2, 2)));
}

// A wizard shown on one page, as the user has it.
struct Shown
{
    Wizard wizard{ nullptr };

    bool open(WizardFlow::Page page)
    {
        wizard.resize(800, 600);
        wizard.show();
        if (!QTest::qWaitForWindowExposed(&wizard))
            return false;
        wizard.start();
        wizard.model()->setEncoding("UTF-8");
        if (page != WizardFlow::RetrieveData)
            wizard.pageFlow()->goTo(WizardFlow::RetrieveData);
        wizard.pageFlow()->goTo(page);
        return wizard.currentPage() != nullptr;
    }

    void feed(const QByteArray &bytes) { emit wizard.dataRead(bytes); }

    // Feeds the bytes in pieces, letting the views render now and then.
    void feedInPieces(const QByteArray &bytes, int piece)
    {
        for (int at = 0, n = 0; at < bytes.size(); at += piece, ++n) {
            feed(bytes.mid(at, piece));
            if (n % 64 == 63)
                settled();
        }
        settled();
    }
};

void wheel(QWidget *viewport, int steps)
{
    const QPoint at(viewport->width() / 2, viewport->height() / 2);
    for (int i = 0; i < qAbs(steps); ++i) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(),
                          QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
}

void drag(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

Q_DECLARE_METATYPE(FilterRule)

class TestLiveViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    // Arrivals cut at random points, with markers that see the end of the text: after every
    // arrival the raw panel shows what a panel rendering everything from scratch shows, and its
    // bold blue texts are the current transaction's markers.
    void rawPanelEqualsAFullRendering_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<FilterRule>("rule");
        QTest::addColumn<int>("cap");

        const QByteArray samples = receipts(24 * 1024);
        QTest::newRow("receipts, plain markers")
                << samples << QByteArray("UTF-8")
                << plainMarkers("\x1b@", "\x1dVA\x03", "*** VOID ***") << 0;
        QTest::newRow("receipts, no markers")
                << samples << QByteArray("UTF-8") << FilterRule() << 0;
        FilterRule endSensitive;
        endSensitive.markers = {
            marker(MarkerUsage::Start, MatchType::RegularExpression, QStringLiteral("\\d+")),
            marker(MarkerUsage::End, MatchType::RegularExpression, QStringLiteral("$")),
            marker(MarkerUsage::Canceled, MatchType::RegularExpression,
                   QStringLiteral("(?<=TOTAL)\\b"))
        };
        QTest::newRow("receipts, end-sensitive expressions")
                << samples.left(6000) << QByteArray("UTF-8") << endSensitive << 0;
        FilterRule lines;
        lines.markers = {
            marker(MarkerUsage::Start, MatchType::String, QStringLiteral("\r")),
            marker(MarkerUsage::End, MatchType::RegularExpression, QStringLiteral("\n\\s*")),
            marker(MarkerUsage::Canceled, MatchType::RegularExpression, QStringLiteral("x*"))
        };
        QTest::newRow("line ends as overlapping markers")
                << samples.left(6000) << QByteArray("UTF-8") << lines << 0;
        QTest::newRow("identical markers")
                << samples << QByteArray("UTF-8") << plainMarkers("TOTAL", "TOTAL", "TOTAL") << 0;

        QRandomGenerator random(12);
        QByteArray bytes(20000, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        QTest::newRow("random bytes")
                << bytes << QByteArray("ISO-8859-1")
                << plainMarkers(QStringLiteral("\x02"), QStringLiteral("\x03")) << 0;
        const QString wide = QString::fromUtf8("Grüße 日本 €5  tab\there\r\n\x1b@ ") + QChar(0x2029)
                + QChar(0xFDD0) + QStringLiteral(" end\rnext\n");
        QByteArray multi;
        while (multi.size() < 12000)
            multi += QTextCodec::codecForName("UTF-16")->fromUnicode(wide).mid(2);
        QTest::newRow("multi-byte text, UTF-16")
                << multi << QByteArray("UTF-16LE") << plainMarkers("\x1b@", "end") << 0;
        QByteArray longLines = QByteArray(9000, 'a') + "\r" + QByteArray(5000, 'b') + "\r\n"
                + QByteArray(MaxLineLength - 1, 'c') + "\r\n" + QByteArray(MaxLineLength, 'd')
                + "\n";
        QTest::newRow("lines longer than a block")
                << longLines << QByteArray("UTF-8") << plainMarkers("b", "c") << 0;
        // Past a small cap the oldest transactions (or lines) go, and the views follow.
        QTest::newRow("receipts past a cap")
                << receipts(60 * 1024) << QByteArray("UTF-8")
                << plainMarkers("\x1b@", "\x1dVA\x03", "*** VOID ***") << 12 * 1024;
        QTest::newRow("lines past a cap")
                << receipts(40 * 1024) << QByteArray("UTF-8") << FilterRule() << 5000;
    }

    void rawPanelEqualsAFullRendering()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, encoding);
        QFETCH(FilterRule, rule);
        QFETCH(int, cap);

        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        if (cap > 0)
            ModelTestAccess::setDataCap(model->core(), cap);
        model->setEncoding(encoding);
        model->setFilterRule(rule);
        RawDataPanel live(&wizard, nullptr);
        LiveTextView *view = viewOf(&live);

        QRandomGenerator random(7);
        int index = 0;
        for (int at = 0, arrival = 0; at < stream.size(); ++arrival) {
            const int piece =
                    random.bounded(8) == 0 ? 1 + random.bounded(8192) : 1 + random.bounded(300);
            emit wizard.dataRead(stream.mid(at, piece));
            at += piece;
            // Several arrivals within one frame now and then, and stepping between arrivals.
            if (random.bounded(3) == 0 && at < stream.size())
                continue;
            if (random.bounded(4) == 0) {
                index = random.bounded(qMax(1, model->transactionList().size() + 1));
                live.setCurrentIndex(index);
            }
            QVERIFY(settled());

            RawDataPanel full(&wizard, nullptr);
            full.setCurrentIndex(index);
            full.catchUp();
            LiveTextView *fullView = viewOf(&full);
            QCOMPARE(view->toPlainText(), fullView->toPlainText());
            QCOMPARE(boldBlueRuns(TestSupport::shownDocument(view)),
                     boldBlueRuns(TestSupport::shownDocument(fullView)));
            QCOMPARE(TestSupport::shownDocument(view)->blockCount(),
                     TestSupport::shownDocument(fullView)->blockCount());

            // The bold blue texts are exactly the current transaction's markers.
            const QList<TransactionText> transactions = model->transactionList();
            QString expected;
            if (index < transactions.size())
                expected = toNotation(transactions.at(index).startMarker)
                        + toNotation(transactions.at(index).endMarker);
            QString bold;
            for (const QString &run : boldBlueRuns(TestSupport::shownDocument(view)))
                bold += run.mid(run.indexOf(':') + 1);
            bold.remove(QChar(QChar::ParagraphSeparator));
            expected.remove(QLatin1Char('\n'));
            if (index < transactions.size() && transactions.at(index).startMarker.size()
                && transactions.at(index).endMarker.size()
                && model->startMarkerPosition(index) + transactions.at(index).startMarker.size()
                        > model->endMarkerPosition(index)) {
                // Overlapping markers share their common characters.
                QVERIFY(!bold.isEmpty());
            } else {
                QCOMPARE(bold, expected);
            }
        }
        // Every kept character is there, each line in a block of its own, below a note once
        // earlier data were discarded.
        const QString text = model->decodedData();
        QVERIFY(TestSupport::shownDocument(view)->blockCount() >= text.count(QLatin1Char('\n')));
        const QString first = TestSupport::shownDocument(view)->firstBlock().text();
        QCOMPARE(first.startsWith(QLatin1String("Earlier data were discarded")), cap > 0);
        if (cap > 0) {
            QVERIFY(model->bytesDiscarded() > 0);
            QVERIFY(first.contains(QString::number(model->bytesDiscarded())));
        }
    }

    // Runs of spaces show as received; characters a document takes for a paragraph or frame
    // break show as U+FFFD and break nothing; control characters show by their names, C1 and
    // invisible characters by their codes, in gray; a line ends after LF, a lone CR and
    // MaxLineLength characters (not inside a pair), in both views.
    void textShownAsReceived_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("plain");

        const QString fffd(QChar(QChar::ReplacementCharacter));
        QTest::newRow("runs of spaces") << QStringLiteral("ITEM    1.50\r\n  TOTAL  1.50")
                                        << QStringLiteral("ITEM    1.50<CR><LF>\n  TOTAL  1.50")
                                        << QStringLiteral("ITEM    1.50\n  TOTAL  1.50");
        QTest::newRow("paragraph separator")
                << QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b")
                << QStringLiteral("a") + fffd + QStringLiteral("b")
                << QStringLiteral("a") + fffd + QStringLiteral("b");
        QTest::newRow("frame characters")
                << QString(QChar(0xFDD0)) + QStringLiteral("x") + QChar(0xFDD1)
                << fffd + QStringLiteral("x") + fffd << fffd + QStringLiteral("x") + fffd;
        QTest::newRow("lone carriage return")
                << QStringLiteral("a\rb\r\rc") << QStringLiteral("a<CR>\nb<CR>\n<CR>\nc")
                << QStringLiteral("a\nb\n\nc");
        QTest::newRow("tab and escape")
                << QStringLiteral("\x1b@\tx") << QStringLiteral("<ESC>@<HT>x")
                << QStringLiteral("<ESC>@\tx");
        QTest::newRow("C1 control and invisible characters")
                << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") + QChar(0x200B)
                        + QStringLiteral("c") + QChar(0xAD) + QChar(0x9B) + QStringLiteral("d")
                << QStringLiteral("a<U+0085>b<U+200B>c<U+00AD><U+009B>d")
                << QStringLiteral("a<U+0085>b<U+200B>c<U+00AD><U+009B>d");
        const QString longLine(MaxLineLength + 10, QLatin1Char('z'));
        QTest::newRow("long line")
                << longLine
                << longLine.left(MaxLineLength) + QLatin1Char('\n') + longLine.mid(MaxLineLength)
                << longLine.left(MaxLineLength) + QLatin1Char('\n') + longLine.mid(MaxLineLength);
        // A character outside the BMP where the line would end goes to the next line whole.
        const QString pairAtEnd = QString(MaxLineLength - 1, QLatin1Char('z'))
                + QStringLiteral("\U0001F600") + QStringLiteral("zz");
        QTest::newRow("pair at the line's end") << pairAtEnd
                                                << pairAtEnd.left(MaxLineLength - 1)
                        + QLatin1Char('\n') + pairAtEnd.mid(MaxLineLength - 1)
                                                << pairAtEnd.left(MaxLineLength - 1)
                        + QLatin1Char('\n') + pairAtEnd.mid(MaxLineLength - 1);
    }

    void textShownAsReceived()
    {
        QFETCH(QString, received);
        QFETCH(QString, raw);
        QFETCH(QString, plain);

        Shown shown;
        QVERIFY(shown.open(WizardFlow::RetrieveData));
        // Cut in every place once: the views must not depend on where arrivals end.
        const QByteArray bytes = received.toUtf8();
        shown.feed(bytes.left(bytes.size() / 2));
        QVERIFY(settled());
        shown.feed(bytes.mid(bytes.size() / 2));
        QVERIFY(settled());
        QCOMPARE(viewOf(shown.wizard.currentPage())->toPlainText(), plain);

        shown.wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
        QVERIFY(settled());
        auto *panel = shown.wizard.currentPage()->findChild<RawDataPanel *>();
        QCOMPARE(viewOf(panel)->toPlainText(), raw);
        QCOMPARE(TestSupport::shownDocument(viewOf(panel))->blockCount(),
                 raw.count(QLatin1Char('\n')) + 1);
        // The names shown, and only they, are gray.
        QString names;
        const auto document = TestSupport::shownDocument(viewOf(panel));
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().foreground().color()
                    == QColor(QStringLiteral("gray")))
                    names += it.fragment().text();
            }
        }
        QString expected;
        for (const QChar c : received)
            expected += visibleName(c);
        QCOMPARE(names, expected);
    }

    // Scrolled up with the wheel, the reader stays on the same text while 1 MB arrives; at the
    // end each view follows the newest data, also far past 400 KB.
    void placeKeptWhileDataArrives_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("retrieve data") << int(WizardFlow::RetrieveData);
        QTest::newRow("data definition") << int(WizardFlow::DataDefinition);
    }

    void placeKeptWhileDataArrives()
    {
        QFETCH(int, page);
        Shown shown;
        QVERIFY(shown.open(WizardFlow::Page(page)));
        if (page == WizardFlow::DataDefinition)
            shown.wizard.model()->setFilterRule(plainMarkers("\x1b@", "\x1dVA\x03"));
        LiveTextView *view = viewOf(shown.wizard.currentPage());
        QVERIFY(view);
        QScrollBar *bar = view->verticalScrollBar();

        // Following: the last line is in view after every frame, past 400 KB.
        shown.feedInPieces(receipts(600 * 1024), 1024);
        QCOMPARE(bar->value(), bar->maximum());
        const int bottom = view->lineAt(QPoint(2, view->viewport()->height() - 4));
        QVERIFY2(bottom >= view->lineCount() - 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(bottom).arg(view->lineCount())));

        // Scrolled up by the reader: the same text stays at the top.
        wheel(view->viewport(), 30);
        QVERIFY(bar->value() < bar->maximum());
        const int place = bar->value();
        const QString top = topLine(view);
        const int topBlock = view->lineAt(QPoint(2, 2));
        shown.feedInPieces(receipts(1024 * 1024), 1024);
        QCOMPARE(bar->value(), place);
        QCOMPARE(topLine(view), top);
        QCOMPARE(view->lineAt(QPoint(2, 2)), topBlock);

        // Back at the end, it follows again.
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        shown.feedInPieces(receipts(64 * 1024), 1024);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Scrolled up, then the data cleared (a new connection, the device chosen again): the new
    // device's data is followed again, not its first receipt kept at the top.
    void clearedDataIsFollowedAgain_data() { placeKeptWhileDataArrives_data(); }

    void clearedDataIsFollowedAgain()
    {
        QFETCH(int, page);
        Shown shown;
        QVERIFY(shown.open(WizardFlow::Page(page)));
        LiveTextView *view = viewOf(shown.wizard.currentPage());
        QVERIFY(view);
        QScrollBar *bar = view->verticalScrollBar();
        shown.feedInPieces(receipts(64 * 1024), 1024);
        wheel(view->viewport(), 10);
        QVERIFY(bar->value() < bar->maximum());

        shown.wizard.model()->clearData();
        settled();
        shown.feedInPieces(receipts(64 * 1024), 1024);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // A selection made with the mouse survives arrivals in both views.
    void selectionSurvivesArrivals_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("retrieve data") << int(WizardFlow::RetrieveData);
        QTest::newRow("data definition") << int(WizardFlow::DataDefinition);
    }

    void selectionSurvivesArrivals()
    {
        QFETCH(int, page);
        Shown shown;
        QVERIFY(shown.open(WizardFlow::Page(page)));
        shown.wizard.model()->setFilterRule(plainMarkers("\x1b@", "\x1dVA\x03"));
        LiveTextView *view = viewOf(shown.wizard.currentPage());
        shown.feedInPieces(receipts(8 * 1024), 512);
        wheel(view->viewport(), 1000);
        QCOMPARE(view->verticalScrollBar()->value(), 0);

        drag(view->viewport(), QPoint(4, 8), QPoint(view->viewport()->width() - 20, 40));
        const QString selected = view->selectedText();
        QVERIFY(selected.size() > 10);
        shown.feedInPieces(receipts(64 * 1024), 700);
        QCOMPARE(view->selectedText(), selected);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // Stepping to another transaction with the arrows scrolls the raw panel so that its Start
    // marker is in view; arriving data then leave it there.
    void steppingShowsTheHighlight()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        WizardModel *model = shown.wizard.model();
        model->setFilterRule(plainMarkers("\x1b@", "\x1dVA\x03"));
        shown.feedInPieces(receipts(64 * 1024), 1024);
        auto *raw = shown.wizard.currentPage()->findChild<RawDataPanel *>();
        auto *filtered = shown.wizard.currentPage()->findChild<FilteredDataPanel *>();
        auto *next = filtered->findChild<QPushButton *>(QStringLiteral("NextTrans"));
        LiveTextView *view = viewOf(raw);
        QVERIFY(model->transactionList().size() > 20);

        const auto highlightInView = [&] {
            const auto document = TestSupport::shownDocument(view);
            const QStringList runs = boldBlueRuns(document.get());
            if (runs.isEmpty())
                return false;
            const int position = runs.first().left(runs.first().indexOf(':')).toInt();
            const QTextBlock block = document->findBlock(position);
            const int first = view->lineAt(QPoint(2, 2));
            const int last = view->lineAt(QPoint(2, view->viewport()->height() - 2));
            return block.blockNumber() >= first && block.blockNumber() <= last
                    && runs.first().endsWith(QLatin1String("<ESC>@"));
        };

        // The view follows the end and the panel the newest transaction; six steps back lie
        // above what the view shows.
        auto *previous = filtered->findChild<QPushButton *>(QStringLiteral("PrevTrans"));
        QCOMPARE(filtered->counterText(),
                 QStringLiteral("%1/%1").arg(model->transactionList().size()));
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(previous, Qt::LeftButton);
        QVERIFY(settled());
        QVERIFY(highlightInView());
        shown.feedInPieces(receipts(32 * 1024), 1024);
        QVERIFY(highlightInView());

        // Stepping back once more and on again shows each.
        QTest::mouseClick(previous, Qt::LeftButton);
        QVERIFY(settled());
        QVERIFY(highlightInView());
        for (int i = 0; i < 14; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(settled());
        QVERIFY(highlightInView());
    }

    // Past the cap each view says, in one line, that earlier data were discarded.
    void discardedDataAreNoted()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::RetrieveData));
        WizardModel *model = shown.wizard.model();
        ModelTestAccess::setDataCap(model->core(), 8 * 1024);
        model->setFilterRule(plainMarkers("\x1b@", "\x1dVA\x03"));
        shown.feedInPieces(receipts(4 * 1024), 1024);
        LiveTextView *received = viewOf(shown.wizard.currentPage());
        QVERIFY(!TestSupport::shownDocument(received)->firstBlock().text().startsWith(
                QLatin1String("Earlier")));

        shown.feedInPieces(receipts(40 * 1024), 1024);
        QVERIFY(model->bytesDiscarded() > 0);
        const QString note =
                QStringLiteral("Earlier data were discarded: the oldest %1 bytes received "
                               "are no longer kept.")
                        .arg(model->bytesDiscarded());
        QCOMPARE(TestSupport::shownDocument(received)->firstBlock().text(), note);

        shown.wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
        QVERIFY(settled());
        auto *raw = shown.wizard.currentPage()->findChild<RawDataPanel *>();
        QCOMPARE(TestSupport::shownDocument(viewOf(raw))->firstBlock().text(), note);
        const auto titleOf = [](FilteredDataPanel *panel) {
            return panel->findChildren<QLabel *>().first()->text();
        };
        auto *filtered = shown.wizard.currentPage()->findChild<FilteredDataPanel *>();
        QCOMPARE(titleOf(filtered), QStringLiteral("Filtered data (earlier data discarded)"));
        shown.wizard.pageFlow()->goTo(WizardFlow::Confirm);
        shown.feed(receipts(1024));
        QCOMPARE(titleOf(shown.wizard.currentPage()->findChild<FilteredDataPanel *>()),
                 QStringLiteral("Filtered data (earlier data discarded)"));
    }

    // Markers entered in the table show the transaction on the right in the raw text, even
    // though the view was following the end.
    void ruleEditShowsTheHighlight()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        shown.feedInPieces(receipts(64 * 1024), 1024);
        auto *raw = shown.wizard.currentPage()->findChild<RawDataPanel *>();
        auto *table = shown.wizard.currentPage()->findChild<FilterRuleTableWidget *>();
        LiveTextView *view = viewOf(raw);
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        emit table->ruleChanged(plainMarkers("\x1b@", "\x1dVA\x03"));
        QVERIFY(settled());
        const auto document = TestSupport::shownDocument(view);
        const QStringList runs = boldBlueRuns(document.get());
        QVERIFY(!runs.isEmpty());
        const int position = runs.first().left(runs.first().indexOf(':')).toInt();
        const int block = document->findBlock(position).blockNumber();
        QVERIFY(block >= view->lineAt(QPoint(2, 2)));
        QVERIFY(block <= view->lineAt(QPoint(2, view->viewport()->height() - 2)));
    }

    // The filtered panel renders its transaction only when that transaction or the rules change.
    void filteredPanelRendersOnlyWhatChanged()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        WizardModel *model = shown.wizard.model();
        model->setFilterRule(plainMarkers("[", "]"));
        auto *filtered = shown.wizard.currentPage()->findChild<FilteredDataPanel *>();
        auto *text = filtered->findChild<LiveTextView *>();
        QVERIFY(text);
        // Every rendering repaints the view; nothing else about it changes here.
        int renderings = 0;
        PaintCounter counter(text->viewport(), &renderings);

        // Two at once: the first is on show, not the newest, so arrivals leave it in place.
        shown.feed("[first][second]");
        QCOMPARE(text->toPlainText(), QStringLiteral("[first]"));
        QTRY_VERIFY(renderings > 0);
        QTest::qWait(100);
        const int afterFirst = renderings;
        for (int i = 0; i < 50; ++i)
            shown.feed("[more]junk");
        QTest::qWait(100);
        QCOMPARE(renderings, afterFirst);
        QCOMPARE(text->toPlainText(), QStringLiteral("[first]"));

        FilterRule rule = plainMarkers("[", "]");
        RuleEntry entry;
        entry.text = QStringLiteral("first");
        entry.action = RuleAction::Text;
        entry.replacement = QStringLiteral("1st");
        rule.rules = { entry };
        model->setFilterRule(rule);
        QCOMPARE(text->toPlainText(), QStringLiteral("[1st]"));
        QTRY_VERIFY(renderings > afterFirst);
    }
};

TARNWICK_TEST_MAIN(TestLiveViews)
#include "tst_liveviews.moc"

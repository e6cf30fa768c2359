// SPDX-License-Identifier: Apache-2.0
// The line-index view on its own: after arrivals, drops and resets it paints what a view made
// from scratch paints; selection and Copy are exact across many screens.

#include "model/notation.h"
#include "panels/findbar.h"
#include "panels/livetextview.h"
#include "support/modeltesting.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QToolButton>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

bool settled()
{
    QElapsedTimer clock;
    clock.start();
    while (LiveTextView::pendingRenders() > 0 && clock.elapsed() < 10000)
        QTest::qWait(1);
    QCoreApplication::processEvents();
    return LiveTextView::pendingRenders() == 0;
}

// Text in short and long lines with every kind of line end, cut anywhere.
QByteArray randomText(QRandomGenerator &random, int size, int longestRun = 9000)
{
    static const QByteArray pieces[] = { "TOTAL 3.50", "\r\n",       "\n",       "\r",
                                         "\x1b@",      "\t",         "  ",       "Grüße",
                                         "日本",       "\x1dVA\x03", "\xc2\x85", "\xe2\x80\x8b" };
    QByteArray bytes;
    while (bytes.size() < size) {
        if (random.bounded(40) == 0)
            bytes += QByteArray(1 + random.bounded(longestRun), 'x');
        else
            bytes += pieces[random.bounded(int(std::size(pieces)))];
    }
    return bytes;
}

// Each line shown, with its formats.
QStringList shownLines(const LiveTextView &view)
{
    QStringList lines;
    for (int line = 0; line < view.lineCount(); ++line) {
        QString shown = view.lineText(line);
        for (const QTextLayout::FormatRange &range : view.lineFormats(line)) {
            shown += QStringLiteral(" | %1+%2 %3 %4 %5")
                             .arg(range.start)
                             .arg(range.length)
                             .arg(range.format.foreground().color().name())
                             .arg(range.format.fontWeight())
                             .arg(range.format.fontItalic());
        }
        lines.append(shown);
    }
    return lines;
}

// The lines of the text from its first character on, as the view cuts them.
QStringList linesOf(const QString &text, int notation, QVector<bool> *ended = nullptr)
{
    const bool names = notation == LiveTextView::ControlNames;
    const bool display = notation == LiveTextView::DisplayText;
    QStringList lines;
    int from = 0;
    for (;;) {
        // A text of the view's own wraps long lines: only its line feeds end lines.
        const int feed = text.indexOf(QLatin1Char('\n'), from);
        const int end = display ? (feed < 0 ? -1 : feed + 1) : lineEnd(text, from, true);
        QString line = text.mid(from, (end < 0 ? text.size() : end) - from);
        if (display) {
            if (line.endsWith(QLatin1Char('\n'))) {
                line.chop(1);
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
            }
        } else if (!names) {
            if (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            if (line.endsWith(QLatin1Char('\r')) && end >= 0)
                line.chop(1);
        }
        QString shown;
        for (const QChar c : qAsConst(line)) {
            const QString name = !names && c == QLatin1Char('\t') ? QString() : visibleName(c);
            shown += name.isEmpty() ? QString(displayCharacter(c)) : name;
        }
        line = shown;
        lines.append(line);
        if (ended) {
            const QChar last = end > from ? text.at(end - 1) : QChar();
            ended->append(last == QLatin1Char('\n') || (last == QLatin1Char('\r') && !display));
        }
        if (end < 0)
            break;
        from = end;
    }
    return lines;
}

// What Copy gives for the whole text: a line the view broke for its length goes on without a
// line feed.
QString copiedText(const QString &text, int notation)
{
    QVector<bool> ended;
    const QStringList lines = linesOf(text, notation, &ended);
    QString copied;
    for (int line = 0; line < lines.size(); ++line) {
        if (line > 0 && ended.at(line - 1))
            copied += QLatin1Char('\n');
        copied += lines.at(line);
    }
    return copied;
}

// The view's three ways of showing the model: its text, with control names, as bytes.
void addViewModes()
{
    QTest::addColumn<int>("notation");
    QTest::addColumn<bool>("bytes");
    QTest::newRow("text") << int(LiveTextView::PlainText) << false;
    QTest::newRow("control names") << int(LiveTextView::ControlNames) << false;
    QTest::newRow("bytes") << int(LiveTextView::ControlNames) << true;
}

} // namespace

class TestLiveTextView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    // Random arrivals past a small cap, with a new encoding and a cleared capture now and then:
    // after each the view shows the lines of the text as cut from its start, with the formats
    // and the pixels of a view made afresh, wherever it is scrolled.
    void paintsWhatAFreshViewPaints_data() { addViewModes(); }

    void paintsWhatAFreshViewPaints()
    {
        QFETCH(int, notation);
        QFETCH(bool, bytes);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        ModelTestAccess::setDataCap(model->core(), 48 * 1024);
        model->setEncoding("UTF-8");
        LiveTextView live(model->core(), LiveTextView::Notation(notation), nullptr);
        live.resize(420, 220);
        live.setShowBytes(bytes);
        live.show();
        QVERIFY(QTest::qWaitForWindowExposed(&live));
        // Some bold blue ranges that move as the text changes.
        live.setHighlightSource([model] {
            QVector<LiveTextView::Range> ranges;
            const QString text = model->decodedData();
            for (int at = text.indexOf(QLatin1String("TOTAL")); at >= 0 && ranges.size() < 50;
                 at = text.indexOf(QLatin1String("TOTAL"), at + 1))
                ranges.append({ at, 8 });
            return ranges;
        });

        QRandomGenerator random(notation + 5);
        for (int step = 0; step < 160; ++step) {
            const int what = random.bounded(40);
            if (what == 0) {
                model->setEncoding(random.bounded(2) ? "ISO-8859-1" : "UTF-8");
            } else if (what == 1) {
                model->clearData();
            } else {
                const int size = random.bounded(6) == 0 ? 20000 + random.bounded(20000)
                                                        : random.bounded(600);
                emit wizard.dataRead(randomText(random, size));
            }
            if (random.bounded(3) == 0)
                continue; // several changes within one frame
            QVERIFY(settled());
            if (random.bounded(3) == 0)
                live.verticalScrollBar()->setValue(
                        random.bounded(live.verticalScrollBar()->maximum() + 1));

            LiveTextView fresh(model->core(), LiveTextView::Notation(notation), nullptr);
            fresh.setHighlightSource([model] {
                QVector<LiveTextView::Range> ranges;
                const QString text = model->decodedData();
                for (int at = text.indexOf(QLatin1String("TOTAL")); at >= 0 && ranges.size() < 50;
                     at = text.indexOf(QLatin1String("TOTAL"), at + 1))
                    ranges.append({ at, 8 });
                return ranges;
            });
            fresh.setShowBytes(bytes);
            fresh.resize(live.size());
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            fresh.catchUp();
            QCOMPARE(live.lineCount(), fresh.lineCount());
            QCOMPARE(shownLines(live), shownLines(fresh));

            if (!bytes) {
                QStringList expected = linesOf(model->decodedData(), notation);
                if (model->bytesDiscarded() > 0)
                    expected.prepend(live.lineText(0));
                QCOMPARE(live.toPlainText(), expected.join(QLatin1Char('\n')));
            }

            fresh.verticalScrollBar()->setValue(live.verticalScrollBar()->value());
            QCOMPARE(fresh.verticalScrollBar()->maximum(), live.verticalScrollBar()->maximum());
            // The text as painted; the frame shows focus, which only one window has.
            fresh.clearFocus();
            live.clearFocus();
            QCOMPARE(live.viewport()->grab().toImage(), fresh.viewport()->grab().toImage());
        }
    }

    // A selection made with Shift and the page keys over many screens, and one dragged with
    // the mouse past the bottom, copy exactly the lines they cover.
    void selectionCopiesExactlyAcrossScreens()
    {
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::ControlNames, nullptr);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += "line " + QByteArray::number(i) + (i % 7 ? "\r\n" : "\x1b@\n");
        emit wizard.dataRead(bytes);
        QVERIFY(settled());
        const QStringList all = view.toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(all.size(), 3001);

        QScrollBar *bar = view.verticalScrollBar();
        bar->setValue(100);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 6));
        QCOMPARE(view.firstVisibleLine(), 100);
        const int pages = 40;
        for (int i = 0; i < pages; ++i)
            QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
        const int lastLine = 100 + pages * bar->pageStep();
        QVERIFY(view.firstVisibleLine() > 100 + (pages - 1) * bar->pageStep() - bar->pageStep());
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringList(all.mid(100, lastLine - 100)).join(QLatin1Char('\n'))
                         + QLatin1Char('\n'));

        // Dragged from the top line to below the view: it scrolls, and the selection grows.
        bar->setValue(10);
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 6));
        const QPoint below(30, view.viewport()->height() + 20);
        QMouseEvent move(QEvent::MouseMove, below, view.viewport()->mapToGlobal(below),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTRY_VERIFY(view.firstVisibleLine() > 40);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, below);
        const QString dragged = view.selectedText();
        const QStringList draggedLines = dragged.split(QLatin1Char('\n'));
        QVERIFY(draggedLines.size() > 30);
        QCOMPARE(draggedLines.mid(0, draggedLines.size() - 1),
                 all.mid(10, draggedLines.size() - 1));
        QVERIFY(all.at(10 + draggedLines.size() - 1).startsWith(draggedLines.last()));

        // Select All copies everything shown, also what lies off the screen.
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), view.toPlainText());
    }

    // A text of the view's own, as the filtered panel shows a transaction: only line feeds end
    // lines, a carriage return alone shows by its name; each new text shows from its start, with
    // the lines, formats and pixels of a view made afresh; Select All copies all of it.
    void ownTextShowsWhatTheDisplayShows()
    {
        LiveTextView view(LiveTextView::DisplayText, nullptr);
        view.setPlaceholderText(QStringLiteral("Nothing yet"));
        view.resize(420, 220);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        LiveTextView bare(LiveTextView::DisplayText, nullptr);
        bare.resize(view.size());
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        view.clearFocus();
        bare.clearFocus();
        // The note is painted while there is no text.
        QVERIFY(view.viewport()->grab().toImage() != bare.viewport()->grab().toImage());
        QVERIFY(!view.canShowBytes());

        QRandomGenerator random(11);
        for (int round = 0; round < 6; ++round) {
            // Both within what the view wraps between words (largeOwnTextIsCutIntoLines has the
            // rest).
            const QByteArray bytes = randomText(random, round % 2 ? 300 : 40000, 1500);
            const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            view.setText(text);
            QVERIFY(settled());
            QCOMPARE(view.firstVisibleLine(), 0);
            QVERIFY(!view.hasSelection());
            QCOMPARE(view.toPlainText(),
                     linesOf(text, LiveTextView::DisplayText).join(QLatin1Char('\n')));

            LiveTextView fresh(LiveTextView::DisplayText, nullptr);
            fresh.setText(text);
            fresh.resize(view.size());
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            QCOMPARE(shownLines(view), shownLines(fresh));
            view.verticalScrollBar()->setValue(
                    random.bounded(view.verticalScrollBar()->maximum() + 1));
            fresh.verticalScrollBar()->setValue(view.verticalScrollBar()->value());
            fresh.clearFocus();
            view.clearFocus();
            QCOMPARE(view.viewport()->grab().toImage(), fresh.viewport()->grab().toImage());

            view.setFocus();
            QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(),
                     copiedText(text, LiveTextView::DisplayText));
        }
        const QString lone = QStringLiteral("a\rb\r\nc\td");
        view.setText(lone);
        QCOMPARE(view.lineCount(), 2);
        QCOMPARE(view.lineText(0), QStringLiteral("a<CR>b"));
        QCOMPARE(view.lineText(1), QStringLiteral("c\td"));
    }

    // A line far taller than the view (no line end for thousands of characters), followed:
    // its newest characters show at the bottom, where a click lands near the end of the text.
    void tallLastLineShowsItsEnd()
    {
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::PlainText, nullptr);
        view.resize(300, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        emit wizard.dataRead("first\n" + QByteArray("word ").repeated(800));
        QVERIFY(settled());
        QVERIFY(view.isFollowing());
        const QPoint bottom(view.viewport()->width() - 10, view.viewport()->height() - 8);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, bottom);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(view.selectedText().size() < 100, qPrintable(view.selectedText()));
    }

    // Texts a little longer than the view, in every view: the first character is reached by the
    // scroll bar, the wheel and Ctrl+Home, the last by Ctrl+End.
    void reachesBothEnds_data()
    {
        QTest::addColumn<int>("notation");
        QTest::addColumn<bool>("ownText");
        QTest::addColumn<QString>("text");
        const QString words = QStringLiteral("Item 18 NT$300 ").repeated(40); // 600 characters
        QString shortLines;
        for (int i = 0; i < 5; ++i)
            shortLines += QStringLiteral("line %1\n").arg(i);
        QString overAPage;
        for (int i = 0; i < 9; ++i)
            overAPage += QStringLiteral("TOTAL %1\n").arg(i);
        const struct
        {
            const char *name;
            QString text;
        } shapes[] = {
            { "long first line, short ones", words.left(240) + QLatin1Char('\n') + shortLines },
            { "just over a page", overAPage },
            { "long line, no line end", words },
            { "480 characters, no line end", words.left(480) },
        };
        const struct
        {
            const char *name;
            int notation;
            bool ownText;
        } views[] = {
            { "raw retrieve view", LiveTextView::PlainText, false },
            { "raw panel", LiveTextView::ControlNames, false },
            { "own text", LiveTextView::DisplayText, true },
        };
        for (const auto &view : views) {
            for (const auto &shape : shapes) {
                QTest::addRow("%s: %s", view.name, shape.name)
                        << view.notation << view.ownText << shape.text;
            }
        }
    }

    void reachesBothEnds()
    {
        QFETCH(int, notation);
        QFETCH(bool, ownText);
        QFETCH(QString, text);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        std::unique_ptr<LiveTextView> made;
        if (ownText)
            made = std::make_unique<LiveTextView>(LiveTextView::Notation(notation), nullptr);
        else
            made = std::make_unique<LiveTextView>(model->core(), LiveTextView::Notation(notation),
                                                  nullptr);
        LiveTextView &view = *made;
        view.resize(260, 150);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (ownText)
            view.setText(text);
        else
            emit wizard.dataRead(text.toUtf8());
        QVERIFY(settled());
        view.selectAll();
        const QString all = view.selectedText();
        QScrollBar *bar = view.verticalScrollBar();
        const QPoint topLeft(LiveTextView::TextMargin + 1, LiveTextView::TextMargin + 3);
        const QPoint bottomRight(view.viewport()->width() - 3, view.viewport()->height() - 3);
        // From the place clicked to the other end of the text, selected with the keys.
        const auto selectedFrom = [&view](const QPoint &point, Qt::Key toEnd) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::keyClick(&view, toEnd, Qt::ControlModifier | Qt::ShiftModifier);
            return view.selectedText();
        };
        const auto toTheEnd = [&] {
            QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
            QVERIFY(settled());
        };

        toTheEnd();
        QVERIFY2(bar->maximum() > 0, "the text does not fit: there is somewhere to scroll");
        QCOMPARE(selectedFrom(bottomRight, Qt::Key_Home), all);

        toTheEnd();
        bar->setValue(bar->minimum());
        QCOMPARE(selectedFrom(topLeft, Qt::Key_End), all);

        toTheEnd();
        for (int turn = 0; turn < 40 && bar->value() > bar->minimum(); ++turn) {
            QWheelEvent wheel(QPointF(topLeft), view.viewport()->mapToGlobal(topLeft), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(view.viewport(), &wheel);
        }
        QCOMPARE(selectedFrom(topLeft, Qt::Key_End), all);

        // Also right after Ctrl+End, before the view has shown the end.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(settled());
        QCOMPARE(selectedFrom(topLeft, Qt::Key_End), all);
        toTheEnd();
        QCOMPARE(selectedFrom(bottomRight, Qt::Key_Home), all);
    }

    // Following the end, a paint between two frames shows what the last frame knew, however
    // much arrived since: its cost is the lines on show, never the lines that came in between.
    void paintsTheLastFrameUntilTheNext_data() { addViewModes(); }

    void paintsTheLastFrameUntilTheNext()
    {
        QFETCH(int, notation);
        QFETCH(bool, bytes);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::Notation(notation), nullptr);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.clearFocus();
        QByteArray lines;
        for (int i = 0; i < 100; ++i)
            lines += "TOTAL " + QByteArray::number(i) + "\r\n";
        emit wizard.dataRead(lines);
        view.setShowBytes(bytes);
        QVERIFY(settled());
        QVERIFY(view.isFollowing());
        // All but the last line, which is still open and grows in place.
        const int line = view.fontMetrics().lineSpacing();
        const QRect settledPart(0, 0, view.viewport()->width(),
                                view.viewport()->height() - 3 * line);
        const QImage lastFrame = view.viewport()->grab(settledPart).toImage();
        const int linesShown = view.lineCount();

        QByteArray more;
        for (int i = 0; i < 20000; ++i)
            more += "SALE " + QByteArray::number(i) + "\r\n";
        emit wizard.dataRead(more);
        QVERIFY(LiveTextView::pendingRenders() > 0);
        QVERIFY(view.lineCount() > linesShown);
        QCOMPARE(view.viewport()->grab(settledPart).toImage(), lastFrame);

        // The next frame shows the newest.
        QVERIFY(settled());
        QVERIFY(view.viewport()->grab(settledPart).toImage() != lastFrame);
        QVERIFY(view.isFollowing());
    }

    // The memory cap crossed between two frames drops lines from the front: a paint before the
    // next frame still shows the last frame's lines, not the lines that now have their numbers
    // (far below the end, nothing at all), and the next frame shows the model's last lines.
    void capCrossedBetweenFramesKeepsTheEndOnShow_data() { paintsTheLastFrameUntilTheNext_data(); }

    void capCrossedBetweenFramesKeepsTheEndOnShow()
    {
        QFETCH(int, notation);
        QFETCH(bool, bytes);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        ModelTestAccess::setDataCap(model->core(), 48 * 1024);
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::Notation(notation), nullptr);
        view.resize(400, 200);
        view.setShowBytes(bytes);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.clearFocus();
        int next = 0;
        const auto receipt = [&next](int lines) {
            QByteArray bytes;
            for (int i = 0; i < lines; ++i)
                bytes += "SALE " + QByteArray::number(next++) + " TOTAL 3.50\r\n";
            return bytes;
        };
        // The cap crossed several times already, each frame on its own.
        for (int i = 0; i < 8; ++i) {
            emit wizard.dataRead(receipt(1000));
            QVERIFY(settled());
        }
        QVERIFY(model->bytesDiscarded() > 0);
        QVERIFY(view.isFollowing());
        const int line = view.fontMetrics().lineSpacing();
        const QRect settledPart(0, 0, view.viewport()->width(),
                                view.viewport()->height() - 3 * line);
        const QImage lastFrame = view.viewport()->grab(settledPart).toImage();

        // Many arrivals within one frame, the cap crossed among them.
        const qint64 discarded = model->bytesDiscarded();
        for (int i = 0; i < 30; ++i)
            emit wizard.dataRead(receipt(20));
        QVERIFY(model->bytesDiscarded() > discarded);
        QVERIFY(LiveTextView::pendingRenders() > 0);
        QCOMPARE(view.viewport()->grab(settledPart).toImage(), lastFrame);

        QVERIFY(settled());
        QVERIFY(view.isFollowing());
        LiveTextView fresh(model->core(), LiveTextView::Notation(notation), nullptr);
        fresh.resize(view.size());
        fresh.setShowBytes(bytes);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.catchUp();
        fresh.clearFocus();
        fresh.verticalScrollBar()->setValue(fresh.verticalScrollBar()->maximum());
        QCOMPARE(view.verticalScrollBar()->value(), fresh.verticalScrollBar()->value());
        const QImage newest = view.viewport()->grab().toImage();
        QCOMPARE(newest, fresh.viewport()->grab().toImage());
        QVERIFY(newest != lastFrame);
    }

    // Long lines wrap at the view's width: a text of the view's own (a transaction as the
    // display shows it) between words only, with no line end added; every view keeps a
    // control's name and a highlighted marker on one row.
    // A transaction of a receipt's size wraps between words; a huge one (a Start that nothing
    // closes, a stream without line ends) is cut into lines of MaxLineLength as the raw views
    // are, so that only what is on show is laid out.
    void largeOwnTextIsCutIntoLines_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("receipt") << 40 << 30 << false;
        QTest::newRow("a line longer than a wrap may be") << 5000 << 1 << true;
        QTest::newRow("more text than a wrap may hold") << 300 << 1000 << true;
    }

    void largeOwnTextIsCutIntoLines()
    {
        QFETCH(int, lineLength);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        QString line;
        while (line.size() < lineLength)
            line += QStringLiteral("word ");
        line.truncate(lineLength);
        QStringList all;
        for (int i = 0; i < lines; ++i)
            all << line;
        LiveTextView view(LiveTextView::DisplayText, nullptr);
        view.resize(400, 200);
        view.show();
        view.setText(all.join(QLatin1Char('\n')));
        if (cut) {
            QVERIFY(view.lineCount() > lines);
            QVERIFY(view.lineText(0).size() <= MaxLineLength);
            // The cut adds no line end to what is copied.
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), all.join(QLatin1Char('\n')));
        } else {
            QCOMPARE(view.lineCount(), lines);
            QVERIFY(view.lineRows(0).size() >= 1);
        }
    }

    void wrapKeepsWordsNamesAndMarkersWhole_data()
    {
        QTest::addColumn<int>("notation");
        QTest::addColumn<bool>("ownText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marker");
        const QString receipt =
                QStringLiteral("Item 18 NT$300 TOTAL 1,250.00 \x1b@SALE Qty 12 ").repeated(16);
        const QString packed = QStringLiteral("\x1b@MARKER1\x1dV\x03NT$300").repeated(30);
        QTest::newRow("own text, words")
                << int(LiveTextView::DisplayText) << true << receipt << QString();
        QTest::newRow("own text, no spaces")
                << int(LiveTextView::DisplayText) << true << packed << QStringLiteral("MARKER1");
        QTest::newRow("raw panel, no spaces")
                << int(LiveTextView::ControlNames) << false << packed << QStringLiteral("MARKER1");
        QTest::newRow("raw retrieve view, no spaces")
                << int(LiveTextView::PlainText) << false << packed << QString();
    }

    void wrapKeepsWordsNamesAndMarkersWhole()
    {
        QFETCH(int, notation);
        QFETCH(bool, ownText);
        QFETCH(QString, text);
        QFETCH(QString, marker);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        std::unique_ptr<LiveTextView> made;
        if (ownText)
            made = std::make_unique<LiveTextView>(LiveTextView::Notation(notation), nullptr);
        else
            made = std::make_unique<LiveTextView>(model->core(), LiveTextView::Notation(notation),
                                                  nullptr);
        LiveTextView &view = *made;
        if (!marker.isEmpty()) {
            // Every occurrence of the marker, as the panels highlight it.
            view.setHighlightSource([model, ownText, text, marker] {
                const QString shown = ownText ? text : model->decodedData();
                QVector<LiveTextView::Range> ranges;
                for (int at = shown.indexOf(marker); at >= 0; at = shown.indexOf(marker, at + 1))
                    ranges.append({ at, int(marker.size()) });
                return ranges;
            });
        }
        view.resize(333, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (ownText)
            view.setText(text);
        else
            emit wizard.dataRead(text.toUtf8());
        QVERIFY(settled());
        if (ownText && !text.contains(QLatin1Char('\n')))
            QCOMPARE(view.lineCount(), 1); // no line end the display does not have
        const bool words = text.contains(QLatin1Char(' '));
        int rows = 0;
        for (int line = 0; line < view.lineCount(); ++line) {
            const QStringList shown = view.lineRows(line);
            QCOMPARE(shown.join(QString()), view.lineText(line));
            rows += shown.size();
            for (int row = 0; row < shown.size(); ++row) {
                const QString &piece = shown.at(row);
                // Names whole: as many begin as end on each row.
                QCOMPARE(piece.count(QLatin1Char('<')), piece.count(QLatin1Char('>')));
                if (words && row + 1 < shown.size())
                    QVERIFY2(piece.endsWith(QLatin1Char(' ')), qPrintable(piece));
                if (!marker.isEmpty()) {
                    // The marker never runs from one row into the next.
                    for (int cut = 1; cut < marker.size(); ++cut) {
                        QVERIFY2(!(piece.endsWith(marker.left(cut)) && row + 1 < shown.size()
                                   && shown.at(row + 1).startsWith(marker.mid(cut))),
                                 qPrintable(piece));
                    }
                }
            }
        }
        QVERIFY2(rows > view.lineCount(), "long lines wrap");
    }

    // The memory cap drops the front while a stretch is selected: Copy gives what is left of it,
    // and nothing once all of it is gone.
    void selectionKeepsWhatTheCapLeaves_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("left");
        QTest::newRow("after the cut") << 1000 << 1200 << "whole";
        QTest::newRow("cut into") << 200 << 500 << "cut";
        QTest::newRow("cut into, selected backwards") << 500 << 200 << "cut";
        QTest::newRow("dropped whole") << 10 << 150 << "gone";
    }

    void selectionKeepsWhatTheCapLeaves()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, left);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        ModelTestAccess::setDataCap(model->core(), 4096);
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::PlainText, nullptr);
        view.resize(420, 220);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QByteArray lines;
        for (int i = 0; i < 440; ++i)
            lines += "L" + QByteArray::number(i).rightJustified(4, '0') + " abc\n";
        emit wizard.dataRead(lines.left(3800));
        QVERIFY(settled());
        view.setSelection(from, to);
        const QString before = model->decodedData();

        emit wizard.dataRead(lines.mid(3800));
        QVERIFY(settled());
        const int removed = int(model->bytesDiscarded()); // one byte a character here
        const int start = qMin(from, to);
        const int end = qMax(from, to);
        if (left == QLatin1String("whole"))
            QVERIFY(removed > 0 && removed <= start);
        else if (left == QLatin1String("cut"))
            QVERIFY(removed > start && removed < end);
        else
            QVERIFY(removed >= end);
        const QString kept = before.mid(start, end - start).mid(qMax(0, removed - start));
        QCOMPARE(view.selectedText(), kept);
        QCOMPARE(view.hasSelection(), !kept.isEmpty());
    }

    // The bytes view: offset (counted since the device was attached), hex and ASCII of 16 bytes
    // a row, the highlighted characters' bytes in bold blue; Ctrl+B back and forth.
    void showsTheBytes()
    {
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        ModelTestAccess::setDataCap(model->core(), 64);
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::ControlNames, nullptr);
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        emit wizard.dataRead("\x1b@SALE \xc3\xa9 1.00\r\n");
        view.setHighlightSource([] { return QVector<LiveTextView::Range>{ { 7, 1 } }; });
        QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(view.showsBytes());
        QVERIFY(settled());
        QCOMPARE(view.lineCount(), 1);
        // The text column shows each character at its first byte, controls as dots.
        QCOMPARE(view.lineText(0),
                 QStringLiteral("00000000  1B 40 53 41 4C 45 20 C3  A9 20 31 2E 30 30 0D 0A  "
                                ".@SALE \u00e9 1.00.."));
        // The "é" is two bytes: both marked in hex, the character once.
        QStringList marked;
        for (const QTextLayout::FormatRange &range : view.lineFormats(0)) {
            if (range.format.fontWeight() == QFont::Bold
                && range.format.foreground().color() == QColor(Qt::blue))
                marked.append(view.lineText(0).mid(range.start, range.length));
        }
        QCOMPARE(marked, (QStringList{ "C3", "\u00e9", "A9" }));

        // Past the cap the offsets go on from what was discarded.
        emit wizard.dataRead(QByteArray(100, 'x'));
        QVERIFY(settled());
        QVERIFY(model->bytesDiscarded() > 0);
        const qint64 firstKept = model->bytesDiscarded();
        const int firstRow =
                view.lineCount() - 1 - (firstKept + model->data().size() - 1) / 16 + firstKept / 16;
        QCOMPARE(view.lineText(firstRow).left(8),
                 QStringLiteral("%1").arg(firstKept / 16 * 16, 8, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(view.lineText(view.lineCount() - 1).left(8),
                 QStringLiteral("%1")
                         .arg((firstKept + model->data().size() - 1) / 16 * 16, 8, 16,
                              QLatin1Char('0'))
                         .toUpper());

        QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!view.showsBytes());
        QVERIFY(settled());
        QVERIFY(view.toPlainText().endsWith(QStringLiteral("xxxxxx")));
    }

    // The text column decodes with the chosen encoding: a character whose bytes run into the
    // next row shows on the row of its first byte, and every kept character shows once.
    void bytesShowTheDecodedText_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("UTF-8")
                               << QStringLiteral("\u65e5\u672c TOTAL \u00e9 \U0001F600 x");
        QTest::newRow("Shift_JIS") << QByteArray("SHIFT-JIS")
                                   << QStringLiteral("\u65e5\u672c\u8a9e TOTAL \uff76\uff85 12");
        QTest::newRow("Big5") << QByteArray("BIG5") << QStringLiteral("\u5c0f\u8a08 NT$235 \u5408");
        QTest::newRow("UTF-16") << QByteArray("UTF-16LE") << QStringLiteral("ab\u00e9\u65e5 c");
    }

    void bytesShowTheDecodedText()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding(encoding);
        LiveTextView view(model->core(), LiveTextView::ControlNames, nullptr);
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTextCodec *codec = QTextCodec::codecForName(encoding);
        QVERIFY(codec);
        QString sent;
        for (int i = 0; i < 6; ++i)
            sent += text;
        // In small pieces, as a serial port gives them.
        const QByteArray bytes = codec->fromUnicode(sent);
        for (int at = 0; at < bytes.size(); at += 5)
            emit wizard.dataRead(bytes.mid(at, 5));
        QCOMPARE(model->decodedData(), sent);
        view.setShowBytes(true);
        QVERIFY(settled());
        QString column;
        for (int row = 0; row < view.lineCount(); ++row)
            column += view.lineText(row).mid(60);
        column.remove(QLatin1Char(' '));
        QString expected = sent;
        expected.remove(QLatin1Char(' '));
        QCOMPARE(column, expected);
    }

    // A long search never holds the window: the text is read a slice at a time, the first
    // match shown while the count still grows; an expression runs line by line with the
    // markers' matching limit, says how many lines hit it, and cannot lift it.
    void findReadsInSlicesWithinLimits()
    {
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::ControlNames, nullptr);
        view.resize(500, 220);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QByteArray bytes;
        for (int i = 0; i < 200000; ++i)
            bytes +=
                    (i % 5000 == 2500 ? "*** VOID *** " : "line ") + QByteArray::number(i) + "\r\n";
        for (int i = 0; i < 12; ++i)
            bytes += QByteArray(30, 'a') + "c\r\n";
        emit wizard.dataRead(bytes);
        QVERIFY(settled());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = view.findBar();
        QLineEdit *edit = bar->editor();
        QTRY_VERIFY(edit->hasFocus());
        bar->expressionButton()->click();
        QTest::keyClicks(edit, QStringLiteral("VOID \\*+ \\d+"));
        // Turn by turn of the event loop, to see the first slice's result.
        QElapsedTimer waited;
        waited.start();
        while (!bar->status().contains(QLatin1String(" of ")) && waited.elapsed() < 20000)
            QCoreApplication::processEvents();
        const QRegularExpression growing(QStringLiteral("^1 of \u2265 (\\d+)\u2026$"));
        const QRegularExpressionMatch counted = growing.match(bar->status());
        QVERIFY2(counted.hasMatch(), qPrintable(bar->status()));
        QVERIFY(counted.captured(1).toInt() < 40);
        QCOMPARE(view.selectedText(), QStringLiteral("VOID *** 2500"));
        QVERIFY(bar->isSearching());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 60000);
        QCOMPARE(bar->status(), QStringLiteral("1 of 40"));

        edit->setText(QStringLiteral("VOID|(a+)+b"));
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 60000);
        QCOMPARE(
                bar->status(),
                QStringLiteral("1 of 40 (matching limit hit on 12 lines; the count may be short)"));

        edit->setText(QStringLiteral("(*LIMIT_MATCH=10000000)VOID|(a+)+b"));
        QTRY_VERIFY(!bar->isSearching());
        QVERIFY2(bar->status().startsWith(QLatin1String("Not an expression")),
                 qPrintable(bar->status()));
    }

    // Ctrl+F opens the find bar: a string in the notation, with and without case, a regular
    // expression, next and previous around the end, the count; the match selected and in view.
    void findsOverTheWholeText()
    {
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::ControlNames, nullptr);
        view.resize(500, 220);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += (i % 1000 == 500 ? "\x1b@Line " : "line ") + QByteArray::number(i) + "\r\n";
        emit wizard.dataRead(bytes);
        QVERIFY(settled());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = view.findBar();
        QVERIFY(bar->isVisible());
        QLineEdit *edit = bar->editor();
        QTRY_VERIFY(edit->hasFocus());
        const auto inView = [&view](const QString &what) {
            const int bottom = view.lineAt(QPoint(2, view.viewport()->height() - 2));
            for (int line = view.firstVisibleLine(); line <= bottom; ++line) {
                if (view.lineText(line).contains(what))
                    return true;
            }
            return false;
        };

        QTest::keyClicks(edit, QStringLiteral("line 2999"));
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("1 of 1"));
        QCOMPARE(view.selectedText(), QStringLiteral("line 2999"));
        QVERIFY(inView(QStringLiteral("line 2999")));

        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("<ESC>@"));
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("1 of 3"));
        QVERIFY(inView(QStringLiteral("<ESC>@Line 500")));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("2 of 3"));
        QVERIFY(inView(QStringLiteral("<ESC>@Line 1500")));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("1 of 3"));
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("3 of 3"));
        QVERIFY(inView(QStringLiteral("<ESC>@Line 2500")));
        QCOMPARE(view.selectedText(), QStringLiteral("<ESC>@"));

        edit->setText(QStringLiteral("LINE 25"));
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("1 of 111"));
        bar->caseButton()->click();
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("No matches"));
        bar->caseButton()->click();
        bar->expressionButton()->click();
        edit->setText(QStringLiteral("^line 29\\d\\d<CR>"));
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("No matches"));
        edit->setText(QStringLiteral("line 29\\d\\d<CR>"));
        QTRY_VERIFY(!bar->isSearching());
        QCOMPARE(bar->status(), QStringLiteral("1 of 100"));
        QCOMPARE(view.selectedText(), QStringLiteral("line 2900<CR>"));
        edit->setText(QStringLiteral("(line"));
        QTRY_VERIFY(!bar->isSearching());
        QVERIFY(bar->status().startsWith(QLatin1String("Not an expression")));

        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QTRY_VERIFY(view.hasFocus());
    }
};

TARNWICK_TEST_MAIN(TestLiveTextView)
#include "tst_livetextview.moc"

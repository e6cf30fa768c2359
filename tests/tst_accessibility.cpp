// SPDX-License-Identifier: Apache-2.0
// What a screen reader is given of a live view: the lines on show and the cursor's line as
// text, the cursor and the selection within them, lines by boundary, and a window that stays
// small however much text the view holds.

#include "panels/livetextaccessible.h"
#include "panels/livetextview.h"
#include "support/testmain.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QAccessible>
#include <QScrollBar>
#include <QtTest>

namespace {

bool settled()
{
    QElapsedTimer clock;
    clock.start();
    while (LiveTextView::pendingRenders() > 0 && clock.elapsed() < TestSupport::Patience)
        QTest::qWait(1);
    QCoreApplication::processEvents();
    return LiveTextView::pendingRenders() == 0;
}

QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// The lines the view shows from its first visible one to the one at its bottom edge.
QStringList linesOnShow(const LiveTextView &view)
{
    QStringList lines;
    const int last = view.lineAt(QPoint(0, view.viewport()->height() - 1));
    for (int line = view.firstVisibleLine(); line <= last; ++line)
        lines.append(view.lineText(line));
    return lines;
}

QAccessibleTextInterface *textOf(LiveTextView *view)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

QString wholeText(QAccessibleTextInterface *text)
{
    return text->text(0, text->characterCount());
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LiveTextAccessible::install(); }

    // The text is the lines on show; with the cursor far above, its line comes first. Offsets,
    // selections and lines by boundary are counted in that text and agree with the view's own.
    void windowCursorAndSelection()
    {
        LiveTextView view(LiveTextView::ControlNames, nullptr);
        view.setText(numberedLines(1000) + QStringLiteral("bell\a"));
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(settled());
        QAccessibleTextInterface *text = textOf(&view);
        QVERIFY(text != nullptr);
        QCOMPARE(QAccessible::queryAccessibleInterface(&view)->role(), QAccessible::EditableText);
        QVERIFY(linesOnShow(view).size() > 3);
        QCOMPARE(wholeText(text), linesOnShow(view).join(QLatin1Char('\n')));
        QVERIFY(wholeText(text).startsWith(QStringLiteral("line 0<LF>\nline 1<LF>")));
        QCOMPARE(text->cursorPosition(), 0);

        view.verticalScrollBar()->setValue(500);
        QCOMPARE(view.firstVisibleLine(), 500);
        const QStringList onShow = linesOnShow(view);
        QCOMPARE(wholeText(text), QStringLiteral("line 0<LF>\n") + onShow.join(QLatin1Char('\n')));
        QCOMPARE(text->cursorPosition(), 0);

        // The cursor inside line 502, three characters in, and a selection from line 501 on.
        const int line501 = int(numberedLines(501).size());
        const int line502 = int(numberedLines(502).size());
        view.setSelection(line502 + 3, line502 + 3);
        const int windowLine502 = onShow.mid(0, 2).join(QLatin1Char('\n')).size() + 1;
        QCOMPARE(wholeText(text).mid(windowLine502, 8), QStringLiteral("line 502"));
        QCOMPARE(text->cursorPosition(), windowLine502 + 3);
        QCOMPARE(text->selectionCount(), 0);
        view.setSelection(line501, line502 + 4);
        int start = -1;
        int end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(text->text(start, end), view.selectedText());
        QCOMPARE(view.selectedText(), QStringLiteral("line 501<LF>\nline"));

        text->textAtOffset(windowLine502 + 2, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(text->text(start, end).trimmed(), QStringLiteral("line 502<LF>"));
        text->textAfterOffset(windowLine502 + 2, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(text->text(start, end).trimmed(), QStringLiteral("line 503<LF>"));

        // Where a line is on the screen, and back: one line's band lies above the next one's.
        const QRect band502 = text->characterRect(windowLine502 + 2);
        const QRect band503 = text->characterRect(windowLine502 + 15);
        QVERIFY(!band502.isEmpty());
        QVERIFY(band503.top() >= band502.bottom());
        QVERIFY(QRect(view.viewport()->mapToGlobal(QPoint(0, 0)), view.viewport()->size())
                        .contains(band503));
        QCOMPARE(text->offsetAtPoint(band502.center()), windowLine502);
        QCOMPARE(text->offsetAtPoint(band503.center()), windowLine502 + 13);

        // What the reader sets, the view shows.
        text->setCursorPosition(windowLine502 + 6);
        QVERIFY(!view.hasSelection());
        QCOMPARE(view.cursorPlace().line, 502);
        QCOMPARE(view.cursorPlace().column, 6);
        text->setSelection(0, windowLine502, windowLine502 + 4);
        QCOMPARE(view.selectedText(), QStringLiteral("line"));
        text->removeSelection(0);
        QVERIFY(!view.hasSelection());

        // A name is one character of the text but several of what is read; the cursor
        // stays at its start.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        const int bell = int(numberedLines(1000).size()) + 4;
        view.setSelection(bell, bell);
        QCOMPARE(view.lineText(view.cursorPlace().line), QStringLiteral("bell<BEL>"));
        QCOMPARE(text->text(text->cursorPosition(), text->cursorPosition() + 5),
                 QStringLiteral("<BEL>"));
        text->setCursorPosition(text->cursorPosition() + 2);
        QCOMPARE(view.cursorPlace().column, 4);
    }

    // 64 MB of text: the reader gets the screen's lines, never the whole.
    void largeTextGivesABoundedWindow()
    {
        LiveTextView view(LiveTextView::PlainText, nullptr);
        const QString line = QString(79, QLatin1Char('x')) + QLatin1Char('\n');
        view.setText(line.repeated(64 * 1024 * 1024 / line.size()));
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(settled());
        QVERIFY(view.lineCount() > 800000);
        QAccessibleTextInterface *text = textOf(&view);
        QVERIFY(text != nullptr);
        const int count = text->characterCount();
        QVERIFY(count > 0);
        QCOMPARE(count, linesOnShow(view).join(QLatin1Char('\n')).size());
        QVERIFY2(count <= LiveTextAccessible::MaxLines * line.size(),
                 qPrintable(QString::number(count)));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QVERIFY(text->characterCount()
                <= 2 * linesOnShow(view).join(QLatin1Char('\n')).size() + line.size());
        QVERIFY(text->text(0, -1).startsWith(QString(79, QLatin1Char('x'))));
    }

    // A read-only view over the model: what arrives is read as it comes on screen, 8 MB at once
    // too, and the cursor the reader sets stays where the data go on growing.
    void arrivalsComeIntoTheWindow()
    {
        Wizard wizard(nullptr);
        WizardModel *model = wizard.model();
        model->setEncoding("UTF-8");
        LiveTextView view(model->core(), LiveTextView::PlainText, nullptr);
        view.setReadOnly(true);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QAccessibleTextInterface *text = textOf(&view);
        QVERIFY(text != nullptr);
        QVERIFY(QAccessible::queryAccessibleInterface(&view)->state().readOnly);

        emit wizard.dataRead("TOTAL 3.50\n");
        QVERIFY(settled());
        QCOMPARE(wholeText(text), QStringLiteral("TOTAL 3.50\n"));
        text->setCursorPosition(6);
        QCOMPARE(view.cursorPlace().column, 6);

        QByteArray lots;
        for (int i = 0; lots.size() < 8 * 1024 * 1024; ++i)
            lots += "receipt line " + QByteArray::number(i) + '\n';
        emit wizard.dataRead(lots);
        QVERIFY(settled());
        view.followEnd();
        QVERIFY(settled());
        // The cursor's line, then the newest lines at the bottom of the view.
        const QStringList onShow = linesOnShow(view);
        QVERIFY(onShow.size() > 3);
        QCOMPARE(wholeText(text), QStringLiteral("TOTAL 3.50\n") + onShow.join(QLatin1Char('\n')));
        QVERIFY(onShow.at(onShow.size() - 2).startsWith(QStringLiteral("receipt line ")));
        QCOMPARE(text->cursorPosition(), 6);
    }
};

TARNWICK_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

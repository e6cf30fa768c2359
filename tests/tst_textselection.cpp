// SPDX-License-Identifier: Apache-2.0
#include "model/modelchange.h"
#include "model/modelcore.h"
#include "panels/textselection.h"
#include "support/modeltesting.h"
#include "support/rulesets.h"
#include "support/testmain.h"

#include <QtTest>

namespace {

// Lines of ten characters, numbered: "L0000 abc\n".
QByteArray lines(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i < to; ++i)
        bytes += "L" + QByteArray::number(i).rightJustified(4, '0') + " abc\n";
    return bytes;
}

// The characters a selection covers in today's text.
QString covered(const TextSelection &selection, const QString &text)
{
    const int from = selection.relative(selection.selectionStart(), text.size());
    const int to = selection.relative(selection.selectionEnd(), text.size());
    return text.mid(from, to - from);
}

enum class Step { Append, AppendPastTheCap, ChangeRules, Clear, ChangeEncoding };

} // namespace

Q_DECLARE_METATYPE(Step)

// The selection follows the model's own change records: a real core with a small cap.
class TestTextSelection : public QObject
{
    Q_OBJECT

private slots:
    void followsTheChangeRecord_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Step>("step");
        // What is left of the selection: "whole", "cut" (its beginning dropped), "gone",
        // "reset" (the text is new).
        QTest::addColumn<QString>("left");

        QTest::newRow("appended") << 100 << 150 << Step::Append << "whole";
        QTest::newRow("appended, backwards") << 150 << 100 << Step::Append << "whole";
        QTest::newRow("front dropped before it") << 600 << 640 << Step::AppendPastTheCap << "whole";
        QTest::newRow("front dropped into it") << 100 << 150 << Step::AppendPastTheCap << "cut";
        QTest::newRow("front dropped into it, backwards")
                << 150 << 100 << Step::AppendPastTheCap << "cut";
        QTest::newRow("front dropped past it") << 10 << 100 << Step::AppendPastTheCap << "gone";
        QTest::newRow("rules changed") << 10 << 100 << Step::ChangeRules << "whole";
        QTest::newRow("cleared") << 600 << 640 << Step::Clear << "reset";
        QTest::newRow("encoding changed") << 600 << 640 << Step::ChangeEncoding << "reset";
    }

    void followsTheChangeRecord()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Step, step);
        QFETCH(QString, left);

        ModelCore core;
        ModelTestAccess::setDataCap(&core, 1000);
        core.setEncoding("UTF-8");
        core.appendData(lines(0, 90));
        TextSelection selection;
        selection.select(from, to);
        const QString before = core.decodedData();
        const QString wanted = before.mid(qMin(from, to), qAbs(to - from));
        TestSupport::ChangeLog log(&core);
        QObject::connect(&core, &ModelCore::changed, &core,
                         [&selection](const ModelChange &change) { selection.apply(change); });

        switch (step) {
        case Step::Append:
            core.appendData(lines(90, 95));
            break;
        case Step::AppendPastTheCap:
            core.appendData(lines(90, 110));
            break;
        case Step::ChangeRules:
            core.setFilterRule(TestSupport::stringMarkers("L0003", "abc"));
            break;
        case Step::Clear:
            core.clearData();
            break;
        case Step::ChangeEncoding:
            core.setEncoding("ISO-8859-1");
            break;
        }
        QVERIFY(log.count() > 0);
        const QString after = core.decodedData();
        const int removed = log.last().textReset ? 0 : log.last().removedFront;

        if (left == QLatin1String("reset")) {
            QVERIFY(log.last().textReset);
            QVERIFY(!selection.hasSelection());
            QCOMPARE(selection.shift(), qint64(0));
            QCOMPARE(selection.relative(selection.cursor(), after.size()), 0);
            return;
        }
        QVERIFY(!log.last().textReset);
        QCOMPARE(selection.shift(), qint64(removed));
        // The ends keep their characters; what was dropped is no longer selected.
        const int start = qMin(from, to);
        const int end = qMax(from, to);
        if (step == Step::AppendPastTheCap)
            QVERIFY(removed > 0);
        if (left == QLatin1String("whole"))
            QVERIFY(removed <= start);
        else if (left == QLatin1String("cut"))
            QVERIFY(removed > start && removed < end);
        else
            QVERIFY(removed >= end);
        const QString kept = wanted.mid(qMax(0, removed - start));
        QCOMPARE(covered(selection, after), kept);
        QCOMPARE(selection.hasSelection(), !kept.isEmpty());
        // The cursor stays at its end of the selection, or at the first character kept.
        QCOMPARE(selection.cursor(), qMax<qint64>(to, removed));
    }

    // Select All takes the note above the text too, and keeps it while the front goes.
    void selectAllKeepsTheNote()
    {
        TextSelection selection;
        selection.selectAll(900);
        selection.dropFront(350);
        QCOMPARE(selection.anchor(), TextSelection::NotePosition);
        QCOMPARE(selection.relative(selection.cursor(), 550), 550);
        QCOMPARE(selection.relative(selection.anchor(), 550), 0);
    }

    // Where a line of today's text is selected, after the front was dropped twice.
    void selectedInLines_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("selectedFrom");
        QTest::addColumn<int>("selectedTo");
        QTest::addColumn<bool>("cursorHere");

        // The text had lost 30 characters; the selection is [20, 45) of today's text, the
        // cursor at 45.
        QTest::newRow("before") << 0 << 10 << 0 << 0 << false;
        QTest::newRow("its beginning") << 10 << 30 << 20 << 30 << false;
        QTest::newRow("inside") << 30 << 40 << 30 << 40 << false;
        QTest::newRow("its end, the cursor") << 40 << 50 << 40 << 45 << true;
        QTest::newRow("after") << 50 << 60 << 50 << 50 << false;
    }

    void selectedInLines()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, selectedFrom);
        QFETCH(int, selectedTo);
        QFETCH(bool, cursorHere);

        TextSelection selection;
        selection.select(40, 65);
        selection.dropFront(10);
        selection.dropFront(10);
        QCOMPARE(selection.selectedIn(start, end), qMakePair(selectedFrom, selectedTo));
        QCOMPARE(selection.cursorIn(start, end, false), cursorHere);
    }

    // A cursor at the very end of the text is on the last line, and on no other.
    void cursorAtTheEnd()
    {
        TextSelection selection;
        selection.moveCursor(selection.absolute(50), false);
        QVERIFY(!selection.cursorIn(40, 50, false));
        QVERIFY(selection.cursorIn(40, 50, true));
        selection.dropFront(20);
        QVERIFY(selection.cursorIn(20, 30, true));
    }
};

TARNWICK_TEST_MAIN(TestTextSelection)
#include "tst_textselection.moc"

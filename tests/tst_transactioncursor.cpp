// SPDX-License-Identifier: Apache-2.0
#include "model/modelcore.h"
#include "model/transactioncounts.h"
#include "model/transactioncursor.h"
#include "support/modeltesting.h"
#include "support/rulesets.h"
#include "support/testmain.h"

#include <QtTest>

using TestSupport::marker;
using TestSupport::rule;
using TestSupport::ruleSet;
using TestSupport::stringMarkers;

namespace {

// "[t00][t01]...": one five-byte transaction per number.
QByteArray numbered(int from, int to)
{
    // Both ends are included: 0 to 15 gives 16 transactions, 80 bytes. The padding to two digits
    // keeps each one at five bytes, which the byte arithmetic of the cap rows relies on; from 100
    // on a number would make it six.
    QByteArray bytes;
    for (int i = from; i <= to; ++i)
        bytes += "[t" + QByteArray::number(i).rightJustified(2, '0') + "]";
    return bytes;
}

// What a view of the cursor shows: position and total, how many come after, whether newer
// ones arrived behind it or it took the newest up, the text, the counts.
QString state(const TransactionCursor &cursor, bool followed)
{
    // The position is one-based for reading: index 1 of four transactions gives "2/4 later=2". An
    // empty list gives "0/0", without asking for an index.
    QString text = QStringLiteral("%1/%2 later=%3")
                           .arg(cursor.isEmpty() ? 0 : cursor.currentIndex() + 1)
                           .arg(cursor.count())
                           .arg(cursor.laterCount());
    // The words come in a fixed order, newer before follow before canceled, because the rows
    // compare the whole string.
    if (cursor.newerArrived())
        text += QStringLiteral(" newer");
    if (followed)
        text += QStringLiteral(" follow");
    if (cursor.isCanceled())
        text += QStringLiteral(" canceled");
    // The summary is asked for only when something has been counted, so an empty list reads "{}".
    // An open piece counts here too, though it has no place in the position and total above.
    const TransactionCounts counts = cursor.counts();
    // Text and summary go in through one arg() call with two arguments. Chained calls would look
    // for a place marker inside the shown text as well, should it hold a percent sign and a digit.
    return text
            + QStringLiteral(" \"%1\" {%2}")
                      .arg(cursor.displayText(), counts.total() > 0 ? counts.summary() : QString());
}

} // namespace

// The cursor over the model's transactions, fed by nothing but the change record: where it
// stands, what comes after, the running counts and the shown text, over arrivals, steps, the
// memory cap, rule and encoding changes.
class TestTransactionCursor : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the two by name: the function ending in _data fills the table, then
    // followsTheRecord runs once for each row.
    void followsTheRecord_data();
    void followsTheRecord();
    void textMadeOnlyWhenItMayHaveChanged();
};

void TestTransactionCursor::followsTheRecord_data()
{
    // Each step one operation: "feed BYTES", "feedn FROM TO" (numbered transactions), "show
    // N", "rules START END [CANCELED]", "ignore TEXT" (the rules [ ] with one Ignore rule),
    // "encoding NAME", "cap BYTES", "clear"; after each, the state it leaves.
    QTest::addColumn<QStringList>("steps");
    // Entry i of this list is the state expected right after entry i of the steps, so both need
    // the same length.
    QTest::addColumn<QStringList>("states");

    // The first transaction in an empty list is put on show without counting as followed; the
    // later ones replace the newest and do. The unfinished "[4" adds "1 open" to the counts, but
    // the total stays at 3.
    QTest::newRow("the newest taken up as it arrives")
            << QStringList{ "rules [ ]", "feed [1]", "feed [2]", "feed [3][4" }
            << QStringList{ "0/0 later=0 \"\" {}", "1/1 later=0 \"[1]\" {1 complete}",
                            "2/2 later=0 follow \"[2]\" {2 complete}",
                            "3/3 later=0 follow \"[3]\" {3 complete, 1 open}" };
    // Three arriving at once in an empty list put the first on show, not the newest, and the two
    // behind it are no "newer". Once set, that mark survives the step to index 2, since "[4]"
    // still comes after; it goes at the last one, index 5, from where the next arrival is followed
    // again.
    QTest::newRow("an older one stays; the counter counts what comes after it")
            << QStringList{ "rules [ ]", "feed [1][2][3]", "show 0", "feed [4]",
                            "show 2",    "feed [5][6]",    "show 5", "feed [7]" }
            << QStringList{ "0/0 later=0 \"\" {}",
                            "1/3 later=2 \"[1]\" {3 complete}",
                            "1/3 later=2 \"[1]\" {3 complete}",
                            "1/4 later=3 newer \"[1]\" {4 complete}",
                            "3/4 later=1 newer \"[3]\" {4 complete}",
                            "3/6 later=3 newer \"[3]\" {6 complete}",
                            "6/6 later=0 \"[6]\" {6 complete}",
                            "7/7 later=0 follow \"[7]\" {7 complete}" };
    // With three transactions the valid indexes are 0 to 2, so 99 ends at 2 and -4 at 0.
    QTest::newRow("steps clamp at the ends")
            << QStringList{ "rules [ ]", "feed [1][2][3]", "show 99", "show -4" }
            << QStringList{ "0/0 later=0 \"\" {}", "1/3 later=2 \"[1]\" {3 complete}",
                            "3/3 later=0 \"[3]\" {3 complete}",
                            "1/3 later=2 \"[1]\" {3 complete}" };
    // With the End "3]" alone the kept text gives one transaction, so index 1 is clamped to 0.
    // Going back to the first rules leaves it at 0: the earlier place is not remembered. The rules
    // without a match empty the list, and the next ones start at the first. The newer mark goes
    // with the first rule change, though three come after.
    QTest::newRow("a rule change keeps the place, clamped, and is no arrival")
            << QStringList{ "rules [ ]",  "feed [1][2][3]", "show 1",    "feed [4]",
                            "rules - 3]", "rules [ ]",      "rules - X", "rules [ ]" }
            << QStringList{ "0/0 later=0 \"\" {}",
                            "1/3 later=2 \"[1]\" {3 complete}",
                            "2/3 later=1 \"[2]\" {3 complete}",
                            "2/4 later=2 newer \"[2]\" {4 complete}",
                            "1/1 later=0 \"[1][2][3]\" {1 complete}",
                            "1/4 later=3 \"[1]\" {4 complete}",
                            "0/0 later=0 \"\" {}",
                            "1/4 later=3 \"[1]\" {4 complete}" };
    // The open "[c" is counted before it is in the list. The Start of "[d]" closes it, so the
    // total goes from 2 to 4 while "1 open" stays. Without a Start marker, "[c[d]" becomes one
    // complete transaction, "b]" no longer lacks anything and the "[" of "[]" is content, which
    // makes four complete and one canceled.
    QTest::newRow("kinds counted as they come and as a piece is closed later")
            << QStringList{ "rules [ ] X", "feed [a]", "feed b][c",  "feed [d]",
                            "feed [eX[]",  "show 1",   "rules - ] X" }
            << QStringList{ "0/0 later=0 \"\" {}",
                            "1/1 later=0 \"[a]\" {1 complete}",
                            "2/2 later=0 follow \"b]\" {1 complete, 1 without Start, 1 open}",
                            "4/4 later=0 follow \"[d]\" {2 complete, 1 without Start, 1 open}",
                            "6/6 later=0 follow \"[]\" "
                            "{2 complete, 1 canceled, 1 without Start, 1 open, 1 empty}",
                            "2/6 later=4 \"b]\" "
                            "{2 complete, 1 canceled, 1 without Start, 1 open, 1 empty}",
                            "2/5 later=3 \"b]\" {4 complete, 1 canceled}" };
    // The second step replaces the Ignore rule instead of adding one: "[cxd]" reads "[cd]" while x
    // is ignored and "[cx]" once only d is. The cut is the same, so the place and the counts stay.
    QTest::newRow("the rules shape the text; a rule change makes it again")
            << QStringList{ "ignore x", "feed [axb][cxd]", "show 1", "ignore d" }
            << QStringList{ "0/0 later=0 \"\" {}", "1/2 later=1 \"[ab]\" {2 complete}",
                            "2/2 later=0 \"[cd]\" {2 complete}",
                            "2/2 later=0 \"[cx]\" {2 complete}" };
    // Without its x, "[ x x]" has only blanks left between the markers and counts as empty, like
    // "[x]". Ignoring b leaves "[a]" of "[ab]", which is still complete, so all three count as
    // such.
    QTest::newRow("a slip the rules leave blank counts as empty, as the proposal counts it")
            << QStringList{ "ignore x", "feed [x][ab][ x x]", "ignore y", "ignore b", "feed [c]" }
            << QStringList{ "0/0 later=0 \"\" {}", "1/3 later=2 \"[]\" {1 complete, 2 empty}",
                            "1/3 later=2 \"[x]\" {3 complete}", "1/3 later=2 \"[x]\" {3 complete}",
                            "1/4 later=3 newer \"[x]\" {4 complete}" };
    // The count tells of the canceled transaction as soon as it arrives; the word in the state
    // appears only once that one is on show.
    QTest::newRow("canceled on show")
            << QStringList{ "rules [ ] }", "feed [sale][void}", "show 1" }
            << QStringList{ "0/0 later=0 \"\" {}",
                            "1/2 later=1 \"[sale]\" {1 complete, 1 canceled}",
                            "2/2 later=0 canceled \"[void}\" {1 complete, 1 canceled}" };
    // The feed step sends the accented letter as the single byte E9. Alone that is not valid UTF-8
    // and shows as the replacement character; read as ISO-8859-1 it is the letter. As with a rule
    // change, the new cut clears the newer mark.
    QTest::newRow("an encoding change cuts anew, the place kept")
            << QStringList{ "rules [ ]", "feed [1][\u00e9][3]", "show 1", "feed [4]",
                            "encoding ISO-8859-1" }
            << QStringList{ "0/0 later=0 \"\" {}", "1/3 later=2 \"[1]\" {3 complete}",
                            "2/3 later=1 \"[\ufffd]\" {3 complete}",
                            "2/4 later=2 newer \"[\ufffd]\" {4 complete}",
                            "2/4 later=2 \"[\u00e9]\" {4 complete}" };
    // 100 bytes kept at most: twenty transactions of five bytes; past it the oldest go, down to
    // three quarters of the cap.
    QTest::newRow("the cap drops older ones: the one on show stays on show")
            << QStringList{ "cap 100", "rules [ ]", "feedn 0 15", "show 10", "feedn 16 21" }
            << QStringList{ "0/0 later=0 \"\" {}", "0/0 later=0 \"\" {}",
                            "1/16 later=15 \"[t00]\" {16 complete}",
                            "11/16 later=5 \"[t10]\" {16 complete}",
                            "4/15 later=11 newer \"[t10]\" {15 complete}" };
    // 80 bytes and 30 more make 110, past the cap of 100, so the list goes down to 75 bytes: the
    // fifteen from t07 to t21. Index 2 was t02, one of the seven dropped, and the place falls to
    // index 0. In the row above, t10 moves from index 10 to 3 instead.
    QTest::newRow("the cap drops the one on show: the oldest kept one")
            << QStringList{ "cap 100", "rules [ ]", "feedn 0 15", "show 2", "feedn 16 21" }
            << QStringList{ "0/0 later=0 \"\" {}", "0/0 later=0 \"\" {}",
                            "1/16 later=15 \"[t00]\" {16 complete}",
                            "3/16 later=13 \"[t02]\" {16 complete}",
                            "1/15 later=14 newer \"[t07]\" {15 complete}" };
    // Dropping and arriving happen in one feed, and the cursor still ends on the last one: t21 at
    // index 14 of fifteen.
    QTest::newRow("the cap drops older ones while the newest is followed")
            << QStringList{ "cap 100", "rules [ ]", "feedn 0 15", "show 15", "feedn 16 21" }
            << QStringList{ "0/0 later=0 \"\" {}", "0/0 later=0 \"\" {}",
                            "1/16 later=15 \"[t00]\" {16 complete}",
                            "16/16 later=0 \"[t15]\" {16 complete}",
                            "15/15 later=0 follow \"[t21]\" {15 complete}" };
    // After the clear, the next arrival is treated like the first ever: it is put on show with
    // neither newer nor follow.
    QTest::newRow("a new device empties the list")
            << QStringList{ "rules [ ]", "feed [1][2]", "clear", "feed [3]" }
            << QStringList{ "0/0 later=0 \"\" {}", "1/2 later=1 \"[1]\" {2 complete}",
                            "0/0 later=0 \"\" {}", "1/1 later=0 \"[3]\" {1 complete}" };
}

void TestTransactionCursor::followsTheRecord()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    // A row with fewer states than steps would make states.at(i) run past the end below.
    QCOMPARE(steps.size(), states.size());

    ModelCore core;
    core.setEncoding("UTF-8");
    // Declared after the core and so destroyed before it, as the cursor is given a pointer to it.
    TransactionCursor cursor(&core);
    // Set while the changed signal is being handled and reset before each step. The "or" keeps it
    // set if a later signal of the same step finds the cursor no longer following.
    bool followed = false;
    connect(&cursor, &TransactionCursor::changed, this,
            [&] { followed = followed || cursor.isFollowingNewest(); });

    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &what = words.at(0);
        // Everything after the first blank, uncut, so that "feed [x][ab][ x x]" keeps its inner
        // blanks; the split words would lose them. For "clear" it is empty.
        const QString argument = step.mid(what.size() + 1);
        followed = false;
        if (what == QLatin1String("feed")) {
            core.appendData(argument.toLatin1());
        } else if (what == QLatin1String("feedn")) {
            core.appendData(numbered(words.at(1).toInt(), words.at(2).toInt()));
        } else if (what == QLatin1String("show")) {
            cursor.show(argument.toInt());
        } else if (what == QLatin1String("rules")) {
            // "-" holds the place of a marker that is not set, as in "rules - ]", which has no
            // Start. value() gives an empty string for a word past the end, so the Canceled marker
            // can be left out.
            auto word = [&](int at) {
                const QString text = words.value(at);
                return text == QLatin1String("-") ? QString() : text;
            };
            core.setFilterRule(stringMarkers(word(1), word(2), word(3)));
        } else if (what == QLatin1String("ignore")) {
            core.setFilterRule(
                    stringMarkers("[", "]", QString(), { rule(RuleAction::Ignore, argument) }));
        } else if (what == QLatin1String("encoding")) {
            core.setEncoding(argument.toLatin1());
        } else if (what == QLatin1String("cap")) {
            ModelTestAccess::setDataCap(&core, argument.toLongLong());
        } else if (what == QLatin1String("clear")) {
            core.clearData();
        } else {
            // A mistyped step fails the row instead of passing as one that does nothing.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QCOMPARE(state(cursor, followed), states.at(i));
        // The running totals are the counts of the whole text cut from scratch, as the proposal
        // and tarnwick-check count them.
        const FilterRule now = core.filterRule();
        // Run after each step, so counts kept up while pieces arrive, close or are dropped at the
        // cap must agree with a fresh count of the text still held.
        QVERIFY2(cursor.counts()
                         == TransactionCounts::withRules(
                                 core.decodedData(), now.markers,
                                 extractTransactions(core.decodedData(), now.markers), now.rules),
                 qPrintable(step));
    }
}

// One transaction may be the whole kept text: the shown text is made again only when another
// one is shown or the shown one may have changed, never for arrivals behind it.
void TestTransactionCursor::textMadeOnlyWhenItMayHaveChanged()
{
    ModelCore core;
    core.setEncoding("UTF-8");
    core.setFilterRule(stringMarkers("[", "]"));
    TransactionCursor cursor(&core);
    core.appendData("[1][2]");
    cursor.show(0);
    // Taken before displayText() is first called: the comparisons below also show that reading the
    // text does not raise the version.
    const quint64 first = cursor.textVersion();
    QCOMPARE(cursor.displayText(), QStringLiteral("[1]"));
    core.appendData("[3]");
    core.appendData("[4]");
    QCOMPARE(cursor.textVersion(), first);
    // Showing the index already on show is no change either.
    cursor.show(0);
    QCOMPARE(cursor.textVersion(), first);
    cursor.show(1);
    QCOMPARE(cursor.displayText(), QStringLiteral("[2]"));
    QVERIFY(cursor.textVersion() > first);
    // The newest grows while on show: made again.
    cursor.show(3);
    const quint64 onNewest = cursor.textVersion();
    // An open piece is not in the list yet, so "[4]" stays on show. Only the closing "x]" makes
    // the fifth transaction, which is then taken up as the newest.
    core.appendData("[5");
    QCOMPARE(cursor.displayText(), QStringLiteral("[4]"));
    core.appendData("x]");
    QCOMPARE(cursor.displayText(), QStringLiteral("[5x]"));
    QVERIFY(cursor.textVersion() > onNewest);
    // refresh() reads the list again and keeps the place.
    cursor.show(2);
    // Five transactions are in the list now, so a refresh that started over at the first or jumped
    // to the newest would show "[1]" or "[5x]" below.
    cursor.refresh();
    QCOMPARE(cursor.currentIndex(), 2);
    QCOMPARE(cursor.displayText(), QStringLiteral("[3]"));
    QVERIFY(!cursor.newerArrived());
}

TARNWICK_TEST_MAIN(TestTransactionCursor)
#include "tst_transactioncursor.moc"

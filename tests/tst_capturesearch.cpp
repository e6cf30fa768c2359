// SPDX-License-Identifier: Apache-2.0
// The find bar's search over a capture file finds what the same search finds in the decoded
// text, each match at its line and column: plain and as an expression, with and without case,
// only before the end it is given, the first and the last matches kept and every one counted.

#include "model/capturelineindex.h"
#include "model/notation.h"
#include "model/streamdecoder.h"
#include "panels/capturesearch.h"
#include "panels/textsearch.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(CaptureMatch)

class TestCaptureSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot of the same name once for each row that its _data slot adds, so each
    // row gets a fresh index and search.
    void findsWhatTheTextHolds_data();
    void findsWhatTheTextHolds();
    void keepsTheEndsCountsTheRest();
    void refusesABrokenExpression();
    void newSearchGivesUpTheOld();

private:
    // Shared by the tests that need a file. Each of them writes under its own name, and the
    // directory is removed with the test object.
    QTemporaryDir dir;
};

using TestSupport::writeFile;

namespace {

// The seed fixes the random choices, so a seed and count give the same bytes on every run. Each
// receipt holds the word TOTAL exactly once, which newSearchGivesUpTheOld counts on.
QByteArray receipts(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    const QStringList items = { QStringLiteral("Coffee"), QStringLiteral("coffee beans"),
                                QStringLiteral("*** VOID ***"), QStringLiteral("Café crème"),
                                QStringLiteral("Tea") };
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("RECEIPT %1\r\n").arg(i);
        const int lines = 1 + int(random.bounded(6u));
        for (int l = 0; l < lines; ++l)
            text += items.at(int(random.bounded(uint(items.size()))))
                    + QStringLiteral("  %1\r\n").arg(random.bounded(1000u));
        // About one receipt in ten gets 600 dashes run straight into "coffee", the only place
        // where the row with -{500}c can match. This line ends in a bare line feed, unlike the
        // others.
        if (random.bounded(10u) == 0)
            text += QString(600, QLatin1Char('-')) + QStringLiteral("coffee\n");
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the d would become part of \x1b. No line end follows these bytes, so the next receipt's
        // heading comes directly after them.
        text += QStringLiteral("TOTAL\r\n\x1b"
                               "d\x03");
    }
    return text.toUtf8();
}

// Every match of the find bar's search over the whole text, at its line and column.
QVector<CaptureMatch> expectedMatches(const QString &text, const QString &wanted, bool expression,
                                      bool matchCase)
{
    // Offsets of the line starts in ascending order, which the binary search in the listener
    // needs. An unfinished last line is entered too, as its start is stored before its end is
    // looked for.
    std::vector<int> starts;
    for (int from = 0; from < text.size();) {
        starts.push_back(from);
        const int end = lineEnd(text, from);
        if (end < 0)
            break;
        from = end;
    }
    QVector<CaptureMatch> matches;
    TextSearch search;
    search.start(wanted, expression, matchCase, 0, true);
    search.setMatchListener([&](qint64 start, int length) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), int(start)) - 1;
        matches.append({ qint64(it - starts.begin()), int(start) - *it, length });
    });
    // run is repeated until it reports the end, so the matches are complete before they are
    // returned.
    while (!search.run(text, 0, INT_MAX)) { }
    return matches;
}

bool sameMatches(const QVector<CaptureMatch> &got, const QVector<CaptureMatch> &expected)
{
    // Sizes are compared first, so the loop below can index both lists with the same number.
    if (got.size() != expected.size()) {
        qWarning("%d matches, expected %d", int(got.size()), int(expected.size()));
        return false;
    }
    for (int i = 0; i < got.size(); ++i) {
        if (got[i].line != expected[i].line || got[i].column != expected[i].column
            || got[i].length != expected[i].length) {
            qWarning("match %d at %lld:%d+%d, expected %lld:%d+%d", i, got[i].line, got[i].column,
                     got[i].length, expected[i].line, expected[i].column, expected[i].length);
            return false;
        }
    }
    return true;
}

// Every match kept, by ordinal.
QVector<CaptureMatch> keptMatches(const CaptureSearch &search)
{
    QVector<CaptureMatch> kept;
    CaptureMatch match;
    // total() counts matches that were not kept as well, and matchAt refuses those. The result is
    // then shorter than total(), so a comparison with the full expected list also shows that
    // nothing was dropped.
    for (qint64 at = 0; at < search.total(); ++at) {
        if (search.matchAt(at, &match))
            kept.append(match);
    }
    return kept;
}

} // namespace

void TestCaptureSearch::findsWhatTheTextHolds_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("expression");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeFile");

    QTest::newRow("plain, any case") << QStringLiteral("coffee") << false << false << true;
    QTest::newRow("plain, with case") << QStringLiteral("Coffee") << false << true << true;
    QTest::newRow("plain, not past the end") << QStringLiteral("VOID") << false << true << false;
    // The dot has to take é and the bracket è, each two bytes in UTF-8, so this row matches only
    // if the search works on decoded characters.
    QTest::newRow("expression") << QStringLiteral("Caf. cr[eè]me\\s+\\d+") << true << false << true;
    QTest::newRow("expression over a long line")
            << QStringLiteral("-{500}c") << true << true << true;
    QTest::newRow("control characters") << QStringLiteral("\x1b"
                                                          "d")
                                        << false << true << false;
}

void TestCaptureSearch::findsWhatTheTextHolds()
{
    QFETCH(QString, wanted);
    QFETCH(bool, expression);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeFile);

    const QByteArray bytes = receipts(3, 50000);
    // A history that ends within a line, as where the model's kept text begins.
    const qint64 endByte = wholeFile ? bytes.size() : bytes.size() / 2 + 3;
    // More than two pieces of text, so that matches are also looked for beyond the first piece.
    QVERIFY(bytes.size() > 2 * CaptureSearch::PieceCharacters);
    // Long enough to be searched in parts where the machine has the threads.
    QVERIFY(bytes.count('\n') > 2 * CaptureSearch::LinesPerPart);
    const QString path = writeFile(dir, QStringLiteral("search.bin"), bytes);
    CaptureLineIndex index;
    index.open(path, "UTF-8");
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));

    // The reference decodes just the bytes before endByte, so a match that runs across that end is
    // not expected.
    const QVector<CaptureMatch> expected =
            expectedMatches(StreamDecoder::decodeWhole("UTF-8", bytes.left(int(endByte))), wanted,
                            expression, matchCase);
    // With nothing expected, a search that finds nothing would pass.
    QVERIFY(!expected.isEmpty());

    CaptureSearch search(&index);
    QSignalSpy progressed(&search, &CaptureSearch::progressed);
    // The return value only says that the search was accepted. Its results are complete once
    // isDone() holds, which is waited for with the event loop running.
    QVERIFY(search.start(wanted, expression, matchCase, endByte));
    QTRY_VERIFY(search.isDone());
    QVERIFY(sameMatches(keptMatches(search), expected));
    QCOMPARE(search.total(), qint64(expected.size()));
    QCOMPARE(search.skippedLines(), 0);
    QTRY_VERIFY(progressed.count() >= 2);
}

void TestCaptureSearch::keepsTheEndsCountsTheRest()
{
    QByteArray bytes;
    const int lines = int(3 * CaptureSearch::LinesPerPart);
    for (int i = 0; i < lines; ++i)
        bytes += "a b a c a d a\n";
    const QString path = writeFile(dir, QStringLiteral("many.bin"), bytes);
    CaptureLineIndex index;
    index.open(path, "UTF-8");
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));
    CaptureSearch search(&index);
    QVERIFY(search.start(QStringLiteral("a"), false, true, bytes.size()));
    QTRY_VERIFY(search.isDone());
    const qint64 total = 4 * qint64(lines);
    QCOMPARE(search.total(), total);
    QCOMPARE(search.linesSearched(), qint64(lines));
    // A kept match is where its ordinal says: four a line, at columns 0, 4, 8 and 12.
    auto placed = [&](qint64 ordinal) {
        CaptureMatch match;
        return search.matchAt(ordinal, &match) && match.line == ordinal / 4
                && match.column == 4 * int(ordinal % 4) && match.length == 1;
    };
    QVERIFY(placed(0));
    QVERIFY(placed(41));
    QVERIFY(placed(total - 1));
    // About a third of KeptMatches back from the end, still within the last matches that are kept.
    QVERIFY(placed(total - 2 * CaptureSearch::KeptMatches / 3 / 2));
    // Between the ends of a part, only counted; the nearest kept on either side instead.
    const qint64 middle = total / 6;
    CaptureMatch match;
    QVERIFY(!search.matchAt(middle, &match));
    // The second argument gives the direction: true looks towards later matches, false towards
    // earlier ones.
    const qint64 after = search.nearestKept(middle, true);
    const qint64 before = search.nearestKept(middle, false);
    QVERIFY(before >= 0 && before < middle && after > middle);
    QVERIFY(placed(after));
    QVERIFY(placed(before));
    // The match after the one found is not kept, so it really was the nearest.
    QVERIFY(!search.matchAt(before + 1, &match));
    // Looking forward from the total finds nothing and gives -1, while looking back from beyond
    // the end gives the last match.
    QCOMPARE(search.nearestKept(total, true), qint64(-1));
    QCOMPARE(search.nearestKept(total + 5, false), total - 1);
    // Every seventh ordinal is tried, so up to 2 * KeptMatches kept matches show as about a
    // seventh of that number. The 8 leaves room for rounding at the ends of the kept stretches.
    int kept = 0;
    for (qint64 at = 0; at < total; at += 7)
        kept += search.matchAt(at, &match) ? 1 : 0;
    QVERIFY(kept <= 2 * CaptureSearch::KeptMatches / 7 + 8);
}

void TestCaptureSearch::refusesABrokenExpression()
{
    CaptureLineIndex index;
    CaptureSearch search(&index);
    QVERIFY(!search.start(QStringLiteral("(unclosed"), true, true, 100));
    QVERIFY(!search.start(QStringLiteral("(*LIMIT_MATCH=99999999)a"), true, true, 100));
    // The same text is fine as a plain search, where the bracket is just a character. The index
    // has no file open, and the search must still come to its end, with no match.
    QVERIFY(search.start(QStringLiteral("(unclosed"), false, true, 100));
    QTRY_VERIFY(search.isDone());
    QCOMPARE(search.total(), qint64(0));
}

void TestCaptureSearch::newSearchGivesUpTheOld()
{
    const QByteArray bytes = receipts(5, 20000);
    const QString path = writeFile(dir, QStringLiteral("again.bin"), bytes);
    CaptureLineIndex index;
    index.open(path, "UTF-8");
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));
    CaptureSearch search(&index);
    // A frequent letter in any case gives the first search plenty to do before the second start
    // replaces it.
    QVERIFY(search.start(QStringLiteral("e"), false, false, bytes.size()));
    QVERIFY(search.start(QStringLiteral("TOTAL"), false, true, bytes.size()));
    QTRY_VERIFY(search.isDone());
    // One TOTAL for each of the 20000 receipts; a match left over from the first search would
    // raise the count, or show below by its length of 1.
    QCOMPARE(search.total(), qint64(20000));
    for (const CaptureMatch &match : keptMatches(search))
        QCOMPARE(match.length, 5);
}

TARNWICK_TEST_MAIN(TestCaptureSearch)
#include "tst_capturesearch.moc"

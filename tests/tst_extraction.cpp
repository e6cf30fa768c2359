// SPDX-License-Identifier: Apache-2.0
#include "model/markersearch.h"
#include "model/modelcore.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/transactions.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

namespace {

using TestSupport::joinedPieces;
using TestSupport::marker;
using TestSupport::stringMarkers;

// A marker with a match type from a data table, which may be none of the known ones.
TransactionMarker markerOfType(MarkerUsage usage, const QString &text, int matchType)
{
    // The type in the result of marker() is overwritten without a range check, so a table row can
    // send a number such as 5 on to the search.
    TransactionMarker result = marker(usage, text);
    result.matchType = MatchType(matchType);
    return result;
}

// The dash keeps an empty piece visible in a failure message. A test text must therefore never
// yield a piece that is a single "-", nor one containing "|" or ";", or two different lists could
// read the same.
QString piece(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// "leading|start|body|end|trailing" per transaction, transactions joined by ";", "-" for empty.
QString describe(const QList<TransactionText> &list)
{
    // An empty list gives an empty string, while one transaction whose pieces are all empty gives
    // "-|-|-|-|-", so the two cases stay apart in the expected column.
    QStringList parts;
    for (const TransactionText &t : list) {
        parts << QStringList{ piece(t.leadingText), piece(t.startMarker), piece(t.body),
                              piece(t.endMarker), piece(t.trailingText) }
                         .join(QLatin1Char('|'));
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace

// Checks how a text is cut into transactions. The table rows and the property tests go through
// extract(), which feeds one shared ModelCore and reads its list back; plainSearch() drives
// MarkerSearch directly and compares it with a simple loop.
class TestExtraction : public QObject
{
    Q_OBJECT
private:
    // Replaces the model's data with the text, sets the rule and returns the resulting
    // transactions, checking on the way that the text survives decoding and that the rule causes
    // exactly one change signal.
    QList<TransactionText> extract(const QString &text, const FilterRule &rule);

    // Lives from initTestCase() to cleanupTestCase() and is shared by the tests, so data and rule
    // from one call are still there when the next begins; extract() replaces both.
    ModelCore *model = nullptr;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void extraction_data();
    void extraction();
    void emptyMarkersList();
    void piecesCoverTextWithoutOverlaps();
    void identicalMarkersStayProportional();
    void plainSearch_data();
    void plainSearch();
};

void TestExtraction::initTestCase()
{
    model = new ModelCore;
    // Has to agree with the toUtf8() in extract(), or texts outside ASCII would not decode back to
    // themselves.
    model->setEncoding("UTF-8");
}

void TestExtraction::cleanupTestCase()
{
    delete model;
}

QList<TransactionText> TestExtraction::extract(const QString &text, const FilterRule &rule)
{
    // Without this the text would be appended to that of the previous call.
    model->clearData();
    model->appendData(text.toUtf8());
    // QCOMPARE leaves its function with a plain return, which a function returning a list cannot
    // contain, so the lambda takes it. A mismatch is recorded as a failure, but extract() itself
    // carries on.
    [&] { QCOMPARE(model->decodedData(), text); }();
    // Created after the data is appended, so that only signals caused by setting the rule are
    // counted.
    QSignalSpy spy(model, &ModelCore::changed);
    model->setFilterRule(rule);
    // The count is read without running the event loop, so the signal has to come during
    // setFilterRule() itself. It is also expected when the rule equals the one already set, as in
    // the second call made by extraction().
    [&] { QCOMPARE(spy.count(), 1); }();
    return model->transactionList();
}

void TestExtraction::extraction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("startType");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("endType");
    QTest::addColumn<QString>("canceled");
    QTest::addColumn<int>("canceledType");
    QTest::addColumn<QString>("expected");

    // QTest compares the type of each cell with that of its column, and the type columns are
    // declared as int, so the enum values are held as int here.
    const int S = MatchType::String;
    const int R = MatchType::RegularExpression;
    // A marker with empty text counts as absent, also as a regular expression, where an empty
    // pattern would otherwise match at every position; the row "all markers empty" pins this down.
    const QString none;

    // The basic walk.
    QTest::newRow("two transactions")
            << "aaSbbEccSddEee"
            << "S" << S << "E" << S << none << S << "aa|S|bb|E|-;cc|S|dd|E|ee";
    // A Start alone makes no transaction: something has to close it, either an End, a Canceled or
    // another Start.
    QTest::newRow("start never closed") << "aaSbb"
                                        << "S" << S << "E" << S << none << S << "";
    // The second S closes the first transaction, whose end marker stays empty, and opens the next.
    // That one has no leading text, because "bb" already went into the body before it.
    QTest::newRow("start closes open transaction")
            << "aaSbbSccEdd"
            << "S" << S << "E" << S << none << S << "aa|S|bb|-|-;-|S|cc|E|dd";
    // Without a Start, the text before an End is leading text and the body is empty.
    QTest::newRow("end markers only")
            << "aaEbbEcc" << none << S << "E" << S << none << S << "-|-|aa|E|-;-|-|bb|E|cc";
    // The first End leaves the walk at 3, so "bb" becomes the leading text of the S that follows.
    // Only the last transaction receives trailing text.
    QTest::newRow("end then start")
            << "aaEbbSccEdd"
            << "S" << S << "E" << S << none << S << "-|-|aa|E|-;bb|S|cc|E|dd";
    QTest::newRow("canceled closes like end") << "aaSbbXcc"
                                              << "S" << S << "E" << S << "X" << S << "aa|S|bb|X|cc";
    QTest::newRow("end and canceled mixed")
            << "SaESbXScE"
            << "S" << S << "E" << S << "X" << S << "-|S|a|E|-;-|S|b|X|-;-|S|c|E|-";
    QTest::newRow("no occurrences") << "abc"
                                    << "S" << S << "E" << S << none << S << "";
    QTest::newRow("empty text") << ""
                                << "S" << S << "E" << S << none << S << "";
    QTest::newRow("all markers empty") << "aSbE" << none << R << none << S << none << R << "";
    QTest::newRow("markers at both edges") << "SabE"
                                           << "S" << S << "E" << S << none << S << "-|S|ab|E|-";
    QTest::newRow("adjacent markers") << "SE"
                                      << "S" << S << "E" << S << none << S << "-|S|-|E|-";
    // The literal is split after \x02\x02 because a hex escape takes in all hex digits that
    // follow, and the "b" of "body" is one.
    QTest::newRow("multi-character markers")
            << "pre\x02\x02"
               "body\r\n\x03tail"
            << "\x02\x02" << S << "\r\n\x03" << S << none << S << "pre|\x02\x02|body|\r\n\x03|tail";

    // Overlapping occurrences: a negative stretch counts as empty.
    QTest::newRow("identical start and end")
            << "x--y--z--w"
            << "--" << S << "--" << S << none << S << "x|--|-|--|-;y|--|-|--|-;z|--|-|--|w";
    // "ab" covers 0 to 2 and "bc" covers 1 to 3. The body would run from 2 back to 1, so it is
    // empty, and the trailing text starts at 3, where nothing is left.
    QTest::newRow("overlapping start and end")
            << "abc"
            << "ab" << S << "bc" << S << none << S << "-|ab|-|bc|-";
    // "EF" covers 1 to 3 and closes a transaction with leading text "x". "Fy" begins at 2 and is
    // never closed, so the trailing text starts at 3 and holds just the "y".
    QTest::newRow("start overlaps end before it")
            << "xEFy"
            << "Fy" << S << "EF" << S << none << S << "-|-|x|EF|y";

    // A final Start that stays open: the trailing text starts where the last transaction ends.
    QTest::newRow("open start after end") << "aaSbbEccSdd"
                                          << "S" << S << "E" << S << none << S << "aa|S|bb|E|ccSdd";
    // The transaction closed by the second S ends where that S begins, at 5, so the marker itself
    // is part of the trailing text.
    QTest::newRow("open start after start") << "aaSbbScc"
                                            << "S" << S << "E" << S << none << S << "aa|S|bb|-|Scc";

    // Plain strings: case-sensitive, non-overlapping.
    QTest::newRow("case-sensitive") << "aaSbbE"
                                    << "s" << S << "E" << S << none << S << "-|-|aaSbb|E|-";
    // Matches lie at 0 and 2; the next search starts at 4, where a single "a" is too short and
    // becomes trailing text.
    QTest::newRow("non-overlapping")
            << "aaaaa" << none << S << "aa" << S << none << S << "-|-|-|aa|-;-|-|-|aa|a";
    QTest::newRow("regex text taken literally")
            << "a.b\\d+c"
            << "." << S << "\\d+" << S << none << S << "a|.|b|\\d+|c";

    // Regular expressions.
    QTest::newRow("regex start") << "a12b345"
                                 << "\\d+" << R << none << S << none << S << "a|12|b|-|345";
    QTest::newRow("regex end") << "a12b345c" << none << S << "\\d+" << R << none << S
                               << "-|-|a|12|-;-|-|b|345|c";
    // A pattern that does not compile finds nothing, as if the marker were absent, and the End
    // goes on working: everything before it is leading text.
    QTest::newRow("regex does not compile")
            << "aaS(bbE"
            << "S(" << R << "E" << S << none << S << "-|-|aaS(bb|E|-";
    QTest::newRow("broken canceled regex, others work")
            << "aaSbbE"
            << "S" << S << "E" << S << "(x" << R << "aa|S|bb|E|-";
    // "x*" matches empty at 0, "xx" at 1, empty at 3 and empty again at 4, the end of the text.
    // Each of the four closes a transaction, even where all its pieces are empty.
    QTest::newRow("zero-length matches") << "axxb" << none << S << "x*" << R << none << S
                                         << "-|-|-|-|-;-|-|a|xx|-;-|-|-|-|-;-|-|b|-|-";
    // A type that is neither of the two constants is treated as a regular expression: "\d" finds
    // the "1", which a literal search would not.
    QTest::newRow("regex match type other than one")
            << "a1b" << none << S << "\\d" << 5 << none << S << "-|-|a|1|b";
    // The emoji takes two QChars but four UTF-8 bytes, so "1" is at 3 and "22" at 5. Offsets
    // counted in bytes or in code points would cut the pieces in the wrong place.
    QTest::newRow("regex positions after surrogate pairs")
            << QString::fromUtf8("x\xF0\x9F\x98\x80"
                                 "1y22")
            << none << S << "\\d+" << R << none << S
            << QString::fromUtf8("-|-|x\xF0\x9F\x98\x80|1|-;-|-|y|22|-");
    // After a zero-length match the search moves on by a whole code point, over the pair.
    QTest::newRow("zero-length match before surrogate pair")
            << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                 "b")
            << none << S << "x*" << R << none << S
            << QString::fromUtf8("-|-|-|-|-;-|-|a|-|-;-|-|\xF0\x9F\x98\x80|-|-;-|-|b|-|-");
    // After "12" comes an empty match at 2, in front of the pair. The search resumes at 4, behind
    // both halves, and must still find "34" whole before the empty matches at 6 and 7.
    QTest::newRow("zero-length match, then a match behind the pair")
            << QString::fromUtf8("12\xF0\x9F\x98\x80"
                                 "34E")
            << none << S << "\\d*" << R << none << S
            << QString::fromUtf8(
                       "-|-|-|12|-;-|-|-|-|-;-|-|\xF0\x9F\x98\x80|34|-;-|-|-|-|-;-|-|E|-|-");
    {
        // Every line starts a transaction, every tenth line starts with an emoji.
        QString text;
        // Holds the line before the current one, since a transaction is only complete once the
        // next line's Start is reached. A hundred lines thus give 99 transactions.
        QString previousLine;
        QStringList expected;
        for (int i = 0; i < 100; ++i) {
            const QString line = (i % 10 == 9 ? QString::fromUtf8("\xF0\x9F\x98\x80") : QString())
                    + QStringLiteral("line %1\n").arg(i);
            text += line;
            // Each line's Start closes the one before; the last stays open as trailing text.
            if (i > 0)
                expected << QStringLiteral("-|-|%1|-|%2").arg(previousLine, i == 99 ? line : "-");
            previousLine = line;
        }
        QTest::newRow("zero-length start before surrogate pairs, line by line")
                << text << "(?m)^" << R << none << S << none << S
                << expected.join(QLatin1Char(';'));
    }
    // Both markers match at 1. The shorter "S" goes first and closes a transaction, then "SS"
    // opens one, and the "S" at 2 closes it inside the opening marker, which leaves an empty body
    // and trailing text from 3.
    QTest::newRow("same start, shorter first")
            << "aSSbE"
            << "SS" << S << none << S << "S" << R << "-|-|a|S|-;-|SS|-|S|bE";

    // Ties between markers that find the same occurrence.
    QTest::newRow("tie start and end") << "aEb"
                                       << "E" << S << "E" << S << none << S << "a|E|-|E|b";
    QTest::newRow("tie start and canceled")
            << "aXbXc"
            << "X" << S << none << S << "X" << S << "a|X|-|X|-;b|X|-|X|c";
    // One occurrence does three jobs: as Start it opens, as End it closes, and as Canceled it
    // closes a second transaction that has no leading text or start marker.
    QTest::newRow("tie all three") << "aEb"
                                   << "E" << S << "E" << S << "E" << S << "a|E|-|E|-;-|-|-|E|b";
    // A full tie goes Start, End, Canceled whatever came before it, as in a capture that
    // starts at the tie.
    QTest::newRow("tie after earlier canceled")
            << "aXbEc"
            << "E" << S << "E" << S << "X" << S << "-|-|a|X|-;b|E|-|E|c";
    // At the X, Start comes before Canceled. It closes the transaction opened by S and opens a new
    // one, which Canceled then closes at the same place.
    QTest::newRow("tie after earlier start")
            << "abSXc"
            << "[SX]" << R << none << S << "X" << S << "ab|S|-|-|-;-|X|-|X|c";
}

void TestExtraction::extraction()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(int, startType);
    QFETCH(QString, end);
    QFETCH(int, endType);
    QFETCH(QString, canceled);
    QFETCH(int, canceledType);
    QFETCH(QString, expected);

    const FilterRule rule =
            TestSupport::ruleSet({ markerOfType(MarkerUsage::Start, start, startType),
                                   markerOfType(MarkerUsage::End, end, endType),
                                   markerOfType(MarkerUsage::Canceled, canceled, canceledType) });
    const QList<TransactionText> list = extract(text, rule);
    QCOMPARE(describe(list), expected);
    // The same input always gives the same list.
    QCOMPARE(describe(extract(text, rule)), expected);
}

void TestExtraction::emptyMarkersList()
{
    // Here the rule has no markers at all, unlike the row "all markers empty", where three markers
    // exist but their texts are empty.
    const QList<TransactionText> list = extract(QStringLiteral("aaSbbE"), FilterRule());
    QVERIFY(list.isEmpty());
}

// With occurrences that cannot overlap, the pieces of all transactions give back the text.
void TestExtraction::piecesCoverTextWithoutOverlaps()
{
    // A fixed seed makes each run draw the same values. Rounds share one generator, so repeating a
    // single round means running all rounds before it too.
    const quint32 seed = 20261231;
    QRandomGenerator random(seed);
    // Each marker is built from its own letters, so occurrences of different markers are
    // disjoint; the filler mixes those letters in so that partial markers appear as well.
    const QString filler = QStringLiteral("abc\r\n\x02 STEFXY");
    // Indexed by the usage value below, so the order has to follow the numbers of Start, End and
    // Canceled.
    const QString letters[3] = { QStringLiteral("ST"), QStringLiteral("EF"), QStringLiteral("XY") };
    auto randomString = [&random](const QString &alphabet, int minimum, int maximum) {
        QString result;
        // The upper bound of bounded() is exclusive, hence the + 1: a maximum of 3 can really give
        // three characters.
        const int length = random.bounded(minimum, maximum + 1);
        for (int i = 0; i < length; ++i)
            result += alphabet.at(random.bounded(alphabet.size()));
        return result;
    };

    int withTransactions = 0;
    for (int round = 0; round < 400; ++round) {
        FilterRule rule;
        for (const MarkerUsage usage :
             { MarkerUsage::Start, MarkerUsage::End, MarkerUsage::Canceled }) {
            // Canceled may come out empty, which also covers rules without that marker; Start and
            // End have at least one character.
            const int minimum = usage == MarkerUsage::Canceled ? 0 : 1;
            rule.markers << marker(usage, randomString(letters[usage], minimum, 3));
        }
        const QString text = randomString(filler, 0, 120);
        const QList<TransactionText> list = extract(text, rule);
        if (!list.isEmpty())
            ++withTransactions;
        // A text without transactions has no pieces at all.
        const QString expected = list.isEmpty() ? QString() : text;
        if (joinedPieces(list) != expected) {
            // The strings go in through one arg() call, so nothing inside them can be taken for a
            // place marker. The first bad round ends the test.
            QFAIL(qPrintable(
                    QStringLiteral(
                            "seed %1 round %2: text \"%3\", markers \"%4\" \"%5\" \"%6\", got %7")
                            .arg(seed)
                            .arg(round)
                            .arg(text, rule.markers[0].text, rule.markers[1].text,
                                 rule.markers[2].text, describe(list))));
        }
    }
    // The property says little if hardly any text was cut at all.
    QVERIFY2(withTransactions > 100, qPrintable(QString::number(withTransactions)));
}

// Start and End both CR LF, "every line a transaction": each line is one transaction holding
// that line once, not the rest of the stream.
void TestExtraction::identicalMarkersStayProportional()
{
    const int lines = 60000;
    QString text;
    // A line has 42 characters including CR LF, so 48 is enough to fill the text without
    // reallocating.
    text.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1 RECEIPT ITEM %2 QTY 1 PRICE 4.20\r\n").arg(i, 6).arg(i % 97, 3);
    QVERIFY(text.size() > 2 * 1000 * 1000);

    FilterRule rule = stringMarkers(QStringLiteral("\r\n"), QStringLiteral("\r\n"));
    const QList<TransactionText> list = extract(text, rule);
    // Each CR LF opens a transaction and closes it on the spot, so there are as many transactions
    // as lines and nothing is left open at the end.
    QCOMPARE(list.size(), lines);

    // Needs 64 bits: if each transaction held the rest of the stream, the sum would run to tens of
    // billions and overflow an int. The proper total is 60000 times 44, or 2640000.
    qint64 total = 0;
    for (const TransactionText &t : list) {
        total += t.leadingText.size() + t.startMarker.size() + t.body.size() + t.endMarker.size()
                + t.trailingText.size();
    }
    // Every line once, its CR LF twice (as the opening and the closing occurrence).
    QCOMPARE(total, qint64(text.size()) + 2 * lines);

    // A line from the middle, where a wrong offset would show. Its item number is 1234 % 97 = 70,
    // padded to three characters.
    const TransactionText &line = list.at(1234);
    QCOMPARE(line.leadingText, QStringLiteral("  1234 RECEIPT ITEM  70 QTY 1 PRICE 4.20"));
    QCOMPARE(line.startMarker, QStringLiteral("\r\n"));
    QCOMPARE(line.body, QString());
    QCOMPARE(line.endMarker, QStringLiteral("\r\n"));
    QCOMPARE(line.trailingText, QString());
}

void TestExtraction::plainSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    const QString block = QStringLiteral("abcdefgh"); // as many characters as one compare
    QTest::newRow("one character") << QStringLiteral("xaxxaxxxxxxxxxxxxa") << QStringLiteral("a");
    QTest::newRow("at the very start and end") << QStringLiteral("\x1b@") + block + block
                    + QStringLiteral("\x1b@") << QStringLiteral("\x1b@");
    // No position leaves room for the needle, so nothing may be found or read past the end.
    QTest::newRow("text shorter than the needle") << QStringLiteral("ab") << QStringLiteral("abc");
    QTest::newRow("text the needle") << block << block;
    QTest::newRow("overlapping repeats")
            << QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaa") << QStringLiteral("aa");
    // "axxxb" and "ayyyb" agree with the needle in first and last character only, so comparing
    // just those two is not enough. The last two occurrences touch each other.
    QTest::newRow("first and last agree, middle not")
            << QStringLiteral("axxxb ayyyb axyzb axyzb axyzbaxyzb") << QStringLiteral("axyzb");
    // The needle straddles the joins between blocks at 7, 15, 23 and 31, and appears once more in
    // the inserted piece at 40.
    QTest::newRow("across every offset of a block")
            << block.repeated(5) + QStringLiteral("hab") + block << QStringLiteral("hab");
    // Matches start at 1 and 18. The one at 26 overlaps the second and must not be reported.
    QTest::newRow("needle longer than a block")
            << QStringLiteral("-") + block + block + QStringLiteral("x") + block + block + block
            << block + block;
    // The two emoji share their high surrogate and differ in the low one, so matching only the
    // first half would wrongly find the last.
    QTest::newRow("outside the BMP")
            << QStringLiteral("a\U0001F600b\U0001F600\U0001F600 \U0001F601")
            << QStringLiteral("\U0001F600");
    // Only the characters at 1 and 3 equal the needle. The other two contain the same byte in one
    // or both halves, which a bytewise search could mistake for a match.
    QTest::newRow("high and low bytes of a character") << QString(QChar(0x1B00)) + QChar(0x001B)
                    + QChar(0x1B1B) + QChar(0x1B) << QString(QChar(0x1B));
    QString tail = QString(37, QLatin1Char('x'));
    // The needle starts at 37 - cut, so it moves from 37 down to 26 in a text of 40 characters and
    // passes through every offset within a block of eight.
    for (int cut = 0; cut < 12; ++cut)
        QTest::addRow("needle %d from the end", cut) << tail.left(37 - cut) + QStringLiteral("END")
                        + tail.left(cut) << QStringLiteral("END");
}

// The plain search finds what a search one character at a time finds: each occurrence left to
// right, the next one after the end of the last.
void TestExtraction::plainSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QVector<int> expected;
    // The needle must not be empty: the position would then not advance after a match and the loop
    // would never end.
    for (int at = 0; at + needle.size() <= text.size();) {
        if (text.midRef(at, needle.size()) == needle) {
            expected << at;
            at += needle.size();
        } else {
            ++at;
        }
    }
    // Inside this function the variable hides the marker() helper. Its match type keeps the
    // default.
    TransactionMarker marker;
    marker.usage = MarkerUsage::End;
    marker.text = needle;
    MarkerSearch search(marker);
    search.settle(text);
    search.searchTentative(text);
    QVector<int> found;
    // Read after both search calls, so that the list covers what either of them found. Only the
    // start positions are compared, not the lengths.
    for (int i = 0; i < search.count(); ++i)
        found << search.at(i).start;
    QCOMPARE(found, expected);
}

TARNWICK_TEST_MAIN(TestExtraction)
#include "tst_extraction.moc"

// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"
#include "model/modelcore.h"
#include "model/notation.h"
#include "model/transactionextraction.h"
#include "panels/filtereddatapanel.h"
#include "panels/livetextview.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include "support/modeltesting.h"
#include "support/rulesets.h"
#include "support/testmain.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

// Faults met with real devices: control bytes that a codec moves, invalid input that decodes
// differently in pieces, patterns that hit the matching limit, and what the cap keeps.

namespace {

using TestSupport::marker;
using TestSupport::stringMarkers;

// Tells by name whether one byte below 0x80 is a whole character. The prefixes also cover names
// such as UTF-16LE and UTF-32BE, whose characters take at least two or four bytes. The comparison
// is case-sensitive, so names must come in capitals.
bool asciiCompatible(const QByteArray &encoding)
{
    return !encoding.startsWith("UTF-16") && !encoding.startsWith("UTF-32");
}

// The text the model shows once the same encoding is chosen again: all kept bytes at once.
QString redecoded(ModelCore *model)
{
    // This changes the model it is given: the live text is replaced. A caller that wants to
    // compare the two must copy decodedData() first.
    model->setEncoding(model->encoding());
    return model->decodedData();
}

// Receipts, every 37th voided; a hostile line of 40 "a" and "!" before every 11th.
QByteArray receiptsWithHostileLines(int count, int *voided, int *hostile)
{
    // Builds the stream and counts what it put in, so tests can compare exact numbers. Both extras
    // may fall on one receipt: n = 113 leaves 3 when divided by 11 and 2 when divided by 37, so it
    // is voided and has a hostile line before it.
    QByteArray text;
    *voided = 0;
    *hostile = 0;
    for (int n = 0; n < count; ++n) {
        if (n % 11 == 3) {
            // A pattern like (a+)+$ can split 40 letters in an enormous number of ways, and the
            // "!" makes each of them fail, so the engine backtracks until it reaches its matching
            // limit.
            text += QByteArray(40, 'a') + "!\r\n";
            ++*hostile;
        }
        text += "\x1b@STORE 0042 RECEIPT " + QByteArray::number(n) + "\r\n  ITEM 1.00\r\n";
        if (n % 37 == 2) {
            // A voided receipt has no GS sequence at its end, so only a marker that matches the
            // VOID line can close it there.
            text += "*** VOID ***\r\n";
            ++*voided;
        } else {
            text += "TOTAL 1.00\r\n\x1dVA\x03";
        }
    }
    return text;
}

// Pieces of 1 to 4000 bytes.
QList<QByteArray> inPieces(const QByteArray &bytes, quint32 seed)
{
    // The fixed seed gives the same cuts on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QList<QByteArray> pieces;
    for (int at = 0; at < bytes.size();) {
        // bounded(4000) gives 0 to 3999; adding 1 rules out an empty piece, which would keep the
        // loop from moving on. The last piece may be shorter, as mid() stops at the end of the
        // bytes.
        const int n = 1 + random.bounded(4000);
        pieces << bytes.mid(at, n);
        at += n;
    }
    return pieces;
}

// Joins all five parts of every transaction into one string, so two lists compare equal only if
// their cuts agree, not just their bodies. The call of arg() with several texts replaces the
// places in one pass, so a "%1" inside a receipt is left as it is.
QString describe(const QList<TransactionText> &list)
{
    QString all;
    for (const TransactionText &t : list)
        all += QStringLiteral("(%1|%2|%3|%4|%5)")
                       .arg(t.leadingText, t.startMarker, t.body, t.endMarker, t.trailingText);
    return all;
}

} // namespace

// The tests mostly compare two ways to one result: a ModelCore fed in arrivals against the same
// bytes decoded at once, or its list against a fresh extraction. A slot ending in _data supplies
// the rows for the slot of the same name, which QtTest runs once per row.
class TestModelFaults : public QObject
{
    Q_OBJECT
private slots:
    void controlBytesArriveAsThemselves_data();
    void controlBytesArriveAsThemselves();
    void shiftJisStreamCutAtFileSeparator();
    void liveTextIsTheTextOfAllBytes_data();
    void liveTextIsTheTextOfAllBytes();
    void randomInvalidInputInSmallPieces_data();
    void randomInvalidInputInSmallPieces();
    void hostileLinesCostOneFailureEach();
    void limitedPatternsGiveTheWholeResultLive_data();
    void limitedPatternsGiveTheWholeResultLive();
    void arrivalOfTheCapsSizeKeepsWholeCharacters_data();
    void arrivalOfTheCapsSizeKeepsWholeCharacters();
    void droppingEverythingKeepsACharacterOnItsWay_data();
    void droppingEverythingKeepsACharacterOnItsWay();
    void capKeepsTheWholeStreamsTransactions_data();
    void capKeepsTheWholeStreamsTransactions();
    void byteOrderKeptAfterADrop_data();
    void byteOrderKeptAfterADrop();
    void patternsAfterADropSeeANewStart_data();
    void patternsAfterADropSeeANewStart();
    void filteredPanelKeepsItsTransactionAfterADrop();
};

void TestModelFaults::controlBytesArriveAsThemselves_data()
{
    QTest::addColumn<QByteArray>("encoding");
    for (const QByteArray &encoding : availableEncodings()) {
        // In UTF-16 and UTF-32 a single byte is only part of a unit, so the one-byte arrivals of
        // this test would show no character there.
        if (asciiCompatible(encoding))
            QTest::newRow(encoding.constData()) << encoding;
    }
}

void TestModelFaults::controlBytesArriveAsThemselves()
{
    QFETCH(QByteArray, encoding);
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding(encoding);
    for (int b = 0; b < 128; ++b) {
        // Leaves the 33 control codes: 0x00 to 0x1F, and 0x7F.
        if (b >= 0x20 && b != 0x7F)
            continue;
        const QString code = QString(QChar(b));
        model->clearData();
        // The constructor with a count also holds a zero byte; one made from a C string would end
        // before it.
        model->appendData(QByteArray(1, char(b)));
        QCOMPARE(model->decodedData(), code);
        model->clearData();
        // Between two letters it also shows if the codec joins the control byte with a neighbour
        // or drops one of them.
        model->appendData(QByteArray("A") + char(b) + 'B');
        QCOMPARE(model->decodedData(), QLatin1Char('A') + code + QLatin1Char('B'));
        QCOMPARE(redecoded(model), QLatin1Char('A') + code + QLatin1Char('B'));
    }
}

// Japanese printers select their character sets with FS (0x1C) sequences.
void TestModelFaults::shiftJisStreamCutAtFileSeparator()
{
    QTextCodec *codec = QTextCodec::codecForName("SHIFT-JIS");
    if (!codec)
        QSKIP("no Shift_JIS codec");
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("SHIFT-JIS");
    // The markers are written in the notation with named control characters; fromNotation() turns
    // <FS> into the character 0x1C, and toNotation() below turns the found marker back for the
    // comparison.
    model->setFilterRule(stringMarkers(fromNotation(QStringLiteral("<FS>C0")),
                                       fromNotation(QStringLiteral("<FS>.<LF>"))));
    const QString body = QString::fromUtf8("領収書 100\n");
    // "C0" stands in a literal of its own because both characters are hex digits and would
    // lengthen the escape before them. The full stop in the end sequence is not one, so nothing is
    // split there.
    const QByteArray receipt = "\x1c"
                               "C0"
            + codec->fromUnicode(body) + "\x1c.\n";
    model->appendData(receipt + receipt);
    QCOMPARE(model->transactionList().size(), 2);
    // The second receipt is the telling one: its body comes out right only if the first was closed
    // exactly at its end marker. The line feed at the end of the body stays in it, since the End
    // marker begins with the FS after it.
    QCOMPARE(model->transactionList().at(1).body, body);
    QCOMPARE(toNotation(model->transactionList().at(1).endMarker), QStringLiteral("<FS>.<LF>"));
}

void TestModelFaults::liveTextIsTheTextOfAllBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArrayList>("arrivals");
    // E2 82 opens a three-byte character that the "A" breaks off, so the decoder has to give up
    // bytes it held from the arrival before.
    QTest::newRow("sequence cut short, split before its end")
            << QByteArray("UTF-8") << QByteArrayList{ "\xE2\x82", "A" };
    // The bytes EF BB BF are a byte order mark only at the start of a stream. Here they come
    // second, after a lone EF that the decoder still holds.
    QTest::newRow("held lead byte, then a mark")
            << QByteArray("UTF-8") << QByteArrayList{ "\xEF", "\xEF\xBB\xBF\xE5\xE5" };
    QTest::newRow("four-byte start, then a new character")
            << QByteArray("UTF-8") << QByteArrayList{ "a\xF0\x9F", "\xC3\xA9" };
    // F0 9F 98 are three bytes of a four-byte character, one arrival each; 0x41 then arrives with
    // the third and shows that the fourth will not come.
    QTest::newRow("held start in three arrivals")
            << QByteArray("UTF-8") << QByteArrayList{ "\xF0", "\x9F", "\x98\x41" };
    // The first E2 82 is broken off by another E2, which goes on to form E2 82 AC, the euro sign,
    // in the third arrival.
    QTest::newRow("invalid start byte between")
            << QByteArray("UTF-8") << QByteArrayList{ "x\xE2", "\x82\xE2", "\x82\xAC" };
    // 0x81 begins a two-byte character, but 0x1C cannot be its second byte and must come through
    // as a control character.
    QTest::newRow("Shift_JIS lead byte, then a control byte") << QByteArray("SHIFT-JIS")
                                                              << QByteArrayList{ "\x81",
                                                                                 "\x1c"
                                                                                 "C" };
    // FF FE sets little-endian order. The 3D left over is half a unit until D8 arrives and makes
    // it D83D, the first half of a surrogate pair.
    QTest::newRow("UTF-16 half unit, then an unpaired surrogate")
            << QByteArray("UTF-16") << QByteArrayList{ "\xFF\xFE\x3D", "\xD8", "A\x00" };
}

// After every arrival the text is what one decode of all kept bytes gives, which is also what
// choosing the same encoding again shows.
void TestModelFaults::liveTextIsTheTextOfAllBytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArrayList, arrivals);
    if (!QTextCodec::codecForName(encoding))
        QSKIP("codec missing");
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding(encoding);
    for (const QByteArray &arrival : arrivals) {
        model->appendData(arrival);
        // Copied before redecoded() replaces the text. The next arrival then continues from the
        // state that the whole decode left.
        const QString live = model->decodedData();
        QCOMPARE(redecoded(model), live);
    }
    // A second model gets the same bytes in one arrival, so the final text is also checked against
    // one that was never built in pieces.
    ModelCore other;
    other.setEncoding(encoding);
    other.appendData(arrivals.join());
    QCOMPARE(model->decodedData(), other.decodedData());
}

void TestModelFaults::randomInvalidInputInSmallPieces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    for (const QByteArray &encoding : availableEncodings())
        QTest::newRow(encoding.constData()) << encoding;
}

// Bytes drawn mostly from the starts and continuations of multi-byte sequences, in arrivals
// of one to three bytes.
void TestModelFaults::randomInvalidInputInSmallPieces()
{
    QFETCH(QByteArray, encoding);
    static const char pool[] = "\x80\x82\xA4\xBB\xBF\xC3\xE2\xE5\xEF\xF0\x9F\xFE\xFF\x81\x8F\xA1"
                               "\x00\x1c\xD8\xDC\x0A"
                               "A@";
    // Seeded from the encoding's name: each row draws its own streams, and draws them again on the
    // next run.
    QRandomGenerator random(qHash(encoding));
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding(encoding);
    ModelCore whole;
    whole.setEncoding(encoding);
    for (int stream = 0; stream < 300; ++stream) {
        QByteArray bytes;
        // The length, 4 to 15 bytes, is drawn once in the loop's head; drawn in the condition it
        // would change at every step. The size of the pool counts the closing zero, hence the
        // minus one. A string length would not do, as the pool holds a zero byte itself.
        for (int i = 0, n = 4 + random.bounded(12); i < n; ++i)
            bytes += pool[random.bounded(int(sizeof pool) - 1)];
        model->clearData();
        for (int at = 0; at < bytes.size();) {
            const int n = 1 + random.bounded(3);
            model->appendData(bytes.mid(at, n));
            at += n;
            // On the last piece "at" may lie past the end; left() then simply gives all the bytes.
            whole.clearData();
            whole.appendData(bytes.left(at));
            // The message is the prefix in hex, which is all that is needed to repeat a failure by
            // hand.
            QVERIFY2(model->decodedData() == whole.decodedData(),
                     qPrintable(QString::fromLatin1(bytes.left(at).toHex(' '))));
        }
    }
}

// A call that hits the matching limit skips the line that fails, not the line after where the
// call started: the receipts after it are still cut, and the problem counts the lines.
void TestModelFaults::hostileLinesCostOneFailureEach()
{
    int voided = 0;
    int hostile = 0;
    // For 6000 receipts this gives 163 voided ones (n = 2, 39 and so on up to 5996) and 546
    // hostile lines (n = 3, 14 and so on up to 5998).
    const QByteArray bytes = receiptsWithHostileLines(6000, &voided, &hostile);
    FilterRule rule;
    // The Canceled pattern has two branches: one matches the VOID line, the other is there to run
    // into the limit on the hostile lines. In the complete text the second branch cannot match,
    // since each run of "a" is followed by "!".
    rule.markers << marker(MarkerUsage::Start, QStringLiteral("\x1b@"))
                 << marker(MarkerUsage::End, QStringLiteral("\x1dVA\x03"))
                 << marker(MarkerUsage::Canceled, QStringLiteral("\\*\\*\\* VOID \\*\\*\\*|(a+)+$"),
                           MatchType::RegularExpression);
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("UTF-8");
    model->setFilterRule(rule);
    for (const QByteArray &piece : inPieces(bytes, 5))
        model->appendData(piece);
    const auto canceled = [](const QList<TransactionText> &list) {
        int n = 0;
        for (const TransactionText &t : list)
            n += t.endMarker == QLatin1String("*** VOID ***");
        return n;
    };
    // Were receipts after a failing line skipped, voided ones among them would be missing here.
    QCOMPARE(canceled(model->transactionList()), voided);
    QCOMPARE(model->markerProblem(MarkerUsage::Canceled),
             QStringLiteral("hit the matching limit on %1 lines, which are skipped").arg(hostile));
    // Copied before the rule is set again, so the list built over many arrivals can be compared
    // with the one that follows.
    const QList<TransactionText> live = model->transactionList();
    model->setFilterRule(rule);
    QCOMPARE(describe(model->transactionList()), describe(live));
}

void TestModelFaults::limitedPatternsGiveTheWholeResultLive_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("size");
    // The run of "a" before "!" makes this branch fail at the limit, while VOID still has to be
    // found in the lines around it.
    QTest::newRow("hostile lines") << QStringLiteral("VOID|(a+)+$") << 300000;
    QTest::newRow("hostile lines with an end") << QStringLiteral("(a+)+!\\r\\n|VOID") << 300000;
    // Greedy and across lines, this match reaches to the last VOID in the text, so every new VOID
    // moves the end of a match found earlier.
    QTest::newRow("match to the end of the text") << QStringLiteral("(?s).*VOID") << 300000;
    // Only every 37th receipt has a VOID, so a match may run over dozens of receipts and wait
    // through several arrivals for its end.
    QTest::newRow("lazy match across the text") << QStringLiteral("(?s)STORE.*?VOID") << 300000;
    // \G matches only at the offset where the search starts, so a search taken up at another
    // offset after an arrival could give other cuts.
    QTest::newRow("tied to the offset") << QStringLiteral("\\G.") << 300000;
    QTest::newRow("tied to the offset, across lines") << QStringLiteral("\\G(?s).{1,9}") << 300000;
    // The dollar sign holds at the end of the text as it stands, and that end moves. A match found
    // there after one arrival can be gone after the next.
    QTest::newRow("dollar at the end") << QStringLiteral("\\d+\\r\\n$|VOID") << 300000;
}

// Whatever limit a pattern meets (the matching limit, the longest match searched), the list
// after every arrival is the list a whole recompute of the same text gives.
void TestModelFaults::limitedPatternsGiveTheWholeResultLive()
{
    QFETCH(QString, pattern);
    QFETCH(int, size);
    int voided = 0;
    int hostile = 0;
    // A receipt takes about 60 bytes, with its share of the hostile lines counted in, so 300000 /
    // 60 = 5000 receipts come close to the size asked for.
    QByteArray bytes = receiptsWithHostileLines(size / 60, &voided, &hostile);
    FilterRule rule;
    rule.markers << marker(MarkerUsage::Start, QStringLiteral("\x1b@"))
                 << marker(MarkerUsage::End, pattern, MatchType::RegularExpression)
                 << marker(MarkerUsage::Canceled, QString());
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("UTF-8");
    model->setFilterRule(rule);
    int arrival = 0;
    for (const QByteArray &piece : inPieces(bytes, 7)) {
        model->appendData(piece);
        // Extracting the whole text costs more as it grows, so only every 16th arrival is
        // compared, and the last one, when the model holds all the bytes.
        if (++arrival % 16 != 0 && model->data().size() != bytes.size())
            continue;
        // This call gets nothing but the text and the markers, so nothing the model remembers from
        // earlier arrivals can influence it.
        const ExtractionResult whole = extractTransactions(model->decodedData(), rule.markers);
        QVERIFY2(describe(model->transactionList()) == describe(whole.transactions),
                 qPrintable(QStringLiteral("arrival %1").arg(arrival)));
        // The problem text holds the number of skipped lines, so a line counted twice across
        // arrivals would show here.
        QCOMPARE(model->markerProblem(MarkerUsage::End), whole.problems.value(MarkerUsage::End));
    }
}

// Whatever the model keeps, its text is the end of the whole stream's and decodes again to
// itself.
#define VERIFY_KEPT(model, stream, whole)                                                          \
  do {                                                                                             \
    QVERIFY((stream).endsWith((model)->data()));                                                   \
    QVERIFY2((whole).endsWith((model)->decodedData()),                                             \
             qPrintable(QString::fromLatin1((model)->data().left(8).toHex(' '))));                 \
    const QString kept = (model)->decodedData();                                                   \
    QCOMPARE(redecoded(model), kept);                                                              \
  } while (false)

namespace {

// Decodes the stream in one arrival, with no small cap set, as the reference for what a capped
// model keeps.
QString wholeDecode(const QByteArray &encoding, const QByteArray &stream)
{
    ModelCore core;
    core.setEncoding(encoding);
    core.appendData(stream);
    return core.decodedData();
}

// The codec is used without a check, so the name must be one that Qt has a codec for.
QByteArray encoded(const QByteArray &encoding, const QString &text)
{
    return QTextCodec::codecForName(encoding)->fromUnicode(text);
}

} // namespace

void TestModelFaults::arrivalOfTheCapsSizeKeepsWholeCharacters_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("cap");
    QString text;
    for (int i = 0; text.size() < 2100; ++i)
        text += QString::fromUtf8("Kaffee 3,20 € 領収書 😀\r\n");
    // 4007 bytes end with half a UTF-16 unit, so the newest byte belongs to a character that is
    // not complete.
    QTest::newRow("UTF-16LE, odd size")
            << QByteArray("UTF-16LE") << encoded("UTF-16LE", text).left(4007) << qint64(1000);
    QTest::newRow("UTF-16 with a mark")
            << QByteArray("UTF-16") << encoded("UTF-16", text).left(4007) << qint64(1000);
    // 8003 bytes are 2000 whole units and 3 bytes of another, and the cap of 1001 is no multiple
    // of four either. Keeping simply the last 1001 bytes would start inside a character.
    QTest::newRow("UTF-32") << QByteArray("UTF-32") << encoded("UTF-32", text).left(8003)
                            << qint64(1001);
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << text.toUtf8() << qint64(997);
    // The emoji and the euro sign are taken out because Shift_JIS has no codes for them.
    QTest::newRow("Shift_JIS")
            << QByteArray("SHIFT-JIS")
            << encoded("SHIFT-JIS",
                       QString(text).remove(QString::fromUtf8("😀")).remove(QString::fromUtf8("€")))
            << qint64(1001);
}

// One arrival of at least the cap's size keeps its newest part from a character's start on.
void TestModelFaults::arrivalOfTheCapsSizeKeepsWholeCharacters()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, stream);
    QFETCH(qint64, cap);
    const QString whole = wholeDecode(encoding, stream);
    // With 1 or 3 bytes sent ahead, the large arrival begins inside a UTF-16 or UTF-32 unit; with
    // 0 it begins with the stream.
    for (int before : { 0, 1, 3 }) {
        ModelCore core;
        ModelCore *model = &core;
        ModelTestAccess::setDataCap(model, cap);
        model->setEncoding(encoding);
        model->appendData(stream.left(before));
        model->appendData(stream.mid(before));
        QVERIFY(model->data().size() <= cap);
        // Without a drop the checks that follow would hold trivially, so the test insists on one.
        QVERIFY(model->bytesDiscarded() > 0);
        VERIFY_KEPT(model, stream, whole);
    }
}

void TestModelFaults::droppingEverythingKeepsACharacterOnItsWay_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArrayList>("arrivals");
    // Three euro signs and two bytes of a fourth make 11 bytes; 7 more bring the total to 18, over
    // the cap of 16. The byte AC stands alone because the "a" after it is a hex digit.
    QTest::newRow("UTF-8") << QByteArray("UTF-8")
                           << QByteArrayList{ "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82",
                                              "\xAC"
                                              "abcdef" };
    // The lengths are given because the data holds zero bytes. The first arrival, 13 bytes, ends
    // after 3D D8 00, and the DE that begins the second completes the surrogate pair D83D DE00.
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE")
                              << QByteArrayList{ QByteArray("a\0b\0c\0d\0e\0=\xD8\x00", 13),
                                                 QByteArray("\xDE", 1) + QByteArray("x\0y\0", 4) };
    // 97 is the first byte of a two-byte character and CC its second, so the arrivals split the
    // pair.
    QTest::newRow("Shift_JIS") << QByteArray("SHIFT-JIS")
                               << QByteArrayList{ "\x97\xcc\x8e\xfb\x8f\x91\x97\xcc\x8e\xfb\x97",
                                                  "\xcc"
                                                  "abcdef" };
}

// When the cap drops all text kept while the decoder holds the first bytes of a character,
// those bytes stay: the kept bytes begin with that character.
void TestModelFaults::droppingEverythingKeepsACharacterOnItsWay()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArrayList, arrivals);
    const QByteArray stream = arrivals.join();
    ModelCore core;
    ModelCore *model = &core;
    // Each row sends 18 bytes in all (11 + 7, 13 + 5, 11 + 7), so the second arrival is what goes
    // over the cap.
    ModelTestAccess::setDataCap(model, 16);
    model->setEncoding(encoding);
    for (const QByteArray &arrival : arrivals)
        model->appendData(arrival);
    QVERIFY(model->bytesDiscarded() > 0);
    QVERIFY(model->data().size() <= 16);
    VERIFY_KEPT(model, stream, wholeDecode(encoding, stream));
}

void TestModelFaults::capKeepsTheWholeStreamsTransactions_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("initialisations in a row")
            << "\x1b@\x1b@\x1b@"
            << "\x1dVA\x03"
            << QByteArray("\x1b@\x1b@\x1b@\x1b@\x1b@ITEM "
                          "1.00\r\n\x1dVA\x03\x1b@\x1b@\x1b@x\x1dVA\x03");
    // In "AAAA" a search from the first A takes letters 1 to 3, and one from the second takes 2 to
    // 4. Cutting again from a place inside such a run can therefore shift the markers. The empty
    // start leaves only the End marker to cut by.
    QTest::newRow("letters in a row") << ""
                                      << "AAA" << QByteArray("xAAAAyAAAAAAAzAAz\nAA");
    // In "ABABABA" the two markers share letters at every step, so which of them is found depends
    // on where the search begins.
    QTest::newRow("Start and End overlapping") << "ABA"
                                               << "BAB" << QByteArray("ABABABA\nxBABAB\nABAx");
}

// Markers that overlap themselves: what the cap keeps is cut as the whole stream is, but for
// the first kept transaction, however the stream arrives.
void TestModelFaults::capKeepsTheWholeStreamsTransactions()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QByteArray, unit);
    QRandomGenerator random(11);
    QByteArray stream;
    // Adds beginnings of the unit of random length, so markers are broken off and run into the
    // next unit at many different places.
    while (stream.size() < 20000)
        stream += unit.left(1 + random.bounded(unit.size()));
    const FilterRule rule = stringMarkers(start, end);
    ModelCore whole;
    // One byte is one character here, so a drop cannot split a character and the test is about the
    // markers alone.
    whole.setEncoding("ISO-8859-1");
    whole.setFilterRule(rule);
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("ISO-8859-1");
    model->setFilterRule(rule);
    for (const qint64 cap : { 40, 97, 500 }) {
        // The same two models serve all three caps; both are emptied first so that each round
        // starts a new stream.
        model->clearData();
        ModelTestAccess::setDataCap(model, cap);
        whole.clearData();
        int checked = 0;
        for (const QByteArray &piece : inPieces(stream, quint32(cap))) {
            // Both models must get the same bytes. With a cap of 97 the two calls give 48 and 97
            // bytes, and 97 * 3 / 2 = 145 is their sum. The second call can be as large as the cap
            // itself; what is left of the piece goes to neither model.
            model->appendData(piece.left(int(cap) / 2));
            model->appendData(piece.mid(int(cap) / 2, int(cap)));
            whole.appendData(piece.left(int(cap) * 3 / 2));
            const QList<TransactionText> kept = model->transactionList();
            const QList<TransactionText> all = whole.transactionList();
            // This bound also keeps the index below from going negative: with one more kept than
            // in all, i = 1 maps to 0.
            QVERIFY(kept.size() <= all.size() + 1);
            // The lists are lined up at their ends, since the cap drops from the front. With 4
            // kept of 10, transaction 1 is compared with 7. Transaction 0 is left out because it
            // may have lost its beginning.
            for (int i = 1; i < kept.size(); ++i) {
                QVERIFY2(describe({ kept.at(i) })
                                 == describe({ all.at(all.size() - kept.size() + i) }),
                         qPrintable(QStringLiteral("cap %1, transaction %2 of %3: %4")
                                            .arg(cap)
                                            .arg(i)
                                            .arg(kept.size())
                                            .arg(describe({ kept.at(i) }))));
                ++checked;
            }
            if (whole.data().size() > 12000)
                break;
        }
        // Had no kept list ever held two transactions, nothing would have been compared.
        QVERIFY(checked > 0);
        QVERIFY(model->bytesDiscarded() > 0);
    }
}

void TestModelFaults::byteOrderKeptAfterADrop_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("stream");
    const QString text = QString::fromUtf8("STORE 0042 € 3,20 領収書 😀\r\n").repeated(40);
    // The mark is put into the text itself, so it is encoded in the order of the codec named,
    // while the model is told only "UTF-16" and has to learn the order from the mark.
    QTest::newRow("UTF-16, big-endian mark")
            << QByteArray("UTF-16") << encoded("UTF-16BE", QChar(QChar::ByteOrderMark) + text);
    QTest::newRow("UTF-16, little-endian mark")
            << QByteArray("UTF-16") << encoded("UTF-16LE", QChar(QChar::ByteOrderMark) + text);
    QTest::newRow("UTF-32, big-endian mark")
            << QByteArray("UTF-32") << encoded("UTF-32BE", QChar(QChar::ByteOrderMark) + text);
    // Every S becomes a mark, so each line begins with one and a drop may leave one at the front
    // of the kept bytes, where it must not be treated differently from before. repeated(1) makes a
    // copy, as replace() changes its text in place and "text" is const.
    QTest::newRow("UTF-8 mark, then marks inside")
            << QByteArray("UTF-8")
            << encoded("UTF-8",
                       QChar(QChar::ByteOrderMark)
                               + text.repeated(1).replace(QLatin1Char('S'),
                                                          QChar(QChar::ByteOrderMark)));
}

// After the cap dropped the stream's start, choosing the encoding again (or another one and
// back) decodes the kept bytes in the byte order the stream's mark set.
void TestModelFaults::byteOrderKeptAfterADrop()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, stream);
    const QString whole = wholeDecode(encoding, stream);
    ModelCore core;
    ModelCore *model = &core;
    ModelTestAccess::setDataCap(model, 600);
    model->setEncoding(encoding);
    model->setFilterRule(stringMarkers(QString(), QStringLiteral("\r\n")));
    for (const QByteArray &piece : inPieces(stream, 3))
        model->appendData(piece.left(100));
    // The whole stream follows in steps of 100 bytes, so what is kept at the end is the stream's
    // own end, as the comparison with its last 20 characters needs.
    for (int at = 0; at < stream.size(); at += 100)
        model->appendData(stream.mid(at, 100));
    QVERIFY(model->bytesDiscarded() > 0);
    const QString live = model->decodedData();
    QVERIFY(live.endsWith(whole.right(20)));
    // The detour makes the model decode the kept bytes afresh on the way back. The mark went with
    // the dropped bytes, so the order has to come from what the model remembers about the stream.
    model->setEncoding("ISO-8859-1");
    model->setEncoding(encoding);
    QCOMPARE(model->decodedData(), live);
}

void TestModelFaults::patternsAfterADropSeeANewStart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // A lookbehind reads characters before the match. If a drop takes the ESC and leaves the "@",
    // that "@" is no longer a Start.
    QTest::newRow("lookbehind") << "(?<=\\x1b)@"
                                << "(?<=\\r\\n)TOTAL";
    // \A holds at one place only, the first character of the text, and each drop moves that place.
    QTest::newRow("start of the text") << "\\A."
                                       << "\\x1dVA\\x03";
    QTest::newRow("caret") << "^\\x1b@|\\x1b@"
                           << "\\x1dVA\\x03";
    // The start of the text counts as a word boundary next to a letter or digit, so a drop inside
    // a word can create a match that the whole stream does not have.
    QTest::newRow("word boundary") << "\\bSTORE"
                                   << "\\b1\\.00\\b";
}

// After a drop the kept text is cut as a capture that started there would be.
void TestModelFaults::patternsAfterADropSeeANewStart()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    int voided = 0;
    int hostile = 0;
    const QByteArray stream = receiptsWithHostileLines(400, &voided, &hostile);
    FilterRule rule;
    rule.markers << marker(MarkerUsage::Start, start, MatchType::RegularExpression)
                 << marker(MarkerUsage::End, end, MatchType::RegularExpression)
                 << marker(MarkerUsage::Canceled, QString());
    ModelCore core;
    ModelCore *model = &core;
    ModelTestAccess::setDataCap(model, 3000);
    model->setEncoding("UTF-8");
    model->setFilterRule(rule);
    for (const QByteArray &piece : inPieces(stream, 9)) {
        // Arrivals of at most 700 bytes are well under the cap of 3000, so the text first fills up
        // and then loses its front little by little.
        model->appendData(piece.left(700));
        // The kept text alone, cut from nothing, is what a capture started there would give.
        const ExtractionResult fresh = extractTransactions(model->decodedData(), rule.markers);
        QVERIFY2(describe(model->transactionList()) == describe(fresh.transactions),
                 qPrintable(QString::number(model->bytesDiscarded())));
    }
    QVERIFY(model->bytesDiscarded() > 0);
}

// The filtered panel shows the same transaction after the cap dropped older ones, or the
// oldest kept when its own went too.
void TestModelFaults::filteredPanelKeepsItsTransactionAfterADrop()
{
    Wizard wizard(nullptr);
    WizardModel *model = wizard.model();
    // Set before any data arrives; 4000 bytes leave room for the first 3000 without a drop.
    ModelTestAccess::setDataCap(model->core(), 4000);
    model->setEncoding("UTF-8");
    model->setFilterRule(stringMarkers(QStringLiteral("\x1b@"), QStringLiteral("\x1dVA\x03")));
    FilteredDataPanel panel(&wizard, nullptr);
    auto *view = panel.findChild<LiveTextView *>();
    QVERIFY(view);
    QByteArray stream;
    for (int n = 0; n < 400; ++n)
        stream += "\x1b@RECEIPT " + QByteArray::number(n) + "\r\n  ITEM 1.00\r\n\x1dVA\x03";
    model->appendData(stream.left(3000));
    // The last transaction may still be open, so the one before it is shown. The 3000 bytes end
    // just 3 bytes into receipt 97.
    const int shownIndex = model->transactionList().size() - 2;
    panel.showTransaction(shownIndex);
    const QString shown = view->toPlainText();
    QVERIFY(shown.contains(QLatin1String("RECEIPT")));
    int at = 3000;
    bool moved = false;
    // Stops at the first drop, when some old receipts have gone but the shown one, near the end of
    // the first 3000 bytes, is still kept.
    while (at < stream.size() && model->bytesDiscarded() == 0) {
        model->appendData(stream.mid(at, 200));
        at += 200;
    }
    QVERIFY(model->bytesDiscarded() > 0);
    // The drop moves the transaction to a lower index, so a panel that held on to the number alone
    // would now show another receipt.
    QCOMPARE(view->toPlainText(), shown);
    moved = model->transactionList().size() > shownIndex + 1
            || view->toPlainText() != model->transactionList().value(shownIndex).body;
    QVERIFY(moved);
    // Once its transaction has gone, the oldest kept one.
    while (at < stream.size()) {
        // The stream is over 12000 bytes long, three times the cap, so the shown receipt is
        // certain to be dropped on the way.
        model->appendData(stream.mid(at, 200));
        at += 200;
    }
    // The panel names the control characters the rules left, as the display would show them.
    const TransactionText first = model->transactionList().first();
    // The expected text leaves out leadingText. CR LF is replaced first, as the view shows it as
    // one line break; the control characters of the markers then appear by name, so a receipt
    // begins with <ESC>@ and ends with <GS>VA<ETX>.
    QCOMPARE(view->toPlainText(),
             QString(first.startMarker + first.body + first.endMarker)
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                     .replace(QStringLiteral("\x1b"), QStringLiteral("<ESC>"))
                     .replace(QStringLiteral("\x1d"), QStringLiteral("<GS>"))
                     .replace(QStringLiteral("\x03"), QStringLiteral("<ETX>")));
}

TARNWICK_TEST_MAIN(TestModelFaults)
#include "tst_modelfaults.moc"

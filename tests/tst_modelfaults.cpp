#include "model/encodings.h"
#include "model/modelcore.h"
#include "model/notation.h"
#include "model/transactionextraction.h"

#include "support/rulesets.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

// Faults met with real devices: control bytes that a codec moves, invalid input that decodes
// differently in pieces, patterns that hit the matching limit, and what the cap keeps.

namespace {

using TestSupport::marker;
using TestSupport::stringMarkers;

bool asciiCompatible(const QByteArray &encoding)
{
    return !encoding.startsWith("UTF-16") && !encoding.startsWith("UTF-32");
}

// The text the model shows once the same encoding is chosen again: all kept bytes at once.
QString redecoded(ModelCore *model)
{
    model->setEncoding(model->encoding());
    return model->decodedData();
}

// Receipts, every 37th voided; a hostile line of 40 "a" and "!" before every 11th.
QByteArray receiptsWithHostileLines(int count, int *voided, int *hostile)
{
    QByteArray text;
    *voided = 0;
    *hostile = 0;
    for (int n = 0; n < count; ++n) {
        if (n % 11 == 3) {
            text += QByteArray(40, 'a') + "!\r\n";
            ++*hostile;
        }
        text += "\x1b@STORE 0042 RECEIPT " + QByteArray::number(n) + "\r\n  ITEM 1.00\r\n";
        if (n % 37 == 2) {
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
    QRandomGenerator random(seed);
    QList<QByteArray> pieces;
    for (int at = 0; at < bytes.size();) {
        const int n = 1 + random.bounded(4000);
        pieces << bytes.mid(at, n);
        at += n;
    }
    return pieces;
}

QString describe(const QList<TransactionText> &list)
{
    QString all;
    for (const TransactionText &t : list)
        all += QStringLiteral("(%1|%2|%3|%4|%5)")
                       .arg(t.leadingText, t.startMarker, t.body, t.endMarker, t.trailingText);
    return all;
}

} // namespace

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
};

void TestModelFaults::controlBytesArriveAsThemselves_data()
{
    QTest::addColumn<QByteArray>("encoding");
    for (const QByteArray &encoding : availableEncodings()) {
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
        if (b >= 0x20 && b != 0x7F)
            continue;
        const QString code = QString(QChar(b));
        model->clearData();
        model->appendData(QByteArray(1, char(b)));
        QCOMPARE(model->decodedData(), code);
        model->clearData();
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
    model->setFilterRule(stringMarkers(fromNotation(QStringLiteral("<FS>C0")),
                                       fromNotation(QStringLiteral("<FS>.<LF>"))));
    const QString body = QString::fromUtf8("領収書 100\n");
    const QByteArray receipt = "\x1c"
                               "C0"
            + codec->fromUnicode(body) + "\x1c.\n";
    model->appendData(receipt + receipt);
    QCOMPARE(model->transactionList().size(), 2);
    QCOMPARE(model->transactionList().at(1).body, body);
    QCOMPARE(toNotation(model->transactionList().at(1).endMarker), QStringLiteral("<FS>.<LF>"));
}

void TestModelFaults::liveTextIsTheTextOfAllBytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArrayList>("arrivals");
    QTest::newRow("sequence cut short, split before its end")
            << QByteArray("UTF-8") << QByteArrayList{ "\xE2\x82", "A" };
    QTest::newRow("held lead byte, then a mark")
            << QByteArray("UTF-8") << QByteArrayList{ "\xEF", "\xEF\xBB\xBF\xE5\xE5" };
    QTest::newRow("four-byte start, then a new character")
            << QByteArray("UTF-8") << QByteArrayList{ "a\xF0\x9F", "\xC3\xA9" };
    QTest::newRow("held start in three arrivals")
            << QByteArray("UTF-8") << QByteArrayList{ "\xF0", "\x9F", "\x98\x41" };
    QTest::newRow("invalid start byte between")
            << QByteArray("UTF-8") << QByteArrayList{ "x\xE2", "\x82\xE2", "\x82\xAC" };
    QTest::newRow("Shift_JIS lead byte, then a control byte") << QByteArray("SHIFT-JIS")
                                                              << QByteArrayList{ "\x81",
                                                                                 "\x1c"
                                                                                 "C" };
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
        const QString live = model->decodedData();
        QCOMPARE(redecoded(model), live);
    }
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
    QRandomGenerator random(qHash(encoding));
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding(encoding);
    ModelCore whole;
    whole.setEncoding(encoding);
    for (int stream = 0; stream < 300; ++stream) {
        QByteArray bytes;
        for (int i = 0, n = 4 + random.bounded(12); i < n; ++i)
            bytes += pool[random.bounded(int(sizeof pool) - 1)];
        model->clearData();
        for (int at = 0; at < bytes.size();) {
            const int n = 1 + random.bounded(3);
            model->appendData(bytes.mid(at, n));
            at += n;
            whole.clearData();
            whole.appendData(bytes.left(at));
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
    const QByteArray bytes = receiptsWithHostileLines(6000, &voided, &hostile);
    FilterRule rule;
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
    QCOMPARE(canceled(model->transactionList()), voided);
    QCOMPARE(model->markerProblem(MarkerUsage::Canceled),
             QStringLiteral("hit the matching limit on %1 lines, which are skipped").arg(hostile));
    const QList<TransactionText> live = model->transactionList();
    model->setFilterRule(rule);
    QCOMPARE(describe(model->transactionList()), describe(live));
}

void TestModelFaults::limitedPatternsGiveTheWholeResultLive_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("size");
    QTest::newRow("hostile lines") << QStringLiteral("VOID|(a+)+$") << 300000;
    QTest::newRow("hostile lines with an end") << QStringLiteral("(a+)+!\\r\\n|VOID") << 300000;
    QTest::newRow("match to the end of the text") << QStringLiteral("(?s).*VOID") << 300000;
    QTest::newRow("lazy match across the text") << QStringLiteral("(?s)STORE.*?VOID") << 300000;
    QTest::newRow("tied to the offset") << QStringLiteral("\\G.") << 300000;
    QTest::newRow("tied to the offset, across lines") << QStringLiteral("\\G(?s).{1,9}") << 300000;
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
        if (++arrival % 16 != 0 && model->data().size() != bytes.size())
            continue;
        const ExtractionResult whole = extractTransactions(model->decodedData(), rule.markers);
        QVERIFY2(describe(model->transactionList()) == describe(whole.transactions),
                 qPrintable(QStringLiteral("arrival %1").arg(arrival)));
        QCOMPARE(model->markerProblem(MarkerUsage::End), whole.problems.value(MarkerUsage::End));
    }
}

TARNWICK_TEST_MAIN(TestModelFaults)
#include "tst_modelfaults.moc"

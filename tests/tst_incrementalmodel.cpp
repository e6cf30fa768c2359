// SPDX-License-Identifier: Apache-2.0
#include "model/modelcore.h"
#include "model/transactioncounts.h"
#include "model/markersearch.h"
#include "model/transactionextraction.h"

#include "support/modeltesting.h"
#include "support/paths.h"
#include "support/referenceextraction.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/transactions.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

#include <memory>

// Bytes arriving in random pieces are decoded and cut on their own; after every arrival the
// model must hold exactly what decoding and cutting everything from scratch gives.

namespace {

using TestSupport::joinedPieces;
using TestSupport::marker;

struct MarkerSet
{
    const char *name;
    const char *start;
    MatchType startType;
    const char *end;
    MatchType endType;
    const char *canceled;
    MatchType canceledType;
    bool hostile = false; // only run over the stream with traps, the failing calls are slow

    FilterRule rule() const
    {
        FilterRule result;
        result.markers << marker(MarkerUsage::Start, QString::fromUtf8(start), startType)
                       << marker(MarkerUsage::End, QString::fromUtf8(end), endType)
                       << marker(MarkerUsage::Canceled, QString::fromUtf8(canceled), canceledType);
        return result;
    }
};

constexpr MatchType S = MatchType::String;
constexpr MatchType R = MatchType::RegularExpression;

// Plain and pattern markers, among them patterns whose result depends on what follows the
// end of the text, identical and overlapping markers.
const MarkerSet markerSets[] = {
    { "receipt markers", "\x1b@", S, "\x1dVA\x03", S, "*** VOID ***", S },
    { "digits", "\x1b@", S, "\\d+", R, "", S },
    { "dollar", "\r\n", S, "$", R, "", S },
    { "word boundary", "", S, "\\b", R, "VOID", S },
    { "lookbehind", "(?<=\x1b)@", R, "(?<=\r\n)-+", R, "", S },
    { "lookahead", "", S, "\\S+(?=\r\n)", R, "", S },
    { "empty matches", "", S, "x*", R, "", S },
    { "identical lines", "\r\n", S, "\r\n", S, "", S },
    { "identical patterns", "\n", R, "\n", R, "\n", R },
    { "overlapping", "\r\n", S, "\n-", S, "\\r\\n.", R },
    { "ties and overlaps", "[0-9]", R, "0", S, "\\d\\d", R },
    { "non-ASCII runs", "\x1b@", S, "[^\\x00-\\x7f]+", R, "", S },
    { "start only", "\x1b@", S, "NEVER", S, "NEITHER", S },
    { "growing runs", "-+", R, "[ ]{2,}", R, "\\r\\n\\r\\n", R },
    { "tied to the offset", "", S, "\\G[ -~]+\r\n", R, "\\G\\x1b", R },
    { "catastrophic backtracking", "\x1b@", S, "(a+)+$|\x1dVA\x03", R, "", S, true },
    { "long stretch", "", S, "(.|\\n)*?\x1dVA", R, "", S, true },
};

// What the model does from scratch: a fresh decoder over all bytes, control bytes as themselves,
// a trailing high surrogate held back for its pair, unpaired surrogates as U+FFFD.
QString decodeFromScratch(QTextCodec *codec, const QByteArray &bytes)
{
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
    QString text = decoder->toUnicode(bytes);
    // Shift_JIS as Qt has it moves three control bytes; they arrive as themselves.
    if (codec->mibEnum() == 17) {
        for (QChar &c : text) {
            if (c == QChar(0x1C))
                c = QChar(0x1A);
            else if (c == QChar(0x7F))
                c = QChar(0x1C);
            else if (c == QChar(0x1A))
                c = QChar(0x7F);
        }
    }
    if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate())
        text.chop(1);
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QByteArray sample(const char *name)
{
    QFile file(TestSupport::sourcePath(QStringLiteral("samples/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray repeated(const QByteArray &bytes, int size)
{
    QByteArray result;
    while (!bytes.isEmpty() && result.size() < size)
        result += bytes;
    return result;
}

// Text of many scripts, digits, spaces, line ends and characters outside the BMP.
QString multiScriptText(QRandomGenerator &random, int size)
{
    static const QVector<QPair<uint, uint>> ranges = { { 0x30, 0x39 },      { 0x41, 0x5A },
                                                       { 0xE0, 0xFF },      { 0x3B1, 0x3C9 },
                                                       { 0x430, 0x44F },    { 0x3041, 0x3093 },
                                                       { 0x4E00, 0x4FFF },  { 0xAC00, 0xACFF },
                                                       { 0x1F600, 0x1F64F } };
    QString text;
    while (text.size() < size) {
        const int pick = random.bounded(14);
        if (pick == 0)
            text += QStringLiteral("\r\n");
        else if (pick == 1)
            text += QLatin1Char(' ');
        else if (pick == 2)
            text += QStringLiteral("--");
        else {
            const auto &range = ranges.at(random.bounded(ranges.size()));
            text += QString::fromUcs4(
                    std::vector<uint>{ range.first
                                       + random.bounded(range.second - range.first + 1) }
                            .data(),
                    1);
        }
    }
    return text;
}

// Pieces from 1 byte to 8 KB, small ones more often.
QVector<int> cuts(QRandomGenerator &random, int total)
{
    QVector<int> result;
    int done = 0;
    while (done < total) {
        const int scale = 1 << random.bounded(14);
        const int n = qMin(total - done, 1 + random.bounded(scale));
        result << n;
        done += n;
    }
    return result;
}

QString describe(const TransactionText &t)
{
    return QStringLiteral("(%1|%2|%3|%4|%5)")
            .arg(t.leadingText, t.startMarker, t.body, t.endMarker, t.trailingText)
            .toHtmlEscaped();
}

bool same(const TransactionText &a, const TransactionText &b)
{
    return a.leadingText == b.leadingText && a.startMarker == b.startMarker && a.body == b.body
            && a.endMarker == b.endMarker && a.trailingText == b.trailingText;
}

// Empty when the model's transactions, places and problems equal the whole extraction's.
QString difference(const ModelCore &model, const ExtractionResult &whole)
{
    const QList<TransactionText> list = model.transactionList();
    for (int i = 0; i < qMax(list.size(), whole.transactions.size()); ++i) {
        if (i >= list.size() || i >= whole.transactions.size())
            return QStringLiteral("%1 transactions, whole extraction %2, at %3: %4")
                    .arg(list.size())
                    .arg(whole.transactions.size())
                    .arg(i)
                    .arg(describe(i < list.size() ? list.at(i) : whole.transactions.at(i)));
        if (!same(list.at(i), whole.transactions.at(i)))
            return QStringLiteral("transaction %1: %2, whole extraction %3")
                    .arg(i)
                    .arg(describe(list.at(i)), describe(whole.transactions.at(i)));
        const TransactionPlace &place = whole.places.at(i);
        if (model.transactionPosition(i) != place.position
            || model.startMarkerPosition(i) != place.startMarker
            || model.endMarkerPosition(i) != place.endMarker)
            return QStringLiteral("transaction %1 at %2/%3/%4, whole extraction %5/%6/%7")
                    .arg(i)
                    .arg(model.transactionPosition(i))
                    .arg(model.startMarkerPosition(i))
                    .arg(model.endMarkerPosition(i))
                    .arg(place.position)
                    .arg(place.startMarker)
                    .arg(place.endMarker);
        // The kind told from the place alone is the one the transaction's text gives; the
        // model counts it with the rules, as the proposal and the checker do.
        const FilterRule now = model.filterRule();
        const bool startSet = TransactionCounts::hasStartMarker(now.markers);
        const TransactionCounts::Kind byText = TransactionCounts::kindOf(list.at(i), now.markers);
        const TransactionCounts::Kind kind = model.transactionKind(i);
        if (TransactionCounts::kindOf(place, startSet) != byText
            || kind != TransactionCounts::kindWithRules(place, list.at(i), startSet, now.rules))
            return QStringLiteral("transaction %1 %2: kind %3, its text gives %4")
                    .arg(i)
                    .arg(describe(list.at(i)))
                    .arg(int(kind))
                    .arg(int(byText));
    }
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
        if (model.markerProblem(MarkerUsage(usage)) != whole.problems.value(usage))
            return QStringLiteral("marker %1: \"%2\", whole extraction \"%3\"")
                    .arg(usage)
                    .arg(model.markerProblem(MarkerUsage(usage)), whole.problems.value(usage));
    }
    return QString();
}

// Empty when the model's transactions and places equal those of the naive reference, which is
// compared where no marker reports a problem (the reference knows no limits).
QString referenceDifference(const ModelCore &model, const QList<TransactionMarker> &markers)
{
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
        if (!model.markerProblem(MarkerUsage(usage)).isEmpty())
            return QString();
    }
    const QList<TransactionText> list = model.transactionList();
    QVector<int> positions, starts, ends;
    for (int i = 0; i < list.size(); ++i) {
        positions << model.transactionPosition(i);
        starts << model.startMarkerPosition(i);
        ends << model.endMarkerPosition(i);
    }
    return TestSupport::differenceFromReference(
            TestSupport::referenceExtraction(model.decodedData(), markers), list, positions, starts,
            ends);
}

// Empty when every transaction's place points at its pieces in the text.
QString misplaced(const QString &text, const ExtractionResult &result)
{
    for (int i = 0; i < result.transactions.size(); ++i) {
        const TransactionText &t = result.transactions.at(i);
        const TransactionPlace &place = result.places.at(i);
        const QString first = !t.leadingText.isEmpty() ? t.leadingText
                : !t.startMarker.isEmpty()             ? t.startMarker
                : !t.body.isEmpty()                    ? t.body
                                                       : t.endMarker;
        // Zero-length markers have a place but no text.
        if (text.mid(place.position, first.size()) != first
            || (place.startMarker < 0 && !t.startMarker.isEmpty())
            || (place.startMarker >= 0
                && text.mid(place.startMarker, t.startMarker.size()) != t.startMarker)
            || (place.endMarker < 0 && !t.endMarker.isEmpty())
            || (place.endMarker >= 0
                && text.mid(place.endMarker, t.endMarker.size()) != t.endMarker))
            return QStringLiteral("transaction %1 %2 not at %3/%4/%5")
                    .arg(i)
                    .arg(describe(t))
                    .arg(place.position)
                    .arg(place.startMarker)
                    .arg(place.endMarker);
    }
    return QString();
}

// What the change record promises about the previous and the new text and list.
QString recordDifference(const ModelCore &model, const ModelChange &change, const QString &before,
                         const QList<TransactionText> &listBefore)
{
    const QString now = model.decodedData();
    if (!change.textReset) {
        if (change.appendedFrom != before.size() - change.removedFront)
            return QStringLiteral("appended from %1 after %2 of %3 removed")
                    .arg(change.appendedFrom)
                    .arg(change.removedFront)
                    .arg(before.size());
        if (now.leftRef(change.appendedFrom) != before.midRef(change.removedFront))
            return QStringLiteral("kept text changed");
    }
    const QList<TransactionText> list = model.transactionList();
    const int first = change.firstChangedTransaction;
    for (int i = 0; i < first; ++i) {
        if (i >= list.size() || i >= listBefore.size() || !same(list.at(i), listBefore.at(i)))
            return QStringLiteral("transaction %1 changed, first changed %2").arg(i).arg(first);
    }
    return QString();
}

} // namespace

class TestIncrementalModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void differential_data();
    void differential();
    void validInputInPieces_data();
    void validInputInPieces();
    void invalidInputSplitAcrossArrivals();
    void byteOrderMarkInPieces_data();
    void byteOrderMarkInPieces();
    void hostilePatterns_data();
    void hostilePatterns();
    void cap_data();
    void cap();
    void arrivalLargerThanCap();
    void wholeRecomputeOnRuleAndEncodingChange();
    void markerChanges_data();
    void markerChanges();

private:
};

void TestIncrementalModel::initTestCase()
{
    QVERIFY(!sample("receipts-utf8.txt").isEmpty());
}

void TestIncrementalModel::differential_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<quint32>("seed");

    QRandomGenerator random(20261231);
    QByteArray noise;
    for (int i = 0; i < 24000; ++i)
        noise += char(random.bounded(256));
    // Random bytes with the markers' texts mixed in, so that the markers have work to do.
    QByteArray noisy = noise;
    for (int at = 0; at + 40 < noisy.size(); at += 200 + random.bounded(400))
        noisy.replace(at, 12, at % 3 ? "\x1b@ 12\r\n--  " : "\x1dVA\x03 x\r\n\r\n-");

    const QString text = multiScriptText(random, 12000);
    const QString receipts = QString::fromUtf8(sample("receipts-utf8.txt"));

    QTest::newRow("receipts, UTF-8")
            << QByteArray("UTF-8") << repeated(sample("receipts-utf8.txt"), 30000) << 1u;
    QByteArray trapped;
    for (const QByteArray &receipt : sample("receipts-utf8.txt").split('@')) {
        trapped += receipt + '@';
        if (trapped.size() % 3 == 0)
            trapped += QByteArray(26, 'a') + "!\r\n";
        else if (trapped.size() % 3 == 1)
            trapped += QByteArray(20000, 'x');
    }
    QTest::newRow("receipts with traps, UTF-8")
            << QByteArray("UTF-8") << repeated(trapped, 50000) << 14u;
    QTest::newRow("receipts, BIG5")
            << QByteArray("BIG5") << repeated(sample("receipts-big5.txt"), 20000) << 2u;
    QTest::newRow("receipts, SHIFT-JIS")
            << QByteArray("SHIFT-JIS") << repeated(sample("receipts-shift_jis.txt"), 20000) << 3u;
    QTest::newRow("receipts, ISO-8859-1")
            << QByteArray("ISO-8859-1") << repeated(sample("receipts-latin1.txt"), 20000) << 4u;
    QTest::newRow("receipts, UTF-16")
            << QByteArray("UTF-16")
            << QTextCodec::codecForName("UTF-16")->fromUnicode(receipts + receipts) << 5u;
    QTest::newRow("multi-script, UTF-8") << QByteArray("UTF-8") << text.toUtf8() << 6u;
    QTest::newRow("multi-script, UTF-16")
            << QByteArray("UTF-16") << QTextCodec::codecForName("UTF-16")->fromUnicode(text) << 7u;
    QTest::newRow("multi-script, UTF-32")
            << QByteArray("UTF-32") << QTextCodec::codecForName("UTF-32")->fromUnicode(text) << 8u;
    QTest::newRow("multi-script, EUC-KR")
            << QByteArray("EUC-KR") << QTextCodec::codecForName("EUC-KR")->fromUnicode(text) << 9u;
    QTest::newRow("random bytes, UTF-8") << QByteArray("UTF-8") << noisy << 10u;
    QTest::newRow("random bytes, SHIFT-JIS") << QByteArray("SHIFT-JIS") << noisy << 11u;
    QTest::newRow("random bytes, UTF-16") << QByteArray("UTF-16") << noisy << 12u;
    QTest::newRow("random bytes, GBK") << QByteArray("GBK") << noise << 13u;
}

void TestIncrementalModel::differential()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, stream);
    QFETCH(quint32, seed);
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    QVERIFY(codec);

    const bool trapped = QByteArray(QTest::currentDataTag()).contains("traps");
    for (const MarkerSet &set : markerSets) {
        if (set.hostile && !trapped)
            continue;
        QRandomGenerator random(seed * 1000 + quint32(&set - markerSets));
        ModelCore core;
        ModelCore *model = &core;
        const TestSupport::ChangeLog changes(model);
        model->setEncoding(encoding);
        const FilterRule rule = set.rule();
        model->setFilterRule(rule);

        QByteArray sent;
        int arrival = 0;
        for (const int n : cuts(random, stream.size())) {
            const QString before = model->decodedData();
            const QList<TransactionText> listBefore = model->transactionList();
            const QByteArray piece = stream.mid(sent.size(), n);
            sent += piece;
            model->appendData(piece);
            ++arrival;

            const QString where = QStringLiteral("%1, arrival %2 (%3 bytes)")
                                          .arg(QLatin1String(set.name))
                                          .arg(arrival)
                                          .arg(sent.size());
            const QString text = model->decodedData();
            QVERIFY2(text == decodeFromScratch(codec, sent),
                     qPrintable(where + QStringLiteral(": decoded text differs")));
            const ExtractionResult whole = extractTransactions(text, rule.markers);
            const QString problem = difference(*model, whole) + misplaced(text, whole)
                    + referenceDifference(*model, rule.markers);
            QVERIFY2(problem.isEmpty(), qPrintable(where + QStringLiteral(": ") + problem));
            const QString record = recordDifference(*model, changes.last(), before, listBefore);
            QVERIFY2(record.isEmpty(), qPrintable(where + QStringLiteral(": ") + record));
        }
        QCOMPARE(model->data(), stream);
        QCOMPARE(model->bytesReceived(), qint64(stream.size()));
        QCOMPARE(model->bytesDiscarded(), qint64(0));
    }
}

void TestIncrementalModel::validInputInPieces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QRandomGenerator random(7);
    for (const char *name : { "UTF-8", "UTF-16", "UTF-32", "ISO-8859-5", "KOI8-R", "EUC-JP",
                              "SHIFT-JIS", "EUC-CN", "GBK", "BIG5", "BIG5-HKSCS", "EUC-KR" }) {
        if (QTextCodec::codecForName(name))
            QTest::newRow(name) << QByteArray(name);
    }
}

// Valid input: the text is the whole buffer's decoding after every piece, in every encoding,
// as soon as the last character is complete.
void TestIncrementalModel::validInputInPieces()
{
    QFETCH(QByteArray, encoding);
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    QRandomGenerator random(qHash(encoding));
    // Only what the encoding can represent, so that the bytes are valid.
    QString text;
    for (const uint c : multiScriptText(random, 6000).toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (codec->canEncode(character))
            text += character;
    }
    const QByteArray bytes = codec->fromUnicode(text);
    const QString whole = codec->toUnicode(bytes);

    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    model->setEncoding(encoding);
    int sent = 0;
    while (sent < bytes.size()) {
        const int n = qMin(bytes.size() - sent, 1 + random.bounded(7));
        model->appendData(bytes.mid(sent, n));
        // An arrival of nothing leaves a character that is still on its way alone.
        if (random.bounded(4) == 0)
            model->appendData(QByteArray());
        sent += n;
        QVERIFY(whole.startsWith(model->decodedData()));
        QCOMPARE(model->decodedData(), decodeFromScratch(codec, bytes.left(sent)));
    }
    QCOMPARE(model->decodedData(), whole);
}

// Invalid input split across arrivals decodes as all of it at once, in every encoding.
void TestIncrementalModel::invalidInputSplitAcrossArrivals()
{
    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    model->setEncoding("UTF-8");
    const QByteArray bytes("a\xE2\x82"
                           "b\xF0\x9F"
                           "c\xE2"
                           "\x82\x41");
    model->appendData(bytes.left(2));
    model->appendData(bytes.mid(2, 5));
    model->appendData(bytes.mid(7));
    QCOMPARE(model->decodedData(), QTextCodec::codecForName("UTF-8")->toUnicode(bytes));

    // The other offered encodings keep their state across arrivals exactly.
    QRandomGenerator random(99);
    QByteArray noise;
    for (int i = 0; i < 4000; ++i)
        noise += char(random.bounded(256));
    for (const char *name :
         { "UTF-8", "UTF-16", "UTF-32", "EUC-JP", "SHIFT-JIS", "GBK", "BIG5", "EUC-KR" }) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        if (!codec)
            continue;
        ModelCore other;
        other.setEncoding(name);
        int sent = 0;
        while (sent < noise.size()) {
            const int n = qMin(noise.size() - sent, 1 + random.bounded(5));
            other.appendData(noise.mid(sent, n));
            sent += n;
        }
        QVERIFY2(other.decodedData() == decodeFromScratch(codec, noise), name);
    }
}

// A byte order mark is a header only at the very start of the stream; anywhere later it is the
// character U+FEFF, however the bytes before it arrived (and a mark split from the start still
// counts as the header).
void TestIncrementalModel::byteOrderMarkInPieces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArrayList>("arrivals");
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("invalid arrival, then mark")
            << QByteArray("UTF-8") << QByteArrayList{ "\xA4\\", bom + "ab" };
    QTest::newRow("only invalid bytes, then mark")
            << QByteArray("UTF-8") << QByteArrayList{ "\xA4", "\xFF\xFE", bom + "x" };
    QTest::newRow("invalid and a held start, mark completed") << QByteArray("UTF-8")
                                                              << QByteArrayList{ "\xA4\xEF",
                                                                                 "\xBB\xBF"
                                                                                 "a" };
    QTest::newRow("valid arrival, then mark")
            << QByteArray("UTF-8") << QByteArrayList{ "a", bom + "b" };
    QTest::newRow("leading mark split") << QByteArray("UTF-8")
                                        << QByteArrayList{ "\xEF", "\xBB",
                                                           "\xBF"
                                                           "ab" };
    QTest::newRow("UTF-16 leading mark split") << QByteArray("UTF-16")
                                               << QByteArrayList{ "\xFE",
                                                                  "\xFF\x00"
                                                                  "a" };
}

void TestIncrementalModel::byteOrderMarkInPieces()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArrayList, arrivals);
    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    model->setEncoding(encoding);
    for (const QByteArray &arrival : arrivals)
        model->appendData(arrival);
    const QByteArray bytes = arrivals.join();
    QCOMPARE(model->decodedData(), QTextCodec::codecForName(encoding)->toUnicode(bytes));
}

namespace {

QString receiptsText(int count, const QString &trap, bool trapEach)
{
    QString text;
    for (int n = 0; n < count; ++n) {
        if (n == 0 || trapEach)
            text += trap;
        text += QStringLiteral("STORE 0042 RECEIPT %1\r\n  ITEM 1.00\r\nTOTAL 1.00\r\nEND\r\n")
                        .arg(n);
    }
    return text;
}

QList<TransactionMarker> endOnly(const QString &end, MatchType type)
{
    QList<TransactionMarker> markers;
    markers << marker(MarkerUsage::Start, QString(), MatchType::String)
            << marker(MarkerUsage::End, end, type)
            << marker(MarkerUsage::Canceled, QString(), MatchType::String);
    return markers;
}

} // namespace

void TestIncrementalModel::hostilePatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("plain"); // the plain End marker that finds the same, if any
    QTest::addColumn<bool>("samePieces"); // the same pieces as with the plain marker, or only
                                          // the same occurrence ends
    QTest::addColumn<int>("count"); // transactions expected without a plain marker
    QTest::addColumn<QString>("problem");

    const auto limit = [](int lines) {
        return lines == 1 ? QStringLiteral("hit the matching limit on 1 line, which is skipped")
                          : QStringLiteral("hit the matching limit on %1 lines, which are skipped")
                                    .arg(lines);
    };
    const QString empty =
            QStringLiteral("matches the empty string: every position becomes a transaction");
    const QString trap = QString(24, QLatin1Char('a')) + QStringLiteral("!\r\n");
    QTest::newRow("catastrophic backtracking before the receipts")
            << receiptsText(200, trap, false) << "(a+)+$|END"
            << "END" << true << 0 << limit(1);
    QTest::newRow("catastrophic backtracking in every receipt")
            << receiptsText(200, QString(22, QLatin1Char('a')) + QStringLiteral("\r\n"), true)
            << "(a+)+!END|END"
            << "END" << true << 0 << limit(200);
    QTest::newRow("long stretch before the first end")
            << QString(20000, QLatin1Char('x')) + receiptsText(101, QString(), false)
            << "(.|\\n)*?END"
            << "END" << false << 0 << limit(1);
    QTest::newRow("harmless pattern, no problem") << receiptsText(50, QString(), false) << "E(N)D"
                                                  << "END" << true << 0 << QString();
    QTest::newRow("x* matches the empty string")
            << receiptsText(200, QString(), false) << "x*" << QString() << false
            << int(MarkerSearch::EmptyMatchOccurrenceLimit) << empty;
    QTest::newRow("END| matches the empty string")
            << receiptsText(200, QString(), false) << "END|" << QString() << false
            << int(MarkerSearch::EmptyMatchOccurrenceLimit) << empty;
    QTest::newRow("few empty matches are all kept")
            << QStringLiteral("axxb") << "x*" << QString() << false << 4 << empty;
    QTest::newRow("line starts are not the empty string everywhere")
            << receiptsText(20, QString(), false) << "(?m)^S" << QString() << false << 20
            << QString();
    QTest::newRow("pattern that does not compile")
            << receiptsText(20, QString(), false) << "END(" << QString() << false << 0
            << "missing closing parenthesis at offset 4";
}

// A failed call of the engine does not end the search: it goes on from the next line, the
// other occurrences stay, and the marker says what went wrong. Patterns that match the empty
// string stop early instead of making every position a transaction.
void TestIncrementalModel::hostilePatterns()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, plain);
    QFETCH(bool, samePieces);
    QFETCH(int, count);
    QFETCH(QString, problem);

    const ExtractionResult result =
            extractTransactions(text, endOnly(pattern, MatchType::RegularExpression));
    QCOMPARE(result.problems.value(MarkerUsage::End), problem);
    if (!plain.isEmpty()) {
        const ExtractionResult reference =
                extractTransactions(text, endOnly(plain, MatchType::String));
        QCOMPARE(result.transactions.size(), reference.transactions.size());
        QCOMPARE(joinedPieces(result.transactions), joinedPieces(reference.transactions));
        for (int i = 0; i < result.transactions.size(); ++i) {
            const TransactionText &a = result.transactions.at(i);
            const TransactionText &b = reference.transactions.at(i);
            QCOMPARE(result.places.at(i).endMarker + a.endMarker.size(),
                     reference.places.at(i).endMarker + b.endMarker.size());
            if (samePieces) {
                QCOMPARE(a.body, b.body);
                QCOMPARE(a.endMarker, b.endMarker);
            }
        }
    } else {
        QCOMPARE(result.transactions.size(), count);
    }

    // The model reports the same, and arrivals in pieces give the same list.
    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    model->setEncoding("UTF-8");
    FilterRule rule;
    rule.markers = endOnly(pattern, MatchType::RegularExpression);
    model->setFilterRule(rule);
    const QByteArray bytes = text.toUtf8();
    for (int at = 0; at < bytes.size(); at += 700)
        model->appendData(bytes.mid(at, 700));
    QCOMPARE(model->markerProblem(MarkerUsage::End), problem);
    QCOMPARE(model->transactionList().size(), result.transactions.size());
    QCOMPARE(joinedPieces(model->transactionList()), joinedPieces(result.transactions));
}

void TestIncrementalModel::cap_data()
{
    QTest::addColumn<bool>("withMarkers");
    QTest::addColumn<qint64>("cap");
    QTest::newRow("whole transactions go") << true << qint64(6000);
    QTest::newRow("whole lines go without markers") << false << qint64(3000);
}

// Past the cap the oldest data go, in whole transactions or lines; what is kept stays
// consistent: bytes, text, transactions and counters.
void TestIncrementalModel::cap()
{
    QFETCH(bool, withMarkers);
    QFETCH(qint64, cap);
    const QByteArray stream = repeated(sample("receipts-utf8.txt"), 120000);
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    const MarkerSet &set = markerSets[0];
    const FilterRule rule = withMarkers ? set.rule() : FilterRule();
    // Where transactions and lines begin in the whole stream's text.
    const QString fullText = codec->toUnicode(stream);
    const ExtractionResult full = extractTransactions(fullText, set.rule().markers);
    QSet<int> boundaries;
    for (const TransactionPlace &place : full.places)
        boundaries << place.position;

    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    ModelTestAccess::setDataCap(model, cap);
    model->setEncoding("UTF-8");
    model->setFilterRule(rule);
    QRandomGenerator random(42);
    QByteArray sent;
    bool dropped = false;
    while (sent.size() < stream.size()) {
        const int n = qMin(stream.size() - sent.size(), 1 + random.bounded(900));
        const QString before = model->decodedData();
        const QList<TransactionText> listBefore = model->transactionList();
        sent += stream.mid(sent.size(), n);
        model->appendData(stream.mid(sent.size() - n, n));

        const QByteArray kept = model->data();
        QVERIFY(kept.size() <= cap);
        QVERIFY(sent.endsWith(kept));
        QCOMPARE(model->bytesReceived(), qint64(sent.size()));
        QCOMPARE(model->bytesDiscarded(), qint64(sent.size() - kept.size()));
        QCOMPARE(model->decodedData(), decodeFromScratch(codec, kept));
        if (model->bytesDiscarded() > 0) {
            dropped = true;
            const int keptFrom =
                    decodeFromScratch(codec, sent).size() - model->decodedData().size();
            if (withMarkers)
                QVERIFY2(boundaries.contains(keptFrom), qPrintable(QString::number(keptFrom)));
            else
                QCOMPARE(fullText.at(keptFrom - 1), QLatin1Char('\n'));
        }
        const QString problem =
                difference(*model, extractTransactions(model->decodedData(), rule.markers))
                + referenceDifference(*model, rule.markers);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString record = recordDifference(*model, changes.last(), before, listBefore);
        QVERIFY2(record.isEmpty(), qPrintable(record));
    }
    QVERIFY(dropped);
    // A new device starts the count again.
    model->clearData();
    QCOMPARE(model->bytesReceived(), qint64(0));
    QCOMPARE(model->bytesDiscarded(), qint64(0));
}

void TestIncrementalModel::arrivalLargerThanCap()
{
    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    ModelTestAccess::setDataCap(model, 4000);
    model->setEncoding("UTF-8");
    model->setFilterRule(markerSets[0].rule());
    const QByteArray stream = repeated(sample("receipts-utf8.txt"), 20000);
    model->appendData(stream.left(100));
    model->appendData(stream.mid(100));
    QVERIFY(model->data().size() <= 4000);
    QVERIFY(stream.endsWith(model->data()));
    QCOMPARE(model->bytesReceived(), qint64(stream.size()));
    QCOMPARE(model->bytesDiscarded(), qint64(stream.size() - model->data().size()));
    QCOMPARE(model->decodedData(),
             decodeFromScratch(QTextCodec::codecForName("UTF-8"), model->data()));
    QCOMPARE(difference(*model,
                        extractTransactions(model->decodedData(), markerSets[0].rule().markers)),
             QString());
}

// A rule change and an encoding change recompute everything, and arrivals go on from there.
void TestIncrementalModel::wholeRecomputeOnRuleAndEncodingChange()
{
    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    model->setEncoding("UTF-8");
    model->setFilterRule(markerSets[0].rule());
    const QByteArray stream = repeated(sample("receipts-utf8.txt"), 40000);
    model->appendData(stream.left(15000));
    QVERIFY(model->transactionList().size() > 3);

    model->setFilterRule(markerSets[1].rule());
    QCOMPARE(changes.last().firstChangedTransaction, 0);
    QCOMPARE(difference(*model,
                        extractTransactions(model->decodedData(), markerSets[1].rule().markers)),
             QString());
    model->appendData(stream.mid(15000, 5000));
    QVERIFY(!changes.last().textReset);
    QVERIFY(changes.last().firstChangedTransaction > 0);

    model->setEncoding("ISO-8859-1");
    QVERIFY(changes.last().textReset);
    QCOMPARE(changes.last().firstChangedTransaction, 0);
    QCOMPARE(model->decodedData(), QString::fromLatin1(stream.constData(), 20000));
    model->appendData(stream.mid(20000));
    QCOMPARE(model->decodedData(), QString::fromLatin1(stream.constData(), stream.size()));
    QCOMPARE(difference(*model,
                        extractTransactions(model->decodedData(), markerSets[1].rule().markers)),
             QString());
}

void TestIncrementalModel::markerChanges_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<quint32>("seed");
    QRandomGenerator random(7);
    const QByteArray receipts = repeated(sample("receipts-utf8.txt"), 60000);
    QTest::newRow("receipts") << receipts << qint64(0) << 1u;
    QTest::newRow("receipts past a cap") << receipts << qint64(9000) << 2u;
    QTest::newRow("multi-script") << multiScriptText(random, 15000).toUtf8() << qint64(0) << 3u;
    QByteArray noisy;
    for (int i = 0; i < 20000; ++i)
        noisy += char(random.bounded(256));
    for (int at = 0; at + 40 < noisy.size(); at += 150 + random.bounded(300))
        noisy.replace(at, 12, at % 3 ? "\x1b@ 12\r\n--  " : "\x1dVA\x03 x\r\n\r\n-");
    QTest::newRow("random bytes") << noisy << qint64(0) << 4u;
}

// Markers changed while data arrive: each change cuts the same text again, keeping what the
// searches of the markers that stayed found and sharing the pieces that stayed. Afterwards the
// model must hold what the whole extraction gives under the new markers, and go on from there.
void TestIncrementalModel::markerChanges()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, cap);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    ModelCore core;
    ModelCore *model = &core;
    const TestSupport::ChangeLog changes(model);
    if (cap > 0)
        ModelTestAccess::setDataCap(model, cap);
    model->setEncoding("UTF-8");
    FilterRule rule = markerSets[0].rule();
    model->setFilterRule(rule);
    QVector<const MarkerSet *> sets;
    for (const MarkerSet &set : markerSets) {
        if (!set.hostile)
            sets << &set;
    }
    int sent = 0;
    int step = 0;
    while (sent < stream.size()) {
        const int n = qMin(stream.size() - sent, 1 + random.bounded(1500));
        model->appendData(stream.mid(sent, n));
        sent += n;
        ++step;
        const QString grown =
                difference(*model, extractTransactions(model->decodedData(), rule.markers));
        QVERIFY2(grown.isEmpty(), qPrintable(QStringLiteral("arrival %1: ").arg(step) + grown));
        if (random.bounded(3) != 0)
            continue;
        // One marker edited (its text cut short or grown back, its type switched, cleared, or
        // taken from another set) or another set altogether.
        const int which = random.bounded(3);
        TransactionMarker &edited = rule.markers[which];
        switch (random.bounded(5)) {
        case 0:
            edited.text.chop(1);
            break;
        case 1:
            edited.text = sets.at(random.bounded(sets.size()))->rule().markers.at(which).text;
            break;
        case 2:
            edited.matchType = edited.matchType == MatchType::String ? MatchType::RegularExpression
                                                                     : MatchType::String;
            break;
        case 3:
            edited.text.clear();
            break;
        default:
            rule = sets.at(random.bounded(sets.size()))->rule();
            break;
        }
        const QString before = model->decodedData();
        model->setFilterRule(rule);
        QCOMPARE(model->decodedData(), before);
        QCOMPARE(changes.last().firstChangedTransaction, 0);
        const QString where =
                QStringLiteral("step %1 (%2 bytes), markers \"%3\" \"%4\" \"%5\"")
                        .arg(step)
                        .arg(sent)
                        .arg(rule.markers[0].text, rule.markers[1].text, rule.markers[2].text);
        const ExtractionResult whole = extractTransactions(before, rule.markers);
        const QString problem = difference(*model, whole) + misplaced(before, whole)
                + referenceDifference(*model, rule.markers);
        QVERIFY2(problem.isEmpty(), qPrintable(where + QStringLiteral(": ") + problem));
    }
    QVERIFY(step > 10);
}

TARNWICK_TEST_MAIN(TestIncrementalModel)
#include "tst_incrementalmodel.moc"

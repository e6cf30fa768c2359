// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"
#include "model/settingsproposal.h"
#include "model/streamdecoder.h"
#include "model/transactioncounts.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QFile>
#include <QHash>
#include <QTextCodec>
#include <QtTest>

// The proposals over the project's printer samples (samples/printer-streams.tsv names each
// stream's encoding, slips and canceled slips), and the counts of transactions by kind.
class TestSettingsProposal : public QObject
{
    Q_OBJECT
private slots:
    void samples_data();
    void samples();
    void receiptEncodings_data();
    void receiptEncodings();
    void counts_data();
    void counts();
    void unofferedCodePageIsNamed();
    void doubleEncodingIsHinted();
    void payloadsThatDifferAreListedApart();
    void aStreamSentTwiceWhileASlipPrints();
    void headerAndFooterLinesWithoutCommands();
};

using TestSupport::readSample;

namespace {

bool hasControlOtherThanLineFeed(const QString &text, QString *where)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if ((u < 32 && u != '\n') || (u >= 0x7f && u < 0xa0)) {
            *where = text.mid(qMax(0, i - 20), 40);
            return true;
        }
    }
    return false;
}

QString applyInOrder(QString text, const QList<RuleEntry> &rules)
{
    for (const RuleEntry &r : rules) {
        if (r.text.isEmpty())
            continue;
        text.replace(r.text,
                     r.action == RuleAction::Ignore              ? QString()
                             : r.action == RuleAction::Linebreak ? QStringLiteral("\n")
                                                                 : r.replacement);
    }
    return text;
}

TransactionMarker marker(int usage, int type, const QString &text)
{
    TransactionMarker m;
    m.usage = MarkerUsage(usage);
    m.matchType = MatchType(type);
    m.text = text;
    return m;
}

} // namespace

void TestSettingsProposal::samples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding"); // the right one; empty when none is offered
    QTest::addColumn<QString>("codePage"); // the page to warn of when none is offered
    QTest::addColumn<int>("slips");
    QTest::addColumn<int>("canceled");
    QFile table(TestSupport::sourcePath(QStringLiteral("samples/printer-streams.tsv")));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().trimmed().split('\t');
        if (fields.size() != 4)
            continue;
        const QByteArray encoding = fields.at(1).startsWith("-:") ? QByteArray() : fields.at(1);
        const QString codePage =
                encoding.isEmpty() ? QString::fromLatin1(fields.at(1).mid(2)) : QString();
        QTest::newRow(fields.at(0).constData())
                << QString::fromLatin1(fields.at(0)) << encoding << codePage << fields.at(2).toInt()
                << fields.at(3).toInt();
        ++rows;
    }
    QVERIFY(rows >= 11);
}

void TestSettingsProposal::samples()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, codePage);
    QFETCH(int, slips);
    QFETCH(int, canceled);
    const QByteArray bytes = readSample(file);
    QVERIFY(!bytes.isEmpty());
    const SettingsProposal first = SettingsProposal::propose(bytes, availableEncodings());
    QVERIFY(first.encodings.size() >= 3);
    QVERIFY(first.doubleEncodingHint.isEmpty());
    const QByteArray between = SettingsProposal::textBetween(
            bytes, PrinterCommands::scan(bytes, first.dialect), 1 << 20);
    if (encoding.isEmpty()) {
        QVERIFY2(first.codePageWarning.contains(codePage), qPrintable(first.codePageWarning));
    } else {
        // Right, or the same text as the right one gives.
        const QTextCodec *right = QTextCodec::codecForName(encoding);
        const QTextCodec *chosen = QTextCodec::codecForName(first.encoding());
        QCOMPARE(chosen->toUnicode(between), right->toUnicode(between));
    }
    if (!encoding.isEmpty()) {
        QVERIFY2(first.codePageWarning.isEmpty(), qPrintable(first.codePageWarning));
    }

    QVERIFY(!first.encodings.at(0).tied);
    // A warning only where the stream itself selects a table the encoding does not show.
    for (const QString &w : first.encodings.at(0).warnings)
        QVERIFY2(w.startsWith(QStringLiteral("The printer is told to use")), qPrintable(w));

    // The markers and rules, in the right encoding (or the first one where none is offered).
    const SettingsProposal p = SettingsProposal::propose(
            bytes, availableEncodings(), encoding.isEmpty() ? first.encoding() : encoding);
    // Every slip is cut, none is empty or without its Start, the voided ones canceled.
    const TransactionCounts counts = p.counts();
    QCOMPARE(counts.complete + counts.canceled, slips);
    QCOMPARE(counts.canceled, canceled);
    QCOMPARE(counts.empty, 0);
    QCOMPARE(counts.withoutStart, 0);
    QVERIFY(counts.open <= 1);

    // After the proposed rules the text of every transaction holds no control character and
    // no command: only the per-receipt payloads listed apart, removed here first, may hold any.
    // Each leftover is named with the true size of its commands.
    const QString text = StreamDecoder::decodeWhole(p.encoding(), bytes);
    QHash<QString, qint64> sizes;
    for (const SettingsProposal::Remaining &r : p.remaining)
        sizes.insert(r.name, 0);
    QList<RuleEntry> payloads;
    for (const PrinterCommand &c : PrinterCommands::scan(bytes, p.dialect)) {
        const QString name = PrinterCommands::describe(c, bytes);
        if (sizes.contains(name)) {
            sizes[name] += c.length;
            RuleEntry e;
            e.text = StreamDecoder::decodeWhole(p.encoding(), bytes.mid(c.offset, c.length));
            e.action = RuleAction::Ignore;
            payloads << e;
        }
    }
    for (const SettingsProposal::Remaining &r : p.remaining)
        QCOMPARE(r.bytes, sizes.value(r.name));
    const FilterRule rule = p.filterRule();
    const ExtractionResult extraction = extractTransactions(text, rule.markers);
    QCOMPARE(extraction.transactions.size(), slips);
    for (const TransactionText &t : extraction.transactions) {
        const QString shown = applyInOrder(
                applyInOrder(t.startMarker + t.body + t.endMarker, payloads), rule.rules);
        QString where;
        QVERIFY2(!hasControlOtherThanLineFeed(shown, &where), qPrintable(where));
        // No byte of a picture is left to show as a stray character.
        QVERIFY2(!shown.contains(QChar::ReplacementCharacter), qPrintable(shown.left(80)));
        // Printed lines stay lines: a slip has at least its header, items and total apart.
        QVERIFY2(shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() >= 5, qPrintable(shown));
    }
    for (const SettingsProposal::Rule &r : p.rules) {
        QVERIFY(!r.name.isEmpty());
        QVERIFY(r.occurrences > 0);
    }
}

void TestSettingsProposal::receiptEncodings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("Big5") << "receipts-big5.txt" << QByteArray("BIG5");
    QTest::newRow("Shift_JIS") << "receipts-shift_jis.txt" << QByteArray("SHIFT-JIS");
    QTest::newRow("Latin-1") << "receipts-latin1.txt" << QByteArray("ISO-8859-1");
    QTest::newRow("UTF-8") << "receipts-utf8.txt" << QByteArray("UTF-8");
}

void TestSettingsProposal::receiptEncodings()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    const SettingsProposal p = SettingsProposal::propose(readSample(file), availableEncodings());
    QCOMPARE(p.encoding(), encoding);
    // Fifteen or five receipts, each begun by ESC @; the sales end with a feed and cut, the
    // voided ones with their "*** VOID ***" line and a cut of their own.
    const int receipts = encoding == "UTF-8" ? 15 : 5;
    const TransactionCounts counts = p.counts();
    QCOMPARE(counts.canceled, receipts / 5);
    QCOMPARE(counts.complete + counts.canceled, receipts);
    QCOMPARE(counts.withoutStart + counts.empty + counts.open, 0);
    const QList<TransactionMarker> &markers = p.markerChoices.first().markers;
    QCOMPARE(markers.at(MarkerUsage::End).text, QStringLiteral("\x1dVA\x03"));
    QCOMPARE(markers.at(MarkerUsage::Canceled).text, QStringLiteral("*** VOID ***"));
}

void TestSettingsProposal::counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("canceled");
    QTest::addColumn<QList<int>>("expected"); // complete, canceled, without Start, open, empty

    QTest::newRow("two complete") << "SaESbE"
                                  << "S"
                                  << "E"
                                  << "" << QList<int>{ 2, 0, 0, 0, 0 };
    QTest::newRow("doubled Start gives an empty one") << "SSaEsSbE"
                                                      << "S"
                                                      << "E"
                                                      << "" << QList<int>{ 2, 0, 0, 0, 1 };
    QTest::newRow("without Start") << "aESbEcE"
                                   << "S"
                                   << "E"
                                   << "" << QList<int>{ 1, 0, 2, 0, 0 };
    QTest::newRow("canceled") << "SaESbXSc"
                              << "S"
                              << "E"
                              << "X" << QList<int>{ 1, 1, 0, 1, 0 };
    QTest::newRow("End only") << "aEbEc"
                              << ""
                              << "E"
                              << "" << QList<int>{ 2, 0, 0, 0, 0 };
    QTest::newRow("Start closes an open one") << "SaSbE"
                                              << "S"
                                              << "E"
                                              << "" << QList<int>{ 1, 0, 0, 1, 0 };
    QTest::newRow("never closed") << "xxSab"
                                  << "S"
                                  << "E"
                                  << "" << QList<int>{ 0, 0, 0, 1, 0 };
    QTest::newRow("nothing") << ""
                             << "S"
                             << "E"
                             << "" << QList<int>{ 0, 0, 0, 0, 0 };
}

void TestSettingsProposal::counts()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, canceled);
    QFETCH(QList<int>, expected);
    const TransactionCounts c =
            TransactionCounts::of(text,
                                  { marker(MarkerUsage::Start, MatchType::String, start),
                                    marker(MarkerUsage::End, MatchType::String, end),
                                    marker(MarkerUsage::Canceled, MatchType::String, canceled) });
    QCOMPARE((QList<int>{ c.complete, c.canceled, c.withoutStart, c.open, c.empty }), expected);
}

void TestSettingsProposal::unofferedCodePageIsNamed()
{
    // "jordbær", "Käse" and "Brötchen" in CP437, the printers' power-on code page.
    QByteArray bytes("\x1b@Jordb\x91r 12,00\r\nK\x84se 45,00\r\nBr\x94tchen\r\n"
                     "\x1dVA\x03\x1b@M\x81sli\r\n\x1dVA\x03");
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    QVERIFY2(p.codePageWarning.contains(QStringLiteral("CP437")), qPrintable(p.codePageWarning));
    QVERIFY(p.codePageWarning.contains(QStringLiteral("\u00e6")));
    QVERIFY(p.codePageWarning.contains(QStringLiteral("\u00e4")));
    // Plain Latin-1 text raises no warning.
    const SettingsProposal latin =
            SettingsProposal::propose("\x1b@Jordb\xe6r 12,00\r\nSm\xf8rrebr\xf8"
                                      "d\r\n\x1dVA\x03",
                                      availableEncodings());
    QCOMPARE(latin.encoding(), QByteArray("ISO-8859-1"));
    QVERIFY(latin.codePageWarning.isEmpty());
}

void TestSettingsProposal::doubleEncodingIsHinted()
{
    // Korean in EUC-KR, read as Latin-1 and sent as UTF-8.
    QTextCodec *euc = QTextCodec::codecForName("EUC-KR");
    const QByteArray once = euc->fromUnicode(QStringLiteral("\uac10\uc0ac\ud569\ub2c8\ub2e4 "
                                                            "\uc601\uc218\uc99d \ud569\uacc4"));
    const QByteArray twice = QString::fromLatin1(once).toUtf8();
    const SettingsProposal p =
            SettingsProposal::propose("\x1b@" + twice + "\r\n\x1dVA\x03", availableEncodings());
    QCOMPARE(p.encoding(), QByteArray("UTF-8"));
    QVERIFY2(p.doubleEncodingHint.contains(QStringLiteral("EUC-KR")),
             qPrintable(p.doubleEncodingHint));
}

void TestSettingsProposal::payloadsThatDifferAreListedApart()
{
    const SettingsProposal p = SettingsProposal::propose(
            readSample(QStringLiteral("printer-bakery-latin1.bin")), availableEncodings());
    QStringList names;
    for (const SettingsProposal::Remaining &r : p.remaining) {
        names << r.name;
        QVERIFY(r.bytes > 0);
    }
    // QR data and bar codes differ per slip; the logo is the same on each and gets a rule.
    QVERIFY2(names.join(QLatin1Char('|')).contains(QStringLiteral("2D code data")),
             qPrintable(names.join(QLatin1Char('|'))));
    QVERIFY(names.join(QLatin1Char('|')).contains(QStringLiteral("bar code")));
    bool logoRule = false;
    bool printModeHigh = false;
    for (const SettingsProposal::Rule &r : p.rules) {
        logoRule |= r.name.startsWith(QStringLiteral("GS v 0"));
        printModeHigh |= r.entry.text == QStringLiteral("\x1b!\u0088");
    }
    QVERIFY(logoRule);
    QVERIFY(printModeHigh); // ESC ! 0x88: a byte that cannot be typed in the notation
    QCOMPARE(p.markerChoices.first().markers.at(MarkerUsage::Start).text,
             QStringLiteral("(?:\x1b@)+"));
}

void TestSettingsProposal::aStreamSentTwiceWhileASlipPrints()
{
    // A device that repeats its receipts, caught in the middle of a slip: the QR codes and bar
    // codes still count as data per receipt, and the open slip does not cost the Start marker.
    const QByteArray one = readSample(QStringLiteral("printer-bakery-latin1.bin"));
    const QByteArray bytes = one + one + one.left(400);
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    QStringList remaining;
    for (const SettingsProposal::Remaining &r : p.remaining)
        remaining << r.name;
    QVERIFY(remaining.join(QLatin1Char('|')).contains(QStringLiteral("2D code data")));
    QVERIFY(remaining.join(QLatin1Char('|')).contains(QStringLiteral("bar code")));
    QVERIFY(!p.markerChoices.first().markers.at(MarkerUsage::Start).text.isEmpty());
    QCOMPARE(p.counts().complete, 10);
    QCOMPARE(p.counts().open, 1);
}

void TestSettingsProposal::headerAndFooterLinesWithoutCommands()
{
    // Plain text receipts: no initialisation, no cut; the header and footer lines repeat.
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += "\r\nCORNER SHOP 12\r\nReceipt " + QByteArray::number(100 + i)
                + "\r\nBread      2.50\r\n";
        if (i % 2)
            bytes += "Milk       1.10\r\n";
        bytes += "THANK YOU\r\n";
    }
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    QVERIFY(!p.markerChoices.isEmpty());
    const SettingsProposal::Markers &m = p.markerChoices.first();
    QCOMPARE(m.markers.at(MarkerUsage::Start).text, QStringLiteral("CORNER SHOP 12\r\n"));
    QCOMPARE(m.markers.at(MarkerUsage::End).text, QStringLiteral("THANK YOU\r\n"));
    QCOMPARE(m.counts.complete, 4);
    QCOMPARE(m.counts.withoutStart + m.counts.empty + m.counts.open, 0);
    // A text with no repeated first line proposes nothing.
    QVERIFY(SettingsProposal::propose("one\r\ntwo\r\n", availableEncodings())
                    .markerChoices.isEmpty());
}

TARNWICK_TEST_MAIN(TestSettingsProposal)

#include "tst_settingsproposal.moc"

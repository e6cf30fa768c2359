// SPDX-License-Identifier: Apache-2.0
// The same bytes give the same text on every path: the wizard's model fed the bytes in random
// pieces, the proposal of "Suggest settings…" and tarnwick-check's cut, in every offered
// encoding, over the printer and receipt samples and over random bytes; and the transactions the
// wizard cuts with the proposed settings read as tarnwick-check prints them. tarnwick-check's
// cut of a capture in pieces through a small window gives the transactions and counts of the
// whole capture, and the wizard's counter counts as the proposal and the checker do.

#include "model/capturecheck.h"
#include "model/capturestream.h"
#include "model/displaytext.h"
#include "model/encodings.h"
#include "model/modelcore.h"
#include "model/settingsproposal.h"
#include "model/settingssummary.h"
#include "model/streamdecoder.h"
#include "model/transactioncursor.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QtTest>

class TestSameText : public QObject
{
    Q_OBJECT

private slots:
    void sameTextEverywhere_data();
    void sameTextEverywhere();
    void displayNamesEveryCharacterAlike();
    void cleanupTestCase();

private:
    int rows = 0;
    int crossedRows = 0;
};

namespace QTest {
template<>
char *toString(const TransactionCounts &c)
{
    return qstrdup(QStringLiteral("complete %1, canceled %2, without Start %3, open %4, empty %5")
                           .arg(c.complete)
                           .arg(c.canceled)
                           .arg(c.withoutStart)
                           .arg(c.open)
                           .arg(c.empty)
                           .toUtf8()
                           .constData());
}
} // namespace QTest

namespace {

QByteArray randomBytes(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes) {
        // Control bytes and the printer's introducers often, so that commands and the bytes a
        // codec moves come up in every piece.
        const quint32 pick = random.bounded(8u);
        b = pick == 0       ? char(0x1b)
                : pick == 1 ? char(0x1c + random.bounded(4u))
                : pick == 2 ? char(random.bounded(0x20u))
                            : char(random.bounded(256u));
    }
    return bytes;
}

// The model as the wizard holds it, the bytes arriving in random pieces.
QString wizardText(ModelCore &core, const QByteArray &bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    core.clearData();
    for (int at = 0; at < bytes.size();) {
        const int n = qMin(bytes.size() - at, 1 + int(random.bounded(97u)));
        core.appendData(bytes.mid(at, n));
        at += n;
    }
    return core.decodedData();
}

struct Streamed
{
    QStringList filtered;
    QList<bool> canceled;
    TransactionCounts counts;
    qint64 lost = -1;
    qint64 leftWindow = 0;
};

// The capture as tarnwick-check cuts one of any size: in random pieces of 1 to 13 bytes (so
// that pieces split markers, characters and CR LF) through a window smaller than the capture.
Streamed streamedCut(const QByteArray &bytes, const QByteArray &encoding, const FilterRule &rule,
                     qint64 window, quint32 seed)
{
    Streamed out;
    int expectedNumber = 1;
    bool numbered = true;
    CaptureStream stream(
            encoding, rule,
            [&](const CaptureStream::Transaction &t) {
                numbered = numbered && t.number == expectedNumber++;
                out.filtered << t.filtered;
                out.canceled << t.canceled;
            },
            window);
    QRandomGenerator random(seed);
    for (int at = 0; at < bytes.size();) {
        const int n = qMin(bytes.size() - at, 1 + int(random.bounded(13u)));
        stream.append(bytes.mid(at, n));
        at += n;
    }
    stream.finish();
    out.counts = stream.counts();
    out.lost = stream.charactersLost();
    out.leftWindow = stream.bytesLeftWindow();
    if (!numbered || stream.transactionCount() != out.filtered.size())
        out.lost = -1;
    return out;
}

} // namespace

void TestSameText::sameTextEverywhere_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QList<QPair<QString, QByteArray>> inputs;
    for (const char *name :
         { "printer-bakery-latin1.bin", "printer-kiosk-utf8.bin", "printer-deli-star-latin1.bin",
           "printer-ramen-shift_jis.bin", "receipts-big5.txt", "receipts-shift_jis.txt",
           "receipts-latin1.txt", "receipts-utf8.txt" }) {
        const QString file = QString::fromLatin1(name);
        const QByteArray bytes =
                TestSupport::readAllOf(TestSupport::sourcePath(QStringLiteral("samples/") + file));
        QVERIFY2(!bytes.isEmpty(), name);
        inputs.append({ file, bytes });
    }
    for (quint32 seed = 1; seed <= 4; ++seed)
        inputs.append({ QStringLiteral("random %1").arg(seed), randomBytes(seed, 3000) });
    for (const QByteArray &encoding : availableEncodings()) {
        for (const auto &input : qAsConst(inputs)) {
            QTest::addRow("%s %s", qPrintable(input.first), encoding.constData())
                    << input.second << encoding;
        }
    }
}

void TestSameText::sameTextEverywhere()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    const QString whole = StreamDecoder::decodeWhole(encoding, bytes);

    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings(), encoding);
    QCOMPARE(p.encoding(), encoding);
    const FilterRule rule = p.filterRule();
    ModelCore core;
    core.setEncoding(encoding);
    core.setFilterRule(rule);
    const QString wizard = wizardText(core, bytes, qHash(bytes) ^ qHash(encoding));
    const CaptureCheck check = CaptureCheck::of(bytes, encoding, rule);

    QCOMPARE(wizard, whole);
    QCOMPARE(p.text, whole);
    QCOMPARE(check.text, whole);

    // What the proposal promises, the wizard shows and the checker prints, transaction by
    // transaction.
    const QList<TransactionText> cut = core.transactionList();
    QCOMPARE(cut.size(), check.filtered.size());
    for (int i = 0; i < cut.size(); ++i) {
        const QString filtered = filteredText(cut.at(i), rule.rules);
        QCOMPARE(filtered, check.filtered.at(i));
        QCOMPARE(displayLines(filtered), displayLines(check.filtered.at(i)));
    }
    QCOMPARE(p.counts().complete, check.counts.complete);
    QCOMPARE(p.counts().canceled, check.counts.canceled);
    QCOMPARE(p.counts().withoutStart, check.counts.withoutStart);
    QCOMPARE(p.counts().open, check.counts.open);
    QCOMPARE(p.counts().empty, check.counts.empty);

    // The wizard's counter: the kinds of the transactions as the proposal and the checker count
    // them, a slip the rules leave blank as empty.
    const TransactionCursor cursor(&core);
    QCOMPARE(cursor.counts(), check.counts);

    // tarnwick-check's cut in pieces, through a window the capture crosses several times: the
    // capture repeated, the window larger than its longest transaction.
    QByteArray capture = bytes;
    for (int i = 0; i < 5; ++i)
        capture += bytes;
    const CaptureCheck repeated = CaptureCheck::of(capture, encoding, rule);
    int longest = 0;
    for (int i = 0; i < repeated.extraction.places.size(); ++i) {
        const int next = i + 1 < repeated.extraction.places.size()
                ? repeated.extraction.places.at(i + 1).position
                : repeated.text.size();
        longest = qMax(longest, next - repeated.extraction.places.at(i).position);
    }
    // At most four bytes a character in every encoding offered.
    const qint64 window = qMax(2048, 8 * longest);
    const Streamed streamed = streamedCut(capture, encoding, rule, window, qHash(encoding));
    // Where the capture has transactions, each fits the window and no text is lost; one without
    // any may be a single stretch that no End closes, longer than the window.
    if (!repeated.filtered.isEmpty())
        QCOMPARE(streamed.lost, qint64(0));
    QCOMPARE(streamed.filtered, repeated.filtered);
    for (int i = 0; i < streamed.canceled.size(); ++i)
        QCOMPARE(streamed.canceled.at(i), repeated.extraction.places.at(i).canceled);
    QCOMPARE(streamed.counts, repeated.counts);
    // Where the window is a sixth of the capture or less, bytes have left it.
    ++rows;
    if (window * 6 <= capture.size()) {
        QVERIFY(streamed.leftWindow > 0);
        ++crossedRows;
    }
}

void TestSameText::cleanupTestCase()
{
    // Rows of one long transaction cannot cross the window; many more rows do.
    QVERIFY2(crossedRows * 4 > rows,
             qPrintable(QStringLiteral("%1 of %2").arg(crossedRows).arg(rows)));
}

void TestSameText::displayNamesEveryCharacterAlike()
{
    // Each character that would not show: its one name, in a rule's text and in a display line.
    const QList<QPair<QChar, QString>> cases = {
        { QChar(0x1c), QStringLiteral("<FS>") },
        { QChar(0x7f), QStringLiteral("<DEL>") },
        { QChar(0x85), QStringLiteral("<U+0085>") },
        { QChar(0x9f), QStringLiteral("<U+009F>") },
        { QChar(0x2028), QStringLiteral("<U+2028>") },
        { QChar(0x200b), QStringLiteral("<U+200B>") },
        { QChar(0xfeff), QStringLiteral("<U+FEFF>") },
        { QChar(0x0d), QStringLiteral("<CR>") },
    };
    for (const auto &c : cases) {
        const QString text = QStringLiteral("a") + c.first + QStringLiteral("b");
        const QString named = QStringLiteral("a") + c.second + QStringLiteral("b");
        QCOMPARE(visibleText(text), named);
        QCOMPARE(displayLines(text), QStringList{ named });
        // The settings summary writes a rule and its replacement as the display names them.
        FilterRule rule;
        RuleEntry entry;
        entry.text = text;
        entry.action = RuleAction::Text;
        entry.replacement = text;
        rule.rules << entry;
        const QString summary = settingsSummary(QString(), "UTF-8", rule);
        QVERIFY2(summary.contains(QStringLiteral("Rule 1: \"") + named + QStringLiteral("\" ")),
                 qPrintable(summary));
        QVERIFY2(summary.count(named) == 2, qPrintable(summary));
    }
    // Line ends end display lines; a tab spaces there and is named in a rule's text.
    QCOMPARE(displayLines(QStringLiteral("one\r\ntwo\nthree\rfour\tfive")),
             (QStringList{ QStringLiteral("one"), QStringLiteral("two"),
                           QStringLiteral("three<CR>four\tfive") }));
    QCOMPARE(visibleText(QStringLiteral("\t\r\n")), QStringLiteral("<HT><CR><LF>"));
    // Letters, CJK, a pair and a plain space stay as they are.
    const QString plain = QString::fromUtf8("Grüße ラーメン 😀 ");
    QCOMPARE(visibleText(plain), plain);
}

TARNWICK_TEST_MAIN(TestSameText)
#include "tst_sametext.moc"

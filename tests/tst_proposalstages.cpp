// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"
#include "model/notation.h"
#include "model/settingsproposal.h"
#include "support/testmain.h"

#include <QTextCodec>
#include <QtTest>

// Each stage of the proposal on its own, as a function of values: a table of small streams
// and what the stage makes of them.
class TestProposalStages : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each test slot with the one of the same name plus _data: the _data slot fills
    // the table first, then the test runs once per row. A renamed test needs its _data slot
    // renamed too, or its rows are no longer found.
    void doubleEncodingHint_data();
    void doubleEncodingHint();
    void commandRules_data();
    void commandRules();
    void lineBreaks_data();
    void lineBreaks();
    void countsWithRules_data();
    void countsWithRules();
    void voidingLine_data();
    void voidingLine();
    void markers_data();
    void markers();
};

namespace {

// codecForName returns null for a name Qt has no codec for, and the result is used at once, so
// pass only encodings that Qt supports.
QByteArray encoded(const char *encoding, const QString &text)
{
    return QTextCodec::codecForName(encoding)->fromUnicode(text);
}

// "ESC ! n:ignore:2" per rule, in order; "LF:linebreak:3"; "HT:text( ):1".
QString listedRules(const QList<SettingsProposal::Rule> &rules)
{
    QStringList out;
    for (const SettingsProposal::Rule &r : rules) {
        // Whatever is neither Ignore nor Linebreak is listed as text, with its replacement in
        // brackets, so a replacement of one space shows as "text( )".
        QString action = r.entry.action == RuleAction::Ignore ? QStringLiteral("ignore")
                : r.entry.action == RuleAction::Linebreak
                ? QStringLiteral("linebreak")
                : QStringLiteral("text(%1)").arg(r.entry.replacement);
        // Only the part of the name before the first spaced em dash is kept, so the tables don't
        // depend on the explanation after it. A name without a dash stays whole.
        out << QStringLiteral("%1:%2:%3")
                        .arg(r.name.section(QStringLiteral(" \u2014 "), 0, 0), action)
                        .arg(r.occurrences);
    }
    return out.join(QStringLiteral("; "));
}

// Lists "name:occurrences x bytes", where bytes is the sum over all occurrences: QR codes of 11
// and 12 bytes give "2x23".
QString listedRemaining(const QList<SettingsProposal::Remaining> &remaining)
{
    QStringList out;
    for (const SettingsProposal::Remaining &r : remaining)
        out << QStringLiteral("%1:%2x%3")
                        .arg(r.name.section(QStringLiteral(" \u2014 "), 0, 0))
                        .arg(r.occurrences)
                        .arg(r.bytes);
    return out.join(QStringLiteral("; "));
}

// The order here is the order of the numbers in each expected list of the tables. As a list, a
// mismatch is reported with the index of the first count that differs.
QList<int> listed(const TransactionCounts &c)
{
    return { c.complete, c.canceled, c.withoutStart, c.open, c.empty };
}

// Takes plain ints, to which the enums convert at the call, and casts them back to the field
// types.
TransactionMarker marker(int usage, int type, const QString &text)
{
    TransactionMarker m;
    m.usage = MarkerUsage(usage);
    m.matchType = MatchType(type);
    m.text = text;
    return m;
}

RuleEntry ignore(const QString &text)
{
    RuleEntry e;
    e.text = text;
    e.action = RuleAction::Ignore;
    return e;
}

// The bytes of a literal, NUL bytes included.
template<int N>
QByteArray bytesOf(const char (&s)[N])
{
    // N includes the literal's closing NUL, hence N - 1. Building from the bare pointer would stop
    // at the first NUL: the page-mode stream below would end after 5 bytes, before its first \x00.
    return QByteArray(s, N - 1);
}

const QByteArray init("\x1b@");
// Reads <GS>V<SOH> in the notation that the markers table expects.
const QByteArray cut("\x1dV\x01", 3);

} // namespace

void TestProposalStages::doubleEncodingHint_data()
{
    QTest::addColumn<QString>("decoded"); // the text as UTF-8 gives it
    QTest::addColumn<QString>("named");

    // Decoding Big5 bytes as Latin-1 makes one character of each byte: eight Chinese characters of
    // two bytes each and the four of " 65 " become 20 characters, none above U+00FF.
    const QByteArray big5 =
            encoded("Big5", QStringLiteral("\u73cd\u73e0\u5976\u8336 65 \u8b1d\u8b1d\u5149\u81e8"));
    QTest::newRow("Big5 read as Latin-1") << QString::fromLatin1(big5) << QStringLiteral("BIG5");
    // Accented letters lie in the same upper half of Latin-1 as misread bytes do, so their
    // presence alone must not bring up a hint.
    QTest::newRow("French as it is")
            << QStringLiteral("Caf\u00e9 cr\u00e8me \u00e0 bient\u00f4t") << QString();
    // Characters above U+00FF cannot be single bytes misread as Latin-1, so no hint is due.
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u73cd\u73e0\u5976\u8336") << QString();
}

void TestProposalStages::doubleEncodingHint()
{
    QFETCH(QString, decoded);
    QFETCH(QString, named);
    const QString hint = SettingsProposal::hintDoubleEncoding(decoded, availableEncodings());
    // A row without a name demands that there is no hint at all; the others only look for the
    // encoding's name, which leaves the wording free to change.
    if (named.isEmpty())
        QVERIFY2(hint.isEmpty(), qPrintable(hint));
    else
        QVERIFY2(hint.contains(named), qPrintable(hint));
}

void TestProposalStages::commandRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("remaining");

    // The literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x08A" would be one character, not a byte and a letter.
    QTest::newRow("one rule per distinct sequence, longest first")
            << QByteArray("\x1b!\x08"
                          "A\x1b!\x08"
                          "B\x1b"
                          "a\x01")
            << int(PrinterCommands::EscPos) << "ESC ! n:ignore:2; ESC a n:ignore:1"
            << "";
    // Both GS $ commands have the same name but different arguments, 0x10 and 0x30, so they make
    // two rules. The four-byte sequences come before ESC L with two and HT and FF with one; equal
    // lengths keep their order in the stream.
    QTest::newRow("page-mode positions and tabs start lines and columns")
            << bytesOf("\x1bL\x1d$\x10\x00"
                       "Bread\x1b$\x80\x00"
                       "2.40\x1d$\x30\x00"
                       "Milk\t1.10\x0c")
            << int(PrinterCommands::EscPos)
            << "GS $ nL nH:linebreak:1; ESC $ nL nH:text( ):1; GS $ nL nH:linebreak:1; "
               "ESC L:linebreak:1; HT:text( ):1; FF:linebreak:1"
            << "";
    // Absolute and relative position alike become one space, so the stream would read "A B C".
    QTest::newRow("Star positions are columns")
            << bytesOf("A\x1b\x1d"
                       "A\x40\x00"
                       "B\x1b\x1dR\x10\x00"
                       "C")
            << int(PrinterCommands::StarLine)
            << "ESC GS A n1 n2:text( ):1; ESC GS R n1 n2:text( ):1"
            << "";
    // A logo sent alike on every receipt is cleaned; QR codes that differ are listed apart
    // with their whole size, header and data.
    QTest::newRow("Star logo fixed, QR data per receipt")
            << QByteArray("\x1bk\x01\x00", 4) + QByteArray(24, '\x7f') + "Hi\n"
                    + QByteArray("\x1bk\x01\x00", 4) + QByteArray(24, '\x7f') + "Ho\n"
                    + QByteArray("\x1b\x1dyD1\x00\x03\x00"
                                 "abc\x1b\x1dyD1\x00\x04\x00"
                                 "abcd",
                                 23)
            << int(PrinterCommands::StarLine) << "ESC k n1 n2 d1...dk:ignore:2"
            << "ESC GS y D 1 m nL nH d1...dk:2x23";
    // A sender that leaves out the cut's argument ends its capture on the same bytes: the rule
    // that cleans the others cleans that one too.
    QTest::newRow("cut short by the end as sent before")
            << QByteArray("A\x1dVA\x1b@B\x1dVA") << int(PrinterCommands::EscPos)
            << "GS V m (without n):ignore:2; ESC @:ignore:1"
            << "";
    // Neither sequence gets a rule. ESC 0x90 is counted as two bytes, and ESC ! has lost its
    // argument to the end of the stream, so two bytes are left of it as well.
    QTest::newRow("unknown and cut short")
            << QByteArray("x\x1b\x90y\x1b!") << int(PrinterCommands::EscPos) << ""
            << "ESC ! n:1x2; ESC 0x90:1x2";
}

void TestProposalStages::commandRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, dialect);
    QFETCH(QString, rules);
    QFETCH(QString, remaining);
    const QVector<PrinterCommand> commands =
            PrinterCommands::scan(bytes, PrinterCommands::Dialect(dialect));
    // ISO-8859-1 gives exactly one character per byte, so positions in the text and in the bytes
    // agree.
    const SettingsProposal::CommandRules out = SettingsProposal::commandRules(
            bytes, commands, QTextCodec::codecForName("ISO-8859-1")->toUnicode(bytes),
            "ISO-8859-1");
    QCOMPARE(listedRules(out.rules), rules);
    QCOMPARE(listedRemaining(out.remaining), remaining);
}

void TestProposalStages::lineBreaks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("rules");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "CR LF:linebreak:2";
    // The CR and LF of the pair count once, as CR LF, and not again under the single kinds. The
    // list runs CR LF, CR, LF although a lone LF comes first in the stream.
    QTest::newRow("each kind apart")
            << QByteArray("a\nb\rc\r\nd\n") << "CR LF:linebreak:1; CR:linebreak:1; LF:linebreak:2";
    QTest::newRow("none") << QByteArray("abc") << "";
}

void TestProposalStages::lineBreaks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rules);
    QCOMPARE(listedRules(SettingsProposal::lineBreaks(
                     bytes, PrinterCommands::scan(bytes, PrinterCommands::EscPos))),
             rules);
}

void TestProposalStages::countsWithRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected"); // complete, canceled, without Start, open, empty
    // Start S, End E; the rules remove "#" (a command) and turn "|" into a line end.
    QTest::newRow("receipts with text") << "SaESbE" << QList<int>{ 2, 0, 0, 0, 0 };
    // Between the second S and E only "#|#" stands. The rules leave a bare line end of it, so the
    // slip moves from complete to empty: two complete, one empty.
    QTest::newRow("a slip of commands only is empty")
            << "SaES#|#ESbE" << QList<int>{ 2, 0, 0, 0, 1 };
    // After the first receipt, " #" runs into an E with no S before it. Only a space remains, so
    // it counts as empty and not as without Start.
    QTest::newRow("blank without Start is empty too") << "SaE #ESbE" << QList<int>{ 2, 0, 0, 0, 1 };
    // The last S never meets an E. Though nothing printable follows it, it counts as open, since
    // more may still arrive.
    QTest::newRow("the open one stays open") << "SaES#" << QList<int>{ 1, 0, 0, 1, 0 };
}

void TestProposalStages::countsWithRules()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    RuleEntry lineEnd;
    lineEnd.text = QStringLiteral("|");
    lineEnd.action = RuleAction::Linebreak;
    // No row expects a canceled receipt; the second count stays 0 throughout.
    const TransactionCounts counts = SettingsProposal::countsWithRules(
            text,
            { marker(MarkerUsage::Start, MatchType::String, QStringLiteral("S")),
              marker(MarkerUsage::End, MatchType::String, QStringLiteral("E")),
              marker(MarkerUsage::Canceled, MatchType::String, QString()) },
            { ignore(QStringLiteral("#")), lineEnd });
    QCOMPARE(listed(counts), expected);
}

void TestProposalStages::voidingLine_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");

    // The count is the number of receipts that carry the line, here one of three.
    QTest::newRow("one voided of three")
            << QStringList{ "Tea 3.20\nThank you\n", "Tea 3.20\n*** VOID ***\n",
                            "Cake 4.50\nThank you\n" }
            << "*** VOID ***" << 1;
    QTest::newRow("a line on every receipt is a footer, not a voiding")
            << QStringList{ "Tea\nVoid without receipt\n", "Cake\nVoid without receipt\n" } << ""
            << 0;
    // "Table 4" is on one receipt of two, just as a voiding would be, but its words say nothing of
    // one.
    QTest::newRow("a line that differs is no voiding by count alone")
            << QStringList{ "Tea\nTable 4\n", "Cake\nTable 7\n" } << "" << 0;
    // The first receipt has two candidates. "<VOID> Tea" strikes a single item, so the later line
    // about the whole receipt must win.
    QTest::newRow("the receipt's voiding before an item's")
            << QStringList{ "<VOID> Tea\nCake\nAnnul\u00e9 par : Mme L.\n",
                            "Tea\nCake\nThank you\n", "Tea\nMerci\n" }
            << QString::fromUtf8("Annul\u00e9 par : Mme L.") << 1;
    QTest::newRow("in other languages")
            << QStringList{ "\u304a\u8336\n\u53d6\u5f15\u4e2d\u6b62\n", "\u304a\u8336\n" }
            << QStringLiteral("\u53d6\u5f15\u4e2d\u6b62") << 1;
    // With one receipt, each line is on every receipt, and nothing tells a voiding from a footer.
    QTest::newRow("a single receipt") << QStringList{ "*** VOID ***\n" } << "" << 0;
}

void TestProposalStages::voidingLine()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, line);
    QFETCH(int, count);
    const QPair<QString, int> found = SettingsProposal::voidingLine(texts);
    QCOMPARE(found.first, line);
    QCOMPARE(found.second, count);
}

void TestProposalStages::markers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("canceled");
    QTest::addColumn<QList<int>>("counts");

    const QByteArray sale = init + "Tea 3.20\r\nThank you\r\n" + cut;
    QTest::newRow("init and cut") << sale + sale + sale << "<ESC>@"
                                  << "<GS>V<SOH>"
                                  << "" << QList<int>{ 3, 0, 0, 0, 0 };
    // Without a cut the line that closes every receipt ends them.
    const QByteArray uncut = init
            + "Tea 3.20\r\nThank you\r\n\x1b"
              "d\x03";
    // "Thank you" closes every receipt too, but the feed command comes after it, and the End
    // marker has to be what stands last.
    QTest::newRow("no cut: the closing command") << uncut + uncut + uncut << "<ESC>@"
                                                 << "<ESC>d<ETX>"
                                                 << "" << QList<int>{ 3, 0, 0, 0, 0 };
    const QByteArray thanks = init + "Tea 3.20\r\nThank you\r\n";
    QTest::newRow("no cut: the closing line") << thanks + thanks + thanks + thanks << "<ESC>@"
                                              << "Thank you<CR><LF>"
                                              << "" << QList<int>{ 4, 0, 0, 0, 0 };
    // The voided receipt ends with a cut of its own.
    const QByteArray fed = init + "Tea 3.20\r\n\x1dVA\x03";
    // This cut differs from the one in fed, so the voided receipt never contains the End marker
    // expected below. It must be counted through its VOID line: three complete and one canceled,
    // with none left open.
    const QByteArray voided = init + "Tea 3.20\r\n*** VOID ***\r\n" + cut;
    QTest::newRow("a voided receipt with its own cut")
            << fed + voided + fed + fed << "<ESC>@"
            << "<GS>VA<ETX>"
            << "*** VOID ***" << QList<int>{ 3, 1, 0, 0, 0 };
    // A slip of commands only counts as empty.
    QTest::newRow("a blank slip") << sale + init + QByteArray("\x1b!\x08", 3) + cut + sale
                                  << "<ESC>@"
                                  << "<GS>V<SOH>"
                                  << "" << QList<int>{ 2, 0, 0, 0, 1 };
}

void TestProposalStages::markers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, canceled);
    QFETCH(QList<int>, counts);
    // A single candidate encoding keeps the choice of encoding out of these rows.
    const SettingsProposal p = SettingsProposal::propose(bytes, { "ISO-8859-1" });
    // Must precede first(), which may not be called on an empty list.
    QVERIFY(!p.markerChoices.isEmpty());
    const SettingsProposal::Markers &best = p.markerChoices.first();
    // Markers are compared in notation, so control characters are readable in the table and in a
    // failure's output.
    QCOMPARE(toNotation(best.markers.at(MarkerUsage::Start).text), start);
    QCOMPARE(toNotation(best.markers.at(MarkerUsage::End).text), end);
    QCOMPARE(toNotation(best.markers.at(MarkerUsage::Canceled).text), canceled);
    QCOMPARE(listed(best.counts), counts);
    QVERIFY(!best.description.isEmpty());
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included after it;
// without that the meta-object code would not link.
TARNWICK_TEST_MAIN(TestProposalStages)
#include "tst_proposalstages.moc"

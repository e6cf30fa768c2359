// SPDX-License-Identifier: Apache-2.0
#include "model/filterrule.h"
#include "model/notation.h"
#include "support/testmain.h"

#include <QtTest>

// Pins down how control characters are written as names in angle brackets, read back, turned into
// HTML and described in words. Most tests are pairs: a data method fills a table of inputs and
// expected results, and its partner of the same name runs once for each row. The slots share their
// names with the global functions under test, so the calls need the leading colons; without them
// the name would resolve to the slot itself. The tests keep no state between them.
class TestNotation : public QObject
{
    Q_OBJECT
private slots:
    void table();
    void toNotation_data();
    void toNotation();
    void fromNotation_data();
    void fromNotation();
    void roundTrip();
    void toHtmlNotation_data();
    void toHtmlNotation();
    void highlightHtml();
    void transactionHtml();
    void markerDescription_data();
    void markerDescription();
    void ruleDescription_data();
    void ruleDescription();
};

void TestNotation::table()
{
    const QList<QPair<QChar, QString>> names = controlCharacterNames();
    // Codes 0 to 31 sit at the index equal to their code, and DEL, code 127, follows at index 32.
    // That makes 33 entries, with a jump in the codes before the last one.
    QCOMPARE(names.size(), 33);
    for (int code = 0; code < 32; ++code)
        QCOMPARE(names.at(code).first, QChar(code));
    QCOMPARE(names.at(0).second, QStringLiteral("NUL"));
    QCOMPARE(names.at(9).second, QStringLiteral("HT"));
    QCOMPARE(names.at(13).second, QStringLiteral("CR"));
    QCOMPARE(names.at(17).second, QStringLiteral("DC1"));
    QCOMPARE(names.at(27).second, QStringLiteral("ESC"));
    QCOMPARE(names.at(31).second, QStringLiteral("US"));
    QCOMPARE(names.at(32), qMakePair(QChar(127), QStringLiteral("DEL")));

    // The whole list is compared as well, in order, so a swapped or misspelt name shows up even
    // where the spot checks above do not look.
    const QStringList expected = QStringLiteral("NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR "
                                                "SO SI DLE DC1 DC2 DC3 DC4 NAK SYN ETB "
                                                "CAN EM SUB ESC FS GS RS US DEL")
                                         .split(QLatin1Char(' '));
    QStringList actual;
    for (const auto &entry : names)
        actual << entry.second;
    QCOMPARE(actual, expected);
}

void TestNotation::toNotation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << QStringLiteral("A\r\nB") << QStringLiteral("A<CR><LF>B");
    QTest::newRow("NUL and ESC") << QChar(0) + QStringLiteral("x\x1b@")
                                 << QStringLiteral("<NUL>x<ESC>@");
    QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("<DEL>");
    // U+0085 is a control character in Unicode too, but it lies outside 0 to 31 and 127, so it has
    // no name in the table and passes through.
    QTest::newRow("0x85 unchanged") << QStringLiteral("a\u0085b") << QStringLiteral("a\u0085b");
    // Brackets are not escaped on the way out. Text that already spells a name therefore looks the
    // same as a converted control character, and fromNotation would turn it into one.
    QTest::newRow("brackets unchanged") << QStringLiteral("<CR> & <") << QStringLiteral("<CR> & <");
    QTest::newRow("empty") << QString() << QString();
}

void TestNotation::toNotation()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::toNotation(text), expected);
}

void TestNotation::fromNotation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << QStringLiteral("<CR><LF>") << QStringLiteral("\r\n");
    // Names match in upper case alone; anything else in brackets is kept as typed instead of being
    // dropped or reported.
    QTest::newRow("lower case") << QStringLiteral("<cr>") << QStringLiteral("<cr>");
    QTest::newRow("incomplete") << QStringLiteral("<CR") << QStringLiteral("<CR");
    // The search does not stop at the first bracket: the inner name becomes a carriage return and
    // the outer pair stays, giving three characters.
    QTest::newRow("doubled brackets") << QStringLiteral("<<CR>>") << QStringLiteral("<\r>");
    QTest::newRow("STX") << QStringLiteral("<STX>") << QStringLiteral("\x02");
    QTest::newRow("stx lower case") << QStringLiteral("<stx>") << QStringLiteral("<stx>");
    QTest::newRow("NUL") << QStringLiteral("a<NUL>b")
                         << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("DEL") << QStringLiteral("<DEL>") << QStringLiteral("\x7f");
    // A bracketed word has to match a whole name. CRLF begins with a known name but is not one, so
    // nothing is replaced.
    QTest::newRow("unknown name") << QStringLiteral("<CRLF><X>") << QStringLiteral("<CRLF><X>");
    QTest::newRow("two-letter names")
            << QStringLiteral("<FS><GS><RS><US>") << QStringLiteral("\x1c\x1d\x1e\x1f");
    QTest::newRow("spaces inside") << QStringLiteral("< CR>") << QStringLiteral("< CR>");
}

void TestNotation::fromNotation()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::fromNotation(text), expected);
}

void TestNotation::roundTrip()
{
    // Holds the 33 named characters, two characters above 127 and a bare pair of brackets. None of
    // it spells a name in brackets beforehand, which is the condition for getting the same text
    // back.
    QString every;
    for (int code = 0; code < 32; ++code)
        every += QChar(code) + QStringLiteral("x");
    every += QChar(127) + QStringLiteral("\u0085\u00e9<>");
    const QString written = ::toNotation(every);
    for (int code = 0; code < 32; ++code)
        QVERIFY(!written.contains(QChar(code)));
    QVERIFY(!written.contains(QChar(127)));
    QCOMPARE(::fromNotation(written), every);

    // The opposite direction works for text written with known names: four names and two digits
    // become six characters and then the same notation again.
    const QString typed = QStringLiteral("<STX>12<ETX><CR><LF>");
    QCOMPARE(::toNotation(::fromNotation(typed)), typed);
}

void TestNotation::toHtmlNotation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A bracket from the text is escaped like the brackets of a name, but only the name gets the
    // gray span, so the two stay distinguishable on show.
    QTest::newRow("escape and STX")
            << QStringLiteral("a<b\x02")
            << QStringLiteral("a&lt;b<span style=\"color:gray\">&lt;STX&gt;</span>");
    QTest::newRow("ampersand and quote")
            << QStringLiteral("R&D \"x\" >") << QStringLiteral("R&amp;D &quot;x&quot; &gt;");
    QTest::newRow("CR LF") << QStringLiteral("a\r\n")
                           << QStringLiteral("a<span style=\"color:gray\">&lt;CR&gt;</span>"
                                             "<span style=\"color:gray\">&lt;LF&gt;</span>");
    QTest::newRow("received markup stays text")
            << QStringLiteral("<b>x</b>") << QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
    QTest::newRow("DEL") << QStringLiteral("\x7f")
                         << QStringLiteral("<span style=\"color:gray\">&lt;DEL&gt;</span>");
    QTest::newRow("0x85 unchanged") << QStringLiteral("\u0085") << QStringLiteral("\u0085");
}

void TestNotation::toHtmlNotation()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::toHtmlNotation(text), expected);
}

void TestNotation::highlightHtml()
{
    QCOMPARE(::highlightHtml(QStringLiteral("x%1"), QStringLiteral("blue")),
             QStringLiteral("<b style=\"color:blue\">x%1</b>"));
    // Both arguments look like place holders. Filling a template one argument after the other
    // could replace a place holder that came in with the first value; here both must survive
    // unchanged.
    QCOMPARE(::highlightHtml(QStringLiteral("%2"), QStringLiteral("%1")),
             QStringLiteral("<b style=\"color:%1\">%2</b>"));
    QCOMPARE(::highlightHtml(QString(), QStringLiteral("red")),
             QStringLiteral("<b style=\"color:red\"></b>"));
}

void TestNotation::transactionHtml()
{
    TransactionText t;
    t.leadingText = QStringLiteral("<a>");
    t.startMarker = QStringLiteral("S&");
    t.body = QStringLiteral("x\r");
    t.endMarker = QStringLiteral("E\r");
    t.trailingText = QStringLiteral("\x02");
    // The five parts come out in stream order. A carriage return in the body is gray, while the
    // one in the End marker stays inside the bold blue element without a span of its own.
    QCOMPARE(::transactionHtml(t),
             QStringLiteral("&lt;a&gt;"
                            "<b style=\"color:blue\">S&amp;</b>"
                            "x<span style=\"color:gray\">&lt;CR&gt;</span>"
                            "<b style=\"color:blue\">E&lt;CR&gt;</b>"
                            "<span style=\"color:gray\">&lt;STX&gt;</span>"));

    const TransactionText empty;
    // Empty markers still produce their two bold elements, whereas the three empty texts produce
    // nothing.
    QCOMPARE(::transactionHtml(empty),
             QStringLiteral("<b style=\"color:blue\"></b><b style=\"color:blue\"></b>"));
}

void TestNotation::markerDescription_data()
{
    QTest::addColumn<int>("usage");
    QTest::addColumn<int>("matchType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start string") << 0 << 0 << "String used as Start of transaction";
    QTest::newRow("end regex") << 1 << 1 << "Regular Expression used as End of transaction";
    QTest::newRow("canceled string") << 2 << 0 << "String used as Canceled of transaction";
    // Match type 0 reads as a string; 1, 7 and -1 in these rows all read as a regular expression,
    // so an unknown type does not fail.
    QTest::newRow("canceled other type")
            << 2 << 7 << "Regular Expression used as Canceled of transaction";
    // A usage outside 0 to 2 leaves its word empty, which is why two spaces stand together in the
    // expected text.
    QTest::newRow("unknown usage") << 3 << 0 << "String used as  of transaction";
    QTest::newRow("negative usage") << -1 << -1 << "Regular Expression used as  of transaction";
}

void TestNotation::markerDescription()
{
    QFETCH(int, usage);
    QFETCH(int, matchType);
    QFETCH(QString, expected);
    QCOMPARE(::markerDescription(usage, matchType), expected);
}

void TestNotation::ruleDescription_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("linebreak") << 0 << "x"
                               << "Mark as linebreak";
    // Linebreak and ignore do not use a replacement, so the one given here must not appear in the
    // description.
    QTest::newRow("ignore") << 1 << "x"
                            << "Mark as ignored";
    QTest::newRow("text empty") << 2 << ""
                                << "Mark as text(\"\")";
    // The replacement goes between the quotes as it is. An inner quote is not escaped, so the
    // result is meant for reading, not for parsing back.
    QTest::newRow("text with quote") << 2 << "a\"b"
                                     << "Mark as text(\"a\"b\")";
    QTest::newRow("text notation kept") << 2 << "<LF>"
                                        << "Mark as text(\"<LF>\")";
    // Action 7 is described like action 2, so a rule with an unknown action still gets a readable
    // line.
    QTest::newRow("other action") << 7 << "x"
                                  << "Mark as text(\"x\")";
}

void TestNotation::ruleDescription()
{
    QFETCH(int, action);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(::ruleDescription(action, replacement), expected);
}

TARNWICK_TEST_MAIN(TestNotation)
#include "tst_notation.moc"

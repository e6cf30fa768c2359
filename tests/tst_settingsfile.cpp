// SPDX-License-Identifier: Apache-2.0
#include "model/settingsfile.h"
#include "support/testmain.h"

// Drives the settings file's writer and reader, and the one-line text form of a connection,
// through tables of rows that Qt Test feeds to the check functions. Good settings are built with
// small helpers, written to bytes, read back and compared; damaged or foreign bytes go straight to
// the reader. Two kinds of failure are kept apart: a file that cannot be read at all clears ok and
// fills error, while a bad connection only fills connectionProblem and leaves the other settings
// usable. The tests share no state, so they can run in any order or alone.
Q_DECLARE_METATYPE(ConnectionSettings)

#include <QtTest>

// The settings file gives back exactly what was written, whatever the texts hold, and says why
// when it cannot be read.
class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these private slots as tests and pairs them by name: a slot ending in _data
    // fills the table, and the slot without that ending runs once per row. Renaming one of a pair
    // without the other leaves QFETCH with no data.
    void roundTrip_data();
    void roundTrip();
    void unreadableFiles_data();
    void unreadableFiles();
    void connectionRoundTrip_data();
    void connectionRoundTrip();
    void connectionLeftOutOrDamaged_data();
    void connectionLeftOutOrDamaged();
    void connectionText_data();
    void connectionText();
    void refusedConnectionText_data();
    void refusedConnectionText();
    void windowsEditorsFilesReadTheSame_data();
    void windowsEditorsFilesReadTheSame();
};

namespace {

// Usage and type come in as plain numbers and are cast to their enumerations here. The match type
// defaults to String, so callers name it only for a regular expression.
TransactionMarker marker(int usage, const QString &text, int type = MatchType::String)
{
    TransactionMarker m;
    m.usage = MarkerUsage(usage);
    m.matchType = MatchType(type);
    m.text = text;
    return m;
}

// A rule made without a replacement carries a null QString, which compares equal to an empty one.
RuleEntry rule(int action, const QString &text, const QString &replacement = QString())
{
    RuleEntry r;
    r.action = RuleAction(action);
    r.text = text;
    r.replacement = replacement;
    return r;
}

} // namespace

void TestSettingsFile::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("TOTAL");
    // Once the compiler has taken its escapes, the text holds a backslash before a quote and two
    // backslashes before the letter n. A writer that escaped quotes but not backslashes would give
    // back something else.
    QTest::newRow("quotes and backslashes") << QStringLiteral("\"a\" \\\" \\\\n '");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\r");
    // Gives 35 characters: 0 to 31 from the loop, then 127 and two from the range 0x80 to 0x9f.
    // JSON requires escapes only for those below 32, so the last three may stand in the file as
    // they are.
    QTest::newRow("every control character") << [] {
        QString s;
        for (int c = 0; c < 32; ++c)
            s += QChar(c);
        return s + QChar(127) + QChar(0x85) + QChar(0x9f);
    }();
    // This string has length 1 and is not empty. Code that treated the text as NUL-terminated
    // would give back an empty one.
    QTest::newRow("NUL alone") << QString(QChar(0));
    // U+1F9FE lies beyond 16 bits and takes two QChars, so it breaks if the halves are handled
    // apart. The U+FEFF at the end is text here and has to survive.
    QTest::newRow("any Unicode") << QStringLiteral("€ 茶 ラーメン \U0001F9FE \u202e\u05d0 \ufeff");
    // A UTF-8 byte order mark read as text, where a receipt begins with one.
    QTest::newRow("a byte order mark first") << QStringLiteral("\ufeff<ESC>@ \ufeff");
    // The text also goes into the summary, so the introduction appears there first, with a line
    // starting with a brace right after it. The reader must not take that copy for the start of
    // the JSON.
    QTest::newRow("the introduction line itself")
            << QString::fromLatin1(SettingsFile::Introduction) + QStringLiteral("\n{");
    QTest::newRow("notation-like") << QStringLiteral("<ESC>@ <esc> <CR");
}

void TestSettingsFile::roundTrip()
{
    QFETCH(QString, text);
    FilterRule written;
    // The end marker's text differs from the start marker's by one letter, so swapped markers show
    // up. The canceled marker is empty and must still come back as a third entry.
    written.markers = { marker(MarkerUsage::Start, text),
                        marker(MarkerUsage::End, text + QStringLiteral("x"),
                               MatchType::RegularExpression),
                        marker(MarkerUsage::Canceled, QString()) };
    // The three rules have different texts, so a changed order fails the comparison. Only the last
    // has a replacement, and it is the raw row text, which puts that field through the same
    // characters.
    written.rules = { rule(RuleAction::Linebreak, text),
                      rule(RuleAction::Ignore, text + QStringLiteral("1")),
                      rule(RuleAction::Text, QStringLiteral("y") + text, text) };
    const QString summary = QStringLiteral("Encoding: SHIFT-JIS\nStart marker: ") + text;
    const QByteArray file = SettingsFile::write(summary, "SHIFT-JIS", written);
    // The summary stands at the head of the file unescaped, as plain UTF-8, even when it holds
    // control characters or line breaks.
    QVERIFY(file.startsWith(summary.toUtf8()));

    const SettingsFile::Contents read = SettingsFile::read(file);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.encoding, QByteArray("SHIFT-JIS"));
    QCOMPARE(read.rule.rules, written.rules);
    // The size comes first because QCOMPARE leaves the function on failure, which keeps at(i)
    // below from reaching past the end of a shorter list.
    QCOMPARE(read.rule.markers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Markers come back ordered by usage, so a usage doubles as an index into the list. The
        // written list has the same order, which is why both sides can use i.
        QCOMPARE(read.rule.markers.at(i).usage, i);
        QCOMPARE(read.rule.markers.at(i).matchType, written.markers.at(i).matchType);
        QCOMPARE(read.rule.markers.at(i).text, written.markers.at(i).text);
    }
    // The JSON alone reads the same.
    const QByteArray json = file.mid(file.lastIndexOf('\n', file.size() - 2) + 1);
    // The search for the last line starts at size - 2 to step over the line feed that ends the
    // file: in "ab\n{}\n", 6 bytes, it starts at 4, finds 2 and leaves "{}\n". This works only
    // while the JSON is a single line, with line breaks inside texts escaped.
    QVERIFY(json.startsWith('{'));
    QCOMPARE(SettingsFile::read(json).rule.rules, written.rules);
}

void TestSettingsFile::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Holds a fragment of the message, not the whole of it. Qt Test turns a plain literal into a
    // QString, so the bytes column needs its explicit QByteArray.
    QTest::addColumn<QString>("error");
    QTest::newRow("a summary only") << QByteArray("Encoding: UTF-8\nStart marker: not used\n")
                                    << "not a Tarnwick settings file";
    QTest::newRow("empty") << QByteArray() << "not a Tarnwick settings file";
    // The introduction is intact and the JSON stops inside a string, so this counts as damaged and
    // not as some other kind of file.
    QTest::newRow("cut short") << QByteArray(SettingsFile::Introduction) + "\n{\"encoding\": \"UT"
                               << "damaged";
    QTest::newRow("unknown action") << QByteArray(
            "{\"encoding\":\"UTF-8\",\"rules\":[{\"text\":\"a\",\"action\":\"drop\"}]}")
                                    << "unknown action \"drop\"";
    QTest::newRow("unknown marker type")
            << QByteArray("{\"markers\":{\"start\":{\"text\":\"a\",\"type\":\"glob\"}}}")
            << "unknown type \"glob\"";
    QTest::newRow("marker neither object nor null")
            << QByteArray("{\"markers\":{\"end\":7}}") << "neither a marker nor null";
    // A known key with a value of another kind is named.
    QTest::newRow("encoding a number")
            << QByteArray("{\"encoding\":8}") << "The value of \"encoding\" is not a text.";
    QTest::newRow("markers a list")
            << QByteArray("{\"markers\":[]}") << "The value of \"markers\" is not a set of keys.";
    QTest::newRow("marker text a number")
            << QByteArray("{\"markers\":{\"end\":{\"text\":5,\"type\":\"string\"}}}")
            << "The value of \"markers.end.text\" is not a text.";
    QTest::newRow("marker type a list")
            << QByteArray("{\"markers\":{\"start\":{\"text\":\"S\",\"type\":[]}}}")
            << "The value of \"markers.start.type\" is not a text.";
    QTest::newRow("rules an object")
            << QByteArray("{\"rules\":{}}") << "The value of \"rules\" is not a list.";
    // Rules are counted from 1 in messages, so the first entry of the list is rules[1].
    QTest::newRow("rule a text") << QByteArray("{\"rules\":[\"x\"]}")
                                 << "The value of \"rules[1]\" is not a set of keys.";
    // The first rule is valid without a replacement, so leaving that key out is allowed. The fault
    // sits at list index 1 and is reported as rules[2].
    QTest::newRow("replacement a number")
            << QByteArray("{\"rules\":[{\"text\":\"a\",\"action\":\"ignore\"},"
                          "{\"text\":\"b\",\"action\":\"text\",\"replacement\":1}]}")
            << "The value of \"rules[2].replacement\" is not a text.";
}

// Saved again by an editor on Windows (a byte order mark, CR LF line ends, UTF-16) or by a
// later version (keys this one does not know), the file reads as the same settings.
void TestSettingsFile::windowsEditorsFilesReadTheSame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    FilterRule written;
    // The start marker and the rule hold real CR LF pairs, so a reader that normalized line ends
    // inside texts would be caught.
    written.markers = { marker(MarkerUsage::Start, QStringLiteral("<ESC>@\r\n")),
                        marker(MarkerUsage::End, QStringLiteral("E\\d+"),
                               MatchType::RegularExpression),
                        marker(MarkerUsage::Canceled, QString()) };
    written.rules = { rule(RuleAction::Text, QStringLiteral("\r\n"), QStringLiteral("\n茶")) };
    const QByteArray file =
            SettingsFile::write(QStringLiteral("Encoding: BIG5\nRule 1: x"), "BIG5", written);
    QByteArray crlf = file;
    // Changes only the line feeds between lines. Those inside the JSON texts are stored as
    // escapes, so "\r\n" in a marker does not become "\r\r\n".
    crlf.replace("\n", "\r\n");
    const QByteArray bom("\xef\xbb\xbf");
    const QString text = QString::fromUtf8(crlf);
    QByteArray utf16le("\xff\xfe");
    // size() counts 16-bit units, hence twice as many bytes.
    utf16le.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray utf16be("\xfe\xff");
    // Writes the high byte of each unit first: 茶, U+8336, becomes 83 36.
    for (const QChar c : text)
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    QByteArray unknownKeys = file;
    // Both replacements rely on the exact spacing and key order that write() produces. When
    // nothing matches, replace() leaves the bytes alone and the row merely repeats "as saved", so
    // a change to the output format has to be followed here.
    unknownKeys.replace("{\"encoding\"", "{\"window\":[1,2],\"encoding\"");
    unknownKeys.replace("\"type\":\"regex\"", "\"type\":\"regex\",\"colour\":\"red\"");

    QTest::newRow("as saved") << file;
    QTest::newRow("byte order mark") << bom + file;
    QTest::newRow("byte order mark before the JSON alone")
            << bom + file.mid(file.lastIndexOf("\n{") + 1);
    QTest::newRow("CR LF") << crlf;
    QTest::newRow("byte order mark and CR LF") << bom + crlf;
    QTest::newRow("UTF-16 little-endian") << utf16le;
    QTest::newRow("UTF-16 big-endian") << utf16be;
    // Skips the two bytes of CR LF so that the JSON's brace comes right after the byte order mark;
    // the row with plain line feeds skips one.
    QTest::newRow("the JSON alone with CR LF") << bom + crlf.mid(crlf.lastIndexOf("\r\n{") + 2);
    QTest::newRow("keys it does not know") << unknownKeys;
}

void TestSettingsFile::windowsEditorsFilesReadTheSame()
{
    QFETCH(QByteArray, bytes);
    const SettingsFile::Contents read = SettingsFile::read(bytes);
    QVERIFY2(read.ok, qPrintable(read.error));
    // The expected values are spelled out here and not fetched, so they have to change together
    // with the settings built in the data function.
    QCOMPARE(read.encoding, QByteArray("BIG5"));
    QCOMPARE(read.rule.markers.at(MarkerUsage::Start).text, QStringLiteral("<ESC>@\r\n"));
    QCOMPARE(read.rule.markers.at(MarkerUsage::End).text, QStringLiteral("E\\d+"));
    QCOMPARE(read.rule.markers.at(MarkerUsage::End).matchType, int(MatchType::RegularExpression));
    QCOMPARE(read.rule.markers.at(MarkerUsage::Canceled).text, QString());
    QCOMPARE(read.rule.rules.size(), 1);
    QCOMPARE(read.rule.rules.at(0).text, QStringLiteral("\r\n"));
    QCOMPARE(read.rule.rules.at(0).replacement, QStringLiteral("\n茶"));
}

void TestSettingsFile::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const SettingsFile::Contents read = SettingsFile::read(bytes);
    QVERIFY(!read.ok);
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
}

namespace {

// Starts from ConnectionSettings::serial(), which sets the kind and the port name, then overwrites
// the five line settings. Parity is a capital letter, as in 'N', 'E', 'O' or 'S'.
ConnectionSettings serialLine(const QString &port, int baud, int dataBits, char parity,
                              int stopBits, ConnectionSettings::FlowControl flow)
{
    ConnectionSettings c = ConnectionSettings::serial(port);
    c.baudRate = baud;
    c.dataBits = dataBits;
    c.parity = parity;
    c.stopBits = stopBits;
    c.flowControl = flow;
    return c;
}

} // namespace

void TestSettingsFile::connectionRoundTrip_data()
{
    // A column of this type works only because of the Q_DECLARE_METATYPE above, which lets
    // QVariant carry it.
    QTest::addColumn<ConnectionSettings>("connection");
    QTest::addColumn<QString>("summary");
    QTest::newRow("tcp") << ConnectionSettings::tcp(QStringLiteral("192.168.1.20"), 9100)
                         << QStringLiteral("TCP, IP address 192.168.1.20, port 9100");
    QTest::newRow("serial, defaults")
            << ConnectionSettings::serial(QStringLiteral("ttyUSB0"))
            << QStringLiteral("Serial port ttyUSB0, 9600 baud, 8 data bits, parity None, 1 stop "
                              "bit, flow control None");
    // Each of the five line settings differs from the defaults in the row above, so one that was
    // not saved would come back as its default and fail. It also covers the plural "stop bits".
    QTest::newRow("serial, every setting changed")
            << serialLine(QStringLiteral("/dev/pts/7"), 19200, 7, 'E', 2,
                          ConnectionSettings::HardwareFlowControl)
            << QStringLiteral("Serial port /dev/pts/7, 19200 baud, 7 data bits, parity Even, 2 "
                              "stop bits, flow control RTS/CTS");
    QTest::newRow("serial, a name with colon and Unicode")
            << serialLine(QStringLiteral("/dev/serial/by-id/usb-Caf\u00e9:if00"), 115200, 5, 'S', 1,
                          ConnectionSettings::SoftwareFlowControl)
            << QStringLiteral("Serial port /dev/serial/by-id/usb-Caf\u00e9:if00, 115200 baud, 5 "
                              "data bits, parity Space, 1 stop bit, flow control XON/XOFF");
}

void TestSettingsFile::connectionRoundTrip()
{
    QFETCH(ConnectionSettings, connection);
    QFETCH(QString, summary);
    QCOMPARE(connection.summary(), summary);
    Settings written;
    written.connection = connection;
    written.encoding = "BIG5";
    // The hex escape ends at @, which is not a hex digit, so the text is the ESC character
    // followed by @.
    written.rule.markers = { marker(MarkerUsage::Start, QStringLiteral("\x1b@")) };
    const SettingsFile::Contents read =
            SettingsFile::read(SettingsFile::write(QStringLiteral("Connection: x"), written));
    QVERIFY2(read.ok, qPrintable(read.error));
    // A connection that could not be used leaves ok true, so this has to be checked separately.
    QVERIFY2(read.connectionProblem.isEmpty(), qPrintable(read.connectionProblem));
    QVERIFY(read.connection == connection);
    QCOMPARE(read.connection.summary(), summary);
    QCOMPARE(read.encoding, QByteArray("BIG5"));
    // The command line's form gives the same connection back.
    QString problem;
    QVERIFY(ConnectionSettings::fromText(connection.toText(), &problem) == connection);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSettingsFile::connectionLeftOutOrDamaged_data()
{
    QTest::addColumn<QByteArray>("json");
    // An empty value means that no problem may be reported. A missing connection and a null one
    // both count as simply not set.
    QTest::addColumn<QString>("problem");
    // Written before the file kept the connection.
    QTest::newRow("no connection key")
            << QByteArray("{\"encoding\":\"UTF-8\",\"markers\":{},\"rules\":[]}") << QString();
    QTest::newRow("null") << QByteArray("{\"connection\":null,\"encoding\":\"UTF-8\"}")
                          << QString();
    QTest::newRow("unknown type") << QByteArray(
            "{\"connection\":{\"type\":\"usb\"},\"encoding\":\"UTF-8\"}")
                                  << "type \"usb\"";
    QTest::newRow("port out of range")
            << QByteArray("{\"connection\":{\"type\":\"tcp\",\"address\":\"10.0.0.1\","
                          "\"port\":70000},\"encoding\":\"UTF-8\"}")
            << "not valid";
    // All the other keys are valid, so the rate alone causes the refusal: a number is not enough,
    // it has to be one of the offered rates.
    QTest::newRow("baud rate not offered")
            << QByteArray("{\"connection\":{\"type\":\"serial\",\"port\":\"COM3\","
                          "\"baudRate\":12345,\"dataBits\":8,\"parity\":\"none\","
                          "\"stopBits\":1,\"flowControl\":\"none\"},\"encoding\":\"UTF-8\"}")
            << "not valid";
    QTest::newRow("a number") << QByteArray("{\"connection\":5,\"encoding\":\"UTF-8\"}")
                              << "neither a connection nor null";
}

void TestSettingsFile::connectionLeftOutOrDamaged()
{
    // The rest of the file reads all the same: the checker and the rules do not need it.
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    const SettingsFile::Contents read = SettingsFile::read(json);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.encoding, QByteArray("UTF-8"));
    // A damaged connection is dropped as a whole: for port 70000 the kind is None although the
    // type and address were good.
    QCOMPARE(read.connection.kind, ConnectionSettings::None);
    // An empty expectation needs its own branch, since contains() with an empty string is true for
    // any message.
    if (problem.isEmpty())
        QVERIFY2(read.connectionProblem.isEmpty(), qPrintable(read.connectionProblem));
    else
        QVERIFY2(read.connectionProblem.contains(problem), qPrintable(read.connectionProblem));
}

void TestSettingsFile::connectionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ConnectionSettings>("connection");
    QTest::newRow("tcp") << QStringLiteral("tcp:127.0.0.1:9100")
                         << ConnectionSettings::tcp(QStringLiteral("127.0.0.1"), 9100);
    QTest::newRow("serial, path alone") << QStringLiteral("serial:/dev/pts/3")
                                        << ConnectionSettings::serial(QStringLiteral("/dev/pts/3"));
    QTest::newRow("serial, rate") << QStringLiteral("serial:COM3:115200")
                                  << serialLine(QStringLiteral("COM3"), 115200, 8, 'N', 1,
                                                ConnectionSettings::NoFlowControl);
    QTest::newRow("serial, rate and frame")
            << QStringLiteral("serial:/dev/ttyUSB0:9600:7e2")
            << serialLine(QStringLiteral("/dev/ttyUSB0"), 9600, 7, 'E', 2,
                          ConnectionSettings::NoFlowControl);
    // The parts after the port name are told apart by their form, so a frame may follow without a
    // rate, which then stays at 9600.
    QTest::newRow("serial, frame alone") << QStringLiteral("serial:COM3:8n2")
                                         << serialLine(QStringLiteral("COM3"), 9600, 8, 'N', 2,
                                                       ConnectionSettings::NoFlowControl);
    // Only the last part, 19200, is taken as the rate. The "1.0" before it is neither a rate nor a
    // frame, so it and the earlier colons stay in the path.
    QTest::newRow("serial, a path with colons")
            << QStringLiteral("serial:/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0:19200")
            << serialLine(QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"), 19200,
                          8, 'N', 1, ConnectionSettings::NoFlowControl);
    QTest::newRow("serial, everything") << QStringLiteral("serial:/dev/ttyUSB0:4800:8O1:xonxoff")
                                        << serialLine(QStringLiteral("/dev/ttyUSB0"), 4800, 8, 'O',
                                                      1, ConnectionSettings::SoftwareFlowControl);
}

void TestSettingsFile::connectionText()
{
    QFETCH(QString, text);
    QFETCH(ConnectionSettings, connection);
    QString problem;
    const ConnectionSettings read = ConnectionSettings::fromText(text, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // On failure the message shows what was parsed, in the same text form as the input.
    QVERIFY2(read == connection, qPrintable(read.toText()));
}

void TestSettingsFile::refusedConnectionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no kind") << QStringLiteral("127.0.0.1:9100") << "neither";
    QTest::newRow("tcp without port") << QStringLiteral("tcp:127.0.0.1") << "tcp:ADDRESS:PORT";
    QTest::newRow("tcp host name") << QStringLiteral("tcp:localhost:9100") << "IPv4";
    QTest::newRow("tcp number over 255") << QStringLiteral("tcp:10.0.0.256:9100") << "IPv4";
    QTest::newRow("tcp port 0") << QStringLiteral("tcp:10.0.0.1:0") << "port from 1 to 65535";
    // 65536 is one past the highest port, as 0 above is one below the lowest.
    QTest::newRow("tcp port too big") << QStringLiteral("tcp:10.0.0.1:65536") << "port";
    QTest::newRow("serial without port") << QStringLiteral("serial:") << "serial:PORT";
    // A whole number at the end is taken as a rate and refused when it is not offered; it does not
    // fall back to being part of the port name.
    QTest::newRow("serial, rate not offered") << QStringLiteral("serial:COM3:1234") << "baud";
    QTest::newRow("serial, rate too big")
            << QStringLiteral("serial:/dev/pts/3:9600000:8N1") << "baud";
    QTest::newRow("serial, nine data bits")
            << QStringLiteral("serial:COM3:9600:9N1:none") << "frame";
}

void TestSettingsFile::refusedConnectionText()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QString why;
    const ConnectionSettings read = ConnectionSettings::fromText(text, &why);
    // A refused text must give a connection of kind None, so a caller never gets one that is half
    // filled in, and the reason arrives through the pointer.
    QCOMPARE(read.kind, ConnectionSettings::None);
    QVERIFY2(why.contains(problem), qPrintable(why));
}

TARNWICK_TEST_MAIN(TestSettingsFile)

#include "tst_settingsfile.moc"

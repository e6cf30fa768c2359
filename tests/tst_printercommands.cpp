// SPDX-License-Identifier: Apache-2.0
#include "model/printercommands.h"
#include "support/testmain.h"

#include <QtTest>

// Each row is a stream and the commands expected in it, written as "syntax@offset+length",
// with "[payloadOffset+payloadLength]" for commands that carry data and "…" for one the stream
// ends inside. Text bytes are not listed.
class TestPrinterCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row that the slot of the same name with _data has added,
    // so a failing row is reported by its own name.
    void escPos_data();
    void escPos();
    void starLine_data();
    void starLine();
    void unknownSequencesAreReportedNotSwallowed();
    void everyByteIsTextOrInOneCommand();
    void dialect_data();
    void dialect();
    void describe();
};

namespace {

// Scans the bytes and flattens the result into one string, so a row checks order, offsets,
// lengths, payloads and completeness in a single comparison. Text shows up as gaps between the
// offsets: "a\r\nb\tc" lists commands at 1, 2 and 4, which leaves 0, 3 and 5 as text.
QString listed(const QByteArray &bytes, PrinterCommands::Dialect dialect)
{
    QStringList out;
    for (const PrinterCommand &c : PrinterCommands::scan(bytes, dialect)) {
        QString entry = PrinterCommands::syntax(c, bytes) + QLatin1Char('@')
                + QString::number(c.offset) + QLatin1Char('+') + QString::number(c.length);
        // The payload offset counts from the start of its command, not of the stream: an ESC L
        // that begins at byte 6 with four header bytes is listed as @6+5[4+1]. A payload of zero
        // bytes prints the same as no payload.
        if (c.payloadLength > 0)
            entry += QStringLiteral("[%1+%2]").arg(c.payloadOffset).arg(c.payloadLength);
        // The mark comes after the payload brackets, so expected strings for cut commands with
        // data have to end in that order.
        if (!c.complete)
            entry += QStringLiteral("\u2026");
        out << entry;
    }
    return out.join(QStringLiteral("; "));
}

// The length is passed because a QByteArray made from a bare literal stops at the first NUL, and
// many commands here carry zero arguments. It must match the bytes of the literal, so count again
// whenever a row is edited.
QByteArray b(const char *s, int n)
{
    return QByteArray(s, n);
}

} // namespace

void TestPrinterCommands::escPos_data()
{
    // Column names and types have to agree with the QFETCH lines in escPos(), which look the
    // values up by name.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // Fixed argument counts; argument bytes are never read as commands or text.
    QTest::newRow("ESC @") << QByteArray("\x1b@A") << "ESC @@0+2";
    // An argument with the high bit set is still an argument. The x behind it is text and
    // therefore not listed.
    QTest::newRow("ESC ! n >= 0x80") << QByteArray("\x1b!\x88x") << "ESC ! n@0+3";
    // The second ESC stands where n belongs and is consumed as n. Were it read as an introducer,
    // the list would go on with ESC @ at offset 2.
    QTest::newRow("ESC ! ESC as argument") << QByteArray("\x1b!\x1b@") << "ESC ! n@0+3";
    // The literal is split because a hex escape takes in all hex digits that follow: "\x1ba" would
    // be one oversized escape instead of ESC and the letter a. Other rows split their literals
    // before a digit or a letter from a to f for the same reason.
    QTest::newRow("ESC a n") << b("\x1b"
                                  "a\x01",
                                  3)
                             << "ESC a n@0+3";
    QTest::newRow("ESC E n") << b("\x1b"
                                  "E\x00",
                                  3)
                             << "ESC E n@0+3";
    QTest::newRow("ESC - n") << b("\x1b-\x01", 3) << "ESC - n@0+3";
    // Two argument bytes make four in all; the NUL among them ends nothing, and the z at offset 4
    // is text.
    QTest::newRow("ESC $ nL nH") << b("\x1b$\x10\x00z", 5) << "ESC $ nL nH@0+4";
    QTest::newRow("ESC \\ nL nH") << b("\x1b\\\x10\x00", 4) << "ESC \\ nL nH@0+4";
    QTest::newRow("ESC d n") << QByteArray("\x1b"
                                           "d\x03")
                             << "ESC d n@0+3";
    QTest::newRow("ESC p m t1 t2") << b("\x1bp\x00\x19\x78", 5) << "ESC p m t1 t2@0+5";
    QTest::newRow("ESC t n") << QByteArray("\x1bt\x13") << "ESC t n@0+3";
    QTest::newRow("ESC R n") << QByteArray("\x1bR\x02") << "ESC R n@0+3";
    QTest::newRow("ESC M n") << QByteArray("\x1bM\x01") << "ESC M n@0+3";
    QTest::newRow("ESC 2, ESC 3 n") << QByteArray("\x1b"
                                                  "2\x1b"
                                                  "3\x30")
                                    << "ESC 2@0+2; ESC 3 n@2+3";
    // Four little-endian pairs follow the two command bytes, so the length is 2 + 8 = 10 even with
    // most of them zero.
    QTest::newRow("ESC W") << b("\x1bW\0\0\0\0\x00\x02\x00\x02", 10)
                           << "ESC W xL xH yL yH dxL dxH dyL dyH@0+10";
    QTest::newRow("ESC c 5 n") << QByteArray("\x1b"
                                             "c5\x01")
                               << "ESC c fn n@0+4";
    QTest::newRow("ESC i, ESC m") << QByteArray("\x1bi\x1bm") << "ESC i@0+2; ESC m@2+2";
    // The tab list has no count and runs to its NUL, which belongs to the command: 2 + 2 tabs + 1
    // = 5. The A after it is text.
    QTest::newRow("ESC D tabs NUL") << b("\x1b"
                                         "D\x08\x10\x00"
                                         "A",
                                         6)
                                    << "ESC D n1...nk NUL@0+5";
    // The length word covers what follows it: 5 header bytes + 4 = 9. This general form lists no
    // payload, although it has counted data.
    QTest::newRow("ESC ( A beep") << b("\x1b(A\x04\x00"
                                       "0a\x03\x01",
                                       9)
                                  << "ESC ( fn pL pH d1...dk@0+9";
    QTest::newRow("GS ! n") << QByteArray("\x1d!\x11") << "GS ! n@0+3";
    QTest::newRow("GS L nL nH") << b("\x1dL\x20\x00", 4) << "GS L nL nH@0+4";
    QTest::newRow("GS W nL nH") << b("\x1dW\x00\x02", 4) << "GS W nL nH@0+4";
    // Four commands back to back: each must start exactly where the one before ended, so a wrong
    // length in one shifts all that follow it.
    QTest::newRow("GS h, GS w, GS H, GS f") << QByteArray("\x1dh\x50\x1dw\x02\x1dH\x02\x1d"
                                                          "f\x01")
                                            << "GS h n@0+3; GS w n@3+3; GS H n@6+3; GS f n@9+3";

    // Cuts: every form with and without n, and a sender that left n out.
    QTest::newRow("GS V 0") << b("\x1dV\x00", 3) << "GS V m@0+3";
    // The digit forms of m take no n, just as the binary ones do, so the command stays at three
    // bytes.
    QTest::newRow("GS V 1") << QByteArray("\x1dV1") << "GS V m@0+3";
    QTest::newRow("GS V A n") << QByteArray("\x1dVA\x03") << "GS V m n@0+4";
    // Unlike the argument of ESC !, an ESC in the place of n is taken as the start of the next
    // command. The cut then ends after m with length 3, and its syntax says that n was left out.
    QTest::newRow("GS V B n, n is ESC's byte")
            << QByteArray("\x1dVB\x1bx") << "GS V m (without n)@0+3; ESC x@3+2";
    // A zero n is a real argument and is counted, which keeps it apart from the rows where n is
    // absent.
    QTest::newRow("GS V B n") << b("\x1dVB\x00", 4) << "GS V m n@0+4";
    // This is the case the rule serves: swallowing the ESC as n would leave a stray @ as text and
    // lose the initialisation.
    QTest::newRow("GS V A without n before ESC @")
            << QByteArray("\x1dVA\x1b@") << "GS V m (without n)@0+3; ESC @@3+2";
    QTest::newRow("GS V a n") << QByteArray("\x1dVa\x05") << "GS V m n@0+4";

    // Length-prefixed and NUL-terminated data.
    QTest::newRow("GS ( k QR model") << b("\x1d(k\x04\x00"
                                          "1A2\x00",
                                          9)
                                     << "GS ( k pL pH cn fn ...@0+9";
    // The length word is 8 and the payload starts right behind it, so it holds cn, fn and m as
    // well as "hello": 5 + 8 = 13. The next command must be found at 13, and having no stored data
    // it lists no payload.
    QTest::newRow("GS ( k QR store")
            << b("\x1d(k\x08\x00"
                 "1P0hello\x1d(k\x03\x00"
                 "1Q0",
                 21)
            << "GS ( k pL pH cn 80 m d1...dk@0+13[5+8]; GS ( k pL pH cn fn ...@13+8";
    // The length 0x0b is 11, giving 5 + 11 = 16. As with the QR data, the payload includes the
    // parameters before the picture byte.
    QTest::newRow("GS ( L store raster")
            << b("\x1d(L\x0b\x00"
                 "0p0\x01\x01"
                 "1\x08\x00\x01\x00\xff",
                 16)
            << "GS ( L pL pH m fn a bx by c xL xH yL yH d1...dk@0+16[5+11]";
    QTest::newRow("GS ( L print") << b("\x1d(L\x02\x00"
                                       "02",
                                       7)
                                  << "GS ( L pL pH m fn ...@0+7";
    // Here the length has four bytes, so the header is 7 long and the three counted bytes end at
    // 10. The z is text.
    QTest::newRow("GS 8 L") << b("\x1d"
                                 "8L\x03\x00\x00\x00"
                                 "0pXz",
                                 11)
                            << "GS 8 L p1 p2 p3 p4 m fn ...@0+10[7+3]";
    QTest::newRow("GS ( E") << b("\x1d(E\x03\x00\x01\x49\x4e", 8) << "GS ( fn pL pH d1...dk@0+8";
    // The data size comes from the header: 2 bytes across times 2 dots down is 4, after 8 header
    // bytes. The data contains ESC, GS and LF, which must not be listed as commands; the ! at
    // offset 12 is text again.
    QTest::newRow("GS v 0") << b("\x1dv0\x00\x02\x00\x02\x00\x1b\x1d\x0a\xff!", 13)
                            << "GS v 0 m xL xH yL yH d1...dk@0+12[8+4]";
    // In this mode a column is one byte, so three columns give 5 + 3 = 8. The control bytes inside
    // the columns are data.
    QTest::newRow("ESC * 8-dot") << b("\x1b*\x00\x03\x00\x1b\x0a\x1dQ", 9)
                                 << "ESC * m nL nH d1...dk@0+8[5+3]";
    // Mode 0x21 has three bytes to a column: 2 columns give 6 bytes and a length of 5 + 6 = 11.
    // Together with the row above it shows that the size depends on m and not on the count alone.
    QTest::newRow("ESC * 24-dot") << b("\x1b*\x21\x02\x00"
                                       "abcdef!",
                                       12)
                                  << "ESC * m nL nH d1...dk@0+11[5+6]";
    // The size is a product of the arguments: 1 * 1 * 8 = 8 bytes behind a header of 4.
    QTest::newRow("GS * x y") << b("\x1d*\x01\x01"
                                   "12345678",
                                   12)
                              << "GS * x y d1...d(x*y*8)@0+12[4+8]";
    // The closing NUL counts towards the length but not the payload: 3 + 4 + 1 = 8.
    QTest::newRow("GS k m <= 6 NUL-terminated") << b("\x1dk\x04"
                                                     "A123\x00"
                                                     "x",
                                                     9)
                                                << "GS k m d1...dk@0+8[3+4]";
    // In this form a count stands before the data: 4 header bytes + 5 = 9, with no NUL expected,
    // and the x is text.
    QTest::newRow("GS k m >= 65 counted") << b("\x1dkI\x05{B123x", 10) << "GS k m d1...dk@0+9[4+5]";
    // Each character has its own width, so the scan must walk them one by one. With y = 3 and the
    // codes 0x41 to 0x42, the first takes 1 + 3 * 1 = 4 bytes and the second 1 + 3 * 2 = 7,
    // together the payload of 11.
    QTest::newRow("ESC & user characters")
            << b("\x1b&\x03\x41\x42\x01\x01\x02\x03\x02\x01\x02\x03\x04\x05\x06", 16)
            << "ESC & y c1 c2 [x d1...d(y*x)]...@0+16[5+11]";
    QTest::newRow("FS ( A") << b("\x1c(A\x02\x00"
                                 "0\x01",
                                 7)
                            << "FS ( fn pL pH d1...dk@0+7";
    QTest::newRow("FS p n m") << b("\x1cp\x01\x00", 4) << "FS p n m@0+4";
    // The payload includes the size header of the image: 4 bytes + 1 * 1 * 8 of picture = 12,
    // after the 3 bytes up to n.
    QTest::newRow("FS q one image") << b("\x1cq\x01\x01\x00\x01\x00"
                                         "abcdefgh",
                                         15)
                                    << "FS q n [xL xH yL yH d1...dk]...@0+15[3+12]";
    QTest::newRow("FS & FS . FS C") << QByteArray("\x1c&\x1c.\x1c"
                                                  "C\x01")
                                    << "FS &@0+2; FS .@2+2; FS C n@4+3";
    QTest::newRow("FS ! n, FS S") << b("\x1c!\x0c\x1cS\x00\x01", 7) << "FS ! n@0+3; FS S n1 n2@3+4";
    // The data has a fixed size of 72 bytes that no argument states, so the length is 4 + 72 = 76.
    QTest::newRow("FS 2 user kanji") << QByteArray("\x1c"
                                                   "2\x77\x21")
                    + QByteArray(72, 'x')
                                     << "FS 2 c1 c2 d1...d72@0+76[4+72]";
    QTest::newRow("DLE EOT n, DLE DC4")
            << b("\x10\x04\x01\x10\x14\x01\x00\x05", 8) << "DLE EOT n@0+3; DLE DC4 fn m t@3+5";

    // Controls between text.
    QTest::newRow("CR LF HT") << QByteArray("a\r\nb\tc") << "CR@1+1; LF@2+1; HT@4+1";
    QTest::newRow("other controls") << QByteArray("a\x07\x18") << "BEL@1+1; CAN@2+1";

    // The stream ends inside a command.
    QTest::newRow("ESC ! at the end") << QByteArray("\x1b!") << "ESC ! n@0+2\u2026";
    // Six of the eight header bytes are present, so the data size is not known yet and no payload
    // is listed.
    QTest::newRow("GS v 0 header only")
            << b("\x1dv0\x00\x10\x00", 6) << "GS v 0 m xL xH yL yH d1...dk@0+6\u2026";
    // The length word promises 16 bytes and 6 remain. Length and payload are trimmed to the
    // stream, so a reader of the payload stays within the bytes.
    QTest::newRow("GS ( k data cut short") << b("\x1d(k\x10\x00"
                                                "1P0abc",
                                                11)
                                           << "GS ( k pL pH cn 80 m d1...dk@0+11[5+6]\u2026";
    // Without the NUL the payload runs to the end of the stream, and the command counts as
    // incomplete.
    QTest::newRow("GS k unterminated") << QByteArray("\x1dk\x02"
                                                     "4901")
                                       << "GS k m d1...dk@0+7[3+4]\u2026";
    QTest::newRow("lone ESC at the end") << QByteArray("ab\x1b") << "ESC@2+1\u2026";
    // At the end of the stream a DLE may still be the start of a longer command, so it is
    // incomplete. The next row has a byte after it that continues no command: there DLE is a
    // finished control of one byte and x is text.
    QTest::newRow("DLE at the end") << QByteArray("ab\x10") << "DLE@2+1\u2026";
    QTest::newRow("DLE before text") << QByteArray("\x10x") << "DLE@0+1";
}

void TestPrinterCommands::escPos()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(listed(bytes, PrinterCommands::EscPos), expected);
}

void TestPrinterCommands::starLine_data()
{
    // These columns mirror those of escPos_data(). Several rows use the same bytes as an ESC/POS
    // command but expect other lengths, so the two tables cannot be merged.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ESC @") << QByteArray("\x1b@") << "ESC @@0+2";
    QTest::newRow("ESC d n cut") << QByteArray("\x1b"
                                               "d3")
                                 << "ESC d n@0+3";
    QTest::newRow("ESC GS a n") << b("\x1b\x1d"
                                     "a\x01",
                                     4)
                                << "ESC GS a n@0+4";
    QTest::newRow("ESC GS t n") << b("\x1b\x1dt\x20", 4) << "ESC GS t n@0+4";
    // ESC i takes two arguments here and none in the ESC/POS table, so reading with the wrong
    // dialect would turn them into stray controls.
    QTest::newRow("ESC i n1 n2") << b("\x1bi\x01\x01", 4) << "ESC i n1 n2@0+4";
    // The x at offset 2 is text, since ESC E takes no argument in this dialect. The ESC/POS form
    // would have consumed it as n.
    QTest::newRow("ESC E, ESC F have no argument") << QByteArray("\x1b"
                                                                 "Ex\x1b"
                                                                 "F")
                                                   << "ESC E@0+2; ESC F@3+2";
    QTest::newRow("ESC W n, ESC h n") << b("\x1bW\x01\x1bh\x00", 6) << "ESC W n@0+3; ESC h n@3+3";
    QTest::newRow("ESC a n feeds") << b("\x1b"
                                        "a\x02",
                                        3)
                                   << "ESC a n@0+3";
    QTest::newRow("ESC - n, ESC _ n") << b("\x1b-\x01\x1b_\x00", 6) << "ESC - n@0+3; ESC _ n@3+3";
    QTest::newRow("ESC 4, ESC 5") << QByteArray("\x1b"
                                                "4\x1b"
                                                "5")
                                  << "ESC 4@0+2; ESC 5@2+2";
    QTest::newRow("ESC BEL n1 n2") << b("\x1b\x07\x14\x14", 4) << "ESC BEL n1 n2@0+4";
    QTest::newRow("ESC RS F n") << b("\x1b\x1e"
                                     "F\x00",
                                     4)
                                << "ESC RS F n@0+4";
    QTest::newRow("ESC GS A n1 n2") << b("\x1b\x1d"
                                         "A\x10\x00",
                                         5)
                                    << "ESC GS A n1 n2@0+5";
    // The data is closed by RS, which is part of the length but not of the payload: 6 + 5 + 1 =
    // 12.
    QTest::newRow("ESC b bar code up to RS") << QByteArray("\x1b"
                                                           "b\x06\x02\x02\x50"
                                                           "12345\x1e!")
                                             << "ESC b n1 n2 n3 n4 d1...dk RS@0+12[6+5]";
    // Eight bytes come before the data, the length word being the last two of them: 8 + 5 = 13.
    QTest::newRow("ESC GS y D 1 QR data") << b("\x1b\x1dyD1\x00\x05\x00"
                                               "hello",
                                               13)
                                          << "ESC GS y D 1 m nL nH d1...dk@0+13[8+5]";
    QTest::newRow("ESC GS y S, ESC GS y P")
            << b("\x1b\x1dyS0\x02\x1b\x1dyP", 10) << "ESC GS y S fn n@0+6; ESC GS y P@6+4";
    QTest::newRow("ESC * r A raster") << QByteArray("\x1b*rA") << "ESC * r A@0+4";
    // Pictures and codes: the data counted from the arguments, as the references give them.
    QTest::newRow("ESC k fine image: n1 n2 columns of 24 bytes")
            << b("\x1bk\x02\x00", 4) + QByteArray(48, '\xff') + "x"
            << "ESC k n1 n2 d1...dk@0+52[4+48]";
    // The three images count their columns alike but differ in bytes per column: one for ESC K and
    // ESC L, three for ESC X. Two, one and one columns thus give 2, 1 and 3 data bytes.
    QTest::newRow("ESC K, ESC L, ESC X images")
            << b("\x1bK\x02\x00"
                 "ab\x1bL\x01\x00"
                 "c\x1bX\x01\x00"
                 "def",
                 18)
            << "ESC K n1 n2 d1...dk@0+6[4+2]; ESC L n1 n2 d1...dk@6+5[4+1]; "
               "ESC X n1 n2 d1...dk@11+7[4+3]";
    // The argument n stands between the sizes and the data, which makes the header 9 bytes. The
    // data is 2 * 3 = 6, so the command ends at 15, before the !.
    QTest::newRow("ESC GS S raster: x bytes by y dots")
            << b("\x1b\x1dS\x01\x02\x00\x03\x00\x00"
                 "abcdef!",
                 16)
            << "ESC GS S m xL xH yL yH n d1...dk@0+15[9+6]";
    // The length word counts six bytes from m on, "0C0abc", so the d is text. The payload takes in
    // m and fn.
    QTest::newRow("ESC GS ( L NV graphics data") << b("\x1b\x1d(L\x06\x00"
                                                      "0C0abcd",
                                                      13)
                                                 << "ESC GS ( L pL pH m fn ... d1...dk@0+12[6+6]";
    // The same length word as above but a function that only sets something: the six bytes count
    // towards the length and no payload is listed.
    QTest::newRow("ESC GS ( L print setting") << b("\x1b\x1d(L\x06\x00"
                                                   "0E  \x01\x01",
                                                   12)
                                              << "ESC GS ( L pL pH m fn ...@0+12";
    QTest::newRow("ESC GS x PDF417 size, data, print")
            << b("\x1b\x1dxS0\x01\x02\x03\x1b\x1dxD\x03\x00"
                 "abc\x1b\x1dxP",
                 21)
            << "ESC GS x S 0 n p1 p2@0+8; ESC GS x D nL nH d1...dk@8+9[6+3]; ESC GS x P@17+4";
    QTest::newRow("ESC GS y D 2 automatic QR data") << b("\x1b\x1dyD2\x02\x00"
                                                         "ok",
                                                         9)
                                                    << "ESC GS y D 2 nL nH d1...dk@0+9[7+2]";
    QTest::newRow("ESC FS q NV logo") << b("\x1b\x1cq\x01\x01\x00\x01\x00"
                                           "abcdefgh",
                                           16)
                                      << "ESC FS q n [xL xH yL yH d1...dk]...@0+16[4+12]";
    QTest::newRow("ESC $ n, ESC p, ESC q kanji modes")
            << QByteArray("\x1b$1\x1bp\x1bq") << "ESC $ n@0+3; ESC p@3+2; ESC q@5+2";
    QTest::newRow("ESC s n1 n2, ESC GS ETX s n1 n2, ESC GS b n")
            << b("\x1bs\x01\x02\x1b\x1d\x03\x01\x00\x00\x1b\x1d"
                 "b\x01",
                 14)
            << "ESC s n1 n2@0+4; ESC GS ETX s n1 n2@4+6; ESC GS b n@10+4";
    // The zero behind C selects the form with one more argument, so the command has four bytes and
    // the x stays text.
    QTest::newRow("ESC C NUL n in inches") << b("\x1b"
                                                "C\x00\x05x",
                                                5)
                                           << "ESC C NUL n@0+4";
    // Between ESC * r A and ESC * r B the plain letters b and k start commands with a counted line
    // of data. The scan has to remember this mode: the last b, at offset 19 after the mode has
    // ended, is text and is not listed.
    QTest::newRow("raster mode lines b n1 n2, text after it")
            << b("\x1b*rAb\x03\x00"
                 "abck\x02\x00"
                 "xy\x1b*rBb",
                 20)
            << "ESC * r A@0+4; b n1 n2 d1...dk@4+6[3+3]; k n1 n2 d1...dk@10+5[3+2]; "
               "ESC * r B@15+4";
    // The count of 16 columns calls for 16 * 24 = 384 bytes; three are left, and the payload says
    // three.
    QTest::newRow("ESC k cut short") << b("\x1bk\x10\x00"
                                          "abc",
                                          7)
                                     << "ESC k n1 n2 d1...dk@0+7[4+3]\u2026";
    QTest::newRow("ESC * r E n NUL") << b("\x1b*rE1\x00", 6) << "ESC * r ...@0+6";
    // In this dialect GS alone introduces nothing: it is a one-byte control and the V is text. In
    // ESC/POS the same two bytes start a cut.
    QTest::newRow("GS is a control of its own") << QByteArray("\x1dV") << "GS@0+1";
}

void TestPrinterCommands::starLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(listed(bytes, PrinterCommands::StarLine), expected);
}

void TestPrinterCommands::unknownSequencesAreReportedNotSwallowed()
{
    // An unknown sequence is its introducer and the next byte; what follows is read afresh.
    const QByteArray bytes("\x1b\x90"
                           "ab\x1d\x01\x1b@\x1c"
                           "Zc");
    // The stream falls into ESC 0x90, the text "ab", GS SOH, ESC @, FS Z and the text "c", hence
    // four commands.
    const QVector<PrinterCommand> found = PrinterCommands::scan(bytes, PrinterCommands::EscPos);
    // A failed QCOMPARE leaves the function, so the at() calls below are not reached with a list
    // that is too short.
    QCOMPARE(found.size(), 4);
    QCOMPARE(found.at(0).kind, PrinterCommand::Unknown);
    QCOMPARE(found.at(0).length, 2);
    // The second byte is spelled by its kind: in hex when it has no name, by its mnemonic when it
    // is a control such as SOH, and as itself when it is printable.
    QCOMPARE(PrinterCommands::syntax(found.at(0), bytes), QStringLiteral("ESC 0x90"));
    QCOMPARE(found.at(1).kind, PrinterCommand::Unknown);
    QCOMPARE(PrinterCommands::syntax(found.at(1), bytes), QStringLiteral("GS SOH"));
    QCOMPARE(found.at(2).kind, PrinterCommand::Init);
    QCOMPARE(found.at(3).kind, PrinterCommand::Unknown);
    QCOMPARE(PrinterCommands::syntax(found.at(3), bytes), QStringLiteral("FS Z"));
    QCOMPARE(PrinterCommands::meaning(found.at(3)), QStringLiteral("unknown command"));
    // The same bytes in Star Line mode: ESC 0x90 is unknown there too, GS and FS are controls.
    const QVector<PrinterCommand> star = PrinterCommands::scan(bytes, PrinterCommands::StarLine);
    QCOMPARE(star.at(0).kind, PrinterCommand::Unknown);
    QCOMPARE(star.at(1).kind, PrinterCommand::Control);
    QCOMPARE(star.at(1).length, 1);
}

void TestPrinterCommands::everyByteIsTextOrInOneCommand()
{
    // Commands come in order without overlaps, and no control byte is left outside them.
    QByteArray bytes;
    // A repeatable mix of byte values without a random generator: i = 0 gives 0, i = 1 gives 0xef,
    // and i / 13 shifts the sequence at every 13th byte so that it does not simply repeat after
    // 256.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 7919 + i / 13) & 0xff));
    for (const auto dialect : { PrinterCommands::EscPos, PrinterCommands::StarLine }) {
        const QVector<PrinterCommand> found = PrinterCommands::scan(bytes, dialect);
        QVector<bool> covered(bytes.size(), false);
        qint64 end = 0;
        for (const PrinterCommand &c : found) {
            // An offset beyond the previous end is a gap of text and allowed; one before it would
            // be an overlap or a wrong order.
            QVERIFY(c.offset >= end);
            QVERIFY(c.length >= 1);
            QVERIFY(c.offset + c.length <= bytes.size());
            // The payload offset is relative to the command, so its end is compared with the
            // length of the command and not with the stream.
            QVERIFY(c.payloadOffset + c.payloadLength <= c.length);
            for (int i = 0; i < c.length; ++i)
                covered[int(c.offset) + i] = true;
            end = c.offset + c.length;
        }
        for (int i = 0; i < bytes.size(); ++i) {
            // The cast matters where char is signed: a byte such as 0xe9 would be negative there
            // and pass for a control below 32.
            const uchar byte = uchar(bytes.at(i));
            // DEL counts as a control although it lies above the printable characters. Other
            // uncovered bytes are text, those from 0x80 up included.
            if (byte < 32 || byte == 127)
                QVERIFY2(covered.at(i), qPrintable(QString::number(i)));
        }
    }
}

void TestPrinterCommands::dialect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The dialect travels as an int, and dialect() casts the result likewise, so the table does
    // not need the enum as a Qt meta-type.
    QTest::addColumn<int>("dialect");
    QTest::newRow("ESC/POS") << QByteArray("\x1b@\x1d!\x11"
                                           "A\x1dVA\x03")
                             << int(PrinterCommands::EscPos);
    // ESC GS appears twice and there is no GS without an ESC before it, which is what tells this
    // stream from the one above.
    QTest::newRow("Star") << QByteArray("\x1b@\x1b\x1d"
                                        "a\x01"
                                        "A\x1b\x1dt\x01\x1b"
                                        "d3")
                          << int(PrinterCommands::StarLine);
    // With no evidence for either side the answer is ESC/POS.
    QTest::newRow("plain text") << QByteArray("abc\r\n") << int(PrinterCommands::EscPos);
}

void TestPrinterCommands::dialect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, dialect);
    QCOMPARE(int(PrinterCommands::detectDialect(bytes)), dialect);
}

void TestPrinterCommands::describe()
{
    const QByteArray bytes("\x1b!\x80");
    // value(0) gives a default-constructed command if the scan finds nothing, where at(0) would
    // abort the whole test run.
    const PrinterCommand c = PrinterCommands::scan(bytes, PrinterCommands::EscPos).value(0);
    QCOMPARE(c.kind, PrinterCommand::Setting);
    // The description is the syntax and the meaning joined by a dash, and it names the argument as
    // n rather than by its value 0x80.
    QCOMPARE(PrinterCommands::describe(c, bytes), QStringLiteral("ESC ! n \u2014 print mode"));
}

TARNWICK_TEST_MAIN(TestPrinterCommands)

#include "tst_printercommands.moc"

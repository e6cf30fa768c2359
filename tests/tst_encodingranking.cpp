// SPDX-License-Identifier: Apache-2.0
#include "model/codepageselections.h"
#include "model/encodingranking.h"
#include "model/encodings.h"
#include "model/settingsproposal.h"
#include "support/testmain.h"

#include <QSet>
#include <QTextCodec>
#include <QtTest>

// Encodings ranked on receipts in many languages and code tables, and the stream's own
// selections of code tables and kanji mode.
class TestEncodingRanking : public QObject
{
    Q_OBJECT
private slots:
    void firstIsRight_data();
    void firstIsRight();
    void cp437ReceiptIsNamedByItsSelection();
    void oneWordInAnotherTable();
    void siblingDifferencesAreSaid();
    void sameTextIsOneRow();
    void tiesAreSaid();
    void bestFirstAsTheScoresShow_data();
    void bestFirstAsTheScoresShow();
    void selectionsAreCounted();
    void starKanjiAndSwitches();
    void starTablesAreNamed_data();
    void starTablesAreNamed();
    void framesAreLeftOutOfTheEvidence();
};

namespace {

QByteArray encoded(const QByteArray &encoding, const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    if (!codec)
        return QByteArray();
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QByteArray bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    return state.invalidChars == 0 ? bytes : QByteArray();
}

// Two receipts as a POS application prints them: initialise, centre the header, print modes
// with argument bytes, the lines, feed and cut.
QByteArray receipts(const QByteArray &encoding, const QString &text,
                    const QByteArray &selection = QByteArray())
{
    const QByteArray body = encoded(encoding, text);
    if (body.isEmpty())
        return QByteArray();
    QByteArray out;
    for (int i = 0; i < 2; ++i) {
        out += QByteArrayLiteral("\x1b@") + selection
                + QByteArrayLiteral("\x1b"
                                    "a\x01\x1b!\x30");
        const int firstLine = body.indexOf('\n') + 1;
        out += body.left(firstLine)
                + QByteArrayLiteral("\x1b!\x00\x1b"
                                    "a\x00");
        out += body.mid(firstLine);
        out += QByteArrayLiteral("\r\n\x1b"
                                 "d\x03\x1dVA\x03");
    }
    return out;
}

} // namespace

void TestEncodingRanking::firstIsRight_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");

    QTest::newRow("Polish ISO-8859-2") << receipts(
            "ISO-8859-2",
            QStringLiteral("Sklep spożywczy Pod Lipą\r\nul. Długa 15, Łódź\r\n"
                           "Chleb żytni        4,50 zł\r\nMasło ekstra       7,20 zł\r\n"
                           "Śmietana 18%       3,10 zł\r\nRazem:            14,80 zł\r\n"
                           "Dziękujemy za zakupy!"))
                                       << QByteArray("ISO-8859-2");
    QTest::newRow("Czech ISO-8859-2")
            << receipts("ISO-8859-2",
                        QStringLiteral("Pekařství U Zlatého klasu\r\nRohlík 3 ks       7,50 Kč\r\n"
                                       "Chléb kmínový    32,00 Kč\r\nMáslo 250 g      54,90 Kč\r\n"
                                       "Celkem           94,40 Kč\r\n"
                                       "Děkujeme za nákup, přijďte zase!"))
            << QByteArray("ISO-8859-2");
    const QString russian = QStringLiteral(
            "Магазин Берёзка\r\nг. Москва, ул. Тверская 7\r\nХлеб бородинский    45,00\r\n"
            "Молоко 1 л          79,90\r\nСыр российский     320,50\r\nИтого:             445,40 "
            "руб.\r\nСпасибо за покупку! Приходите ещё.");
    QTest::newRow("Russian KOI8-R") << receipts("KOI8-R", russian) << QByteArray("KOI8-R");
    QTest::newRow("Russian ISO-8859-5")
            << receipts("ISO-8859-5", russian) << QByteArray("ISO-8859-5");
    QTest::newRow("Greek ISO-8859-7")
            << receipts("ISO-8859-7",
                        QStringLiteral("Φούρνος Η Γωνιά\r\nΨωμί χωριάτικο      1,80\r\n"
                                       "Τυρόπιτα            2,50\r\nΚαφές ελληνικός     1,60\r\n"
                                       "Σύνολο:             5,90\r\nΕυχαριστούμε πολύ!"))
            << QByteArray("ISO-8859-7");
    QTest::newRow("Turkish ISO-8859-9") << receipts(
            "ISO-8859-9",
            QStringLiteral("Bakkal Güneş\r\nEkmek 2 adet      15,00 TL\r\n"
                           "Süt 1 lt          32,50 TL\r\nBeyaz peynir     145,00 TL\r\n"
                           "Çay 500 g         89,90 TL\r\nToplam:          282,40 TL\r\n"
                           "Teşekkür ederiz, yine bekleriz!"))
                                        << QByteArray("ISO-8859-9");
    QTest::newRow("German with the euro ISO-8859-15") << receipts(
            "ISO-8859-15",
            QStringLiteral("Bäckerei Müller\r\nBrötchen 4 Stück   1,60 €\r\n"
                           "Käsekuchen         3,20 €\r\nWeißbrot           2,90 €\r\n"
                           "Summe              7,70 €\r\nVielen Dank für Ihren Einkauf!"))
                                                      << QByteArray("ISO-8859-15");
    QTest::newRow("Korean EUC-KR") << receipts(
            "EUC-KR",
            QStringLiteral("행복 마트\r\n서울시 강남구 테헤란로 12\r\n우유        1,500원\r\n"
                           "식빵        2,800원\r\n사과 3개    4,500원\r\n"
                           "합계        8,800원\r\n감사합니다. 또 오세요!"))
                                   << QByteArray("EUC-KR");
    QTest::newRow("Chinese GBK") << receipts(
            "GBK",
            QStringLiteral("欢乐超市\r\n北京市朝阳区建国路88号\r\n牛奶 2盒     12.00元\r\n"
                           "面包         8.50元\r\n苹果 1公斤    9.80元\r\n"
                           "合计        30.30元\r\n谢谢惠顾，欢迎再来！"))
                                 << QByteArray("GBK");
    // Kanji mode for the names; frames and half-width katakana sent in the katakana table
    // after FS ., as an application written for a printer without kanji would send them.
    QByteArray japanese;
    for (int i = 0; i < 2; ++i) {
        japanese += "\x1b@\x1c"
                    "C\x01\x1c&";
        japanese += encoded("SHIFT-JIS",
                            QStringLiteral("ラーメン 一番星\r\n東京都新宿区西新宿1-1-1\r\n"
                                           "醤油ラーメン      ￥850\r\n"
                                           "餃子              ￥380\r\n"));
        japanese += "\x1c.\x1bt\x01";
        japanese += QByteArray(32, '\x95') + "\r\n";
        japanese += "\x96 " + encoded("SHIFT-JIS", QStringLiteral("ｺﾞｳｹｲ")) + "    1230 \x96\r\n";
        japanese += QByteArray(32, '\x95') + "\r\n";
        japanese += "\x1c&" + encoded("SHIFT-JIS", QStringLiteral("またお越しください")) + "\r\n";
        japanese += "\x1d"
                    "VA\x03";
    }
    QTest::newRow("Japanese Shift_JIS with katakana frames") << japanese << QByteArray("SHIFT-JIS");
    // Star: ESC $ 0 leaves kanji mode for block graphics, where 0x80 to 0x9F print as
    // one-byte graphics: a frame of them between kanji lines.
    QByteArray star;
    for (int i = 0; i < 2; ++i) {
        star += "\x1b@\x1b\x1d"
                "a\x01\x1b$1"
                + encoded("SHIFT-JIS", QStringLiteral("居酒屋 ほたる\r\n"))
                + QByteArrayLiteral("\x1b\x1d"
                                    "a\x00\x1b$0\x98")
                + QByteArray(30, '\x95') + "\x99\r\n\x1b$1"
                + encoded("SHIFT-JIS",
                          QStringLiteral("枝豆              ￥380\r\nだし巻き玉子      ￥520\r\n"
                                         "ご来店ありがとうございます\r\n"))
                + "\x1b"
                  "d\x02";
    }
    QTest::newRow("Japanese Shift_JIS, Star block graphics frames")
            << star << QByteArray("SHIFT-JIS");
    // Frames in the kanji set's own box drawing are frames, not letters read wrongly.
    QTest::newRow("Japanese Shift_JIS with kanji frames")
            << receipts("SHIFT-JIS",
                        QStringLiteral("┌──────────────┐\r\n居酒屋 ほたる\r\n┌──────────────┐\r\n"
                                       "枝豆              ￥380\r\nだし巻き玉子      ￥520\r\n"
                                       "└──────────────┘\r\nご来店ありがとうございます"),
                        QByteArrayLiteral("\x1c"
                                          "C\x01\x1c&"))
            << QByteArray("SHIFT-JIS");
}

void TestEncodingRanking::firstIsRight()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QVERIFY(!bytes.isEmpty());
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    QVERIFY(!p.encodings.isEmpty());
    const SettingsProposal::Encoding &first = p.encodings.first();
    QStringList list;
    for (const SettingsProposal::Encoding &e : p.encodings.mid(0, 4)) {
        list << QString::fromLatin1(e.name) + QLatin1Char(' ') + QString::number(e.score)
                        + QLatin1Char(' ') + e.evidence;
    }
    // The right one, or one that decodes this stream to the same text.
    QVERIFY2(first.name == encoding || first.sameText.contains(encoding),
             qPrintable(list.join(QStringLiteral(" | "))));
    QVERIFY2(!first.tied, qPrintable(list.join(QStringLiteral(" | "))));
    QVERIFY(!first.evidence.isEmpty());
    // Frames sent in the katakana table after FS . while Shift JIS is selected print as kanji:
    // the printer reads two-byte codes there whatever FS . says. Said, with the bytes: two
    // frames of 32 and two sides a slip, not the half-width katakana.
    if (QByteArray(QTest::currentDataTag()).contains("katakana")) {
        const QString said = first.warnings.join(QLatin1Char(' '));
        QVERIFY2(said.contains(QStringLiteral("print as kanji on the paper too")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Katakana (ESC t 1)")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("the 132 bytes")), qPrintable(said));
    }
    if (QByteArray(QTest::currentDataTag()).contains("block graphics")) {
        const QString said = first.warnings.join(QLatin1Char(' '));
        QVERIFY2(said.contains(QStringLiteral("block graphics (ESC $ 0) 2 times: its 64 bytes")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("CP437")), qPrintable(said));
    }
    if (QByteArray(QTest::currentDataTag()).contains("kanji frames"))
        QVERIFY2(!first.evidence.contains(QStringLiteral("box drawing")),
                 qPrintable(first.evidence));
    // Every other row reads differently and below it.
    for (int i = 1; i < p.encodings.size(); ++i) {
        QVERIFY(p.encodings.at(i).name != encoding
                && !p.encodings.at(i).sameText.contains(encoding));
        QVERIFY(p.encodings.at(i).score <= first.score);
        QVERIFY(p.encodings.at(i).score < 0.995);
    }
}

void TestEncodingRanking::cp437ReceiptIsNamedByItsSelection()
{
    // A Québec café's receipt in the printers' CP437, framed with box drawing, the table
    // selected by the stream 3 times per receipt.
    QByteArray bytes;
    for (int i = 0; i < 2; ++i) {
        bytes += QByteArrayLiteral("\x1b@\x1bt\x00");
        bytes += "\xc9" + QByteArray(30, '\xcd') + "\xbb\r\n";
        bytes += "\xba Caf\x82 Qu\x82"
                 "bec           \xba\r\n";
        bytes += "\xc8" + QByteArray(30, '\xcd') + "\xbc\r\n";
        bytes += QByteArrayLiteral("\x1bt\x00"
                                   "Cr\x8bme br\x81l\x82"
                                   "e     4,50\r\n\x1bt\x00"
                                   "G\x83teau    3,25\r\n");
        bytes += "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\r\nMerci!\r\n\x1dVA\x03";
    }
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    QVERIFY(!p.encodings.isEmpty());
    // No offered encoding shows it right, so none reads as 100 %, a Japanese one least of all.
    for (const SettingsProposal::Encoding &e : p.encodings)
        QVERIFY2(e.score < 0.995, e.name.constData());
    QVERIFY(p.encodings.first().name != "SHIFT-JIS");
    QVERIFY2(p.codePageWarning.contains(QStringLiteral("CP437 (ESC t 0) 6 times")),
             qPrintable(p.codePageWarning));
    QVERIFY(p.codePageWarning.contains(QStringLiteral("the offered encodings lack it")));
    // The warning shows what the chosen encoding makes of the table's characters.
    QVERIFY2(p.codePageWarning.contains(QStringLiteral("\u00e9 as")),
             qPrintable(p.codePageWarning));
    // First is a row that keeps each of the table's letters (é ï ü â) a visible sign of its
    // own, so that a replace rule can turn it back, and it says so; a row that shows any of
    // them as a control character, U+FFFD or a sign shared with another comes after it.
    auto ownSigns = [](const QByteArray &name) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        QSet<QChar> seen;
        for (const char b : QByteArray("\x82\x8b\x81\x83")) {
            const QString s = codec->toUnicode(QByteArray(1, b));
            if (s.size() != 1 || !s.at(0).isPrint() || s.at(0).isSpace() || seen.contains(s.at(0)))
                return false;
            seen.insert(s.at(0));
        }
        return true;
    };
    const SettingsProposal::Encoding &first = p.encodings.first();
    QVERIFY2(ownSigns(first.name), first.name.constData());
    QVERIFY2(first.evidence.contains(QStringLiteral("no offered encoding has CP437")),
             qPrintable(first.evidence));
    bool othersSince = false;
    for (const SettingsProposal::Encoding &e : p.encodings) {
        othersSince |= !ownSigns(e.name);
        QVERIFY2(!othersSince || !ownSigns(e.name) || e.score < first.score, e.name.constData());
    }
}

void TestEncodingRanking::siblingDifferencesAreSaid()
{
    // WPC1252 (ESC t 16) is shown by ISO-8859-1 but for 0x80 to 0x9F: a receipt that prints
    // its € (0x80) there is told so; one that keeps to the shared letters is not.
    const QByteArray euro = QByteArrayLiteral("\x1b@\x1bt\x10"
                                              "K\xe4sekuchen  3,20 \x80\r\n\x1dVA\x03");
    const QByteArray plain = QByteArrayLiteral("\x1b@\x1bt\x10"
                                               "K\xe4sekuchen  3,20 EUR\r\n\x1dVA\x03");
    const SettingsProposal withEuro = SettingsProposal::propose(euro + euro, availableEncodings());
    QVERIFY(withEuro.encodings.first().name == "ISO-8859-1"
            || withEuro.encodings.first().sameText.contains("ISO-8859-1"));
    QVERIFY2(withEuro.codePageWarning.contains(QStringLiteral("WPC1252 (ESC t 16) 2 times")),
             qPrintable(withEuro.codePageWarning));
    QVERIFY2(withEuro.codePageWarning.contains(QStringLiteral("\u20ac as U+0080")),
             qPrintable(withEuro.codePageWarning));
    const SettingsProposal withoutEuro =
            SettingsProposal::propose(plain + plain, availableEncodings());
    QVERIFY2(withoutEuro.codePageWarning.isEmpty(), qPrintable(withoutEuro.codePageWarning));
}

void TestEncodingRanking::oneWordInAnotherTable()
{
    // A ticket in WPC1252 whose one accented word is sent in CP850, switching there and back.
    QByteArray bytes;
    for (int i = 0; i < 3; ++i) {
        bytes += QByteArrayLiteral("\x1b@\x1bt\x10"
                                   "Caf\xe9 du Parc\r\nCr\xe8me 4,50\r\n"
                                   "Livraison \x1bt\x02"
                                   "Qu\x82"
                                   "bec\x1bt\x10\r\n"
                                   "Merci, \xe0 bient\xf4t!\r\n\x1dVA\x03");
    }
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    const SettingsProposal::Encoding &first = p.encodings.first();
    QVERIFY2(first.name == "ISO-8859-1" || first.sameText.contains("ISO-8859-1"),
             first.name.constData());
    QVERIFY(first.score < 0.995); // one word shows wrongly
    const QString warnings = first.warnings.join(QLatin1Char('\n'));
    QVERIFY2(warnings.contains(QStringLiteral("CP850 (ESC t 2) 3 times")), qPrintable(warnings));
    QVERIFY(warnings.contains(QStringLiteral("switches code table 6 times")));
    for (const SettingsProposal::Encoding &e : p.encodings) {
        if (EncodingRanking::isMultiByte(e.name))
            QVERIFY(e.score < 0.9);
    }
}

void TestEncodingRanking::sameTextIsOneRow()
{
    // Latin-1 text without the euro sign: ISO-8859-1 and ISO-8859-15 read it alike.
    const QByteArray bytes =
            receipts("ISO-8859-1",
                     QStringLiteral("Café de la Gare\r\nCrème brûlée   4,50\r\n"
                                    "Thé à la menthe  2,80\r\nMerci et à bientôt!"));
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    const SettingsProposal::Encoding &first = p.encodings.first();
    QVERIFY(first.name == "ISO-8859-1" || first.sameText.contains("ISO-8859-1"));
    QVERIFY(first.name == "ISO-8859-15" || first.sameText.contains("ISO-8859-15"));
    QStringList names;
    for (const SettingsProposal::Encoding &e : p.encodings) {
        QVERIFY(!names.contains(QString::fromLatin1(e.name)));
        names << QString::fromLatin1(e.name);
        for (const QByteArray &n : e.sameText) {
            QVERIFY(!names.contains(QString::fromLatin1(n)));
            names << QString::fromLatin1(n);
        }
    }
    QCOMPARE(names.size(), availableEncodings().size());
}

void TestEncodingRanking::tiesAreSaid()
{
    // One byte that reads as a clean letter in two tables and nothing else to go by.
    const QByteArray bytes("\x1b@Nr 12 \xe6\r\n\x1dVA\x03");
    const QList<SettingsProposal::Encoding> rows =
            EncodingRanking::rank(bytes, PrinterCommands::scan(bytes, PrinterCommands::EscPos),
                                  CodePageSelections(), { "ISO-8859-4", "ISO-8859-13" });
    QCOMPARE(rows.size(), 2);
    if (rows.at(0).score == rows.at(1).score) {
        QVERIFY(rows.at(0).tied && rows.at(1).tied);
        QVERIFY(rows.at(0).warnings.join(QLatin1Char(' ')).contains(QStringLiteral("as well as")));
    } else {
        QVERIFY(!rows.at(0).tied);
    }
}

void TestEncodingRanking::bestFirstAsTheScoresShow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Box drawing before any selection, a frame byte in the katakana table, another table:
    // a reading shown at 100 % stood below one shown at 99.4 % (found by fuzzing).
    QTest::newRow("box drawing, katakana frame, a switch")
            << QByteArray::fromHex("c31b7401fd1b740a");
    QByteArray boxes;
    for (int i = 0; i < 3; ++i) {
        boxes += "\x1b@" + QByteArray(40, '\xc4') + "\r\n\xb3 Total 12.00 \xb3\r\n"
                + QByteArray(40, '\xcd') + "\r\n\x1dVA\x03";
    }
    QTest::newRow("CP437 box lines around ASCII") << boxes;
    QTest::newRow("UTF-8 with a CP437 line")
            << QByteArray("\x1b@Caf\xc3\xa9 cr\xc3\xa8me\r\n\xc4\xc4\xc4\xc4\r\n\x1dVA\x03");
}

void TestEncodingRanking::bestFirstAsTheScoresShow()
{
    QFETCH(QByteArray, bytes);
    const QList<QByteArray> fewOfEachKind{ "UTF-8", "ISO-8859-1", "ISO-8859-5", "SHIFT-JIS",
                                           "BIG5",  "GBK",        "EUC-KR" };
    for (const QList<QByteArray> &offered : { fewOfEachKind, availableEncodings() }) {
        const SettingsProposal p = SettingsProposal::propose(bytes, offered);
        QStringList list;
        for (const SettingsProposal::Encoding &e : p.encodings)
            list << QString::fromLatin1(e.name) + QLatin1Char(' ') + QString::number(e.score);
        for (int i = 1; i < p.encodings.size(); ++i) {
            const SettingsProposal::Encoding &before = p.encodings.at(i - 1);
            const SettingsProposal::Encoding &e = p.encodings.at(i);
            QVERIFY2(before.validUtf8 || !e.validUtf8, qPrintable(list.join(QStringLiteral(", "))));
            if (before.validUtf8 == e.validUtf8)
                QVERIFY2(before.score >= e.score, qPrintable(list.join(QStringLiteral(", "))));
        }
        // A tie is said only beside a row shown with the same score.
        for (int i = 0; i < p.encodings.size(); ++i) {
            const double score = p.encodings.at(i).score;
            const bool sameBefore = i > 0 && p.encodings.at(i - 1).score == score;
            const bool sameAfter =
                    i + 1 < p.encodings.size() && p.encodings.at(i + 1).score == score;
            QVERIFY2(!p.encodings.at(i).tied || sameBefore || sameAfter,
                     qPrintable(list.join(QStringLiteral(", "))));
        }
    }
}

void TestEncodingRanking::selectionsAreCounted()
{
    // ESC/POS: CP437 twice, then WPC1252, a German character set and kanji mode.
    const QByteArray bytes = QByteArrayLiteral("\x1b@\x1bt\x00"
                                               "a\xc4\r\n\x1bt\x00"
                                               "b\r\n\x1bt\x10"
                                               "c\xe9\r\n\x1bR\x02"
                                               "d\r\n\x1c"
                                               "C\x01\x1c&\x88\x9f"
                                               "\x1c.e\r\n");
    const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, PrinterCommands::EscPos);
    const CodePageSelections s = CodePageSelections::read(bytes, commands, PrinterCommands::EscPos);
    QCOMPARE(s.pages.size(), 2);
    QCOMPARE(s.pages.at(0).name, QStringLiteral("CP437"));
    QCOMPARE(s.pages.at(0).command, QStringLiteral("ESC t 0"));
    QCOMPARE(s.pages.at(0).count, 2);
    QCOMPARE(s.pages.at(1).name, QStringLiteral("WPC1252"));
    QCOMPARE(s.pages.at(1).offered, QByteArray("ISO-8859-1"));
    QCOMPARE(s.switches, 1);
    QCOMPARE(s.switchOffsets.value(0), qint64(bytes.indexOf(QByteArrayLiteral("\x1bt\x10"))));
    QCOMPARE(s.characterSets.size(), 1);
    QCOMPARE(s.characterSets.at(0).name, QStringLiteral("Germany"));
    QCOMPARE(s.kanjiOn, 1);
    QCOMPARE(s.kanjiOff, 1);
    QCOMPARE(s.kanjiEncoding, QByteArray("SHIFT-JIS"));
    QCOMPARE(s.stateAt(bytes.indexOf('a')).page, 0);
    QCOMPARE(s.stateAt(bytes.indexOf('c')).page, 1);
    QVERIFY(s.stateAt(bytes.indexOf('\x88')).kanji);
    // With the Shift JIS code system a Japanese printer reads two-byte codes whatever FS .
    // says; in the JIS code system FS . ends kanji mode.
    QVERIFY(s.stateAt(bytes.indexOf('e')).kanji);
    QVERIFY(s.stateAt(bytes.indexOf('e')).offIgnored);
    QCOMPARE(s.kanjiOffIgnored, 1);
    QByteArray jis = bytes;
    jis.replace("C\x01", QByteArrayLiteral("C\x00"));
    const CodePageSelections j = CodePageSelections::read(
            jis, PrinterCommands::scan(jis, PrinterCommands::EscPos), PrinterCommands::EscPos);
    QVERIFY(j.stateAt(jis.indexOf('\x88')).kanji);
    QVERIFY(!j.stateAt(jis.indexOf('e')).kanji);
    QCOMPARE(j.kanjiOffIgnored, 0);
    // Initialising returns to the power-on state.
    const QByteArray again = bytes + "\x1b@f";
    const CodePageSelections t = CodePageSelections::read(
            again, PrinterCommands::scan(again, PrinterCommands::EscPos), PrinterCommands::EscPos);
    QCOMPARE(t.stateAt(again.size() - 1).page, -1);
    QVERIFY(s.pagesText().contains(QStringLiteral("CP437 (ESC t 0) 2 times")));
}

void TestEncodingRanking::starKanjiAndSwitches()
{
    // Star Line mode: CP1252 and CP437 alternate; ESC $ 1 turns Shift JIS kanji mode on.
    QByteArray bytes;
    for (int i = 0; i < 3; ++i)
        bytes += "\x1b\x1dt\x20"
                 "caf\xe9\r\n\x1b\x1dt\x01\xc4\xc4\xc4\r\n";
    bytes += "\x1b$1" + encoded("SHIFT-JIS", QStringLiteral("ありがとう")) + "\x1b$0\r\n";
    const QVector<PrinterCommand> commands =
            PrinterCommands::scan(bytes, PrinterCommands::StarLine);
    const CodePageSelections s =
            CodePageSelections::read(bytes, commands, PrinterCommands::StarLine);
    QCOMPARE(s.pages.size(), 2);
    QCOMPARE(s.pages.at(0).name, QStringLiteral("CP1252"));
    QCOMPARE(s.pages.at(0).command, QStringLiteral("ESC GS t 32"));
    QCOMPARE(s.pages.at(1).name, QStringLiteral("CP437"));
    QCOMPARE(s.switches, 5);
    QCOMPARE(s.kanjiOn, 1);
    QCOMPARE(s.kanjiCommand, QStringLiteral("ESC $ 1"));
    QCOMPARE(s.kanjiEncoding, QByteArray("SHIFT-JIS"));
    QVERIFY(s.stateAt(bytes.indexOf("\x1b$1") + 3).kanji);
    // Every row says that the stream switches.
    const QList<SettingsProposal::Encoding> rows =
            EncodingRanking::rank(bytes, commands, s, availableEncodings());
    QVERIFY(!rows.isEmpty());
    QVERIFY2(rows.first().warnings.join(QLatin1Char(' ')).contains(QStringLiteral("5 times")),
             qPrintable(rows.first().warnings.join(QLatin1Char('\n'))));
}

void TestEncodingRanking::starTablesAreNamed_data()
{
    // ESC GS t n as Star's Line mode numbers its tables; no table holds 22 to 31.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("offered");
    QTest::newRow("1") << 1 << QStringLiteral("CP437") << QByteArray();
    QTest::newRow("2") << 2 << QStringLiteral("Katakana") << QByteArray("SHIFT-JIS");
    QTest::newRow("21") << 21 << QStringLiteral("CP874") << QByteArray();
    QTest::newRow("22") << 22 << QStringLiteral("table 22") << QByteArray();
    QTest::newRow("32") << 32 << QStringLiteral("CP1252") << QByteArray("ISO-8859-1");
    QTest::newRow("34") << 34 << QStringLiteral("CP1251") << QByteArray();
    QTest::newRow("64") << 64 << QStringLiteral("CP3840") << QByteArray();
    QTest::newRow("72") << 72 << QStringLiteral("CP1001") << QByteArray();
    QTest::newRow("79") << 79 << QStringLiteral("CP3041") << QByteArray();
    QTest::newRow("80") << 80 << QStringLiteral("table 80") << QByteArray();
    QTest::newRow("96") << 96 << QStringLiteral("Thai 42") << QByteArray();
    QTest::newRow("102") << 102 << QStringLiteral("Thai 18") << QByteArray();
    QTest::newRow("255") << 255 << QStringLiteral("user-defined page") << QByteArray();
}

void TestEncodingRanking::starTablesAreNamed()
{
    QFETCH(int, n);
    QFETCH(QString, name);
    QFETCH(QByteArray, offered);
    const QByteArray bytes = QByteArrayLiteral("\x1b\x1dt") + char(n) + "ab\r\n";
    const CodePageSelections s =
            CodePageSelections::read(bytes, PrinterCommands::scan(bytes, PrinterCommands::StarLine),
                                     PrinterCommands::StarLine);
    QCOMPARE(s.pages.size(), 1);
    QCOMPARE(s.pages.at(0).name, name);
    QCOMPARE(s.pages.at(0).command, QStringLiteral("ESC GS t %1").arg(n));
    QCOMPARE(s.pages.at(0).offered, offered);
}

void TestEncodingRanking::framesAreLeftOutOfTheEvidence()
{
    // A CP437 frame round Latin-1 text, no table selected: the frame is no evidence.
    const QByteArray bytes("\xc9\xcd\xcd\xcd\xcd\xcd\xbb\r\n\xba Br\xf6"
                           "d \xba\r\n"
                           "\xc8\xcd\xcd\xcd\xcd\xcd\xbc\r\n");
    const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, PrinterCommands::EscPos);
    const EncodingRanking::Texts t =
            EncodingRanking::textsOf(bytes, commands, CodePageSelections(), 1 << 20);
    QCOMPARE(t.highBytes, 1); // the ö alone
    QVERIFY(t.evidence.contains("Br\xf6"
                                "d"));
    QVERIFY(!t.evidence.contains('\xcd'));
    QVERIFY(t.frames.contains('\xcd') && t.frames.contains('\xba'));
    // Russian in KOI8-R is letters, not frames, though CP437 draws boxes with its bytes.
    const QByteArray russian = encoded("KOI8-R", QStringLiteral("Спасибо за покупку"));
    const EncodingRanking::Texts r = EncodingRanking::textsOf(
            russian, PrinterCommands::scan(russian, PrinterCommands::EscPos), CodePageSelections(),
            1 << 20);
    QCOMPARE(r.highBytes, int(std::count_if(russian.cbegin(), russian.cend(), [](char c) {
                 return uchar(c) >= 0x80;
             })));
}

TARNWICK_TEST_MAIN(TestEncodingRanking)

#include "tst_encodingranking.moc"

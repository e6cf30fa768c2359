// SPDX-License-Identifier: Apache-2.0
#include "model/encodingranking.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>
#include <QTextCodec>

#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EncodingRanking", text);
}

QString latin1(const char *s)
{
    return QString::fromLatin1(s);
}

QString decode(QTextCodec *codec, const QByteArray &bytes)
{
    QTextCodec::ConverterState state(QTextCodec::DefaultConversion);
    return codec->toUnicode(bytes.constData(), bytes.size(), &state);
}

bool isBoxDrawing(ushort u)
{
    return u >= 0x2500 && u <= 0x25a0;
}

// Which bytes a single-byte table prints as box drawing and blocks.
std::array<bool, 256> boxBytesOf(QTextCodec *codec)
{
    std::array<bool, 256> box{};
    for (int b = 0x80; b < 256; ++b) {
        const char c = char(b);
        const QString s = decode(codec, QByteArray(&c, 1));
        box[size_t(b)] = s.size() == 1 && isBoxDrawing(s.at(0).unicode());
    }
    return box;
}

bool isAsciiLetter(int b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Whether the bytes are valid UTF-8 with at least one multi-byte sequence.
bool isMultiByteUtf8(const char *data, int size)
{
    bool multi = false;
    for (int i = 0; i < size;) {
        const auto b = static_cast<unsigned char>(data[i]);
        int follow = 0;
        if (b < 0x80)
            follow = 0;
        else if (b >= 0xc2 && b <= 0xdf)
            follow = 1;
        else if (b >= 0xe0 && b <= 0xef)
            follow = 2;
        else if (b >= 0xf0 && b <= 0xf4)
            follow = 3;
        else
            return false;
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= size || (static_cast<unsigned char>(data[i + k]) & 0xc0) != 0x80)
                return false;
        }
        multi |= follow > 0;
        i += follow + 1;
    }
    return multi;
}

bool isCjkScript(QChar::Script s)
{
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana
            || s == QChar::Script_Hangul || s == QChar::Script_Bopomofo;
}

// For the double-byte encodings: whether a character lies outside the part of the character
// set that everyday text uses (by the lead byte of its encoding). Text decoded with the wrong
// double-byte encoding is made of such characters.
bool isRareIn(QTextCodec *codec, const QByteArray &encoding, QChar c)
{
    const QByteArray encoded = codec->fromUnicode(QString(c));
    if (encoded.size() < 2)
        return false;
    const int lead = uchar(encoded.at(0));
    if (encoding == "GBK" || encoding == "EUC-CN")
        return !(lead >= 0xA1 && lead <= 0xA9) && !(lead >= 0xB0 && lead <= 0xD7);
    if (encoding == "BIG5" || encoding == "BIG5-HKSCS")
        return !(lead >= 0xA1 && lead <= 0xC6);
    if (encoding == "SHIFT-JIS")
        return !(lead >= 0x81 && lead <= 0x98);
    if (encoding == "EUC-JP")
        return !(lead >= 0xA1 && lead <= 0xCF) && lead != 0x8E;
    if (encoding == "EUC-KR")
        return !(lead >= 0xA1 && lead <= 0xC8);
    return false;
}

bool isRareLetter(ushort u)
{
    switch (u) {
    case 0x00d0:
    case 0x00f0:
    case 0x00de:
    case 0x00fe: // Ð ð Þ þ
    case 0x0162:
    case 0x0163: // Ţ ţ
    case 0x0108:
    case 0x0109:
    case 0x011c:
    case 0x011d:
    case 0x0124:
    case 0x0125:
    case 0x0134:
    case 0x0135:
    case 0x015c:
    case 0x015d:
    case 0x016c:
    case 0x016d:
        return true;
    default:
        return false;
    }
}

// The signs of a wrong decoding found in a text, by kind.
struct Signs
{
    enum Kind {
        Undecodable,
        Control,
        BoxAsLetters,
        SymbolInText,
        MixedScripts,
        Rare,
        AccentedOnly,
        CaseInside,
        FullWidth,
        NoKana,
        KindCount
    };
    double bad = 0;
    std::array<int, KindCount> count{};
    void add(Kind kind, double weight)
    {
        bad += weight;
        ++count[size_t(kind)];
    }
};

// What the walk through a text carries from one character to the next.
struct Walk
{
    int cjk = 0;
    int kana = 0;
    QChar::Script previousScript = QChar::Script_Unknown;
    bool previousWasLetter = false;
    bool previousLower = false;
    int wordLetters = 0;
    int wordAccented = 0;
};

void endWord(Walk &walk, Signs &signs)
{
    // A Latin word made mostly of accented letters: another script read as Latin.
    if (walk.wordLetters >= 4 && walk.wordAccented * 3 > walk.wordLetters * 2)
        signs.add(Signs::AccentedOnly, 0.5);
    walk.wordLetters = 0;
    walk.wordAccented = 0;
}

bool isControlOrUnassigned(QChar c)
{
    const ushort u = c.unicode();
    const bool control = (u < 32 && u != '\r' && u != '\n' && u != '\t') || (u >= 0x7f && u < 0xa0);
    return control || c.category() == QChar::Other_NotAssigned
            || c.category() == QChar::Other_PrivateUse;
}

// Symbols that show up where a letter of another table was read.
bool isSymbolOfAnotherTable(ushort u)
{
    return u == 0xa4 || u == 0xa6 || u == 0xa8 || u == 0xaf || u == 0xb4 || u == 0xb8 || u == 0xac
            || u == 0xad || u == 0xb1 || u == 0xb5 || u == 0xb6;
}

// A full-width letter or digit right beside an ASCII one: two single bytes read as one
// double-byte character.
bool isFullWidthBesideAscii(const QString &text, int i)
{
    const auto asciiAlnum = [](QChar n) { return n.unicode() < 0x80 && n.isLetterOrNumber(); };
    return (i > 0 && asciiAlnum(text.at(i - 1)))
            || (i + 1 < text.size() && asciiAlnum(text.at(i + 1)));
}

// The two-byte sets hold box drawing of their own (JIS X 0208 row 8, GB 2312 row 9, KS X 1001
// row 6), which kanji-mode receipts draw their frames with: a run of it that draws a line is a
// frame, no letter read wrongly. A single-byte table's box drawing is another table's letters.
bool inLineOfBoxDrawing(const QString &text, int i, bool multiByte)
{
    if (!multiByte)
        return false;
    int from = i;
    int to = i + 1;
    while (from > 0 && isBoxDrawing(text.at(from - 1).unicode()))
        --from;
    while (to < text.size() && isBoxDrawing(text.at(to).unicode()))
        ++to;
    return to - from >= 3;
}

// The signs one character shows by what it is, letter or not.
void assessCharacter(const QString &text, int i, bool multiByte, Signs &signs)
{
    const QChar c = text.at(i);
    const ushort u = c.unicode();
    if (isControlOrUnassigned(c)) {
        signs.add(Signs::Control, 2);
    } else if (isSymbolOfAnotherTable(u)) {
        signs.add(Signs::SymbolInText, 0.5);
    } else if (isBoxDrawing(u)) {
        if (!inLineOfBoxDrawing(text, i, multiByte))
            signs.add(Signs::BoxAsLetters, 1);
    } else if (u >= 0x100 && c.category() == QChar::Symbol_Other) {
        signs.add(Signs::SymbolInText, 0.4);
    } else if ((u >= 0x1e00 && u <= 0x1eff) || isRareLetter(u)) {
        // Dotted and Vietnamese letters, Icelandic's thorn and eth, Esperanto's
        // circumflexed consonants: rare in receipts, common where another table was read.
        signs.add(Signs::Rare, 0.3);
    } else if (u >= 0xff01 && u <= 0xff5e) {
        if (isFullWidthBesideAscii(text, i))
            signs.add(Signs::FullWidth, 1);
    }
}

// The signs a letter shows beside the letter before it: a change of script, a capital inside
// a word.
void assessLetterPair(QChar c, QChar::Script script, const Walk &walk, Signs &signs)
{
    if (walk.previousWasLetter && script != walk.previousScript && script > QChar::Script_Common
        && walk.previousScript > QChar::Script_Common
        && !(isCjkScript(script) && isCjkScript(walk.previousScript)))
        signs.add(Signs::MixedScripts, 1);
    if (walk.previousWasLetter && walk.previousLower && c.isUpper() && c.unicode() >= 0x80)
        signs.add(Signs::CaseInside, 0.5);
}

void assessLetter(QChar c, const QByteArray &encoding, QTextCodec *codec, bool multiByte,
                  Walk &walk, Signs &signs)
{
    const ushort u = c.unicode();
    const QChar::Script script = c.script();
    assessLetterPair(c, script, walk, signs);
    if (multiByte && u >= 0x100 && isRareIn(codec, encoding, c))
        signs.add(Signs::Rare, 0.7);
    if (u >= 0xff61 && u <= 0xff9f)
        signs.bad += 0.1; // half-width katakana: real, but what wrong decodings are full of
    if (isCjkScript(script))
        ++walk.cjk;
    if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
        ++walk.kana;
    if (script == QChar::Script_Latin) {
        ++walk.wordLetters;
        walk.wordAccented += u >= 0x80;
    }
    walk.previousScript = script;
    walk.previousWasLetter = true;
    walk.previousLower = c.isLower();
}

// Chinese and Japanese put no spaces between ideographs; Korean puts them between words,
// which tells Hangul read as Han apart.
void assessSpacesBetweenHan(const QString &text, Signs &signs)
{
    for (int i = 1; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ') && text.at(i - 1).script() == QChar::Script_Han
            && text.at(i + 1).script() == QChar::Script_Han)
            signs.add(Signs::MixedScripts, 1);
    }
}

Signs assess(const QString &text, const QByteArray &encoding, QTextCodec *codec)
{
    Signs signs;
    Walk walk;
    const bool multiByte = EncodingRanking::isMultiByte(encoding);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == QChar::ReplacementCharacter) {
            signs.add(Signs::Undecodable, 3);
            walk.previousWasLetter = false;
            endWord(walk, signs);
            continue;
        }
        assessCharacter(text, i, multiByte, signs);
        if (c.isLetter()) {
            assessLetter(c, encoding, codec, multiByte, walk, signs);
        } else {
            walk.previousWasLetter = false;
            endWord(walk, signs);
        }
    }
    endWord(walk, signs);
    if (multiByte && encoding != "EUC-KR")
        assessSpacesBetweenHan(text, signs);
    // Japanese is never written without kana; Han alone read as Japanese is another language.
    if ((encoding == "SHIFT-JIS" || encoding == "EUC-JP") && walk.cjk >= 6 && walk.kana == 0)
        signs.add(Signs::NoKana, walk.cjk * 0.2);
    return signs;
}

// The share of the text's evidence that reads wrong, turned into a score of 1 for a clean
// decoding, less the more it shows wrong (below 0 where every character above ASCII does). Only
// the bytes above ASCII tell encodings apart, so the signs are weighed against those.
double ownScore(const Signs &signs, const QByteArray &encoding, int highBytes, int textBytes)
{
    // Wide encodings read every byte otherwise: all of the text is their evidence. Text
    // between printer commands holds no NUL byte, which wide text of Latin letters is full of,
    // so there they are the least likely of all.
    if (encoding == "UTF-16" || encoding == "UTF-32")
        return 0.5 * (1.0 - signs.bad / qMax(1, textBytes)) - 3.0;
    const int units = highBytes > 0 ? highBytes : qMax(1, textBytes);
    return 1.0 - signs.bad / units;
}

// ICU's names mapped to the offered ones. The windows tables are named by ICU only where
// bytes 0x80 to 0x9F occur; without them the ISO sibling reads the same text.
QList<QByteArray> offeredNamesOf(const QByteArray &icu)
{
    const QByteArray n = icu.toUpper();
    if (n == "UTF-8")
        return { "UTF-8" };
    if (n.startsWith("UTF-16"))
        return { "UTF-16" };
    if (n.startsWith("UTF-32"))
        return { "UTF-32" };
    if (n == "SHIFT_JIS")
        return { "SHIFT-JIS" };
    if (n == "EUC-JP")
        return { "EUC-JP" };
    if (n == "EUC-KR")
        return { "EUC-KR" };
    if (n == "GB18030")
        return { "GBK", "EUC-CN" };
    if (n == "BIG5")
        return { "BIG5", "BIG5-HKSCS" };
    if (n == "ISO-8859-1")
        return { "ISO-8859-1", "ISO-8859-15" };
    if (n == "ISO-8859-2")
        return { "ISO-8859-2" };
    if (n == "ISO-8859-5")
        return { "ISO-8859-5" };
    if (n == "ISO-8859-7")
        return { "ISO-8859-7" };
    if (n == "ISO-8859-9")
        return { "ISO-8859-9" };
    if (n == "KOI8-R")
        return { "KOI8-R", "KOI8-U", "KOI8-RU" };
    return {};
}

// Windows tables ICU names when bytes 0x80 to 0x9F occur, and their ISO siblings.
QByteArray isoSiblingOf(const QByteArray &icu)
{
    if (icu == "windows-1252")
        return "ISO-8859-1";
    if (icu == "windows-1250")
        return "ISO-8859-2";
    if (icu == "windows-1253")
        return "ISO-8859-7";
    if (icu == "windows-1254")
        return "ISO-8859-9";
    return QByteArray();
}

// Code pages printers use that the wizard does not offer, with the names Qt knows them by.
const char *const unofferedCodePages[][2] = {
    { "IBM437", "CP437" }, { "IBM850", "CP850" }, { "IBM00858", "CP858" },
    { "IBM852", "CP852" }, { "IBM866", "CP866" }, { "windows-1252", "CP1252" }
};

QString languageName(const QByteArray &code)
{
    const QLocale locale(QString::fromLatin1(code));
    if (locale.language() == QLocale::C)
        return QString::fromLatin1(code);
    return QLocale::languageToString(locale.language());
}

// The line of the evidence with the most bytes above ASCII: where decodings differ most.
QByteArray sampleBytes(const QByteArray &evidence)
{
    QByteArray best;
    int bestHigh = 0;
    int from = 0;
    int lines = 0;
    while (from < evidence.size() && lines < 400) {
        int end = evidence.indexOf('\n', from);
        if (end < 0)
            end = evidence.size();
        const QByteArray line = evidence.mid(from, end - from).trimmed();
        const int high = int(
                std::count_if(line.cbegin(), line.cend(), [](char c) { return uchar(c) >= 0x80; }));
        if (high > bestHigh || (best.isEmpty() && !line.isEmpty())) {
            if (high > bestHigh || bestHigh == 0) {
                best = line.left(120);
                bestHigh = qMax(bestHigh, high);
            }
        }
        from = end + 1;
        ++lines;
    }
    return best;
}

// Marks the box drawing among the bytes that frames the text: a run that draws a line (one
// byte making up half of it, three times or more), and, where the table draws lines elsewhere
// too, a short run that stands apart from letters (the sides of a box). Returns whether a line
// was found.
bool boxFrames(const char *data, int size, const std::array<bool, 256> &box, bool apart,
               std::vector<bool> *frame)
{
    auto boxAt = [&](int i) { return box[uchar(data[i])]; };
    auto letterAt = [&](int i) {
        if (i < 0 || i >= size)
            return false;
        const int b = uchar(data[i]);
        return isAsciiLetter(b) || (b >= 0x80 && !boxAt(i));
    };
    bool line = false;
    for (int i = 0; i < size;) {
        if (!boxAt(i)) {
            ++i;
            continue;
        }
        int end = i;
        std::array<int, 256> seen{};
        int most = 0;
        while (end < size && boxAt(end))
            most = qMax(most, ++seen[uchar(data[end++])]);
        const int length = end - i;
        const bool drawsLine = most >= 3 && most * 2 >= length;
        line |= drawsLine;
        if (drawsLine || (apart && length <= 3 && !letterAt(i - 1) && !letterAt(end))) {
            if (frame) {
                for (int k = i; k < end; ++k)
                    (*frame)[size_t(k)] = true;
            }
        }
        i = end;
    }
    return line;
}

// A character as a person can read it in a message: controls and the like by code point.
QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Other_NotAssigned || c == QChar::ReplacementCharacter)
            out += QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// The box drawing bytes of each single-byte table, worked out once per table.
class BoxTables
{
public:
    const std::array<bool, 256> *of(const QByteArray &codecName)
    {
        if (codecName.isEmpty())
            return nullptr;
        auto it = tables.find(codecName);
        if (it == tables.end()) {
            QTextCodec *codec = QTextCodec::codecForName(codecName);
            if (!codec)
                return nullptr;
            it = tables.insert(codecName, boxBytesOf(codec));
        }
        return &it.value();
    }

private:
    QHash<QByteArray, std::array<bool, 256>> tables;
};

const CodePageSelections::Page *pageOf(const CodePageSelections &selections, int page)
{
    return page >= 0 ? &selections.pages.at(page) : nullptr;
}

// The box drawing of the table in force, or of the power-on table CP437 where the stream
// selects none.
const std::array<bool, 256> *boxTableOf(const CodePageSelections::Page *page, BoxTables &tables)
{
    return tables.of(page ? page->codec : QByteArray("IBM437"));
}

// Calls take(from, to) on each stretch of bytes between the commands until full() says enough
// was taken, and on the stretch after the last command.
template<typename Take, typename Full>
void forEachStretch(const QVector<PrinterCommand> &commands, qint64 size, Take take, Full full)
{
    qint64 at = 0;
    for (const PrinterCommand &c : commands) {
        take(at, c.offset);
        at = c.offset + c.length;
        if (full())
            break;
    }
    take(at, size);
}

// Which tables draw lines anywhere in the text: there, the sides of boxes are frames too.
QHash<int, bool> tablesDrawingLines(const QByteArray &bytes,
                                    const QVector<PrinterCommand> &commands,
                                    const CodePageSelections &selections, int cap,
                                    BoxTables &tables)
{
    QHash<int, bool> linesIn;
    qint64 taken = 0;
    auto scanStretch = [&](qint64 from, qint64 to) {
        if (to <= from || taken >= cap)
            return;
        to = qMin(to, from + (cap - taken));
        taken += to - from;
        const CodePageSelections::State state = selections.stateAt(from);
        if (state.kanji || state.blockGraphics || linesIn.value(state.page))
            return;
        const CodePageSelections::Page *page = pageOf(selections, state.page);
        if (page && page->katakana)
            return;
        const char *data = bytes.constData() + from;
        const int size = int(to - from);
        const std::array<bool, 256> *box = boxTableOf(page, tables);
        if (box && !isMultiByteUtf8(data, size) && boxFrames(data, size, *box, false, nullptr))
            linesIn.insert(state.page, true);
    };
    forEachStretch(commands, bytes.size(), scanStretch, [&]() { return taken >= cap; });
    return linesIn;
}

// Which bytes of a stretch are frames or graphics rather than text.
std::vector<bool> framesIn(const char *data, int size, const CodePageSelections::State &state,
                           const CodePageSelections::Page *page, bool linesInTable,
                           BoxTables &tables)
{
    std::vector<bool> frame(size_t(size), false);
    if (!state.kanji && state.blockGraphics) {
        // Star's block graphics: one-byte graphics around the half-width katakana.
        for (int i = 0; i < size; ++i) {
            const int b = uchar(data[i]);
            frame[size_t(i)] = (b >= 0x80 && b <= 0x9f) || b >= 0xe0;
        }
    } else if (!state.kanji && page && page->katakana) {
        // The katakana table holds graphics outside its letters 0xA1 to 0xDF.
        for (int i = 0; i < size; ++i) {
            const int b = uchar(data[i]);
            frame[size_t(i)] = b >= 0x80 && (b < 0xa1 || b > 0xdf);
        }
    } else if (!state.kanji && !isMultiByteUtf8(data, size)) {
        // Box drawing in the table in force, or in the power-on table CP437 where the
        // stream selects none: a run of it is a frame when it draws a line (a byte
        // repeated) or stands apart from letters.
        const std::array<bool, 256> *box = boxTableOf(page, tables);
        if (box)
            boxFrames(data, size, *box, linesInTable, &frame);
    }
    return frame;
}

// Adds a stretch to the evidence, its frames blanked out and kept apart.
void appendEvidence(EncodingRanking::Texts &t, const char *data, int size,
                    const CodePageSelections::State &state, const std::vector<bool> &frame)
{
    QByteArray &highSeen = t.highBytesByPage[state.page];
    bool framed = false;
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        if (frame[size_t(i)]) {
            ++t.framesByPage[state.page];
            t.blockGraphics += state.blockGraphics && !state.kanji ? 1 : 0;
            t.frames.append(c);
            t.evidence.append(' ');
            framed = true;
            continue;
        }
        t.evidence.append(c);
        const int b = uchar(c);
        if (b >= 0x80) {
            ++t.highBytes;
            // Half-width katakana are single bytes in Shift JIS too.
            if (state.offIgnored && (b < 0xa0 || b > 0xdf)) {
                ++t.twoByteAfterOff;
                if (!t.pagesAfterOff.contains(state.page))
                    t.pagesAfterOff.append(state.page);
            }
            t.c1Bytes |= b < 0xa0;
            if (!state.kanji && !highSeen.contains(c) && highSeen.size() < 128)
                highSeen.append(c);
        }
    }
    t.evidence.append('\n');
    if (framed)
        t.frames.append('\n');
}

// The kinds of sign a decoding shows, in a few words, until the list holds three.
void addSignWords(const Signs &signs, QStringList &why)
{
    const std::pair<int, const char *> kinds[] = {
        { Signs::Undecodable, QT_TRANSLATE_NOOP("EncodingRanking", "bytes it cannot decode") },
        { Signs::Control, QT_TRANSLATE_NOOP("EncodingRanking", "control characters in the text") },
        { Signs::BoxAsLetters,
          QT_TRANSLATE_NOOP("EncodingRanking", "letters read as box drawing") },
        { Signs::MixedScripts, QT_TRANSLATE_NOOP("EncodingRanking", "words of mixed scripts") },
        { Signs::FullWidth,
          QT_TRANSLATE_NOOP("EncodingRanking", "full-width letters beside ASCII") },
        { Signs::Rare, QT_TRANSLATE_NOOP("EncodingRanking", "rare characters") },
        { Signs::SymbolInText, QT_TRANSLATE_NOOP("EncodingRanking", "symbols inside the text") },
        { Signs::AccentedOnly,
          QT_TRANSLATE_NOOP("EncodingRanking", "words of accented letters only") },
        { Signs::CaseInside, QT_TRANSLATE_NOOP("EncodingRanking", "capitals inside words") },
        { Signs::NoKana, QT_TRANSLATE_NOOP("EncodingRanking", "ideographs without kana") },
    };
    for (const auto &kind : kinds) {
        if (signs.count[size_t(kind.first)] > 0 && why.size() < 3)
            why << tr(kind.second);
    }
}

// The bytes of a table no offered encoding shows that the table prints as letters.
QByteArray unofferedLettersOf(const CodePageSelections::Page &page, const QByteArray &high)
{
    if (!page.offered.isEmpty() || page.codec.isEmpty())
        return QByteArray();
    QTextCodec *codec = QTextCodec::codecForName(page.codec);
    if (!codec)
        return QByteArray();
    QByteArray letters;
    for (const char b : high) {
        const QString s = decode(codec, QByteArray(1, b));
        if (s.size() == 1 && s.at(0).isLetter())
            letters.append(b);
    }
    return letters;
}

// Whether each of the bytes reads as one visible character, and no two alike.
bool showsEachAsOwnSign(QTextCodec *codec, const QByteArray &bytes)
{
    QSet<QChar> seen;
    for (const char b : bytes) {
        const QString s = decode(codec, QByteArray(1, b));
        if (s.size() != 1 || s.at(0) == QChar::ReplacementCharacter
            || isControlOrUnassigned(s.at(0)) || s.at(0).isSpace() || seen.contains(s.at(0)))
            return false;
        seen.insert(s.at(0));
    }
    return !bytes.isEmpty();
}

// "é as ┌": the table's first letter and what the encoding shows for it.
QString ownSignExample(const CodePageSelections::Page &page, QTextCodec *codec,
                       const QByteArray &letters)
{
    QTextCodec *pageCodec = QTextCodec::codecForName(page.codec);
    const QByteArray first = letters.left(1);
    return tr("%1 as %2").arg(decode(pageCodec, first), decode(codec, first));
}

} // namespace

EncodingRanking::Texts EncodingRanking::textsOf(const QByteArray &bytes,
                                                const QVector<PrinterCommand> &commands,
                                                const CodePageSelections &selections, int cap)
{
    Texts t;
    BoxTables tables;
    const QHash<int, bool> linesIn = tablesDrawingLines(bytes, commands, selections, cap, tables);
    auto take = [&](qint64 from, qint64 to) {
        if (to <= from || t.printed.size() >= cap)
            return;
        to = qMin(to, from + (cap - t.printed.size()));
        const char *data = bytes.constData() + from;
        const int size = int(to - from);
        t.printed.append(data, size);
        t.printed.append('\n');
        const CodePageSelections::State state = selections.stateAt(from);
        const std::vector<bool> frame = framesIn(data, size, state, pageOf(selections, state.page),
                                                 linesIn.value(state.page), tables);
        appendEvidence(t, data, size, state, frame);
    };
    forEachStretch(commands, bytes.size(), take, [&]() { return t.printed.size() >= cap; });
    return t;
}

EncodingRanking::Detection EncodingRanking::detect(const QByteArray &text,
                                                   const QList<QByteArray> &names)
{
    Detection d;
    if (text.isEmpty())
        return d;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector *)> detector(ucsdet_open(&status),
                                                                             ucsdet_close);
    if (U_FAILURE(status) || !detector)
        return d;
    ucsdet_setText(detector.get(), text.constData(), text.size(), &status);
    int32_t found = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(detector.get(), &found, &status);
    if (U_FAILURE(status) || !matches)
        return d;
    const bool c1 = std::any_of(text.cbegin(), text.cend(),
                                [](char c) { return uchar(c) >= 0x80 && uchar(c) < 0xa0; });
    for (int32_t i = 0; i < found; ++i) {
        UErrorCode s = U_ZERO_ERROR;
        const QByteArray icu = ucsdet_getName(matches[i], &s);
        const int confidence = ucsdet_getConfidence(matches[i], &s);
        const QByteArray language = ucsdet_getLanguage(matches[i], &s);
        if (U_FAILURE(s))
            continue;
        QList<QByteArray> mapped = offeredNamesOf(icu);
        const QByteArray sibling = isoSiblingOf(icu);
        if (!sibling.isEmpty() && !c1)
            mapped = offeredNamesOf(sibling);
        for (const QByteArray &name : qAsConst(mapped)) {
            // The detector guesses a wide encoding where nothing else fits; text between
            // printer commands never is one.
            if (name == "UTF-16" || name == "UTF-32")
                continue;
            if (!names.contains(name) || d.confidence.value(name) >= confidence)
                continue;
            d.confidence.insert(name, confidence);
            if (!language.isEmpty())
                d.language.insert(name, language);
            if (confidence > d.best) {
                d.best = confidence;
                d.bestName = name;
            }
        }
    }
    return d;
}

double EncodingRanking::score(const QString &text, const QByteArray &encoding)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    if (!codec || text.isEmpty())
        return 0;
    int high = 0;
    for (const QChar c : text)
        high += c.unicode() >= 0x80;
    const Signs signs = assess(text, encoding, codec);
    if (encoding == "UTF-16" || encoding == "UTF-32")
        return qBound(0.0, 0.5 * (1.0 - signs.bad / text.size()), 1.0);
    return qBound(0.0, ownScore(signs, encoding, high, text.size()), 1.0);
}

bool EncodingRanking::isMultiByte(const QByteArray &encoding)
{
    return encoding == "GBK" || encoding == "EUC-CN" || encoding == "BIG5"
            || encoding == "BIG5-HKSCS" || encoding == "SHIFT-JIS" || encoding == "EUC-JP"
            || encoding == "EUC-KR";
}

struct EncodingRanking::Candidate
{
    QByteArray name;
    QTextCodec *codec = nullptr;
    QString printed;
    Signs signs;
    double own = 0;
    bool framesAsLetters = false;
};

struct EncodingRanking::Row
{
    QVector<int> members;
    int chosen = 0;
    double key = 0;
    double score = 0;
    int confidence = 0;
    bool validUtf8 = false;
    bool selected = false; // the stream's own selection names it
    bool contradicts = false; // the stream's own selection names another
    bool tied = false;
    // Each letter of the unoffered table shows as a visible sign of its own, one per byte.
    bool ownSignEach = false;
    QString ownSignExample; // "é as ┌"
};

// What every row is weighed against and told by.
struct EncodingRanking::Ranking
{
    const Texts &t;
    const CodePageSelections &selections;
    const QVector<Candidate> &decoded;
    const Detection &detection;
    // What the stream selects itself: kanji mode, or one table the offered encodings show.
    const CodePageSelections::Page *mainPage;
    bool mainPageHasText;
    QStringList common; // the warnings that hold whatever the row
    // The letters the stream prints in its main table where no offered encoding shows that
    // table (CP437 accents, say): the row that keeps each a sign of its own reads best.
    QByteArray unofferedLetters;

    bool containsName(const Row &row, const QByteArray &name) const
    {
        return std::any_of(row.members.cbegin(), row.members.cend(),
                           [&](int m) { return decoded.at(m).name == name; });
    }
};

QString EncodingRanking::countText(int n)
{
    return n == 1 ? tr("once") : tr("%1 times").arg(QLocale().toString(n));
}

QVector<EncodingRanking::Candidate> EncodingRanking::candidatesOf(const Texts &t,
                                                                  const QList<QByteArray> &names)
{
    QVector<Candidate> decoded;
    for (const QByteArray &name : names) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        if (!codec)
            continue;
        Candidate c;
        c.name = name;
        c.codec = codec;
        c.printed = decode(codec, t.printed);
        const QString evidence = decode(codec, t.evidence);
        c.signs = assess(evidence, name, codec);
        c.own = ownScore(c.signs, name, t.highBytes, t.evidence.size());
        if (!t.frames.isEmpty()) {
            const QString frames = decode(codec, t.frames);
            c.framesAsLetters = std::any_of(frames.cbegin(), frames.cend(),
                                            [](QChar ch) { return ch.isLetter(); });
        }
        decoded.append(c);
    }
    return decoded;
}

QVector<EncodingRanking::Row> EncodingRanking::rowsOf(const QVector<Candidate> &decoded,
                                                      bool noText)
{
    QVector<Row> rows;
    QHash<QString, int> rowOfText;
    for (int i = 0; i < decoded.size(); ++i) {
        // Without text every encoding reads alike and nothing tells them apart: one row each.
        auto it = noText ? rowOfText.end() : rowOfText.find(decoded.at(i).printed);
        if (it == rowOfText.end()) {
            it = rowOfText.insert(decoded.at(i).printed, rows.size());
            rows.append(Row());
        }
        rows[it.value()].members.append(i);
    }
    return rows;
}

// Whether the stream's own selections name one of the row's encodings, or another.
void EncodingRanking::weighSelection(Row &row, const Ranking &r)
{
    bool multiByte = false;
    for (int m : qAsConst(row.members))
        multiByte |= isMultiByte(r.decoded.at(m).name);
    if (r.selections.kanjiOn > 0) {
        row.selected = r.selections.kanjiEncoding.isEmpty()
                ? multiByte
                : r.containsName(row, r.selections.kanjiEncoding);
        row.contradicts = !row.selected;
    } else if (r.mainPageHasText && !r.mainPage->offered.isEmpty()) {
        row.selected = r.containsName(row, r.mainPage->offered);
        row.contradicts = !row.selected;
    }
}

void EncodingRanking::weigh(Row &row, const Ranking &r)
{
    int bestConfidence = -1;
    double own = -1e9;
    bool clean = true;
    for (int m : qAsConst(row.members)) {
        const Candidate &c = r.decoded.at(m);
        const int confidence = r.detection.confidence.value(c.name, 0);
        if (confidence > bestConfidence) {
            bestConfidence = confidence;
            row.chosen = m;
        }
        own = qMax(own, c.own);
        clean &= c.signs.bad == 0 && !c.framesAsLetters;
        row.validUtf8 |=
                c.name == "UTF-8" && r.t.highBytes > 0 && c.signs.count[Signs::Undecodable] == 0;
    }
    row.confidence = qMax(0, bestConfidence);
    weighSelection(row, r);
    if (!r.unofferedLetters.isEmpty()) {
        const Candidate &c = r.decoded.at(row.chosen);
        row.ownSignEach = showsEachAsOwnSign(c.codec, r.unofferedLetters);
        if (row.ownSignEach)
            row.ownSignExample = ownSignExample(*r.mainPage, c.codec, r.unofferedLetters);
    }
    // The own signs lead; the language model and the stream's own selections decide
    // between decodings that read about as well.
    row.key = own - 0.05 * (r.detection.best - row.confidence) / 100.0
            - (row.contradicts ? 0.05 : 0.0) + (row.validUtf8 ? 1.0 : 0.0);
    row.score = qBound(0.0, row.key, 1.0);
    // Valid multi-byte UTF-8 is itself the strongest sign of being right: that the language
    // model prefers another reading of the same bytes is no sign against it.
    const bool detectorAgainst = row.confidence < r.detection.best && !row.validUtf8;
    const bool signOfWrong = !clean || detectorAgainst || row.contradicts;
    if (signOfWrong)
        row.score = qMin(row.score, 0.994); // never shown as 100 %
}

// Best first as the scores show: valid UTF-8 leads, then the score a person sees, then (where
// the stream's table is not offered) a row that keeps each of its letters a sign of its own,
// then the finer weighing behind it. A row with a sign of being wrong never stands above a clean
// one.
bool EncodingRanking::ranksBefore(const Row &a, const Row &b)
{
    if (a.validUtf8 != b.validUtf8)
        return a.validUtf8;
    if (a.score != b.score)
        return a.score > b.score;
    if (a.ownSignEach != b.ownSignEach)
        return a.ownSignEach;
    return a.key > b.key;
}

void EncodingRanking::sortMarkingTies(QVector<Row> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), ranksBefore);
    for (int i = 0; i + 1 < rows.size(); ++i) {
        if (!ranksBefore(rows.at(i), rows.at(i + 1))
            && qAbs(rows.at(i).key - rows.at(i + 1).key) < 1e-9) {
            rows[i].tied = true;
            rows[i + 1].tied = true;
        }
    }
}

// The warnings that hold whatever the row.
QStringList EncodingRanking::commonWarnings(const CodePageSelections &selections)
{
    QStringList common;
    if (selections.switches > 0) {
        common << tr("The stream switches code table %1 (first at byte %2): %3. One encoding "
                     "cannot show all of it.")
                          .arg(countText(selections.switches),
                               QLocale().toString(selections.switchOffsets.value(0)),
                               selections.pagesText());
    }
    for (const CodePageSelections::Page &set : selections.characterSets) {
        common << tr("The printer is told to use the %1 character set (%2) %3: some ASCII signs "
                     "such as [ \\ ] { | } print as letters there, which no encoding shows.")
                          .arg(set.name, set.command, countText(set.count));
    }
    return common;
}

// What speaks for and against a row, at most three signs of a wrong decoding among them.
QStringList EncodingRanking::reasonsFor(const Row &row, const Candidate &c, const Ranking &r)
{
    QStringList why;
    if (row.validUtf8)
        why << tr("valid UTF-8");
    if (row.selected) {
        why << (r.selections.kanjiOn > 0
                        ? tr("the stream turns kanji mode on (%1)").arg(r.selections.kanjiCommand)
                        : tr("the stream selects it (%1, %2)")
                                  .arg(r.mainPage->command, countText(r.mainPage->count)));
    }
    const QByteArray language = r.detection.language.value(c.name);
    if (!language.isEmpty() && row.confidence >= r.detection.best - 5 && row.confidence > 0)
        why << tr("letters of %1").arg(languageName(language));
    if (row.ownSignEach) {
        why << tr("no offered encoding has %1: each of its letters shows as a sign of its own "
                  "(%2)")
                        .arg(r.mainPage->name, row.ownSignExample);
    }
    if (c.framesAsLetters)
        why << tr("box drawing read as letters");
    addSignWords(c.signs, why);
    const bool detectorAgainst = row.confidence + 10 <= r.detection.best;
    if (detectorAgainst && why.size() < 3) {
        why << tr("reads less like a language than %1")
                        .arg(QString::fromLatin1(r.detection.bestName));
    }
    return why;
}

// The evidence in a few words.
QString EncodingRanking::evidenceOf(const Row &row, const Candidate &c, const Ranking &r)
{
    QStringList why = reasonsFor(row, c, r);
    if (r.t.printed.isEmpty()) {
        why = QStringList{ tr("no text received yet") };
    } else if (why.isEmpty() && !row.contradicts) {
        why << (r.t.highBytes == 0 ? tr("plain ASCII, alike in every encoding")
                                   : tr("no sign of a wrong decoding"));
    }
    if (row.contradicts) {
        why << (r.selections.kanjiOn > 0 ? tr("the stream asks for two-byte characters")
                                         : tr("the stream selects %1").arg(r.mainPage->name));
    }
    return why.join(QStringLiteral(", "));
}

// A table the stream selects that the row's encoding does not show: which offered encoding
// does, and a few of its characters as the row shows them.
QString EncodingRanking::misreadPageWarning(const CodePageSelections::Page &page,
                                            const QByteArray &high, const Candidate &c,
                                            const QVector<Candidate> &decoded)
{
    QTextCodec *pageCodec = page.codec.isEmpty() ? nullptr : QTextCodec::codecForName(page.codec);
    if (!pageCodec) {
        return tr("The printer is told to use %1 (%2) %3; no offered encoding has "
                  "that table, so its characters will show wrongly.")
                .arg(page.name, page.command, countText(page.count));
    }
    const QString right = decode(pageCodec, high);
    QByteArray showsIt;
    for (const Candidate &other : qAsConst(decoded)) {
        if (!isMultiByte(other.name) && decode(other.codec, high) == right) {
            showsIt = other.name;
            break;
        }
    }
    QStringList pairs;
    for (int i = 0; i < high.size() && pairs.size() < 5; ++i) {
        const QString shown = decode(c.codec, high.mid(i, 1));
        if (shown != right.mid(i, 1))
            pairs << tr("%1 as %2").arg(right.mid(i, 1), printable(shown));
    }
    const QString lacks = showsIt.isEmpty() ? tr("the offered encodings lack it")
                                            : tr("%1 shows it").arg(QString::fromLatin1(showsIt));
    return tr("The printer is told to use %1 (%2) %3; %4: %5 shows %6.")
            .arg(page.name, page.command, countText(page.count), lacks, QString::fromLatin1(c.name),
                 pairs.join(QStringLiteral(", ")));
}

// The warnings for the tables the stream selects that the row does not show right.
QStringList EncodingRanking::pageWarnings(const Row &row, const Candidate &c, const Ranking &r)
{
    QStringList warnings;
    for (int p = 0; p < r.selections.pages.size(); ++p) {
        const CodePageSelections::Page &page = r.selections.pages.at(p);
        const QByteArray high = r.t.highBytesByPage.value(p);
        if (page.katakana && r.containsName(row, page.offered) && r.t.framesByPage.value(p) > 0) {
            // Shift_JIS holds the table's letters, not its graphics.
            warnings << tr("The printer is told to use %1 (%2) %3; %4 shows its letters but "
                           "not its graphics: frames drawn with them show as other "
                           "characters.")
                                .arg(page.name, page.command, countText(page.count),
                                     QString::fromLatin1(c.name));
            continue;
        }
        if (high.isEmpty())
            continue;
        // The offered sibling of a table shows it alike except where they differ (WPC1252's €
        // at 0x80 is a control character in ISO-8859-1): said where the stream prints those.
        QTextCodec *pageCodec =
                page.codec.isEmpty() ? nullptr : QTextCodec::codecForName(page.codec);
        if (r.containsName(row, page.offered)
            && (!pageCodec || decode(pageCodec, high) == decode(c.codec, high)))
            continue;
        warnings << misreadPageWarning(page, high, c, r.decoded);
    }
    return warnings;
}

// Text printed before any selection is in the printer's power-on table: a warning where that
// reads better as a code page the wizard does not offer (empty where none does).
QString EncodingRanking::unofferedPageWarning(const Row &row, const Candidate &c, const Ranking &r,
                                              double bestScore)
{
    const QByteArray unselected = r.t.highBytesByPage.value(-1);
    if (unselected.isEmpty() || row.validUtf8)
        return QString();
    for (const auto &page : unofferedCodePages) {
        QTextCodec *other = QTextCodec::codecForName(page[0]);
        if (!other)
            continue;
        const QString otherText = decode(other, r.t.evidence);
        const double otherScore = ownScore(assess(otherText, page[0], other), page[0],
                                           r.t.highBytes, otherText.size());
        if (otherScore <= bestScore + 0.002 || otherScore <= c.own + 0.002)
            continue;
        QStringList wrong;
        for (int i = 0; i < unselected.size() && wrong.size() < 8; ++i) {
            const QString mine = decode(c.codec, unselected.mid(i, 1));
            const QString theirs = decode(other, unselected.mid(i, 1));
            if (mine != theirs && !theirs.isEmpty() && theirs.at(0).isLetter()
                && !wrong.contains(theirs))
                wrong << theirs;
        }
        if (wrong.isEmpty())
            continue;
        return tr("The text looks like code page %1, which is not offered: "
                  "letters such as %2 will show wrongly in every offered "
                  "encoding.")
                .arg(latin1(page[1]), wrong.join(QStringLiteral(" ")));
    }
    return QString();
}

QString EncodingRanking::kanjiWarning(const Candidate &c, const CodePageSelections &selections)
{
    return selections.kanjiEncoding.isEmpty()
            ? tr("The printer is told to print two-byte characters (%1) "
                 "%2; %3 reads them byte by byte.")
                      .arg(selections.kanjiCommand, countText(selections.kanjiOn),
                           QString::fromLatin1(c.name))
            : tr("The printer is told to print %1 kanji (%2) %3; %4 "
                 "reads them otherwise.")
                      .arg(selections.kanjiSystem, selections.kanjiCommand,
                           countText(selections.kanjiOn), QString::fromLatin1(c.name));
}

// Star's block graphics (after ESC $ 0): no offered encoding has them.
QString EncodingRanking::blockGraphicsWarning(const Candidate &c, const Ranking &r)
{
    return tr("The printer is told to leave kanji mode for block graphics (ESC $ 0) %1: its %2 "
              "bytes of block graphics (frames, most often) are in no offered encoding, and %3 "
              "shows them as other characters.")
            .arg(countText(r.selections.kanjiOff), QLocale().toString(r.t.blockGraphics),
                 QString::fromLatin1(c.name));
}

// FS . while the Shift JIS code system is selected: the stream means single bytes (a
// table's frames, most often), the printer prints two-byte characters.
QString EncodingRanking::ignoredOffWarning(const Ranking &r)
{
    QStringList meant;
    for (int p : r.t.pagesAfterOff) {
        if (p >= 0)
            meant << tr("%1 (%2)").arg(r.selections.pages.at(p).name,
                                       r.selections.pages.at(p).command);
    }
    const QString tables =
            meant.isEmpty() ? tr("the power-on table") : meant.join(QStringLiteral(", "));
    return tr("The stream turns kanji mode off (FS .) %1 while the Shift JIS code system is "
              "selected (FS C 1), where a Japanese printer still reads two-byte characters: the "
              "%2 bytes meant as characters of %3 there print as kanji on the paper too, as "
              "SHIFT-JIS shows them. Frames drawn that way need the kanji set's own box "
              "drawing.")
            .arg(countText(r.selections.kanjiOffIgnored), QLocale().toString(r.t.twoByteAfterOff),
                 tables);
}

QString EncodingRanking::tieWarning(const Row &row, const Candidate &c, const QVector<Row> &rows,
                                    const QVector<Candidate> &decoded)
{
    QStringList others;
    for (const Row &other : qAsConst(rows)) {
        if (&other != &row && other.tied && !ranksBefore(other, row) && !ranksBefore(row, other)
            && qAbs(other.key - row.key) < 1e-9)
            others << QString::fromLatin1(decoded.at(other.chosen).name);
    }
    return tr("%1 reads this text as well as %2, though differently; nothing in "
              "the bytes tells them apart: compare a receipt line with the paper.")
            .arg(QString::fromLatin1(c.name), others.join(QStringLiteral(", ")));
}

// Warnings for this row.
QStringList EncodingRanking::warningsFor(const Row &row, const Candidate &c, const Ranking &r,
                                         const QVector<Row> &rows)
{
    QStringList warnings = pageWarnings(row, c, r);
    const QString unoffered = unofferedPageWarning(row, c, r, rows.first().score);
    if (!unoffered.isEmpty())
        warnings << unoffered;
    if (c.framesAsLetters && r.selections.pages.isEmpty() && r.t.blockGraphics == 0) {
        warnings << tr("Lines of box drawing in CP437, the printers' power-on table, will "
                       "show as letters in %1.")
                            .arg(QString::fromLatin1(c.name));
    }
    if (r.selections.kanjiOn > 0 && row.contradicts)
        warnings << kanjiWarning(c, r.selections);
    if (r.t.twoByteAfterOff > 0)
        warnings << ignoredOffWarning(r);
    if (r.t.blockGraphics > 0)
        warnings << blockGraphicsWarning(c, r);
    if (row.tied)
        warnings << tieWarning(row, c, rows, r.decoded);
    warnings << r.common;
    return warnings;
}

SettingsProposal::Encoding EncodingRanking::proposalOf(const Row &row, const Ranking &r,
                                                       const QVector<Row> &rows,
                                                       const QByteArray &sample)
{
    const Candidate &c = r.decoded.at(row.chosen);
    SettingsProposal::Encoding e;
    e.name = c.name;
    for (int m : row.members) {
        if (m != row.chosen)
            e.sameText.append(r.decoded.at(m).name);
    }
    e.score = row.score;
    e.validUtf8 = row.validUtf8;
    e.sample = decode(c.codec, sample).trimmed();
    e.tied = row.tied;
    e.evidence = evidenceOf(row, c, r);
    if (r.t.printed.isEmpty())
        e.score = 0;
    e.warnings = warningsFor(row, c, r, rows);
    return e;
}

QList<SettingsProposal::Encoding> EncodingRanking::rank(const QByteArray &bytes,
                                                        const QVector<PrinterCommand> &commands,
                                                        const CodePageSelections &selections,
                                                        const QList<QByteArray> &candidates)
{
    // This much text is enough to tell encodings apart and keeps the ranking fast on large
    // captures.
    constexpr int SampleBytes = 64 * 1024;
    const Texts t = textsOf(bytes, commands, selections, SampleBytes);
    const QByteArray sample = sampleBytes(t.evidence);

    const QVector<Candidate> decoded = candidatesOf(t, candidates);
    if (decoded.isEmpty())
        return {};
    const Detection detection = detect(t.evidence, candidates);
    QVector<Row> rows = rowsOf(decoded, t.printed.isEmpty());

    const int mainIndex = selections.mainPage();
    const CodePageSelections::Page *mainPage =
            mainIndex >= 0 ? &selections.pages.at(mainIndex) : nullptr;
    const bool mainPageHasText = mainPage && !t.highBytesByPage.value(mainIndex).isEmpty();
    const Ranking r{ t,
                     selections,
                     decoded,
                     detection,
                     mainPage,
                     mainPageHasText,
                     commonWarnings(selections),
                     mainPageHasText
                             ? unofferedLettersOf(*mainPage, t.highBytesByPage.value(mainIndex))
                             : QByteArray() };
    for (Row &row : rows)
        weigh(row, r);
    sortMarkingTies(rows);

    QList<SettingsProposal::Encoding> result;
    for (const Row &row : qAsConst(rows))
        result.append(proposalOf(row, r, rows, sample));
    return result;
}

// SPDX-License-Identifier: Apache-2.0
#include "model/printercommands.h"

#include <QCoreApplication>

namespace {

using K = PrinterCommand;

// The command set: each command's form and meaning, as the public command references of
// ESC/POS and of Star Line mode give them. The parser below knows how many argument bytes each
// takes.
#define TARNWICK_COMMANDS(X)                                                                       \
  X(Lf, "LF", "line feed", Control)                                                                \
  X(Cr, "CR", "carriage return", Control)                                                          \
  X(Ht, "HT", "horizontal tab", Control)                                                           \
  X(Ff, "FF", "form feed", Control)                                                                \
  X(OtherControl, "", "control character", Control)                                                \
  X(DleEot, "DLE EOT n", "real-time status request", Setting)                                      \
  X(DleEnq, "DLE ENQ n", "real-time request to the printer", Setting)                              \
  X(DleDc4, "DLE DC4 fn m t", "real-time pulse", Setting)                                          \
  X(EscFf, "ESC FF", "print in page mode", Setting)                                                \
  X(EscSp, "ESC SP n", "right-side character spacing", Setting)                                    \
  X(EscBang, "ESC ! n", "print mode", Setting)                                                     \
  X(EscDollar, "ESC $ nL nH", "absolute print position", Setting)                                  \
  X(EscPercent, "ESC % n", "user-defined character set on or off", Setting)                        \
  X(EscAmp, "ESC & y c1 c2 [x d1...d(y*x)]...", "user-defined characters", Payload)                \
  X(EscParen, "ESC ( fn pL pH d1...dk", "extended setting", Setting)                               \
  X(EscStar, "ESC * m nL nH d1...dk", "bit image", Payload)                                        \
  X(EscMinus, "ESC - n", "underline", Setting)                                                     \
  X(Esc2, "ESC 2", "default line spacing", Setting)                                                \
  X(Esc3, "ESC 3 n", "line spacing", Setting)                                                      \
  X(EscLess, "ESC <", "return home", Setting)                                                      \
  X(EscEquals, "ESC = n", "peripheral device", Setting)                                            \
  X(EscQuestion, "ESC ? n", "cancel user-defined character", Setting)                              \
  X(EscAt, "ESC @", "initialise the printer", Init)                                                \
  X(EscD, "ESC D n1...nk NUL", "horizontal tab positions", Setting)                                \
  X(EscE, "ESC E n", "emphasized", Setting)                                                        \
  X(EscG, "ESC G n", "double-strike", Setting)                                                     \
  X(EscJ, "ESC J n", "print and feed", Setting)                                                    \
  X(EscK, "ESC K n", "print and reverse feed", Setting)                                            \
  X(EscL, "ESC L", "page mode", Setting)                                                           \
  X(EscM, "ESC M n", "character font", Setting)                                                    \
  X(EscR, "ESC R n", "international character set", CodePage)                                      \
  X(EscS, "ESC S", "standard mode", Setting)                                                       \
  X(EscT, "ESC T n", "print direction in page mode", Setting)                                      \
  X(EscU, "ESC U n", "unidirectional printing", Setting)                                           \
  X(EscV, "ESC V n", "90 degree rotation", Setting)                                                \
  X(EscW, "ESC W xL xH yL yH dxL dxH dyL dyH", "print area in page mode", Setting)                 \
  X(EscBackslash, "ESC \\ nL nH", "relative print position", Setting)                              \
  X(EscA, "ESC a n", "justification", Setting)                                                     \
  X(EscC, "ESC c fn n", "paper sensors and panel buttons", Setting)                                \
  X(EscLowerD, "ESC d n", "print and feed n lines", Setting)                                       \
  X(EscLowerE, "ESC e n", "print and reverse feed n lines", Setting)                               \
  X(EscI, "ESC i", "partial cut", Cut)                                                             \
  X(EscLowerM, "ESC m", "partial cut", Cut)                                                        \
  X(EscP, "ESC p m t1 t2", "cash drawer pulse", Setting)                                           \
  X(EscLowerR, "ESC r n", "print colour", Setting)                                                 \
  X(EscLowerT, "ESC t n", "character code table", CodePage)                                        \
  X(EscLowerU, "ESC u n", "peripheral device status", Setting)                                     \
  X(EscLowerV, "ESC v", "paper sensor status", Setting)                                            \
  X(EscBrace, "ESC { n", "upside-down printing", Setting)                                          \
  X(GsBang, "GS ! n", "character size", Setting)                                                   \
  X(GsDollar, "GS $ nL nH", "absolute vertical position in page mode", Setting)                    \
  X(GsParenK, "GS ( k pL pH cn fn ...", "2D code setting", Setting)                                \
  X(GsParenKData, "GS ( k pL pH cn 80 m d1...dk", "2D code data (QR code and others)", Payload)    \
  X(GsParenL, "GS ( L pL pH m fn ...", "graphics setting", Setting)                                \
  X(GsParenLData, "GS ( L pL pH m fn a bx by c xL xH yL yH d1...dk", "graphics data", Payload)     \
  X(GsParen, "GS ( fn pL pH d1...dk", "extended setting", Setting)                                 \
  X(GsStar, "GS * x y d1...d(x*y*8)", "downloaded bit image", Payload)                             \
  X(GsSlash, "GS / m", "print downloaded bit image", Setting)                                      \
  X(GsColon, "GS :", "macro definition start or end", Setting)                                     \
  X(Gs8L, "GS 8 L p1 p2 p3 p4 m fn ...", "graphics data (large)", Payload)                         \
  X(GsB, "GS B n", "white/black reverse printing", Setting)                                        \
  X(GsE, "GS E n", "print density and speed", Setting)                                             \
  X(GsH, "GS H n", "bar code text position", Setting)                                              \
  X(GsI, "GS I n", "printer ID request", Setting)                                                  \
  X(GsL, "GS L nL nH", "left margin", Setting)                                                     \
  X(GsP, "GS P x y", "motion units", Setting)                                                      \
  X(GsQ0, "GS Q 0 m xL xH yL yH d1...dk", "variable vertical size bit image", Payload)             \
  X(GsT, "GS T n", "print position to the start of the line", Setting)                             \
  X(GsV, "GS V m", "cut", Cut)                                                                     \
  X(GsVFeed, "GS V m n", "feed and cut", Cut)                                                      \
  X(GsVNoArgument, "GS V m (without n)", "feed and cut, its argument missing", Cut)                \
  X(GsW, "GS W nL nH", "print area width", Setting)                                                \
  X(GsBackslash, "GS \\ nL nH", "relative vertical position in page mode", Setting)                \
  X(GsCaret, "GS ^ r t m", "execute macro", Setting)                                               \
  X(GsA, "GS a n", "automatic status back", Setting)                                               \
  X(GsLowerB, "GS b n", "smoothing", Setting)                                                      \
  X(GsLowerF, "GS f n", "bar code text font", Setting)                                             \
  X(GsLowerG, "GS g fn m nL nH", "maintenance counter", Setting)                                   \
  X(GsLowerH, "GS h n", "bar code height", Setting)                                                \
  X(GsK, "GS k m d1...dk", "bar code", Payload)                                                    \
  X(GsLowerR, "GS r n", "status request", Setting)                                                 \
  X(GsV0, "GS v 0 m xL xH yL yH d1...dk", "raster bit image", Payload)                             \
  X(GsLowerW, "GS w n", "bar code width", Setting)                                                 \
  X(GsZ, "GS z 0 t1 t2", "online recovery wait time", Setting)                                     \
  X(FsBang, "FS ! n", "kanji print mode", Setting)                                                 \
  X(FsAmp, "FS &", "kanji mode on", CodePage)                                                      \
  X(FsMinus, "FS - n", "kanji underline", Setting)                                                 \
  X(FsDot, "FS .", "kanji mode off", CodePage)                                                     \
  X(Fs2, "FS 2 c1 c2 d1...d72", "user-defined kanji", Payload)                                     \
  X(FsQuestion, "FS ? c1 c2", "cancel user-defined kanji", Setting)                                \
  X(FsC, "FS C n", "kanji code system", CodePage)                                                  \
  X(FsS, "FS S n1 n2", "kanji spacing", Setting)                                                   \
  X(FsW, "FS W n", "kanji quadruple size", Setting)                                                \
  X(FsParen, "FS ( fn pL pH d1...dk", "kanji setting", Setting)                                    \
  X(FsP, "FS p n m", "print NV bit image", Setting)                                                \
  X(FsQ, "FS q n [xL xH yL yH d1...dk]...", "NV bit images", Payload)                              \
  X(StarAt, "ESC @", "initialise the printer", Init)                                               \
  X(StarR, "ESC R n", "international character set", CodePage)                                     \
  X(StarSlash, "ESC / n", "slash zero", Setting)                                                   \
  X(StarSp, "ESC SP n", "character spacing", Setting)                                              \
  X(StarPitch, "ESC M", "character pitch", Setting)                                                \
  X(StarI, "ESC i n1 n2", "double high and wide expansion", Setting)                               \
  X(StarW, "ESC W n", "double wide", Setting)                                                      \
  X(StarH, "ESC h n", "double high", Setting)                                                      \
  X(StarSo, "ESC SO", "double high on", Setting)                                                   \
  X(StarDc4, "ESC DC4", "double high off", Setting)                                                \
  X(StarE, "ESC E", "emphasized on", Setting)                                                      \
  X(StarF, "ESC F", "emphasized off", Setting)                                                     \
  X(StarMinus, "ESC - n", "underline", Setting)                                                    \
  X(StarUnderscore, "ESC _ n", "upperline", Setting)                                               \
  X(Star4, "ESC 4", "white/black inverted on", Setting)                                            \
  X(Star5, "ESC 5", "white/black inverted off", Setting)                                           \
  X(StarA, "ESC a n", "feed n lines", Setting)                                                     \
  X(StarZ, "ESC z n", "line feed amount", Setting)                                                 \
  X(Star0, "ESC 0", "line spacing of 3 mm", Setting)                                               \
  X(StarJ, "ESC J n", "feed n/4 mm", Setting)                                                      \
  X(StarUpperI, "ESC I n", "feed n/8 mm", Setting)                                                 \
  X(StarC, "ESC C n", "page length", Setting)                                                      \
  X(StarN, "ESC N n", "bottom margin", Setting)                                                    \
  X(StarO, "ESC O", "cancel bottom margin", Setting)                                               \
  X(StarL, "ESC l n", "left margin", Setting)                                                      \
  X(StarQ, "ESC Q n", "right margin", Setting)                                                     \
  X(StarD, "ESC D n1...nk NUL", "horizontal tab positions", Setting)                               \
  X(StarCut, "ESC d n", "cut", Cut)                                                                \
  X(StarBel, "ESC BEL n1 n2", "drawer pulse width", Setting)                                       \
  X(StarBarcode, "ESC b n1 n2 n3 n4 d1...dk RS", "bar code", Payload)                              \
  X(StarRaster, "ESC * r ...", "raster graphics setting", Setting)                                 \
  X(StarCodePage, "ESC GS t n", "code page", CodePage)                                             \
  X(StarAlign, "ESC GS a n", "alignment", Setting)                                                 \
  X(StarAbsolute, "ESC GS A n1 n2", "absolute position", Setting)                                  \
  X(StarRelative, "ESC GS R n1 n2", "relative position", Setting)                                  \
  X(StarExternal, "ESC GS BEL m t1 t2", "external device drive", Setting)                          \
  X(StarQrSetting, "ESC GS y S fn n", "QR code setting", Setting)                                  \
  X(StarQrData, "ESC GS y D 1 m nL nH d1...dk", "QR code data", Payload)                           \
  X(StarQrPrint, "ESC GS y P", "print QR code", Setting)                                           \
  X(StarFont, "ESC RS F n", "font", Setting)                                                       \
  X(StarRotate, "ESC RS i n", "rotated printing", Setting)                                         \
  X(StarStatus, "ESC RS a n", "automatic status", Setting)

enum Id {
#define TARNWICK_ID(id, syntax, meaning, kind) id,
    TARNWICK_COMMANDS(TARNWICK_ID)
#undef TARNWICK_ID
            IdCount
};

struct CommandForm
{
    const char *syntax;
    const char *meaning;
    PrinterCommand::Kind kind;
};

const CommandForm forms[] = {
#define TARNWICK_FORM(id, syntax, meaning, kind)                                                   \
  { syntax, QT_TRANSLATE_NOOP("PrinterCommands", meaning), K::kind },
    TARNWICK_COMMANDS(TARNWICK_FORM)
#undef TARNWICK_FORM
};
static_assert(sizeof(forms) / sizeof(forms[0]) == IdCount, "one form per id");

constexpr char NUL = 0x00, BEL = 0x07, HT = 0x09, LF = 0x0a, FF = 0x0c, CR = 0x0d, SO = 0x0e;
constexpr char DLE = 0x10, EOT = 0x04, ENQ = 0x05, DC4 = 0x14, ESC = 0x1b, FS = 0x1c, GS = 0x1d;
constexpr char RS = 0x1e;

// The outcome of reading one command at a position: its length, or that the stream ends before
// its last byte (need > 0: at least that many bytes in all), or that the bytes are no command.
struct Match
{
    int id = -1;
    qint64 length = 0; // bytes of the whole command; beyond the end when incomplete
    qint64 payloadFrom = 0;
    qint64 payloadLength = 0;
};

class Reader
{
public:
    Reader(const QByteArray &bytes, qint64 at) : data(bytes.constData()), size(bytes.size()), at(at)
    {
    }

    // The byte i places after the command's first byte; -1 past the end of the stream.
    int byte(qint64 i) const
    {
        return at + i < size ? static_cast<unsigned char>(data[at + i]) : -1;
    }
    qint64 available() const { return size - at; }
    // The first position at or after from (relative) that holds the byte, or -1.
    qint64 find(char c, qint64 from) const
    {
        for (qint64 i = at + from; i < size; ++i) {
            if (data[i] == c)
                return i - at;
        }
        return -1;
    }
    qint64 word(qint64 i) const
    {
        return qint64(qMax(byte(i), 0)) + 256 * qint64(qMax(byte(i + 1), 0));
    }

private:
    const char *data;
    qint64 size;
    qint64 at;
};

Match fixed(int id, qint64 length)
{
    Match m;
    m.id = id;
    m.length = length;
    return m;
}

Match withPayload(int id, qint64 header, qint64 payload)
{
    Match m;
    m.id = id;
    m.length = header + payload;
    m.payloadFrom = header;
    m.payloadLength = payload;
    return m;
}

// Everything up to and including the first terminator after from; up to the end of the stream
// (incomplete, one byte more wanted) when there is none yet.
Match terminated(const Reader &r, int id, qint64 from, char terminator, bool payload)
{
    const qint64 end = r.find(terminator, from);
    const qint64 length = end < 0 ? r.available() + 1 : end + 1;
    if (!payload)
        return fixed(id, length);
    Match m = withPayload(id, from, qMax<qint64>(0, (end < 0 ? r.available() : end) - from));
    m.length = length;
    return m;
}

// pL pH at `at` give the length of the data that follows them.
Match lengthPrefixed(const Reader &r, int settingId, int payloadId, qint64 at, bool payload)
{
    const qint64 k = r.word(at);
    if (payload)
        return withPayload(payloadId, at + 2, k);
    return fixed(settingId, at + 2 + k);
}

Match escPosEsc(const Reader &r)
{
    const int c = r.byte(1);
    switch (c) {
    case FF:
        return fixed(EscFf, 2);
    case ' ':
        return fixed(EscSp, 3);
    case '!':
        return fixed(EscBang, 3);
    case '$':
        return fixed(EscDollar, 4);
    case '%':
        return fixed(EscPercent, 3);
    case '&': {
        // y c1 c2, then for each character from c1 to c2 its width x and y * x bytes.
        const int y = r.byte(2), c1 = r.byte(3), c2 = r.byte(4);
        if (y < 0 || c1 < 0 || c2 < 0)
            return fixed(EscAmp, 5);
        qint64 at = 5;
        for (int ch = c1; ch <= c2; ++ch) {
            const int x = r.byte(at);
            if (x < 0)
                return withPayload(EscAmp, 5, at + 1 - 5);
            at += 1 + qint64(y) * x;
        }
        return withPayload(EscAmp, 5, at - 5);
    }
    case '(':
        return lengthPrefixed(r, EscParen, EscParen, 3, false);
    case '*': {
        const int m = r.byte(2);
        const qint64 n = r.word(3);
        return withPayload(EscStar, 5, (m == 32 || m == 33) ? 3 * n : n);
    }
    case '-':
        return fixed(EscMinus, 3);
    case '2':
        return fixed(Esc2, 2);
    case '3':
        return fixed(Esc3, 3);
    case '<':
        return fixed(EscLess, 2);
    case '=':
        return fixed(EscEquals, 3);
    case '?':
        return fixed(EscQuestion, 3);
    case '@':
        return fixed(EscAt, 2);
    case 'D':
        return terminated(r, EscD, 2, NUL, false);
    case 'E':
        return fixed(EscE, 3);
    case 'G':
        return fixed(EscG, 3);
    case 'J':
        return fixed(EscJ, 3);
    case 'K':
        return fixed(EscK, 3);
    case 'L':
        return fixed(EscL, 2);
    case 'M':
        return fixed(EscM, 3);
    case 'R':
        return fixed(EscR, 3);
    case 'S':
        return fixed(EscS, 2);
    case 'T':
        return fixed(EscT, 3);
    case 'U':
        return fixed(EscU, 3);
    case 'V':
        return fixed(EscV, 3);
    case 'W':
        return fixed(EscW, 10);
    case '\\':
        return fixed(EscBackslash, 4);
    case 'a':
        return fixed(EscA, 3);
    case 'c':
        return fixed(EscC, 4);
    case 'd':
        return fixed(EscLowerD, 3);
    case 'e':
        return fixed(EscLowerE, 3);
    case 'i':
        return fixed(EscI, 2);
    case 'm':
        return fixed(EscLowerM, 2);
    case 'p':
        return fixed(EscP, 5);
    case 'r':
        return fixed(EscLowerR, 3);
    case 't':
        return fixed(EscLowerT, 3);
    case 'u':
        return fixed(EscLowerU, 3);
    case 'v':
        return fixed(EscLowerV, 2);
    case '{':
        return fixed(EscBrace, 3);
    default:
        return Match();
    }
}

Match escPosGs(const Reader &r)
{
    const int c = r.byte(1);
    switch (c) {
    case '!':
        return fixed(GsBang, 3);
    case '$':
        return fixed(GsDollar, 4);
    case '(': {
        const int fn = r.byte(2);
        const qint64 k = r.word(3);
        if (fn == 'k') // cn fn: function 80 stores the symbol's data
            return lengthPrefixed(r, GsParenK, GsParenKData, 3, k >= 2 && r.byte(6) == 80);
        if (fn == 'L') { // m fn: 112 stores a raster image, 67 defines an NV image
            const int function = r.byte(6);
            return lengthPrefixed(r, GsParenL, GsParenLData, 3,
                                  k >= 2 && (function == 112 || function == 67 || function == 113));
        }
        return lengthPrefixed(r, GsParen, GsParen, 3, false);
    }
    case '*':
        return withPayload(GsStar, 4, qint64(qMax(r.byte(2), 0)) * qMax(r.byte(3), 0) * 8);
    case '/':
        return fixed(GsSlash, 3);
    case ':':
        return fixed(GsColon, 2);
    case '8':
        if (r.byte(2) == 'L' || r.byte(2) < 0) {
            qint64 k = 0;
            for (int i = 3; i >= 0; --i)
                k = k * 256 + qMax(r.byte(3 + i), 0);
            return withPayload(Gs8L, 7, k);
        }
        return Match();
    case 'B':
        return fixed(GsB, 3);
    case 'E':
        return fixed(GsE, 3);
    case 'H':
        return fixed(GsH, 3);
    case 'I':
        return fixed(GsI, 3);
    case 'L':
        return fixed(GsL, 4);
    case 'P':
        return fixed(GsP, 4);
    case 'Q':
        if (r.byte(2) == '0' || r.byte(2) < 0)
            return withPayload(GsQ0, 8, r.word(4) * r.word(6));
        return Match();
    case 'T':
        return fixed(GsT, 3);
    case 'V': {
        const int m = r.byte(2);
        if (m < 0)
            return fixed(GsV, 3);
        if (m == 'A' || m == 'B' || m == 'a' || m == 'b' || m == 'g' || m == 'h') {
            // Some senders leave out n; a command byte after m starts the next command then.
            const int n = r.byte(3);
            if (n == ESC || n == GS || n == FS)
                return fixed(GsVNoArgument, 3);
            return fixed(GsVFeed, 4);
        }
        return fixed(GsV, 3);
    }
    case 'W':
        return fixed(GsW, 4);
    case '\\':
        return fixed(GsBackslash, 4);
    case '^':
        return fixed(GsCaret, 5);
    case 'a':
        return fixed(GsA, 3);
    case 'b':
        return fixed(GsLowerB, 3);
    case 'f':
        return fixed(GsLowerF, 3);
    case 'g':
        return fixed(GsLowerG, 6);
    case 'h':
        return fixed(GsLowerH, 3);
    case 'k': {
        const int m = r.byte(2);
        if (m < 0)
            return withPayload(GsK, 3, 0);
        if (m <= 6) { // the data ends with NUL
            const qint64 end = r.find(NUL, 3);
            if (end < 0)
                return withPayload(GsK, 3, r.available() - 3 + 1);
            Match match = withPayload(GsK, 3, end - 3);
            match.length = end + 1;
            return match;
        }
        return withPayload(GsK, 4, qMax(r.byte(3), 0) + (r.byte(3) < 0 ? 1 : 0));
    }
    case 'r':
        return fixed(GsLowerR, 3);
    case 'v':
        if (r.byte(2) == '0' || r.byte(2) < 0)
            return withPayload(GsV0, 8, r.word(4) * r.word(6));
        return Match();
    case 'w':
        return fixed(GsLowerW, 3);
    case 'z':
        return fixed(GsZ, 5);
    default:
        return Match();
    }
}

Match escPosFs(const Reader &r)
{
    switch (r.byte(1)) {
    case '!':
        return fixed(FsBang, 3);
    case '&':
        return fixed(FsAmp, 2);
    case '-':
        return fixed(FsMinus, 3);
    case '.':
        return fixed(FsDot, 2);
    case '2':
        return withPayload(Fs2, 4, 72);
    case '?':
        return fixed(FsQuestion, 4);
    case 'C':
        return fixed(FsC, 3);
    case 'S':
        return fixed(FsS, 4);
    case 'W':
        return fixed(FsW, 3);
    case '(':
        return lengthPrefixed(r, FsParen, FsParen, 3, false);
    case 'p':
        return fixed(FsP, 4);
    case 'q': {
        const int n = r.byte(2);
        qint64 at = 3;
        const int count = n < 0 ? 1 : n;
        for (int i = 0; i < count; ++i) {
            if (r.byte(at) < 0)
                return withPayload(FsQ, 3, at + 4 - 3);
            at += 4 + r.word(at) * r.word(at + 2) * 8;
        }
        return withPayload(FsQ, 3, at - 3);
    }
    default:
        return Match();
    }
}

Match starEsc(const Reader &r)
{
    const int c = r.byte(1);
    switch (c) {
    case '@':
        return fixed(StarAt, 2);
    case 'R':
        return fixed(StarR, 3);
    case '/':
        return fixed(StarSlash, 3);
    case ' ':
        return fixed(StarSp, 3);
    case 'M':
    case 'P':
    case ':':
    case 'g':
    case 'p':
        return fixed(StarPitch, 2);
    case 'i':
        return fixed(StarI, 4);
    case 'W':
        return fixed(StarW, 3);
    case 'h':
        return fixed(StarH, 3);
    case SO:
        return fixed(StarSo, 2);
    case DC4:
        return fixed(StarDc4, 2);
    case 'E':
        return fixed(StarE, 2);
    case 'F':
        return fixed(StarF, 2);
    case '-':
        return fixed(StarMinus, 3);
    case '_':
        return fixed(StarUnderscore, 3);
    case '4':
        return fixed(Star4, 2);
    case '5':
        return fixed(Star5, 2);
    case 'a':
        return fixed(StarA, 3);
    case 'z':
        return fixed(StarZ, 3);
    case '0':
        return fixed(Star0, 2);
    case 'J':
        return fixed(StarJ, 3);
    case 'I':
        return fixed(StarUpperI, 3);
    case 'C':
        return fixed(StarC, r.byte(2) == NUL ? 4 : 3); // ESC C NUL n: length in inches
    case 'N':
        return fixed(StarN, 3);
    case 'O':
        return fixed(StarO, 2);
    case 'l':
        return fixed(StarL, 3);
    case 'Q':
        return fixed(StarQ, 3);
    case 'D':
        return terminated(r, StarD, 2, NUL, false);
    case 'd':
        return fixed(StarCut, 3);
    case BEL:
        return fixed(StarBel, 4);
    case 'b':
        return terminated(r, StarBarcode, 6, RS, true);
    case '*':
        if (r.byte(2) != 'r' && r.byte(2) >= 0)
            return Match();
        switch (r.byte(3)) {
        case 'A':
        case 'B':
        case 'C':
            return fixed(StarRaster, 4);
        default:
            return terminated(r, StarRaster, 4, NUL, false);
        }
    case GS:
        switch (r.byte(2)) {
        case 't':
            return fixed(StarCodePage, 4);
        case 'a':
            return fixed(StarAlign, 4);
        case 'A':
            return fixed(StarAbsolute, 5);
        case 'R':
            return fixed(StarRelative, 5);
        case BEL:
            return fixed(StarExternal, 6);
        case 'y':
            switch (r.byte(3)) {
            case 'S':
                return fixed(StarQrSetting, 6);
            case 'D':
                if (r.byte(4) == '1' || r.byte(4) < 0)
                    return withPayload(StarQrData, 8, r.word(6));
                return Match();
            case 'P':
                return fixed(StarQrPrint, 4);
            case -1:
                return fixed(StarQrPrint, 5);
            default:
                return Match();
            }
        case -1:
            return fixed(StarAlign, 4);
        default:
            return Match();
        }
    case RS:
        switch (r.byte(2)) {
        case 'F':
            return fixed(StarFont, 4);
        case 'i':
            return fixed(StarRotate, 4);
        case 'a':
            return fixed(StarStatus, 4);
        case -1:
            return fixed(StarFont, 4);
        default:
            return Match();
        }
    default:
        return Match();
    }
}

// The command at r's position, which holds a control byte.
Match commandAt(const Reader &r, PrinterCommands::Dialect dialect)
{
    const int first = r.byte(0);
    const bool star = dialect == PrinterCommands::StarLine;
    if (first == ESC)
        return star ? starEsc(r) : escPosEsc(r);
    if (!star && first == GS)
        return escPosGs(r);
    if (!star && first == FS)
        return escPosFs(r);
    if (first == DLE) {
        switch (r.byte(1)) {
        case EOT:
            return fixed(DleEot, 3);
        case ENQ:
            return fixed(DleEnq, 3);
        case DC4:
            return fixed(DleDc4, 5);
        default:
            break;
        }
    }
    return Match();
}

bool introducesCommand(int byte, PrinterCommands::Dialect dialect)
{
    if (byte == ESC)
        return true;
    return dialect == PrinterCommands::EscPos && (byte == GS || byte == FS);
}

QString hexByte(int byte)
{
    return QStringLiteral("0x")
            + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

const char *const controlNames[] = { "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                     "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                     "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                     "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US" };

// How a reference writes one byte of a command: control bytes by name, printable ASCII as
// itself, anything else in hexadecimal.
QString byteName(int byte)
{
    if (byte >= 0 && byte < 32)
        return QLatin1String(controlNames[byte]);
    if (byte == 127)
        return QStringLiteral("DEL");
    if (byte > 32 && byte < 127)
        return QString(QLatin1Char(char(byte)));
    if (byte == 32)
        return QStringLiteral("SP");
    return hexByte(byte);
}

} // namespace

QVector<PrinterCommand> PrinterCommands::scan(const QByteArray &bytes, Dialect dialect)
{
    QVector<PrinterCommand> found;
    const qint64 size = bytes.size();
    const char *data = bytes.constData();
    qint64 at = 0;
    while (at < size) {
        const int byte = static_cast<unsigned char>(data[at]);
        if (byte >= 32 && byte != 127) {
            ++at;
            continue;
        }
        PrinterCommand command;
        command.offset = at;
        const Reader reader(bytes, at);
        const Match match = commandAt(reader, dialect);
        if (match.id >= 0) {
            command.id = match.id;
            command.kind = forms[match.id].kind;
            const qint64 available = size - at;
            command.complete = match.length <= available;
            command.length = int(qMin(match.length, available));
            command.payloadOffset = int(qMin(match.payloadFrom, available));
            command.payloadLength = int(
                    qMax<qint64>(0, qMin(match.payloadLength, available - command.payloadOffset)));
        } else if (introducesCommand(byte, dialect)) {
            // Not in the command set: its first two bytes are reported, nothing more is guessed.
            command.kind = PrinterCommand::Unknown;
            command.complete = at + 1 < size;
            command.length = command.complete ? 2 : 1;
        } else {
            command.kind = PrinterCommand::Control;
            switch (byte) {
            case LF:
                command.id = Lf;
                break;
            case CR:
                command.id = Cr;
                break;
            case HT:
                command.id = Ht;
                break;
            case FF:
                command.id = Ff;
                break;
            default:
                command.id = OtherControl;
                break;
            }
            command.length = 1;
            // A DLE at the very end may yet begin a real-time command.
            command.complete = !(byte == DLE && at + 1 >= size);
        }
        found.append(command);
        at += command.length;
    }
    return found;
}

PrinterCommands::Dialect PrinterCommands::detectDialect(const QByteArray &bytes)
{
    qint64 star = 0;
    qint64 escPos = 0;
    const qint64 size = bytes.size();
    for (qint64 i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        if (c == ESC && i + 1 < size && (bytes.at(i + 1) == GS || bytes.at(i + 1) == RS)) {
            ++star;
            ++i;
        } else if (c == GS || c == FS) {
            ++escPos;
        }
    }
    return star > escPos ? StarLine : EscPos;
}

QString PrinterCommands::syntax(const PrinterCommand &command, const QByteArray &bytes)
{
    if (command.id == OtherControl || command.id < 0) {
        QStringList names;
        for (int i = 0; i < qMin(command.length, 2); ++i) {
            const qint64 at = command.offset + i;
            if (at < bytes.size())
                names << byteName(static_cast<unsigned char>(bytes.at(at)));
        }
        return names.join(QLatin1Char(' '));
    }
    if (command.id >= IdCount)
        return QString();
    return QLatin1String(forms[command.id].syntax);
}

QString PrinterCommands::meaning(const PrinterCommand &command)
{
    if (command.id < 0 || command.id >= IdCount)
        return QCoreApplication::translate("PrinterCommands", "unknown command");
    return QCoreApplication::translate("PrinterCommands", forms[command.id].meaning);
}

QString PrinterCommands::describe(const PrinterCommand &command, const QByteArray &bytes)
{
    return syntax(command, bytes) + QStringLiteral(" \u2014 ") + meaning(command);
}

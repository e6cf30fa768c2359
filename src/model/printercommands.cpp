// SPDX-License-Identifier: Apache-2.0
#include "model/printercommands.h"

#include <QCoreApplication>
#include <QtAlgorithms>

#include <algorithm>
#include <initializer_list>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace {

using K = PrinterCommand;

// Introducer bytes, spelled as the references do.
#define I_ESC "\x1b"
// These are string literals, so the compiler joins them with the literal that follows in a row.
// Keeping them apart matters: in "\x1bE" written as one literal, the E would be read as another
// hexadecimal digit of the escape.
#define I_GS "\x1d"
#define I_FS "\x1c"
#define I_DLE "\x10"
#define I_RS "\x1e"

// The command set, one row per command as the public command references of ESC/POS and of Star
// Line mode give it: the command set it belongs to (P ESC/POS, S Star Line, B both, N none: a
// control byte or a form another row's reader chooses), its introducer, its length (for a
// command that carries data: the bytes before the data), the reader for a form whose length
// the bytes give, where it moves the print position (L a new line, C a new column), its form
// and its meaning.
#define TARNWICK_COMMANDS(X)                                                                       \
  X(Lf, N, "", 1, none, L, "LF", "line feed", Control)                                             \
  X(Cr, N, "", 1, none, 0, "CR", "carriage return", Control)                                       \
  X(Ht, N, "", 1, none, C, "HT", "horizontal tab", Control)                                        \
  X(Ff, N, "", 1, none, L, "FF", "form feed", Control)                                             \
  X(OtherControl, N, "", 1, none, 0, "", "control character", Control)                             \
  X(DleEot, B, I_DLE "\x04", 3, none, 0, "DLE EOT n", "real-time status request", Setting)         \
  X(DleEnq, B, I_DLE "\x05", 3, none, 0, "DLE ENQ n", "real-time request to the printer", Setting) \
  X(DleDc4, B, I_DLE "\x14", 5, none, 0, "DLE DC4 fn m t", "real-time pulse", Setting)             \
  X(EscFf, P, I_ESC "\x0c", 2, none, 0, "ESC FF", "print in page mode", Setting)                   \
  X(EscSp, P, I_ESC " ", 3, none, 0, "ESC SP n", "right-side character spacing", Setting)          \
  X(EscBang, P, I_ESC "!", 3, none, 0, "ESC ! n", "print mode", Setting)                           \
  X(EscDollar, P, I_ESC "$", 4, none, C, "ESC $ nL nH", "absolute print position", Setting)        \
  X(EscPercent, P, I_ESC "%", 3, none, 0, "ESC % n", "user-defined character set on or off",       \
    Setting)                                                                                       \
  X(EscAmp, P, I_ESC "&", 5, userCharacters, 0, "ESC & y c1 c2 [x d1...d(y*x)]...",                \
    "user-defined characters", Payload)                                                            \
  X(EscParen, P, I_ESC "(", 5, prefixedSetting, 0, "ESC ( fn pL pH d1...dk", "extended setting",   \
    Setting)                                                                                       \
  X(EscStar, P, I_ESC "*", 5, escPosBitImage, 0, "ESC * m nL nH d1...dk", "bit image", Payload)    \
  X(EscMinus, P, I_ESC "-", 3, none, 0, "ESC - n", "underline", Setting)                           \
  X(Esc2, P, I_ESC "2", 2, none, 0, "ESC 2", "default line spacing", Setting)                      \
  X(Esc3, P, I_ESC "3", 3, none, 0, "ESC 3 n", "line spacing", Setting)                            \
  X(EscLess, P, I_ESC "<", 2, none, 0, "ESC <", "return home", Setting)                            \
  X(EscEquals, P, I_ESC "=", 3, none, 0, "ESC = n", "peripheral device", Setting)                  \
  X(EscQuestion, P, I_ESC "?", 3, none, 0, "ESC ? n", "cancel user-defined character", Setting)    \
  X(EscAt, P, I_ESC "@", 2, none, 0, "ESC @", "initialise the printer", Init)                      \
  X(EscD, P, I_ESC "D", 2, untilNul, 0, "ESC D n1...nk NUL", "horizontal tab positions", Setting)  \
  X(EscE, P, I_ESC "E", 3, none, 0, "ESC E n", "emphasized", Setting)                              \
  X(EscG, P, I_ESC "G", 3, none, 0, "ESC G n", "double-strike", Setting)                           \
  X(EscJ, P, I_ESC "J", 3, none, 0, "ESC J n", "print and feed", Setting)                          \
  X(EscK, P, I_ESC "K", 3, none, 0, "ESC K n", "print and reverse feed", Setting)                  \
  X(EscL, P, I_ESC "L", 2, none, L, "ESC L", "page mode", Setting)                                 \
  X(EscM, P, I_ESC "M", 3, none, 0, "ESC M n", "character font", Setting)                          \
  X(EscR, P, I_ESC "R", 3, none, 0, "ESC R n", "international character set", CodePage)            \
  X(EscS, P, I_ESC "S", 2, none, 0, "ESC S", "standard mode", Setting)                             \
  X(EscT, P, I_ESC "T", 3, none, 0, "ESC T n", "print direction in page mode", Setting)            \
  X(EscU, P, I_ESC "U", 3, none, 0, "ESC U n", "unidirectional printing", Setting)                 \
  X(EscV, P, I_ESC "V", 3, none, 0, "ESC V n", "90 degree rotation", Setting)                      \
  X(EscW, P, I_ESC "W", 10, none, L, "ESC W xL xH yL yH dxL dxH dyL dyH",                          \
    "print area in page mode", Setting)                                                            \
  X(EscBackslash, P, I_ESC "\\", 4, none, C, "ESC \\ nL nH", "relative print position", Setting)   \
  X(EscA, P, I_ESC "a", 3, none, 0, "ESC a n", "justification", Setting)                           \
  X(EscC, P, I_ESC "c", 4, none, 0, "ESC c fn n", "paper sensors and panel buttons", Setting)      \
  X(EscLowerD, P, I_ESC "d", 3, none, 0, "ESC d n", "print and feed n lines", Setting)             \
  X(EscLowerE, P, I_ESC "e", 3, none, 0, "ESC e n", "print and reverse feed n lines", Setting)     \
  X(EscI, P, I_ESC "i", 2, none, 0, "ESC i", "partial cut", Cut)                                   \
  X(EscLowerM, P, I_ESC "m", 2, none, 0, "ESC m", "partial cut", Cut)                              \
  X(EscP, P, I_ESC "p", 5, none, 0, "ESC p m t1 t2", "cash drawer pulse", Setting)                 \
  X(EscLowerR, P, I_ESC "r", 3, none, 0, "ESC r n", "print colour", Setting)                       \
  X(EscLowerT, P, I_ESC "t", 3, none, 0, "ESC t n", "character code table", CodePage)              \
  X(EscLowerU, P, I_ESC "u", 3, none, 0, "ESC u n", "peripheral device status", Setting)           \
  X(EscLowerV, P, I_ESC "v", 2, none, 0, "ESC v", "paper sensor status", Setting)                  \
  X(EscBrace, P, I_ESC "{", 3, none, 0, "ESC { n", "upside-down printing", Setting)                \
  X(GsBang, P, I_GS "!", 3, none, 0, "GS ! n", "character size", Setting)                          \
  X(GsDollar, P, I_GS "$", 4, none, L, "GS $ nL nH", "absolute vertical position in page mode",    \
    Setting)                                                                                       \
  X(GsParenK, P, I_GS "(k", 5, codeSymbol, 0, "GS ( k pL pH cn fn ...", "2D code setting",         \
    Setting)                                                                                       \
  X(GsParenKData, N, "", 5, none, 0, "GS ( k pL pH cn 80 m d1...dk",                               \
    "2D code data (QR code and others)", Payload)                                                  \
  X(GsParenL, P, I_GS "(L", 5, escPosGraphics, 0, "GS ( L pL pH m fn ...", "graphics setting",     \
    Setting)                                                                                       \
  X(GsParenLData, N, "", 5, none, 0, "GS ( L pL pH m fn a bx by c xL xH yL yH d1...dk",            \
    "graphics data", Payload)                                                                      \
  X(GsParen, P, I_GS "(", 5, prefixedSetting, 0, "GS ( fn pL pH d1...dk", "extended setting",      \
    Setting)                                                                                       \
  X(GsStar, P, I_GS "*", 4, downloadedImage, 0, "GS * x y d1...d(x*y*8)", "downloaded bit image",  \
    Payload)                                                                                       \
  X(GsSlash, P, I_GS "/", 3, none, 0, "GS / m", "print downloaded bit image", Setting)             \
  X(GsColon, P, I_GS ":", 2, none, 0, "GS :", "macro definition start or end", Setting)            \
  X(Gs8L, P, I_GS "8L", 7, largeGraphics, 0, "GS 8 L p1 p2 p3 p4 m fn ...",                        \
    "graphics data (large)", Payload)                                                              \
  X(GsB, P, I_GS "B", 3, none, 0, "GS B n", "white/black reverse printing", Setting)               \
  X(GsE, P, I_GS "E", 3, none, 0, "GS E n", "print density and speed", Setting)                    \
  X(GsH, P, I_GS "H", 3, none, 0, "GS H n", "bar code text position", Setting)                     \
  X(GsI, P, I_GS "I", 3, none, 0, "GS I n", "printer ID request", Setting)                         \
  X(GsL, P, I_GS "L", 4, none, 0, "GS L nL nH", "left margin", Setting)                            \
  X(GsP, P, I_GS "P", 4, none, 0, "GS P x y", "motion units", Setting)                             \
  X(GsQ0, P, I_GS "Q0", 8, rasterImage, 0, "GS Q 0 m xL xH yL yH d1...dk",                         \
    "variable vertical size bit image", Payload)                                                   \
  X(GsT, P, I_GS "T", 3, none, 0, "GS T n", "print position to the start of the line", Setting)    \
  X(GsV, P, I_GS "V", 3, cutForm, 0, "GS V m", "cut", Cut)                                         \
  X(GsVFeed, N, "", 4, none, 0, "GS V m n", "feed and cut", Cut)                                   \
  X(GsVNoArgument, N, "", 3, none, 0, "GS V m (without n)", "feed and cut, its argument missing",  \
    Cut)                                                                                           \
  X(GsW, P, I_GS "W", 4, none, 0, "GS W nL nH", "print area width", Setting)                       \
  X(GsBackslash, P, I_GS "\\", 4, none, L, "GS \\ nL nH",                                          \
    "relative vertical position in page mode", Setting)                                            \
  X(GsCaret, P, I_GS "^", 5, none, 0, "GS ^ r t m", "execute macro", Setting)                      \
  X(GsA, P, I_GS "a", 3, none, 0, "GS a n", "automatic status back", Setting)                      \
  X(GsLowerB, P, I_GS "b", 3, none, 0, "GS b n", "smoothing", Setting)                             \
  X(GsLowerF, P, I_GS "f", 3, none, 0, "GS f n", "bar code text font", Setting)                    \
  X(GsLowerG, P, I_GS "g", 6, none, 0, "GS g fn m nL nH", "maintenance counter", Setting)          \
  X(GsLowerH, P, I_GS "h", 3, none, 0, "GS h n", "bar code height", Setting)                       \
  X(GsK, P, I_GS "k", 3, escPosBarCode, 0, "GS k m d1...dk", "bar code", Payload)                  \
  X(GsLowerR, P, I_GS "r", 3, none, 0, "GS r n", "status request", Setting)                        \
  X(GsV0, P, I_GS "v0", 8, rasterImage, 0, "GS v 0 m xL xH yL yH d1...dk", "raster bit image",     \
    Payload)                                                                                       \
  X(GsLowerW, P, I_GS "w", 3, none, 0, "GS w n", "bar code width", Setting)                        \
  X(GsZ, P, I_GS "z", 5, none, 0, "GS z 0 t1 t2", "online recovery wait time", Setting)            \
  X(FsBang, P, I_FS "!", 3, none, 0, "FS ! n", "kanji print mode", Setting)                        \
  X(FsAmp, P, I_FS "&", 2, none, 0, "FS &", "kanji mode on", CodePage)                             \
  X(FsMinus, P, I_FS "-", 3, none, 0, "FS - n", "kanji underline", Setting)                        \
  X(FsDot, P, I_FS ".", 2, none, 0, "FS .", "kanji mode off", CodePage)                            \
  X(Fs2, P, I_FS "2", 4, userKanji, 0, "FS 2 c1 c2 d1...d72", "user-defined kanji", Payload)       \
  X(FsQuestion, P, I_FS "?", 4, none, 0, "FS ? c1 c2", "cancel user-defined kanji", Setting)       \
  X(FsC, P, I_FS "C", 3, none, 0, "FS C n", "kanji code system", CodePage)                         \
  X(FsS, P, I_FS "S", 4, none, 0, "FS S n1 n2", "kanji spacing", Setting)                          \
  X(FsW, P, I_FS "W", 3, none, 0, "FS W n", "kanji quadruple size", Setting)                       \
  X(FsParen, P, I_FS "(", 5, prefixedSetting, 0, "FS ( fn pL pH d1...dk", "kanji setting",         \
    Setting)                                                                                       \
  X(FsP, P, I_FS "p", 4, none, 0, "FS p n m", "print NV bit image", Setting)                       \
  X(FsQ, P, I_FS "q", 3, nvImages, 0, "FS q n [xL xH yL yH d1...dk]...", "NV bit images", Payload) \
  X(StarAt, S, I_ESC "@", 2, none, 0, "ESC @", "initialise the printer", Init)                     \
  X(StarR, S, I_ESC "R", 3, none, 0, "ESC R n", "international character set", CodePage)           \
  X(StarSlash, S, I_ESC "/", 3, none, 0, "ESC / n", "slash zero", Setting)                         \
  X(StarSp, S, I_ESC " ", 3, none, 0, "ESC SP n", "character spacing", Setting)                    \
  X(StarPitch, S, I_ESC "M", 2, none, 0, "ESC M", "12 dot pitch", Setting)                         \
  X(StarPitch15, S, I_ESC "P", 2, none, 0, "ESC P", "15 dot pitch", Setting)                       \
  X(StarPitch16, S, I_ESC ":", 2, none, 0, "ESC :", "16 dot pitch", Setting)                       \
  X(StarPitch14, S, I_ESC "g", 2, none, 0, "ESC g", "14 dot pitch", Setting)                       \
  X(StarI, S, I_ESC "i", 4, none, 0, "ESC i n1 n2", "double high and wide expansion", Setting)     \
  X(StarW, S, I_ESC "W", 3, none, 0, "ESC W n", "double wide", Setting)                            \
  X(StarH, S, I_ESC "h", 3, none, 0, "ESC h n", "double high", Setting)                            \
  X(StarSo, S, I_ESC "\x0e", 2, none, 0, "ESC SO", "double high on", Setting)                      \
  X(StarDc4, S, I_ESC "\x14", 2, none, 0, "ESC DC4", "double high off", Setting)                   \
  X(StarE, S, I_ESC "E", 2, none, 0, "ESC E", "emphasized on", Setting)                            \
  X(StarF, S, I_ESC "F", 2, none, 0, "ESC F", "emphasized off", Setting)                           \
  X(StarMinus, S, I_ESC "-", 3, none, 0, "ESC - n", "underline", Setting)                          \
  X(StarUnderscore, S, I_ESC "_", 3, none, 0, "ESC _ n", "upperline", Setting)                     \
  X(Star4, S, I_ESC "4", 2, none, 0, "ESC 4", "white/black inverted on", Setting)                  \
  X(Star5, S, I_ESC "5", 2, none, 0, "ESC 5", "white/black inverted off", Setting)                 \
  X(StarA, S, I_ESC "a", 3, none, 0, "ESC a n", "feed n lines", Setting)                           \
  X(StarZ, S, I_ESC "z", 3, none, 0, "ESC z n", "line feed amount", Setting)                       \
  X(Star0, S, I_ESC "0", 2, none, 0, "ESC 0", "line spacing of 3 mm", Setting)                     \
  X(StarJ, S, I_ESC "J", 3, none, 0, "ESC J n", "feed n/4 mm", Setting)                            \
  X(StarUpperI, S, I_ESC "I", 3, none, 0, "ESC I n", "feed n/8 mm", Setting)                       \
  X(StarC, S, I_ESC "C", 3, none, 0, "ESC C n", "page length", Setting)                            \
  X(StarCInches, S, I_ESC "C\0", 4, none, 0, "ESC C NUL n", "page length in inches", Setting)      \
  X(StarN, S, I_ESC "N", 3, none, 0, "ESC N n", "bottom margin", Setting)                          \
  X(StarO, S, I_ESC "O", 2, none, 0, "ESC O", "cancel bottom margin", Setting)                     \
  X(StarL, S, I_ESC "l", 3, none, 0, "ESC l n", "left margin", Setting)                            \
  X(StarQ, S, I_ESC "Q", 3, none, 0, "ESC Q n", "right margin", Setting)                           \
  X(StarD, S, I_ESC "D", 2, untilNul, 0, "ESC D n1...nk NUL", "horizontal tab positions", Setting) \
  X(StarCut, S, I_ESC "d", 3, none, 0, "ESC d n", "cut", Cut)                                      \
  X(StarBel, S, I_ESC "\x07", 4, none, 0, "ESC BEL n1 n2", "drawer pulse width", Setting)          \
  X(StarBarcode, S, I_ESC "b", 6, untilRs, 0, "ESC b n1 n2 n3 n4 d1...dk RS", "bar code", Payload) \
  X(StarStandardImage, S, I_ESC "K", 4, countedData<1>, 0, "ESC K n1 n2 d1...dk",                  \
    "normal density bit image", Payload)                                                           \
  X(StarDoubleImage, S, I_ESC "L", 4, countedData<1>, 0, "ESC L n1 n2 d1...dk",                    \
    "standard density bit image", Payload)                                                         \
  X(StarFineImage, S, I_ESC "k", 4, countedData<24>, 0, "ESC k n1 n2 d1...dk",                     \
    "fine density bit image", Payload)                                                             \
  X(StarWireImage, S, I_ESC "X", 4, countedData<3>, 0, "ESC X n1 n2 d1...dk",                      \
    "fine density bit image (24 wire compatible)", Payload)                                        \
  X(StarRasterA, S, I_ESC "*rA", 4, none, 0, "ESC * r A", "raster mode on", Setting)               \
  X(StarRasterB, S, I_ESC "*rB", 4, none, 0, "ESC * r B", "raster mode off", Setting)              \
  X(StarRasterC, S, I_ESC "*rC", 4, none, 0, "ESC * r C", "raster image buffer clear", Setting)    \
  X(StarRaster, S, I_ESC "*r", 4, untilNul, 0, "ESC * r ...", "raster graphics setting", Setting)  \
  X(StarRasterLine, N, "", 3, none, 0, "b n1 n2 d1...dk", "raster line (in raster mode)", Payload) \
  X(StarRasterTransfer, N, "", 3, none, 0, "k n1 n2 d1...dk", "raster data (in raster mode)",      \
    Payload)                                                                                       \
  X(StarKanjiMode, S, I_ESC "$", 3, none, 0, "ESC $ n", "Shift JIS kanji mode", CodePage)          \
  X(StarJisOn, S, I_ESC "p", 2, none, 0, "ESC p", "14 dot pitch, or JIS kanji mode on", Setting)   \
  X(StarJisOff, S, I_ESC "q", 2, none, 0, "ESC q", "JIS kanji mode off", CodePage)                 \
  X(StarKanjiSpacing, S, I_ESC "s", 4, none, 0, "ESC s n1 n2", "kanji left and right spacing",     \
    Setting)                                                                                       \
  X(StarOneByteSpacing, S, I_ESC "t", 4, none, 0, "ESC t n1 n2",                                   \
    "one-byte character left and right spacing", Setting)                                          \
  X(StarNvDefine, S, I_ESC I_FS "q", 4, nvImages, 0, "ESC FS q n [xL xH yL yH d1...dk]...",        \
    "NV logos", Payload)                                                                           \
  X(StarNvPrint, S, I_ESC I_FS "p", 5, none, 0, "ESC FS p n m", "print NV logo", Setting)          \
  X(StarCodePage, S, I_ESC I_GS "t", 4, none, 0, "ESC GS t n", "code page", CodePage)              \
  X(StarAlign, S, I_ESC I_GS "a", 4, none, 0, "ESC GS a n", "alignment", Setting)                  \
  X(StarAbsolute, S, I_ESC I_GS "A", 5, none, C, "ESC GS A n1 n2", "absolute position", Setting)   \
  X(StarRelative, S, I_ESC I_GS "R", 5, none, C, "ESC GS R n1 n2", "relative position", Setting)   \
  X(StarExternal, S, I_ESC I_GS "\x07", 6, none, 0, "ESC GS BEL m t1 t2", "external device drive", \
    Setting)                                                                                       \
  X(StarPrintEnd, S, I_ESC I_GS "\x03", 6, none, 0, "ESC GS ETX s n1 n2", "print end counter",     \
    Setting)                                                                                       \
  X(StarSmoothing, S, I_ESC I_GS "b", 4, none, 0, "ESC GS b n", "smoothing", Setting)              \
  X(StarStartTrigger, S, I_ESC I_GS "g", 6, none, 0, "ESC GS g n m n", "print start trigger",      \
    Setting)                                                                                       \
  X(StarRasterImage, S, I_ESC I_GS "S", 9, rasterImage, 0, "ESC GS S m xL xH yL yH n d1...dk",     \
    "raster graphics", Payload)                                                                    \
  X(StarGraphics, S, I_ESC I_GS "(L", 6, starGraphics, 0, "ESC GS ( L pL pH m fn ...",             \
    "NV graphics setting", Setting)                                                                \
  X(StarGraphicsData, N, "", 6, none, 0, "ESC GS ( L pL pH m fn ... d1...dk",                      \
    "NV graphics data (logo)", Payload)                                                            \
  X(StarPdfSize, S, I_ESC I_GS "xS0", 8, none, 0, "ESC GS x S 0 n p1 p2", "PDF417 size", Setting)  \
  X(StarPdfSetting, S, I_ESC I_GS "xS", 6, none, 0, "ESC GS x S fn n", "PDF417 setting", Setting)  \
  X(StarPdfData, S, I_ESC I_GS "xD", 6, countedData<1>, 0, "ESC GS x D nL nH d1...dk",             \
    "PDF417 data", Payload)                                                                        \
  X(StarPdfPrint, S, I_ESC I_GS "xP", 4, none, 0, "ESC GS x P", "print PDF417", Setting)           \
  X(StarPdfInfo, S, I_ESC I_GS "xI", 4, none, 0, "ESC GS x I", "PDF417 information request",       \
    Setting)                                                                                       \
  X(StarQrSetting, S, I_ESC I_GS "yS", 6, none, 0, "ESC GS y S fn n", "QR code setting", Setting)  \
  X(StarQrData, S, I_ESC I_GS "yD1", 8, countedData<1>, 0, "ESC GS y D 1 m nL nH d1...dk",         \
    "QR code data", Payload)                                                                       \
  X(StarQrAutoData, S, I_ESC I_GS "yD2", 7, countedData<1>, 0, "ESC GS y D 2 nL nH d1...dk",       \
    "QR code data (automatic mode)", Payload)                                                      \
  X(StarQrPrint, S, I_ESC I_GS "yP", 4, none, 0, "ESC GS y P", "print QR code", Setting)           \
  X(StarQrInfo, S, I_ESC I_GS "yI", 4, none, 0, "ESC GS y I", "QR code information request",       \
    Setting)                                                                                       \
  X(StarFont, S, I_ESC I_RS "F", 4, none, 0, "ESC RS F n", "font", Setting)                        \
  X(StarRotate, S, I_ESC I_RS "i", 4, none, 0, "ESC RS i n", "rotated printing", Setting)          \
  X(StarStatus, S, I_ESC I_RS "a", 4, none, 0, "ESC RS a n", "automatic status", Setting)          \
  X(StarNvRegistered, S, I_ESC I_RS "L", 4, none, 0, "ESC RS L m", "print registered logo", Setting)

// The ids take the order of the rows, so an id is also the index of its row in forms[]. The
// readers use some of them by name to report a form other than the one whose introducer matched.
enum Id {
#define TARNWICK_ID(id, set, introducer, length, reader, layout, syntax, meaning, kind) id,
    TARNWICK_COMMANDS(TARNWICK_ID)
#undef TARNWICK_ID
            IdCount
};

// All of these lie below 128, so they compare the same way against a char from the stream and
// against the int that Reader::byte() returns, whether char is signed or not.
constexpr char NUL = 0x00, HT = 0x09, LF = 0x0a, FF = 0x0c, CR = 0x0d;
constexpr char DLE = 0x10, ESC = 0x1b, FS = 0x1c, GS = 0x1d, RS = 0x1e;

// The outcome of reading one command at a position: its length, which may lie beyond the end
// of the stream (the command is incomplete then), and where its data lie.
struct Match
{
    // Stays -1 when no row fits; commandFrom() then decides between an unknown sequence and a
    // plain control byte.
    int id = -1;
    // Kept in 64 bits because the counts in the stream can ask for far more than an int holds: two
    // 16-bit sizes multiplied reach 65535 * 65535, about 4.29 billion.
    qint64 length = 0; // bytes of the whole command; beyond the end when incomplete
    // Counted from the command's first byte, not from the start of the stream.
    qint64 payloadFrom = 0;
    qint64 payloadLength = 0;
};

// A view of the stream from one command's first byte on, with all positions relative to that byte.
// Reading past the end is allowed and gives -1, so the readers can compute a length from a command
// that is cut off without checking the size first.
class Reader
{
public:
    // Keeps only a pointer into the bytes, so the array must outlive the reader and stay unchanged
    // while it is in use.
    Reader(const QByteArray &bytes, qint64 at) : data(bytes.constData()), size(bytes.size()), at(at)
    {
    }

    // The byte i places after the command's first byte; -1 past the end of the stream.
    int byte(qint64 i) const
    {
        // The cast keeps 0xFF at 255; as a signed char it would be -1 and look like the end of the
        // stream.
        return at + i < size ? static_cast<unsigned char>(data[at + i]) : -1;
    }
    // Includes the command's first byte, so a command is complete when its length is at most this
    // number.
    qint64 available() const { return size - at; }
    // The first position at or after from (relative) that holds the byte, or -1.
    qint64 find(char c, qint64 from) const
    {
        // The loop runs on absolute positions and the result is made relative again, so it can be
        // compared with the other positions of the command.
        for (qint64 i = at + from; i < size; ++i) {
            if (data[i] == c)
                return i - at;
        }
        return -1;
    }
    // A 16-bit count with the low byte first: 0x2C 0x01 gives 44 + 256 = 300. A byte past the end
    // counts as 0, which makes the count too small, but the count's own bytes are part of the
    // length, so the command still comes out longer than the stream and is marked incomplete.
    qint64 word(qint64 i) const
    {
        return qint64(qMax(byte(i), 0)) + 256 * qint64(qMax(byte(i + 1), 0));
    }

private:
    const char *data;
    qint64 size;
    qint64 at;
};

// For commands without data to report: the payload stays empty at offset 0.
Match fixed(int id, qint64 length)
{
    Match m;
    m.id = id;
    m.length = length;
    return m;
}

// The header is everything before the data, so it serves both as the offset of the payload and as
// the first part of the length.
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
    // For ESC D 8 16 NUL the search starts at 2 and finds the NUL at 4, so the length is 5.
    // Without the NUL there are 4 bytes, and the length is again 5, one more than available, which
    // marks the command incomplete.
    const qint64 length = end < 0 ? r.available() + 1 : end + 1;
    if (!payload)
        return fixed(id, length);
    // The terminator is not part of the payload. The maximum covers a stream that ends before the
    // data begin, where the difference would be negative.
    Match m = withPayload(id, from, qMax<qint64>(0, (end < 0 ? r.available() : end) - from));
    // Set again because withPayload() added up header and payload only, which leaves out the
    // terminator.
    m.length = length;
    return m;
}

// The readers of the forms whose length the bytes give. Each takes the command's row and the
// length its row gives (the bytes before the data).
using ReadFunction = Match (*)(const Reader &, int id, qint64 header);
// Marks a row whose length is fixed. commandAt() tests for it before calling, and takes the length
// from the row instead.
constexpr ReadFunction none = nullptr;

// The bytes up to the NUL count as part of the setting, so no payload is reported. The search
// begins after the introducer, at the row's length.
Match untilNul(const Reader &r, int id, qint64 header)
{
    return terminated(r, id, header, NUL, false);
}

// Here the bytes between header and RS are reported as payload. The first RS after the header ends
// the command.
Match untilRs(const Reader &r, int id, qint64 header)
{
    return terminated(r, id, header, RS, true);
}

// pL pH, the last two bytes before the data, count what follows them.
Match prefixedSetting(const Reader &r, int id, qint64 header)
{
    // With a header of 5 the count is at bytes 3 and 4. GS ( A 2 0 therefore has 5 + 2 = 7 bytes.
    return fixed(id, header + r.word(header - 2));
}

// n1 n2, the last two bytes before the data, count the data in units of `Unit` bytes.
template<int Unit>
Match countedData(const Reader &r, int id, qint64 header)
{
    // ESC k 10 0 with a unit of 24 has 10 * 24 = 240 bytes of data after its header of 4, so 244
    // in all. The header must end with the two count bytes, since they are found by counting back
    // from it.
    return withPayload(id, header, r.word(header - 2) * Unit);
}

// xL xH (from the fourth byte on) times yL yH.
Match rasterImage(const Reader &r, int id, qint64 header)
{
    // The sizes are read at fixed places, not relative to the header, so this serves only forms
    // with xL at byte 4. ESC GS S has one more byte after yH and thus a header of 9, yet its sizes
    // are at the same place. 48 bytes by 100 rows give 4800 bytes of data.
    return withPayload(id, header, r.word(4) * r.word(6));
}

// y c1 c2, then for each character from c1 to c2 its width x and y * x bytes.
Match userCharacters(const Reader &r, int id, qint64 header)
{
    // All three are within the header of 5, so if one is absent the row's length already exceeds
    // the stream and marks the command incomplete.
    const int y = r.byte(2), c1 = r.byte(3), c2 = r.byte(4);
    if (y < 0 || c1 < 0 || c2 < 0)
        return fixed(id, header);
    // Moves from one character's width byte to the next, relative to the command's start.
    qint64 at = header;
    // When c2 is below c1 the loop does not run and the payload is empty.
    for (int ch = c1; ch <= c2; ++ch) {
        const int x = r.byte(at);
        // The stream ends where a width byte is due. Asking for that one byte puts the length past
        // the end, so the command is incomplete; how much follows cannot be known before the width
        // arrives.
        if (x < 0)
            return withPayload(id, header, at + 1 - header);
        // One width byte and its columns: with y = 3 and x = 12 that is 1 + 36 = 37 bytes. A width
        // of 0 still advances by one, past its own byte.
        at += 1 + qint64(y) * x;
    }
    return withPayload(id, header, at - header);
}

// m nL nH: the 24-dot modes (32, 33) send three bytes a column.
Match escPosBitImage(const Reader &r, int id, qint64 header)
{
    // m = 33 with a count of 200 gives 600 bytes of data and 605 in all; m = 0 with the same count
    // gives 200 and 205.
    const int m = r.byte(2);
    const qint64 n = r.word(3);
    return withPayload(id, header, (m == 32 || m == 33) ? 3 * n : n);
}

// A pL pH block whose function, the second byte after pL pH, tells data from a setting.
Match functionBlock(const Reader &r, int settingId, int dataId, qint64 header,
                    std::initializer_list<int> dataFunctions)
{
    // The count covers everything after pH, the two selecting bytes included, so a data form's
    // payload begins with those bytes and not with the symbol or image itself.
    const qint64 k = r.word(header - 2);
    // Is -1 when the stream ends before it. The block is then given the setting's id, and is
    // incomplete whenever the count says the function byte belongs to it.
    const int function = r.byte(header + 1);
    // With a count below 2 the byte at the function's place already belongs to whatever follows
    // the block, so it must not choose the form.
    if (k >= 2
        && std::find(dataFunctions.begin(), dataFunctions.end(), function) != dataFunctions.end())
        return withPayload(dataId, header, k);
    return fixed(settingId, header + k);
}

// cn fn: function 80 stores the symbol's data.
Match codeSymbol(const Reader &r, int id, qint64 header)
{
    // For GS ( k 4 0 49 80 48 65 the count is 4 and the byte at 6 is 80, so this is data: offset
    // 5, payload 4 and length 9.
    return functionBlock(r, id, GsParenKData, header, { 80 });
}

// m fn: 112 and 113 store a raster image, 67 defines an NV image.
Match escPosGraphics(const Reader &r, int id, qint64 header)
{
    return functionBlock(r, id, GsParenLData, header, { 112, 113, 67 });
}

// Uses the same function numbers as escPosGraphics(), behind an introducer that is one byte
// longer. The header of 6 shifts the count to byte 4 and the function to byte 7.
Match starGraphics(const Reader &r, int id, qint64 header)
{
    return functionBlock(r, id, StarGraphicsData, header, { 112, 113, 67 });
}

// Both factors are header bytes 2 and 3. x = 4 and y = 2 give 4 * 2 * 8 = 64 bytes of data, 68
// with the header; a zero in either gives none.
Match downloadedImage(const Reader &r, int id, qint64 header)
{
    // The first factor is widened before multiplying. An absent byte counts as 0, and the header
    // of 4 still marks the command incomplete.
    return withPayload(id, header, qint64(qMax(r.byte(2), 0)) * qMax(r.byte(3), 0) * 8);
}

// p1 p2 p3 p4 count the bytes after them.
Match largeGraphics(const Reader &r, int id, qint64 header)
{
    // The lowest byte comes first, so the loop starts at p4, byte 6, and works down to p1, byte 3.
    // The bytes 0 0 1 0 give 65536. The largest count, just under 2^32, needs the 64 bits.
    qint64 k = 0;
    for (int i = 3; i >= 0; --i)
        k = k * 256 + qMax(r.byte(3 + i), 0);
    return withPayload(id, header, k);
}

// The length is as fixed as in a row without a reader; going through a reader is what gets the 72
// bytes, 24 * 24 / 8, reported as payload.
Match userKanji(const Reader &, int id, qint64 header)
{
    return withPayload(id, header, 72); // a 24 x 24 dot pattern
}

// Declared ahead because cutForm() needs the length of another row, while forms[] can only be
// defined after the readers it points to.
Match commandLength(int id);

// m, and n for the feeding forms; some senders leave out n, and a command byte after m
// starts the next command then.
Match cutForm(const Reader &r, int id, qint64 header)
{
    // Is -1 when the stream ends after GS V. No letter matches then, and the row's length of 3
    // marks the command incomplete.
    const int m = r.byte(2);
    if (m == 'A' || m == 'B' || m == 'a' || m == 'b' || m == 'g' || m == 'h') {
        const int n = r.byte(3);
        // Both results take id and length from their own rows: 4 bytes with n, 3 without. For GS V
        // B ESC @ the cut ends after B, so that ESC @ is read as a command of its own. If the
        // stream ends after m, n is -1 and the 4-byte form is chosen, which is incomplete.
        return commandLength(n == ESC || n == GS || n == FS ? GsVNoArgument : GsVFeed);
    }
    return fixed(id, header);
}

// m 0 to 6: the data end with NUL; m 65 and up: n counts them.
Match escPosBarCode(const Reader &r, int id, qint64 header)
{
    // Decides which of the two layouts follows: data up to a terminator, or a count and then the
    // data.
    const int m = r.byte(2);
    // Only GS k is there. The header of 3 is longer than that, so the command is incomplete.
    if (m < 0)
        return withPayload(id, header, 0);
    // The data start right after m, and the NUL is counted in the length but not in the payload.
    if (m <= 6)
        return terminated(r, id, header, NUL, true);
    // The count is one more header byte, so the data start at byte 4: m = 73 and n = 10 give a
    // length of 14. If the count itself is not there, one byte of data is asked for, and the
    // length stays past the end.
    return withPayload(id, header + 1, qMax(r.byte(3), 0) + (r.byte(3) < 0 ? 1 : 0));
}

// n images, each xL xH yL yH and (x * y * 8) bytes.
Match nvImages(const Reader &r, int id, qint64 header)
{
    // The last header byte in both forms that use this reader: byte 2 of FS q n, and byte 3 of ESC
    // FS q n.
    const int n = r.byte(header - 1);
    qint64 at = header;
    // An absent n is treated as one image, so the loop runs once and asks for that image's sizes.
    // An n of 0 gives an empty payload.
    const int count = n < 0 ? 1 : n;
    for (int i = 0; i < count; ++i) {
        // The stream ends where an image is due, so its four size bytes are asked for and the
        // command is incomplete. This also ends the loop early when the data of an image run past
        // the end.
        if (r.byte(at) < 0)
            return withPayload(id, header, at + 4 - header);
        // x = 2 and y = 3 give 4 + 2 * 3 * 8 = 52 bytes, the four size bytes included. They count
        // as payload too, since the payload spans all images.
        at += 4 + r.word(at) * r.word(at + 2) * 8;
    }
    return withPayload(id, header, at - header);
}

// Bit values, so B is P and S together. CommandIndex tests the bit 1 << dialect; a row with N has
// no bit set and can only be reached through a reader or by its id.
enum Set { N = 0, P = 1, S = 2, B = 3 };
// Short names for the layout column of the command list. Its 0 entries and these are both
// converted to Layout where forms[] is built.
enum Moves { L = PrinterCommands::NewLine, C = PrinterCommands::NewColumn };

// One row of the command list as data. Everything that depends on the command alone is looked up
// here by id, so a PrinterCommand needs to carry only its id and its place in the stream.
struct CommandForm
{
    // May contain a NUL, as in the introducer of ESC C NUL, so it must be compared by
    // introducerLength and not as a C string.
    const char *introducer;
    // The whole length when `read` is null, otherwise the header length that is handed to the
    // reader.
    qint64 length;
    ReadFunction read;
    const char *syntax;
    const char *meaning;
    int set;
    // Taken from the size of the literal less its closing NUL, which also counts a NUL inside it:
    // ESC C NUL has 3, where strlen() would give 2.
    int introducerLength;
    PrinterCommands::Layout layout;
    PrinterCommand::Kind kind;
};

// Expanded from the same list as the ids, which keeps forms[id] and its id together.
// QT_TRANSLATE_NOOP only marks the meaning for the translation tools; the text stored is the
// source text, and meaning() translates it when asked.
const CommandForm forms[] = {
#define TARNWICK_FORM(id, set, introducer, length, reader, layout, syntax, meaning, kind)          \
  { introducer,                                                                                    \
    length,                                                                                        \
    reader,                                                                                        \
    syntax,                                                                                        \
    QT_TRANSLATE_NOOP("PrinterCommands", meaning),                                                 \
    set,                                                                                           \
    int(sizeof(introducer) - 1),                                                                   \
    PrinterCommands::Layout(layout),                                                               \
    K::kind },
    TARNWICK_COMMANDS(TARNWICK_FORM)
#undef TARNWICK_FORM
};
static_assert(sizeof(forms) / sizeof(forms[0]) == IdCount, "one form per id");

#undef I_ESC
#undef I_GS
#undef I_FS
#undef I_DLE
#undef I_RS

// Gives the row's length as the final one, so it fits rows without a reader and the two cut forms
// that cutForm() picks.
Match commandLength(int id)
{
    return fixed(id, forms[id].length);
}

// The rows that may start with a given pair of bytes, per command set, longest introducer
// first, so that a longer introducer wins over its own beginning.
class CommandIndex
{
public:
    // Files each row under its first two bytes for every dialect it belongs to, then sorts each
    // group. A row with B is entered twice, once per dialect.
    CommandIndex()
    {
        for (int id = 0; id < IdCount; ++id) {
            const CommandForm &form = forms[id];
            // Skips the rows with an empty introducer: plain control bytes and the forms that a
            // reader or the raster mode selects. They have no pair of bytes to be found by.
            if (form.introducerLength < 2)
                continue;
            // Every introducer in the list begins with ESC, GS, FS or DLE, so the slot is never -1
            // here. A row with another first byte would need its own slot, and a larger array,
            // before it is added.
            const int first = slot(form.introducer[0]);
            const int second = uchar(form.introducer[1]);
            for (int dialect = 0; dialect < 2; ++dialect) {
                if (form.set & (1 << dialect))
                    rows[dialect][first][second].append(id);
            }
        }
        // Longest first is what lets GS ( k win over GS (, and ESC * r A over ESC * r. The sort is
        // stable, so rows of equal length keep the order of the list.
        for (auto &perDialect : rows) {
            for (auto &perFirst : perDialect) {
                for (QVector<int> &ids : perFirst)
                    std::stable_sort(ids.begin(), ids.end(), [](int a, int b) {
                        return forms[a].introducerLength > forms[b].introducerLength;
                    });
            }
        }
    }

    // Turns a first byte into an array index. It also answers -1 for the -1 that Reader::byte()
    // gives at the end of the stream, so callers need to test only the result.
    static int slot(int byte)
    {
        switch (char(byte)) {
        case ESC:
            return 0;
        case GS:
            return 1;
        case FS:
            return 2;
        case DLE:
            return 3;
        default:
            return -1;
        }
    }

    // Both indices must have been checked, as commandAt() does; nothing here tests them. A pair
    // that begins no command gives an empty list.
    const QVector<int> &candidates(PrinterCommands::Dialect dialect, int first, int second) const
    {
        return rows[dialect == PrinterCommands::StarLine ? 1 : 0][first][second];
    }

private:
    // By dialect, slot of the first byte and value of the second byte.
    QVector<int> rows[2][4][256];
};

// Built on the first call and only read afterwards, so every scan shares one index. C++ makes the
// construction of a local static happen once even when threads race for it.
const CommandIndex &commandIndex()
{
    static const CommandIndex index;
    return index;
}

// StreamEnds is kept apart from Differs because the bytes present agree so far, and more of them
// could still make the introducer complete.
enum Fit { Differs, Matches, StreamEnds };

Fit introducerFit(const Reader &r, const CommandForm &form)
{
    // Starts at 2 because the first two bytes already selected the candidate. A two-byte
    // introducer therefore matches at once.
    for (int i = 2; i < form.introducerLength; ++i) {
        const int byte = r.byte(i);
        if (byte < 0)
            return StreamEnds;
        if (byte != uchar(form.introducer[i]))
            return Differs;
    }
    return Matches;
}

// The command at r's position, which holds a control byte.
Match commandAt(const Reader &r, PrinterCommands::Dialect dialect)
{
    const int first = CommandIndex::slot(r.byte(0));
    const int second = r.byte(1);
    // Either the byte begins no command of the list, or it is the last one of the stream and there
    // is no pair to look up.
    if (first < 0 || second < 0)
        return Match();
    // The first candidate that does not differ decides. As longer introducers come first, a
    // shorter one is tried only after every longer one has been ruled out.
    for (const int id : commandIndex().candidates(dialect, first, second)) {
        const CommandForm &form = forms[id];
        switch (introducerFit(r, form)) {
        case Matches:
            // A reader gets the row's length as its header; it may return another id than the
            // row's own, as cutForm() and functionBlock() do.
            return form.read ? form.read(r, id, form.length) : commandLength(id);
        case StreamEnds: // undecided yet: wanting more bytes
            // At least one introducer byte is absent, so a length that covers the introducer is
            // always past the end. For GS ( at the end of the stream this reports the first longer
            // candidate as incomplete, instead of settling for the shorter GS (.
            return fixed(id, qMax<qint64>(form.length, form.introducerLength));
        case Differs:
            break;
        }
    }
    return Match();
}

// Tells whether a byte that matched no row still starts a two-byte sequence to report as unknown.
// GS and FS alone do so only in ESC/POS; in Star Line they are reported as control bytes, and DLE
// is one in both.
bool introducesCommand(int byte, PrinterCommands::Dialect dialect)
{
    if (byte == ESC)
        return true;
    return dialect == PrinterCommands::EscPos && (byte == GS || byte == FS);
}

QString hexByte(int byte)
{
    // The digits are made upper case before the prefix is joined, so the x stays small: 128 gives
    // 0x80 and 250 gives 0xFA.
    return QStringLiteral("0x")
            + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Indexed by the byte value, so the order must stay that of the codes 0 to 31.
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
    // Spelled out because syntax() joins the names with spaces, among which a bare space could not
    // be seen.
    if (byte == 32)
        return QStringLiteral("SP");
    return hexByte(byte);
}

// The command a match gives at `at`, cut short where the stream ends inside it.
PrinterCommand commandOf(const Reader &reader, qint64 at, const Match &match)
{
    // The match still holds the length the command asks for, while the PrinterCommand holds only
    // what the stream has. Match ids must be valid here, as forms[] is indexed without a check.
    PrinterCommand command;
    command.offset = at;
    command.id = match.id;
    command.kind = forms[match.id].kind;
    const qint64 available = reader.available();
    // Compared before the length is cut, because afterwards the two could no longer be told apart.
    command.complete = match.length <= available;
    // Cut first and narrowed second: a count in the billions must not reach the conversion to int
    // when only a few bytes follow it.
    command.length = int(qMin(match.length, available));
    command.payloadOffset = int(qMin(match.payloadFrom, available));
    // If an image announces 600 bytes after a header of 5 and the stream has 100 bytes in all, the
    // offset is 5 and the length 95. When the stream ends inside the header, the offset is cut to
    // the end and the length is 0.
    command.payloadLength =
            int(qMax<qint64>(0, qMin(match.payloadLength, available - command.payloadOffset)));
    return command;
}

// The four bytes with rows of their own have a syntax, a meaning and a layout there. All others
// share OtherControl, for which syntax() names the actual byte.
int controlId(int byte)
{
    switch (char(byte)) {
    case LF:
        return Lf;
    case CR:
        return Cr;
    case HT:
        return Ht;
    case FF:
        return Ff;
    default:
        return OtherControl;
    }
}

// The command, unknown sequence or control byte at `at`, which holds a control byte.
PrinterCommand commandFrom(const Reader &reader, qint64 at, PrinterCommands::Dialect dialect)
{
    // Tries the command set first, so DLE EOT or a Star Line ESC GS pair is found before its first
    // byte could be taken for a lone control byte.
    const Match match = commandAt(reader, dialect);
    if (match.id >= 0)
        return commandOf(reader, at, match);
    const int byte = reader.byte(0);
    PrinterCommand command;
    command.offset = at;
    if (introducesCommand(byte, dialect)) {
        // Not in the command set: its first two bytes are reported, nothing more is guessed.
        command.kind = PrinterCommand::Unknown;
        // A lone introducer at the very end has no second byte yet, so it is reported with length
        // 1 and as incomplete.
        command.complete = reader.available() > 1;
        command.length = command.complete ? 2 : 1;
        return command;
    }
    command.kind = PrinterCommand::Control;
    // The id comes from the byte alone. DLE lands here when no real-time command follows it, and
    // so do GS and FS in Star Line.
    command.id = controlId(byte);
    command.length = 1;
    // A DLE at the very end may yet begin a real-time command.
    command.complete = !(byte == DLE && reader.available() == 1);
    return command;
}

// The first control byte (below 32, or DEL) at or after `at`, or `size`: text is most of a
// stream, passed sixteen bytes at a time where the processor can.
qint64 nextControl(const char *data, qint64 at, qint64 size)
{
#ifdef __SSE2__
    // A byte is below 32 exactly when its top three bits are zero, which the mask 0xE0 tests: 0x1B
    // & 0xE0 is 0, while 0x41 & 0xE0 is 0x40. DEL needs its own comparison.
    const __m128i high = _mm_set1_epi8(char(0xe0)), del = _mm_set1_epi8(char(127)),
                  zero = _mm_setzero_si128();
    // Runs only while sixteen whole bytes remain, so no load reads past the end. The loads are
    // unaligned, so `at` may be any position.
    for (; at + 16 <= size; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        const __m128i control =
                _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, high), zero), _mm_cmpeq_epi8(v, del));
        // One bit per byte, the lowest for the first byte. The number of trailing zeros is
        // therefore the distance to the first control byte: a mask of 0x0090 gives 4.
        const int mask = _mm_movemask_epi8(control);
        if (mask != 0)
            return at + qCountTrailingZeroBits(uint(mask));
    }
#endif
    // Takes the last bytes, fewer than sixteen, or the whole stretch where SSE2 is not there.
    for (; at < size; ++at) {
        const uchar byte = uchar(data[at]);
        if (byte < 32 || byte == 127)
            return at;
    }
    return size;
}

} // namespace

QVector<PrinterCommand> PrinterCommands::scan(const QByteArray &bytes, Dialect dialect)
{
    QVector<PrinterCommand> found;
    // The visitor always answers true, so the scan runs to the end of the stream.
    scan(bytes, dialect, [&found](const PrinterCommand &c) {
        found.append(c);
        return true;
    });
    return found;
}

// Walks the stream once and hands each command to the visitor in order; false from the visitor
// ends the walk. Printable text is passed over without a report. A command's data are skipped
// together with it, so bytes in an image that look like control bytes are not taken for commands.
void PrinterCommands::scan(const QByteArray &bytes, Dialect dialect,
                           const std::function<bool(const PrinterCommand &)> &visit)
{
    const qint64 size = bytes.size();
    const char *data = bytes.constData();
    // Star raster mode (ESC * r A to ESC * r B) sends its lines as "b n1 n2" or "k n1 n2" and
    // the data.
    bool raster = false;
    qint64 at = 0;
    while (at < size) {
        // Only outside raster mode may the text be jumped over. Inside it the letters b and k
        // begin a raster line, and nextControl() would run past them.
        if (!raster) {
            at = nextControl(data, at, size);
            if (at >= size)
                break;
        }
        const int byte = static_cast<unsigned char>(data[at]);
        const bool rasterLine = raster && (byte == 'b' || byte == 'k');
        // Reached with such a byte only in raster mode, where printable bytes other than b and k
        // are stepped over one by one.
        if (byte >= 32 && byte != 127 && !rasterLine) {
            ++at;
            continue;
        }
        const Reader reader(bytes, at);
        // A raster line has no introducer to look up, so it goes straight to countedData() with
        // its header of 3: the letter and the two count bytes. The letter b followed by 48 and 0
        // has 48 bytes of data and a length of 51.
        const PrinterCommand command = rasterLine
                ? commandOf(reader, at,
                            countedData<1>(reader,
                                           byte == 'b' ? StarRasterLine : StarRasterTransfer, 3))
                : commandFrom(reader, at, dialect);
        // The mode starts after the command that turns it on and ends with the one that turns it
        // off. Both belong to the Star Line set, so a scan in ESC/POS never enters it.
        raster = (raster || command.id == StarRasterA) && command.id != StarRasterB;
        if (!visit(command))
            return;
        // The length is at least 1, so the loop always moves on. An incomplete command was cut to
        // what is left, so it is the last one of the scan.
        at += command.length;
    }
}

// Counts the pairs typical of one dialect against the bytes typical of the other, and the higher
// count wins. Nothing is parsed, so image data are counted too. The vector loop and the plain loop
// below follow the same rule and divide the positions between them.
PrinterCommands::Dialect PrinterCommands::detectDialect(const QByteArray &bytes)
{
    // Star's ESC GS and ESC RS pairs against ESC/POS's GS and FS commands, a GS that is the
    // second byte of a Star pair not counted as ESC/POS (pairs never overlap: their second
    // byte is no ESC). This runs over whole captures.
    qint64 star = 0;
    qint64 escPos = 0;
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 i = 0;
#ifdef __SSE2__
    // Sixteen bytes and the sixteen after each of them at a time, counted in byte lanes that
    // are summed before they can overflow.
    const __m128i esc = _mm_set1_epi8(ESC), gs = _mm_set1_epi8(GS), fs = _mm_set1_epi8(FS),
                  rs = _mm_set1_epi8(RS), zero = _mm_setzero_si128();
    // _mm_sad_epu8 against zero adds up the eight lanes of each half. The two halves are then
    // added to give one total.
    auto sum = [&](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        return qint64(_mm_cvtsi128_si32(halves)) + _mm_cvtsi128_si32(_mm_srli_si128(halves, 8));
    };
    // `next` is loaded one byte further on, so the last byte read is i + 16 and seventeen bytes
    // must be left.
    while (i + 17 <= size) {
        __m128i pairs = zero, gsPairs = zero, singles = zero;
        // A lane grows by at most 1 per step, so after 255 steps it holds at most 255, the largest
        // value of an unsigned byte. One batch covers up to 255 * 16 = 4080 positions.
        for (int step = 0; step < 255 && i + 17 <= size; ++step, i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
            const __m128i escs = _mm_cmpeq_epi8(here, esc);
            const __m128i gsNext = _mm_cmpeq_epi8(next, gs);
            // A true comparison gives 0xFF in its lane, which is -1, so subtracting it adds one to
            // the count.
            pairs = _mm_sub_epi8(
                    pairs, _mm_and_si128(escs, _mm_or_si128(gsNext, _mm_cmpeq_epi8(next, rs))));
            // Counted at the ESC, while the GS of the same pair is counted in `singles` at its own
            // position, which may fall in the next block or batch. The totals still cancel,
            // because each is added exactly once.
            gsPairs = _mm_sub_epi8(gsPairs, _mm_and_si128(escs, gsNext));
            singles = _mm_sub_epi8(
                    singles, _mm_or_si128(_mm_cmpeq_epi8(here, gs), _mm_cmpeq_epi8(here, fs)));
        }
        star += sum(pairs);
        // For ESC GS a 1 the pair adds 1 to `star`; its GS adds 1 to `singles` and 1 to `gsPairs`,
        // so `escPos` stays as it was.
        escPos += sum(singles) - sum(gsPairs);
    }
#endif
    // Continues where the vector loop stopped, or from the start without SSE2. It covers the
    // positions that have a byte after them, which leaves the last one to the check below.
    for (; i + 1 < size; ++i) {
        const uchar c = data[i];
        // ESC, FS and GS are the neighbouring codes 0x1B to 0x1D, so one range test passes over
        // all other bytes.
        if (c < ESC || c > GS)
            continue;
        const uchar next = data[i + 1];
        star += c == ESC && (next == GS || next == RS);
        escPos += (c == GS || c == FS) - (c == ESC && next == GS);
    }
    // The last byte begins no pair but may be a GS or FS. If it is the GS of a final ESC GS, this
    // 1 makes up for the 1 taken off at the ESC.
    if (size > 0)
        escPos += data[size - 1] == GS || data[size - 1] == FS;
    // A tie goes to ESC/POS, and so does an empty stream or one with none of these bytes.
    return star > escPos ? StarLine : EscPos;
}

// The bytes must be the stream the command was scanned from, because its offset is used to read
// them. Only unknown sequences and unnamed control bytes need them; for the rest the row's own
// notation is returned.
QString PrinterCommands::syntax(const PrinterCommand &command, const QByteArray &bytes)
{
    if (command.id == OtherControl || command.id < 0) {
        QStringList names;
        // At most two bytes are named, which is as much as an unknown sequence covers: an
        // unmatched ESC 0x01 reads as ESC SOH.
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

// Translated on each call, so the text follows the translators installed at that moment. An id
// outside the list gives the text for unknown commands.
QString PrinterCommands::meaning(const PrinterCommand &command)
{
    if (command.id < 0 || command.id >= IdCount)
        return QCoreApplication::translate("PrinterCommands", "unknown command");
    return QCoreApplication::translate("PrinterCommands", forms[command.id].meaning);
}

QString PrinterCommands::describe(const PrinterCommand &command, const QByteArray &bytes)
{
    // For ESC @ this gives the notation, a dash between spaces and the translated form of
    // "initialise the printer".
    return syntax(command, bytes) + QStringLiteral(" \u2014 ") + meaning(command);
}

// Ids outside the list, such as -1, must be caught before forms[] is indexed; they count as not
// moving the print position.
PrinterCommands::Layout PrinterCommands::layout(const PrinterCommand &command)
{
    return command.id < 0 || command.id >= IdCount ? NoLayout : forms[command.id].layout;
}

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/printercommands.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// What the stream itself tells the printer about its characters: the code tables it selects
// (ESC t n, Star's ESC GS t n), the international character sets (ESC R n) and kanji mode
// (FS &, FS ., FS C n, Star's ESC $ n), how often, and where the table in force changes.
class CodePageSelections
{
public:
    struct Page
    {
        QString command; // "ESC t 0"
        QString name; // "CP437"
        // The codec the printer's table matches byte for byte, empty when there is none.
        QByteArray codec;
        // The offered encoding that shows the table's characters alike, empty when none does.
        QByteArray offered;
        bool katakana = false; // the half-width katakana table
        int count = 0;
        qint64 firstOffset = -1;
    };
    // A stretch of text bytes and the state the printer prints them in.
    struct State
    {
        int page = -1; // index into pages, -1 while none has been selected
        bool kanji = false; // two-byte characters
        // ESC/POS: the Shift JIS code system is selected (FS C 1), where a Japanese printer
        // reads two-byte characters whatever FS & and FS . say.
        bool shiftJisSystem = false;
        bool offIgnored = false; // after an FS . that the Shift JIS code system ignores
        // Star: kanji mode left with ESC $ 0, which selects block graphics: bytes 0x80 to 0x9F
        // and 0xE0 to 0xFF print as one-byte graphics, 0xA0 to 0xDF as half-width katakana.
        bool blockGraphics = false;
    };

    static CodePageSelections read(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                                   PrinterCommands::Dialect dialect);

    QList<Page> pages; // the code tables selected, in the order first selected
    QList<Page> characterSets; // ESC R n other than the U.S.A. set
    int kanjiOn = 0; // FS &, Star's ESC $ 1
    int kanjiOff = 0; // FS ., Star's ESC $ 0
    int kanjiOffIgnored = 0; // FS . while the Shift JIS code system is selected
    QString kanjiCommand; // "FS &", "ESC $ 1"
    QString kanjiSystem; // "Shift_JIS" or "JIS" (FS C n); empty when the stream does not say
    QByteArray kanjiEncoding; // the offered encoding of the kanji system, or empty
    int switches = 0; // changes from one selected table to another
    QList<qint64> switchOffsets; // where the first of them happen

    bool isEmpty() const { return pages.isEmpty() && characterSets.isEmpty() && kanjiOn == 0; }
    // The state in force at the given byte offset of the stream.
    State stateAt(qint64 offset) const;
    // The index of the most often selected table, or -1.
    int mainPage() const;

    // "CP437 (ESC t 0) 107 times, Katakana (ESC t 1) 3 times"
    QString pagesText() const;
    // All of it in a sentence or two, empty when the stream selects nothing.
    QString summary() const;

private:
    struct Change
    {
        qint64 offset; // first byte after the command
        State state;
    };
    QVector<Change> changes;
};

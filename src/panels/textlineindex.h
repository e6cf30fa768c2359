// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/notation.h"

#include <QString>

#include <deque>

// Where the lines of the model's decoded text begin, for a view that lays out only the lines on
// show. Lines end as lineEnd() says. Only about every Stride-th line start is kept, so the index
// stays a small fraction of the text however long it grows; any other line start is found by
// scanning from the kept one before it. The text is not held: each call is given the text as it
// is now, which the caller holds only for the call.
class TextLineIndex
{
public:
    static constexpr int Stride = 64;

    // `carriageReturnEnds`: a carriage return that no line feed follows ends a line too.
    // `lengthLimited`: a line also ends after MaxLineLength characters; without, only its line
    // end ends it (for a view that wraps and scrolls by rows).
    explicit TextLineIndex(bool carriageReturnEnds = true, bool lengthLimited = true)
        : carriageReturnEnds(carriageReturnEnds), lengthLimited(lengthLimited)
    {
    }

    // The whole text is new.
    void reset(const QString &text);
    // The first `removed` characters of the text were dropped and the text from `appendedFrom`
    // (a position in the new text) on is new; everything between is as it was.
    void update(const QString &text, int removed, int appendedFrom);

    // Lines of the text; an empty text and a text ending in a line end have an empty last line.
    int lineCount() const { return int(lastLine - firstLine + 1); }
    // Where a line starts, and where the line that holds a position is.
    int lineStart(const QString &text, int line) const;
    int lineAt(const QString &text, int offset) const;
    // One past the end of the line that starts at `start` (its line end included).
    int lineEndAt(const QString &text, int start) const;

    // Characters dropped from the front since the index was made: positions counted from then
    // (position + characterShift()) stay put while the text loses its front.
    qint64 characterShift() const { return shift; }
    // Lines dropped from the front since the index was made.
    qint64 lineShift() const { return firstLine; }

private:
    // A line start, as a position and a line number both counted since the index was made.
    struct Mark
    {
        qint64 offset;
        qint64 line;
    };

    void dropFront(const QString &text, int removed, int validEnd);
    void truncate(const QString &text, int from);
    void scan(const QString &text);
    void rebuild(const QString &text, qint64 line);
    const Mark &markBeforeLine(qint64 line) const;
    const Mark &markBeforeOffset(qint64 offset) const;

    int endOf(const QString &text, int from) const
    {
        if (lengthLimited)
            return limitedEnd(text, from);
        return unlimitedEnd(text, from);
    }
    int limitedEnd(const QString &text, int from) const;
    int unlimitedEnd(const QString &text, int from) const;

    bool carriageReturnEnds;
    bool lengthLimited;
    std::deque<Mark> marks{ Mark{ 0, 0 } }; // the first is the first line's start
    qint64 shift = 0;
    qint64 firstLine = 0;
    qint64 lastLine = 0; // the last line is still open: text arriving may extend it
    qint64 lastStart = 0;
    qint64 end = 0;
};

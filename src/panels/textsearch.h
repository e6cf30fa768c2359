// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringMatcher>

#include <functional>

// One search of the find bar over a text that grows at its end and loses its front, run in
// slices so that no slice holds the window up: every match counted, and the one to show (the
// first at or after a place, or the last before it) known as soon as the scan passes it.
// Positions are counted since the text's first character ever (position + the characters
// dropped from the front), so that they stay put while the front goes. An expression is
// matched line by line, each line at most MatchWindow characters, with the markers' matching
// limit; a line that hits it is skipped and counted.
class TextSearch
{
public:
    // Why a pattern is not taken as an expression; empty when it is.
    static QString expressionProblem(const QString &pattern);
    // The pattern with the matching limit that no pattern can lift.
    static QRegularExpression limitedExpression(const QString &pattern, bool matchCase);

    // A new search for `wanted`, to show the first match at or after `from` (or the last one
    // before it, `forward` false); false when the expression is not one.
    bool start(const QString &wanted, bool expression, bool matchCase, qint64 from, bool forward);
    // Scans on for about `milliseconds`; true when the whole text has been scanned.
    bool run(const QString &text, qint64 shift, int milliseconds);

    bool isDone() const { return done; }
    int total() const { return matches; }
    // The match to show, once known: its start (a position as above), length and ordinal.
    bool hasChoice() const { return choiceStart >= 0; }
    qint64 choice() const { return choiceStart; }
    int choiceLength() const { return choiceLen; }
    int ordinal() const { return choiceOrdinal; }
    int skippedLines() const { return skipped; }
    // Told of every match as the scan finds it, in order; set after start().
    void setMatchListener(std::function<void(qint64 start, int length)> listener)
    {
        onMatch = std::move(listener);
    }

    // Characters scanned in one go before the clock is looked at again.
    static constexpr int SliceCharacters = 1 << 18;

private:
    void note(qint64 start, int length);
    void scanPlain(const QString &text, int from, int to, qint64 shift);
    void scanLines(const QString &text, int from, int to, qint64 shift);
    int scanLine(const QString &text, int line, int lineEnd, qint64 shift);
    void finish();

    std::function<void(qint64, int)> onMatch;
    QStringMatcher matcher;
    QRegularExpression regex;
    qint64 wantedFrom = 0;
    qint64 position = 0; // where the scan goes on
    qint64 firstStart = -1;
    qint64 lastStart = -1;
    qint64 lastBeforeStart = -1;
    qint64 choiceStart = -1;
    int needleLength = 0;
    int matches = 0;
    int before = 0; // matches starting before wantedFrom
    int firstLength = 0;
    int lastLength = 0;
    int lastBeforeLength = 0;
    int choiceLen = 0;
    int choiceOrdinal = 0;
    int skipped = 0;
    bool expressionMode = false;
    bool forwardChoice = true;
    bool done = true;
};

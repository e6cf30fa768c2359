// SPDX-License-Identifier: Apache-2.0
#include "panels/textsearch.h"

#include "model/limitedpattern.h"
#include "model/markersearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpressionMatch>

// Runs a search slice by slice, counting matches and choosing the one to show. start() clears the
// state of an earlier search and sets up the matcher or the expression. Each run() turns the
// stored position into an offset with the caller's shift and passes slices to scanPlain() or
// scanLines(), which report matches to note() and move the position on. When the text is used up
// without a choice, finish() takes one from the other end.
QString TextSearch::expressionProblem(const QString &pattern)
{
    return LimitedPattern::compile(pattern).problem;
}

// The markers' limits, from the one place that compiles a user's pattern.
QRegularExpression TextSearch::limitedExpression(const QString &pattern, bool matchCase)
{
    return LimitedPattern::compile(pattern,
                                   matchCase ? QRegularExpression::NoPatternOption
                                             : QRegularExpression::CaseInsensitiveOption)
            .expression;
}

bool TextSearch::start(const QString &wanted, bool expression, bool matchCase, qint64 from,
                       bool forward)
{
    *this = TextSearch();
    expressionMode = expression;
    if (expression) {
        // On a refusal done keeps its initial true, so a run() after it scans nothing.
        if (!expressionProblem(wanted).isEmpty())
            return false;
        regex = limitedExpression(wanted, matchCase);
        if (!regex.isValid())
            return false;
    } else {
        matcher = QStringMatcher(wanted, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        needleLength = wanted.size();
    }
    wantedFrom = from;
    forwardChoice = forward;
    done = wanted.isEmpty();
    return true;
}

void TextSearch::note(qint64 start, int length)
{
    if (firstStart < 0) {
        firstStart = start;
        firstLength = length;
    }
    lastStart = start;
    lastLength = length;
    ++matches;
    if (onMatch)
        onMatch(start, length);
    // Matches arrive in ascending order. With matches at 5, 20 and 40 and wantedFrom 10, the
    // forward choice is 20 with ordinal 2; backward, 5 is remembered until run() takes it with
    // ordinal 1.
    if (start < wantedFrom) {
        ++before;
        lastBeforeStart = start;
        lastBeforeLength = length;
    } else if (forwardChoice && choiceStart < 0) {
        choiceStart = start;
        choiceLen = length;
        choiceOrdinal = before + 1;
    }
}

bool TextSearch::run(const QString &text, qint64 shift, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    const bool known = hasChoice();
    while (!done) {
        // The front may have lost characters not yet scanned: position 100 with shift 150 gives
        // -50, held at 0.
        const int from = int(qBound<qint64>(0, position - shift, text.size()));
        if (from >= text.size()) {
            finish();
            break;
        }
        const int to = int(qMin<qint64>(text.size(), qint64(from) + SliceCharacters));
        if (expressionMode)
            scanLines(text, from, to, shift);
        else
            scanPlain(text, from, to, shift);
        // Backward, a later match may still lie nearer to wantedFrom, so the choice waits until
        // the scan has reached that place.
        if (!forwardChoice && choiceStart < 0 && position >= wantedFrom && lastBeforeStart >= 0) {
            choiceStart = lastBeforeStart;
            choiceLen = lastBeforeLength;
            choiceOrdinal = before;
        }
        // The match to show goes on screen at once; the count goes on in the next slice.
        if (clock.elapsed() >= milliseconds || (!known && hasChoice()))
            break;
    }
    return done;
}

void TextSearch::scanPlain(const QString &text, int from, int to, qint64 shift)
{
    // Matches that begin in [from, to); one may run past `to`.
    const int reach = qMin(int(text.size()), to + needleLength - 1);
    int at = from;
    for (;;) {
        // With 3 characters sought and `to` at 10, reach is 12 if the text is that long: enough
        // for a match at 9, while one at 10 is left to the next slice.
        const int found = matcher.indexIn(text.constData() + at, reach - at, 0);
        if (found < 0 || at + found >= to)
            break;
        note(shift + at + found, needleLength);
        at += found + qMax(1, needleLength);
        if (at >= to)
            break;
    }
    position = shift + qMax(at, to);
}

void TextSearch::scanLines(const QString &text, int from, int to, qint64 shift)
{
    int line = from;
    while (line < to) {
        const int feed = text.indexOf(QLatin1Char('\n'), line);
        const int lineEnd =
                qMin(feed < 0 ? int(text.size()) : feed + 1, line + MarkerSearch::MatchWindow);
        // A line still open at the end of the text is searched as it is now.
        line = scanLine(text, line, lineEnd, shift);
    }
    position = shift + line;
}

int TextSearch::scanLine(const QString &text, int line, int lineEnd, qint64 shift)
{
    // The window starts at the text's beginning, so captured offsets are offsets of the text and a
    // lookbehind sees what precedes the line.
    const QStringRef window(&text, 0, lineEnd);
    for (int at = line; at < lineEnd;) {
        const QRegularExpressionMatch match =
                regex.match(window, at, QRegularExpression::NormalMatch,
                            QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.isValid()) {
            ++skipped; // the matching limit: the rest of the line is not searched
            break;
        }
        if (!match.hasMatch())
            break;
        const int start = match.capturedStart(0);
        const int length = match.capturedLength(0);
        if (length > 0)
            note(shift + start, length); // an empty match shows nothing
        // An empty match moves on by one character; otherwise the same place would match again
        // without end.
        at = start + qMax(1, length);
    }
    return lineEnd;
}

void TextSearch::finish()
{
    done = true;
    if (choiceStart >= 0 || matches == 0)
        return;
    // Nothing on the far side of the place: around the end.
    if (forwardChoice) {
        choiceStart = firstStart;
        choiceLen = firstLength;
        choiceOrdinal = 1;
    } else {
        // Also reached when wantedFrom lies past the text's end, a place the scan cannot reach;
        // the last match is then the nearest before it.
        choiceStart = lastStart;
        choiceLen = lastLength;
        choiceOrdinal = matches;
    }
}

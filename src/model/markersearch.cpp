// SPDX-License-Identifier: Apache-2.0
#include "model/markersearch.h"

#include "model/limitedpattern.h"
#include "model/textrepair.h"

#include <QCoreApplication>
#include <QRegularExpressionMatch>
#include <QStringRef>
#include <QtAlgorithms>

#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace {

// Where the needle next begins at or after `from`, -1 where it does not. The first and last
// characters of the needle are compared eight places at a time and only where both agree is the
// rest compared: Qt's own search reads a short needle's text character by character, and a
// rule change searches every kept character again.
int findPlain(const QString &text, const QString &needle, int from)
{
    const int length = needle.size();
    const int lastStart = text.size() - length;
    if (length == 0 || from < 0 || from > lastStart)
        return -1;
    const ushort *hay = text.utf16();
    const ushort *pin = needle.utf16();
    const ushort first = pin[0];
    const ushort last = pin[length - 1];
    const auto restAgrees = [&](int at) {
        return length <= 2
                || std::memcmp(hay + at + 1, pin + 1, size_t(length - 2) * sizeof(ushort)) == 0;
    };
    int at = from;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    for (; at + 7 <= lastStart; at += 8) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at));
        const __m128i tails =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at + length - 1));
        uint candidates = uint(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts))));
        while (candidates != 0) {
            const uint bit = qCountTrailingZeroBits(candidates); // two bits per character
            if (restAgrees(at + int(bit / 2)))
                return at + int(bit / 2);
            candidates &= ~(3u << bit);
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (hay[at] == first && hay[at + length - 1] == last && restAgrees(at))
            return at;
    }
    return -1;
}

// Where the search goes on after a match: one past a zero-length match, stepping over a
// surrogate pair rather than into it.
int nextOffset(const QString &text, int start, int end)
{
    if (end > start)
        return end;
    int next = start + 1;
    if (isInsidePair(text, next))
        ++next;
    return next;
}

} // namespace

MarkerSearch::MarkerSearch(const TransactionMarker &marker)
{
    if (marker.text.isEmpty())
        return;
    if (marker.matchType == MatchType::String) {
        kind = Plain;
        needle = marker.text;
        return;
    }
    const LimitedPattern compiled = LimitedPattern::compile(marker.text);
    if (!compiled.usable()) {
        problem = compiled.problem;
        return;
    }
    kind = Pattern;
    // \G ties a match to the offset the search passes, so the search may not skip ahead.
    tiedToOffset = marker.text.contains(QLatin1String("\\G"));
    expression = compiled.expression;
    // Looking for the line that fails on its own, the engine must try every start: its
    // quick checks (a character the match needs is not in the line) would pass over it.
    probeExpression = LimitedPattern::compile(marker.text, QRegularExpression::NoPatternOption,
                                              LimitedPattern::EveryStart)
                              .expression;
    const QRegularExpressionMatch probe =
            expression.match(QStringLiteral("\x01\x01"), 1, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchoredMatchOption);
    if (probe.hasMatch() && probe.capturedLength(0) == 0) {
        limit = EmptyMatchOccurrenceLimit;
        problem = QCoreApplication::translate(
                "TransactionExtraction",
                "matches the empty string: every position becomes a transaction");
    }
}

QString MarkerSearch::problemForCount() const
{
    return QCoreApplication::translate("TransactionExtraction",
                                       "more than %1 occurrences; the rest are not searched")
            .arg(limit);
}

// Extends the occurrences that no later text can change, up to where a change can begin.
void MarkerSearch::settle(const QString &subject)
{
    tentative.clear();
    tentativeProblem.clear();
    tentativeFailures = 0;
    tentativeOverlong = 0;
    if (kind == Plain)
        settlePlain(subject);
    else if (kind == Pattern)
        settlePattern(subject);
}

void MarkerSearch::settlePlain(const QString &subject)
{
    const int size = subject.size();
    while (!done) {
        const int at = findPlain(subject, needle, resume);
        if (at < 0)
            break;
        if (settled.size() >= limit) {
            done = true;
            problem = problemForCount();
            break;
        }
        settled.append({ at, needle.size() });
        resume = at + needle.size();
    }
    // No occurrence begins before the last needle-length stretch of the text.
    if (!done)
        resume = qMax(resume, size - needle.size() + 1);
}

MarkerSearch::Step MarkerSearch::step(const QString &subject, int offset, bool settling) const
{
    const int size = subject.size();
    const int windowEnd = size - offset > MatchWindow ? offset + MatchWindow : size;
    const bool last = windowEnd == size;
    const QStringRef window(&subject, 0, windowEnd);
    const QRegularExpressionMatch match =
            expression.match(window, offset,
                             last && !settling ? QRegularExpression::NormalMatch
                                               : QRegularExpression::PartialPreferFirstMatch,
                             QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!match.isValid())
        return failedLine(subject, offset, windowEnd, settling);
    if (match.hasPartialMatch()) {
        // The engine may name the second half of a pair (an assertion that looked at the
        // last code unit); the search resumes at the character's start.
        int start = match.capturedStart(0);
        if (isInsidePair(subject, start))
            --start;
        if (tiedToOffset || start <= offset)
            start = offset;
        if (last)
            return { Step::Wait, start };
        if (start > offset)
            return { Step::Move, start };
        if (tiedToOffset)
            return { Step::End, offset };
        return { Step::Skip, windowEnd, 0, true };
    }
    if (!match.hasMatch()) {
        if (tiedToOffset)
            return { settling ? Step::Wait : Step::End, offset };
        return last ? Step{ Step::End, size } : Step{ Step::Move, windowEnd };
    }
    const int start = match.capturedStart(0);
    const int end = match.capturedEnd(0);
    // A match that reaches the end may still grow; it stays open.
    if (settling && end >= size)
        return { Step::Wait, offset };
    return { Step::Match, start, end - start };
}

// A call from `offset` hit the matching limit. The line that fails on its own is skipped,
// so that one hostile line costs one failure; where no line fails alone, the rest of the
// window is.
MarkerSearch::Step MarkerSearch::failedLine(const QString &subject, int offset, int windowEnd,
                                            bool settling) const
{
    const bool last = windowEnd == subject.size();
    for (int line = offset; line < windowEnd;) {
        const int lineEnd = subject.indexOf(QLatin1Char('\n'), line);
        const bool complete = lineEnd >= 0 && lineEnd < windowEnd;
        if (!complete && last && settling)
            return { Step::Wait, offset };
        const int probeEnd = complete ? lineEnd + 1 : windowEnd;
        const QStringRef probe(&subject, 0, probeEnd);
        for (int at = line; at <= probeEnd;) {
            const QRegularExpressionMatch match = probeExpression.match(
                    probe, at,
                    complete || last ? QRegularExpression::NormalMatch
                                     : QRegularExpression::PartialPreferFirstMatch,
                    QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!match.isValid())
                return { Step::Skip, probeEnd };
            if (!match.hasMatch())
                break;
            at = nextOffset(subject, match.capturedStart(0), match.capturedEnd(0));
        }
        line = probeEnd;
    }
    if (last && settling)
        return { Step::Wait, offset };
    return { Step::Skip, windowEnd };
}

// Counts a skipped stretch; false when the search stops there: after FailureLimit of them
// the marker is not searched any further.
bool MarkerSearch::skipped(const Step &s, bool settling)
{
    if (settling)
        ++(s.overlong ? overlong : failures);
    else
        ++(s.overlong ? tentativeOverlong : tentativeFailures);
    if (failures + tentativeFailures + overlong + tentativeOverlong < FailureLimit)
        return true;
    const QString stop = QCoreApplication::translate(
                                 "TransactionExtraction",
                                 "hit the matching limit %1 times; the rest are not searched")
                                 .arg(FailureLimit);
    if (settling) {
        done = true;
        problem = stop;
    } else {
        tentativeProblem = stop;
    }
    return false;
}

void MarkerSearch::settlePattern(const QString &subject)
{
    const int size = subject.size();
    while (!done && resume <= size) {
        const Step s = step(subject, resume, true);
        if (s.kind == Step::Wait) {
            resume = s.at;
            break;
        }
        if (s.kind == Step::End) {
            resume = s.at;
            break;
        }
        if (s.kind == Step::Move) {
            resume = s.at;
            continue;
        }
        if (s.kind == Step::Skip) {
            resume = s.at;
            if (!skipped(s, true))
                break;
            continue;
        }
        if (settled.size() >= limit) {
            done = true;
            if (problem.isEmpty())
                problem = problemForCount();
            break;
        }
        settled.append({ s.at, s.length });
        resume = nextOffset(subject, s.at, s.at + s.length);
    }
}

// The occurrences from the frontier to the end of the text as it is now.
void MarkerSearch::searchTentative(const QString &subject)
{
    if (done)
        return;
    if (kind == Plain) {
        int from = resume;
        for (;;) {
            const int at = findPlain(subject, needle, from);
            if (at < 0)
                break;
            if (count() >= limit) {
                tentativeProblem = problemForCount();
                break;
            }
            tentative.append({ at, needle.size() });
            from = at + needle.size();
        }
        return;
    }
    if (kind != Pattern)
        return;
    const int size = subject.size();
    int offset = resume;
    while (offset <= size) {
        const Step s = step(subject, offset, false);
        if (s.kind == Step::End || s.kind == Step::Wait)
            break;
        if (s.kind == Step::Move || s.kind == Step::Skip) {
            offset = s.at;
            if (s.kind == Step::Skip && !skipped(s, false))
                break;
            continue;
        }
        if (count() >= limit) {
            tentativeProblem = problemForCount();
            break;
        }
        tentative.append({ s.at, s.length });
        offset = nextOffset(subject, s.at, s.at + s.length);
    }
}

QString MarkerSearch::currentProblem() const
{
    if (!problem.isEmpty())
        return problem;
    if (!tentativeProblem.isEmpty())
        return tentativeProblem;
    QStringList parts;
    const int lines = failures + tentativeFailures;
    if (lines == 1)
        parts << QCoreApplication::translate("TransactionExtraction",
                                             "hit the matching limit on 1 line, which is "
                                             "skipped");
    else if (lines > 1)
        parts << QCoreApplication::translate("TransactionExtraction",
                                             "hit the matching limit on %1 lines, which are "
                                             "skipped")
                         .arg(lines);
    const int stretches = overlong + tentativeOverlong;
    if (stretches > 0)
        parts << QCoreApplication::translate("TransactionExtraction",
                                             "a match would need more than %1 characters; "
                                             "%2 stretches of that size are skipped")
                         .arg(MatchWindow)
                         .arg(stretches);
    return parts.join(QStringLiteral("; "));
}
int MarkerSearch::settledBefore(int characters) const
{
    int n = 0;
    while (n < settled.size() && settled.at(n).start < characters)
        ++n;
    return n;
}

void MarkerSearch::dropFront(int removed, int characters)
{
    settled.remove(0, removed);
    for (Found &found : settled)
        found.start -= characters;
    tentative.clear();
    resume = qMax(0, resume - characters);
}

// SPDX-License-Identifier: Apache-2.0
#include "panels/textlineindex.h"

#include "model/notation.h"

#include <QtAlgorithms>

#include <algorithm>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace {

// The first line feed or carriage return in [from, to), or `to`: eight characters at a time
// where the processor can, since every character of a dump passes here.
int nextLineBreak(const QChar *data, int from, int to)
{
    int i = from;
#ifdef __SSE2__
    const __m128i feed = _mm_set1_epi16('\n');
    const __m128i carriageReturn = _mm_set1_epi16('\r');
    for (; i + 8 <= to; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const int hits = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi16(chunk, feed), _mm_cmpeq_epi16(chunk, carriageReturn)));
        if (hits != 0)
            return i + int(qCountTrailingZeroBits(uint(hits))) / 2;
    }
#endif
    for (; i < to; ++i) {
        const ushort c = data[i].unicode();
        if (c == '\n' || c == '\r')
            return i;
    }
    return to;
}

} // namespace

int TextLineIndex::lineEndAt(const QString &text, int start) const
{
    const int end = endOf(text, start);
    return end < 0 ? text.size() : end;
}

int TextLineIndex::limitedEnd(const QString &text, int from) const
{
    // The ends of nearly every line, found quickly: a line feed, a carriage return and line
    // feed, a carriage return that ends a line. Everything else (no end within the length
    // limit, a carriage return at the text's end or one that ends nothing) as lineEnd() says.
    const int size = text.size();
    const QChar *data = text.constData();
    const int limit = qMin(size, from + MaxLineLength);
    const int at = nextLineBreak(data, from, limit);
    if (at < limit) {
        if (data[at] == QLatin1Char('\n'))
            return at + 1;
        if (at + 1 < size && data[at + 1] == QLatin1Char('\n'))
            return at + 2;
        if (at + 1 < size && carriageReturnEnds)
            return at + 1;
    }
    return lineEnd(text, from, carriageReturnEnds);
}

int TextLineIndex::unlimitedEnd(const QString &text, int from) const
{
    const int size = text.size();
    const QChar *data = text.constData();
    for (int i = qMax(0, from); i < size; ++i) {
        if (data[i] == QLatin1Char('\n'))
            return i + 1;
        if (carriageReturnEnds && data[i] == QLatin1Char('\r')) {
            if (i + 1 < size)
                return data[i + 1] == QLatin1Char('\n') ? i + 2 : i + 1;
            return -1; // a line feed may still follow
        }
    }
    return -1;
}

void TextLineIndex::reset(const QString &text)
{
    rebuild(text, 0);
    firstLine = 0;
    lastLine = 0;
    marks.front().line = 0;
    scan(text);
}

void TextLineIndex::rebuild(const QString &text, qint64 line)
{
    Q_UNUSED(text);
    marks.clear();
    marks.push_back({ shift, line });
    firstLine = line;
    lastLine = line;
    lastStart = shift;
    end = shift;
}

void TextLineIndex::update(const QString &text, int removed, int appendedFrom)
{
    const int validEnd = qBound(0, appendedFrom, text.size());
    if (removed > 0)
        dropFront(text, removed, validEnd);
    if (validEnd + shift < end)
        truncate(text, validEnd);
    scan(text);
}

void TextLineIndex::dropFront(const QString &text, int removed, int validEnd)
{
    shift += removed;
    if (shift >= lastStart) {
        // Nothing but (part of) the open line is left: it is the first line now.
        rebuild(text, lastLine);
        return;
    }
    while (marks.size() > 1 && marks[1].offset <= shift)
        marks.pop_front();
    if (marks.front().offset == shift) {
        firstLine = marks.front().line;
        return;
    }
    // The first line lost its beginning: what is left of it starts a line, and the lines are
    // counted from there until they meet a known line start again.
    marks.pop_front();
    std::deque<qint64> fresh{ shift };
    qint64 pos = shift;
    int count = 0;
    for (;;) {
        const qint64 target = marks.empty() ? lastStart : marks.front().offset;
        if (pos == target)
            break;
        if (pos > target) {
            if (marks.empty()) {
                // Past the open line without meeting it: counted again from the new start.
                rebuild(text, lastLine);
                end = shift;
                return;
            }
            marks.pop_front();
            continue;
        }
        const int next = endOf(text, int(pos - shift));
        if (next < 0 || next > validEnd) {
            rebuild(text, lastLine);
            return;
        }
        pos = next + shift;
        ++count;
        if (count % Stride == 0)
            fresh.push_back(pos);
    }
    const qint64 targetLine = marks.empty() ? lastLine : marks.front().line;
    firstLine = targetLine - count;
    if (!fresh.empty() && fresh.back() == pos)
        fresh.pop_back();
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        const qint64 index = qint64(fresh.rend() - it - 1);
        marks.push_front({ *it, firstLine + index * Stride });
    }
}

void TextLineIndex::truncate(const QString &text, int from)
{
    const qint64 cut = from + shift;
    end = cut;
    if (cut > lastStart)
        return; // only the open line changed, and it is scanned again anyway
    // A line start at the cut itself may have been made by what follows it (a carriage return
    // before it); only starts before the cut stand.
    while (marks.size() > 1 && marks.back().offset >= cut)
        marks.pop_back();
    qint64 pos = marks.back().offset;
    qint64 line = marks.back().line;
    if (pos < cut) {
        for (;;) {
            const int next = endOf(text, int(pos - shift));
            if (next < 0 || next + shift >= cut)
                break;
            pos = next + shift;
            ++line;
        }
    }
    lastStart = pos;
    lastLine = line;
}

void TextLineIndex::scan(const QString &text)
{
    qint64 pos = lastStart;
    qint64 line = lastLine;
    for (;;) {
        const int next = endOf(text, int(pos - shift));
        if (next < 0)
            break;
        pos = next + shift;
        ++line;
        if (line - marks.back().line >= Stride)
            marks.push_back({ pos, line });
    }
    lastStart = pos;
    lastLine = line;
    end = text.size() + shift;
}

const TextLineIndex::Mark &TextLineIndex::markBeforeLine(qint64 line) const
{
    const auto it = std::upper_bound(marks.begin(), marks.end(), line,
                                     [](qint64 value, const Mark &m) { return value < m.line; });
    return it == marks.begin() ? marks.front() : *(it - 1);
}

const TextLineIndex::Mark &TextLineIndex::markBeforeOffset(qint64 offset) const
{
    const auto it = std::upper_bound(marks.begin(), marks.end(), offset,
                                     [](qint64 value, const Mark &m) { return value < m.offset; });
    return it == marks.begin() ? marks.front() : *(it - 1);
}

int TextLineIndex::lineStart(const QString &text, int line) const
{
    const qint64 wanted = firstLine + qMax(0, line);
    if (wanted >= lastLine)
        return int(lastStart - shift);
    const Mark &mark = markBeforeLine(wanted);
    int pos = int(mark.offset - shift);
    for (qint64 l = mark.line; l < wanted; ++l) {
        const int next = endOf(text, pos);
        if (next < 0)
            break;
        pos = next;
    }
    return pos;
}

int TextLineIndex::lineAt(const QString &text, int offset) const
{
    const qint64 wanted = qMax(0, offset) + shift;
    if (wanted >= lastStart)
        return lineCount() - 1;
    const Mark &mark = markBeforeOffset(wanted);
    int pos = int(mark.offset - shift);
    qint64 line = mark.line;
    for (;;) {
        const int next = endOf(text, pos);
        if (next < 0 || next + shift > wanted)
            break;
        pos = next;
        ++line;
    }
    return int(line - firstLine);
}

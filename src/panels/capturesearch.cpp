// SPDX-License-Identifier: Apache-2.0
#include "panels/capturesearch.h"

#include "model/capturelineindex.h"
#include "panels/textsearch.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <climits>

namespace {

// A part ends where the next begins: the piece loses its lines from `last` on (-1: none).
void endBefore(CaptureLineIndex::Piece &piece, qint64 last)
{
    // keep is the index, within the piece, of the first line that belongs to the next part. With
    // firstLine 100, 50 lines and last 120, the text is cut at lineStarts[20] and 20 lines stay.
    if (last >= 0 && piece.firstLine + qint64(piece.lineStarts.size()) > last) {
        const size_t keep = size_t(last - piece.firstLine);
        piece.text.truncate(piece.lineStarts[keep]);
        piece.lineStarts.resize(keep);
    }
}

} // namespace

CaptureSearch::CaptureSearch(const CaptureLineIndex *index, QObject *parent)
    : QObject(parent), index(index)
{
}

CaptureSearch::~CaptureSearch()
{
    // The threads use this object and the borrowed index, so both must still exist when the
    // threads are joined.
    stop();
}

bool CaptureSearch::start(const QString &wanted, bool expression, bool matchCase, qint64 endByte)
{
    stop();
    // A bad expression leaves the earlier search stopped, its matches and counts still readable.
    if (expression && !TextSearch::expressionProblem(wanted).isEmpty())
        return false;
    // The lines there are so far, split into parts of at least a few megabytes each.
    qint64 lines = index->linesBefore(endByte);
    if (lines < 0)
        lines = index->lineCount();
    // One part for each 131072 lines, up to half the ideal thread count and at most 4: where that
    // count is 8, 300000 lines give 2 parts and 2 million give 4.
    const int count = int(
            qBound<qint64>(1, lines / LinesPerPart, qBound(1, QThread::idealThreadCount() / 2, 4)));
    {
        std::lock_guard<std::mutex> guard(lock);
        parts.assign(size_t(count), Part());
        for (int i = 0; i < count; ++i) {
            parts[size_t(i)].first = lines * i / count;
            // The last part is open (-1) and reads until readPiece() returns false, so the line
            // count taken above does not limit it. 300001 lines in 2 parts give [0, 150000) and
            // 150000 onward.
            parts[size_t(i)].last = i + 1 == count ? -1 : lines * (i + 1) / count;
            parts[size_t(i)].done = wanted.isEmpty();
        }
        found = 0;
        searched = 0;
        skipped = 0;
    }
    // Has to be reset before the first thread starts, or run() would leave its loop at once.
    cancelled = false;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < count; ++i)
            workers.emplace_back([=] { run(i, wanted, expression, matchCase, endByte); });
    }
    emit progressed();
    return true;
}

void CaptureSearch::stop()
{
    // The flag goes up before the joins, and the lock is not held during them: a worker takes it
    // in keep() and when it ends, so holding it here would deadlock.
    cancelled = true;
    for (std::thread &worker : workers)
        worker.join();
    workers.clear();
    std::lock_guard<std::mutex> guard(lock);
    for (Part &part : parts)
        part.done = true;
}

bool CaptureSearch::isDone() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Also true before the first start(), when there are no parts.
    return std::all_of(parts.begin(), parts.end(), [](const Part &part) { return part.done; });
}

qint64 CaptureSearch::total() const
{
    std::lock_guard<std::mutex> guard(lock);
    return found;
}

qint64 CaptureSearch::linesSearched() const
{
    std::lock_guard<std::mutex> guard(lock);
    return searched;
}

int CaptureSearch::skippedLines() const
{
    std::lock_guard<std::mutex> guard(lock);
    return skipped;
}

int CaptureSearch::keptPerEnd() const
{
    // The caller holds the lock, which is not recursive. With 4 parts, each keeps up to 12500
    // matches at either end.
    return KeptMatches / qMax(1, int(parts.size()));
}

bool CaptureSearch::matchAt(qint64 ordinal, CaptureMatch *match) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (const Part &part : parts) {
        if (ordinal < part.count) {
            if (ordinal < part.head.size()) {
                *match = part.head.at(int(ordinal));
                return true;
            }
            // The tail is addressed from its end, as it is a run up to the newest match: with
            // count 1000, ordinal 990 is the tenth from last.
            const qint64 fromLast = part.count - ordinal;
            if (fromLast <= qint64(part.tail.size())) {
                *match = part.tail.at(part.tail.size() - size_t(fromLast));
                return true;
            }
            return false;
        }
        ordinal -= part.count;
    }
    return false;
}

qint64 CaptureSearch::nearestKept(qint64 ordinal, bool forward) const
{
    std::lock_guard<std::mutex> guard(lock);
    qint64 before = 0; // matches in the parts before
    qint64 nearest = -1;
    for (const Part &part : parts) {
        // The kept ordinals of a part: [0, head) and [count - tail, count).
        const qint64 lastFrom = part.count - qint64(part.tail.size());
        const qint64 ranges[2][2] = { { 0, qint64(part.head.size()) }, { lastFrom, part.count } };
        for (const auto &range : ranges) {
            const qint64 from = before + range[0];
            const qint64 to = before + range[1];
            if (from >= to)
                continue;
            if (ordinal >= from && ordinal < to)
                return ordinal;
            // Forward takes the first ordinal of the nearest kept range, backward the last one.
            // With a single part of 1000 matches that keeps 100 at each end, 500 gives 900 or 99.
            if (forward && from > ordinal && (nearest < 0 || from < nearest))
                nearest = from;
            if (!forward && to - 1 < ordinal && to - 1 > nearest)
                nearest = to - 1;
        }
        before += part.count;
    }
    return nearest;
}

void CaptureSearch::announce()
{
    // At most one announcement waits in the event loop.
    if (announcing.exchange(true))
        return;
    QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so that matches found while the receivers run can
                // queue another announcement.
                announcing = false;
                emit progressed();
            },
            Qt::QueuedConnection);
}

void CaptureSearch::keep(int part, const QVector<CaptureMatch> &fresh, qint64 pieceMatches,
                         int perEnd, qint64 lines, int skippedLines)
{
    std::lock_guard<std::mutex> guard(lock);
    Part &into = parts[size_t(part)];
    // The part's first matches, while no match has gone uncounted before them.
    int taken = 0;
    // The head grows only while it holds every match counted so far. It takes at most perEnd of
    // the fresh ones, since those past that may come after a gap.
    if (into.count == into.head.size())
        taken = qMin(perEnd - int(into.head.size()), qMin(perEnd, int(fresh.size())));
    taken = qMax(0, taken);
    into.head.append(fresh.mid(0, taken));
    // And its last ones, a run that ends at its newest.
    const bool gap = pieceMatches > fresh.size();
    // The tail must be an unbroken run, so when the piece dropped matches from its middle, the
    // earlier tail no longer adjoins the new matches.
    if (gap)
        into.tail.clear();
    // With a gap, the entries from perEnd on are the piece's last ones; without one, they are
    // whatever the head did not take.
    for (int i = gap ? perEnd : taken; i < fresh.size(); ++i)
        into.tail.push_back(fresh.at(i));
    while (int(into.tail.size()) > perEnd)
        into.tail.pop_front();
    into.count += pieceMatches;
    found += pieceMatches;
    searched += lines;
    skipped += skippedLines;
}

void CaptureSearch::run(int part, const QString &wanted, bool expression, bool matchCase,
                        qint64 endByte)
{
    qint64 line = 0;
    qint64 last = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        line = parts[size_t(part)].first;
        last = parts[size_t(part)].last;
    }
    CaptureLineIndex::Piece piece;
    QVector<CaptureMatch> fresh;
    while (!cancelled && (last < 0 || line < last)
           && index->readPiece(line, PieceCharacters, endByte, &piece)) {
        endBefore(piece, last);
        fresh.clear();
        qint64 pieceMatches = 0;
        const int perEnd = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return keptPerEnd();
        }();
        TextSearch search;
        search.start(wanted, expression, matchCase, 0, true);
        auto lineStart = piece.lineStarts.begin();
        search.setMatchListener([&](qint64 start, int length) {
            ++pieceMatches;
            // This relies on matches coming in text order, resuming at the line of the one before.
            // With line starts 0, 10 and 25, a match at 10 falls on the second line, column 0.
            lineStart = std::upper_bound(lineStart, piece.lineStarts.end(), int(start)) - 1;
            fresh.append({ piece.firstLine + (lineStart - piece.lineStarts.begin()),
                           int(start) - *lineStart, length });
            // Between the piece's first and last ones, the matches are only counted.
            if (fresh.size() >= 3 * perEnd)
                fresh.remove(perEnd, fresh.size() - 2 * perEnd);
        });
        // A run stops early once it knows the match to show; the count goes on.
        while (!cancelled && !search.run(piece.text, 0, INT_MAX)) { }
        line += qint64(piece.lineStarts.size());
        keep(part, fresh, pieceMatches, perEnd, qint64(piece.lineStarts.size()),
             search.skippedLines());
        if (pieceMatches > 0)
            announce();
    }
    {
        // Set before the last announcement, so its receivers can see that the part has ended; a
        // cancelled run comes through here too.
        std::lock_guard<std::mutex> guard(lock);
        parts[size_t(part)].done = true;
    }
    announce();
}

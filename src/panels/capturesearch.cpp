// SPDX-License-Identifier: Apache-2.0
#include "panels/capturesearch.h"

#include "model/capturelineindex.h"
#include "panels/textsearch.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <climits>

CaptureSearch::CaptureSearch(const CaptureLineIndex *index, QObject *parent)
    : QObject(parent), index(index)
{
}

CaptureSearch::~CaptureSearch()
{
    stop();
}

bool CaptureSearch::start(const QString &wanted, bool expression, bool matchCase, qint64 endByte)
{
    stop();
    if (expression && !TextSearch::expressionProblem(wanted).isEmpty())
        return false;
    // The lines there are so far, split into parts of at least a few megabytes each.
    qint64 lines = index->linesBefore(endByte);
    if (lines < 0)
        lines = index->lineCount();
    const int count = int(
            qBound<qint64>(1, lines / LinesPerPart, qBound(1, QThread::idealThreadCount() / 2, 4)));
    {
        std::lock_guard<std::mutex> guard(lock);
        parts.assign(size_t(count), Part());
        for (int i = 0; i < count; ++i) {
            parts[size_t(i)].first = lines * i / count;
            parts[size_t(i)].last = i + 1 == count ? -1 : lines * (i + 1) / count;
            parts[size_t(i)].done = wanted.isEmpty();
        }
        found = 0;
        searched = 0;
        skipped = 0;
    }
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

QVector<CaptureMatch> CaptureSearch::matches() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Each part keeps its own first matches, so the first of them all are among these.
    QVector<CaptureMatch> all;
    for (const Part &part : parts) {
        all.append(part.kept.mid(0, KeptMatches - all.size()));
        if (all.size() >= KeptMatches || !part.done)
            break;
    }
    return all;
}

void CaptureSearch::announce()
{
    // At most one announcement waits in the event loop.
    if (announcing.exchange(true))
        return;
    QMetaObject::invokeMethod(
            this,
            [this] {
                announcing = false;
                emit progressed();
            },
            Qt::QueuedConnection);
}

void CaptureSearch::run(int part, QString wanted, bool expression, bool matchCase, qint64 endByte)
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
        // The part ends where the next begins.
        if (last >= 0 && piece.firstLine + qint64(piece.lineStarts.size()) > last) {
            const size_t keep = size_t(last - piece.firstLine);
            piece.text.truncate(piece.lineStarts[keep]);
            piece.lineStarts.resize(keep);
        }
        fresh.clear();
        qint64 pieceMatches = 0;
        const bool keepMore = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return parts[size_t(part)].kept.size() < KeptMatches;
        }();
        TextSearch search;
        search.start(wanted, expression, matchCase, 0, true);
        auto lineStart = piece.lineStarts.begin();
        search.setMatchListener([&](qint64 start, int length) {
            ++pieceMatches;
            if (!keepMore || fresh.size() >= KeptMatches)
                return;
            lineStart = std::upper_bound(lineStart, piece.lineStarts.end(), int(start)) - 1;
            fresh.append({ piece.firstLine + (lineStart - piece.lineStarts.begin()),
                           int(start) - *lineStart, length });
        });
        // A run stops early once it knows the match to show; the count goes on.
        while (!cancelled && !search.run(piece.text, 0, INT_MAX)) { }
        line += qint64(piece.lineStarts.size());
        {
            std::lock_guard<std::mutex> guard(lock);
            QVector<CaptureMatch> &kept = parts[size_t(part)].kept;
            kept.append(fresh.mid(0, qMax(0, KeptMatches - kept.size())));
            found += pieceMatches;
            searched += qint64(piece.lineStarts.size());
            skipped += search.skippedLines();
        }
        if (pieceMatches > 0)
            announce();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        parts[size_t(part)].done = true;
    }
    announce();
}

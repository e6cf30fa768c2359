// SPDX-License-Identifier: Apache-2.0
#include "panels/capturesearch.h"

#include "model/capturelineindex.h"
#include "panels/textsearch.h"

#include <QMetaObject>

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
    {
        std::lock_guard<std::mutex> guard(lock);
        kept.clear();
        found = 0;
        searched = 0;
        skipped = 0;
        done = wanted.isEmpty();
    }
    if (!wanted.isEmpty()) {
        cancelled = false;
        worker = std::thread([=] { run(wanted, expression, matchCase, endByte); });
    }
    emit progressed();
    return true;
}

void CaptureSearch::stop()
{
    cancelled = true;
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> guard(lock);
    done = true;
}

bool CaptureSearch::isDone() const
{
    std::lock_guard<std::mutex> guard(lock);
    return done;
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
    return kept;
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

void CaptureSearch::run(QString wanted, bool expression, bool matchCase, qint64 endByte)
{
    CaptureLineIndex::Piece piece;
    qint64 line = 0;
    QVector<CaptureMatch> fresh;
    while (!cancelled && index->readPiece(line, PieceCharacters, endByte, &piece)) {
        fresh.clear();
        qint64 pieceMatches = 0;
        const bool keepMore = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return kept.size() < KeptMatches;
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
            const int room = KeptMatches - kept.size();
            kept.append(fresh.mid(0, qMax(0, room)));
            found += pieceMatches;
            searched = line;
            skipped += search.skippedLines();
        }
        if (pieceMatches > 0)
            announce();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    announce();
}

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QTypeInfo>
#include <QString>
#include <QVector>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class CaptureLineIndex;

// A match in the lines of a capture file: its line, where it starts in the line and its length
// (a match over a line end is counted at its first line).
struct CaptureMatch
{
    qint64 line = 0;
    int column = 0;
    int length = 0;
};
Q_DECLARE_TYPEINFO(CaptureMatch, Q_PRIMITIVE_TYPE);

// The find bar's search over the part of a capture file that the model no longer keeps, on a
// thread of its own: the lines read from the index in pieces of whole lines, each piece matched
// as the find bar matches the kept text (TextSearch), the matches announced as they are found.
// The first and the last matches are kept for showing, up to KeptMatches at each end; between
// them the matches are only counted. A long
// capture is searched in parts at once, one thread each, so that a gigabyte takes seconds.
class CaptureSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int KeptMatches = 50000;
    // Characters matched in one piece.
    static constexpr int PieceCharacters = 1 << 19;
    // Lines a part has at least, when the capture is searched in parts.
    static constexpr qint64 LinesPerPart = 1 << 17;

    explicit CaptureSearch(const CaptureLineIndex *index, QObject *parent = nullptr);
    ~CaptureSearch() override;

    // Searches the lines that begin before byte `endByte` of the capture; false when the
    // expression is not one. A search still running is given up.
    bool start(const QString &wanted, bool expression, bool matchCase, qint64 endByte);
    void stop();

    bool isDone() const;
    qint64 total() const;
    qint64 linesSearched() const;
    int skippedLines() const;
    // The match with this ordinal (from 0, in the order of the text) when it is kept.
    bool matchAt(qint64 ordinal, CaptureMatch *match) const;
    // The nearest ordinal at or after (`forward`) or at or before it whose match is kept; -1
    // when there is none.
    qint64 nearestKept(qint64 ordinal, bool forward) const;

signals:
    // More matches, or the search has ended.
    void progressed();

private:
    // The lines [first, last) of one part.
    struct Part
    {
        qint64 first = 0;
        qint64 last = 0;
        QVector<CaptureMatch> head; // its first matches
        std::deque<CaptureMatch> tail; // and its last ones after those
        qint64 count = 0;
        bool done = false;
    };

    void run(int part, const QString &wanted, bool expression, bool matchCase, qint64 endByte);
    // Takes a piece's matches into the part: `fresh` holds its first and last ones of
    // `pieceMatches`, found over `lines` lines.
    void keep(int part, const QVector<CaptureMatch> &fresh, qint64 pieceMatches, int perEnd,
              qint64 lines, int skippedLines);
    void announce();
    int keptPerEnd() const;

    const CaptureLineIndex *index;
    mutable std::mutex lock;
    std::vector<Part> parts;
    qint64 found = 0;
    qint64 searched = 0;
    int skipped = 0;
    std::atomic<bool> cancelled{ false };
    std::atomic<bool> announcing{ false };
    std::vector<std::thread> workers;
};

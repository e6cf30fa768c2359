// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The lines of a capture file that is still growing, for views that reach back past what the
// model keeps in memory. A thread of its own decodes the file from its start, as the model
// decodes the stream (StreamDecoder, the chosen encoding), and cuts it into lines where the raw
// view's text ends its lines (lineEnd). It keeps no line itself: only a mark about every
// MarkBytes bytes, where decoding can start afresh and give the same text, with the number of
// the line open there and that line's text so far. Any line is read again from the mark before
// it, so the index takes a few bytes per thousand lines however long the capture grows.
class CaptureLineIndex : public QObject
{
    Q_OBJECT
public:
    // Bytes between two marks: at most about this much is decoded to reach any line.
    static constexpr qint64 MarkBytes = qint64(16) * 1024;

    explicit CaptureLineIndex(QObject *parent = nullptr, bool carriageReturnEnds = true);
    ~CaptureLineIndex() override;

    // Indexes the file at `path` decoded with `encoding`, from its start, in the background, and
    // goes on while it grows. An empty path stops.
    void open(const QString &path, const QByteArray &encoding);
    // The same file with another encoding: the index is made again in the background.
    void setEncoding(const QByteArray &encoding);
    void close() { open(QString(), QByteArray()); }
    // The file has grown: look at once rather than at the next poll.
    void fileGrew();

    QString path() const;
    QByteArray encoding() const;
    // How far the file has been decoded and cut, and the lines ended within that.
    qint64 indexedBytes() const;
    qint64 lineCount() const;
    // Marks kept, for the memory they take.
    qint64 markCount() const;
    qint64 memoryBytes() const;

    // Waits until the file is indexed up to `bytes` (or to its end, when it is shorter once
    // looked at), at most `milliseconds`; true when it is.
    bool waitForIndex(qint64 bytes, int milliseconds) const;

    // Lines [first, first + count) of those that begin before byte `endByte` of the file (-1:
    // the lines ended so far). At `endByte` a line still open ends, as the model's text begins
    // a line where it begins. Fewer when the index has not got so far.
    QStringList lines(qint64 first, int count, qint64 endByte = -1) const;
    // How many lines begin before `endByte`, as lines() counts them; -1 until the index has
    // reached it.
    qint64 linesBefore(qint64 endByte) const;

    // A stretch of whole lines and where each begins in `text`, for a search.
    struct Piece
    {
        qint64 firstLine = 0;
        QString text;
        std::vector<int> lineStarts;
    };
    // The lines from `firstLine` on, about `characters` characters of them (at least one line,
    // ending after a line feed where one comes soon), of those that begin before `endByte`;
    // false when there are none.
    bool readPiece(qint64 firstLine, int characters, qint64 endByte, Piece *piece) const;

signals:
    // More of the file has been indexed, or the index was started again (lineCount() fell).
    void progressed();

private:
    struct Mark
    {
        qint64 byte;
        qint64 line; // the line open at `byte`
        QString pending; // its text before `byte`
    };

    void run();
    void announce();
    Mark markBefore(qint64 line, qint64 byte, qint64 *limit) const;
    // Decodes from the mark to `endByte` and calls onLine(line, text, start, end) for each line
    // (the open one at the end too, with `endsOpenLine`) until it returns false.
    template<typename OnLine>
    bool walk(const Mark &from, qint64 endByte, bool endsOpenLine, OnLine &&onLine) const;

    const bool carriageReturnEnds;

    mutable std::mutex lock;
    mutable std::condition_variable wake;
    mutable std::condition_variable advanced;
    QString filePath;
    QByteArray codecName;
    quint64 generation = 0;
    std::vector<Mark> marks;
    qint64 indexed = 0;
    qint64 lines_ = 0;
    bool atEnd = false; // the last look found nothing more in the file
    bool stopping = false;
    bool grew = false;
    std::atomic<bool> announcing{ false };
    std::thread worker;
};

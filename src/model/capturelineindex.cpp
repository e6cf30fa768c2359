// SPDX-License-Identifier: Apache-2.0
#include "model/capturelineindex.h"

#include "model/notation.h"
#include "model/streamdecoder.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

namespace {

// Read from the file at a time: the worker's steps, and what a reader decodes in one go.
constexpr qint64 WorkerReadBytes = qint64(1024) * 1024;
constexpr qint64 ReaderReadBytes = qint64(64) * 1024;
// Where a mark is wanted, a line feed this near is preferred: the mark then needs no text.
constexpr qint64 LineFeedReach = 4096;
// How often a file that stopped growing is looked at again.
constexpr auto PollInterval = std::chrono::milliseconds(200);

// Cuts decoded text into lines as the raw view does, carrying the open line from one piece of
// text to the next.
struct Splitter
{
    bool carriageReturnEnds = true;
    qint64 line = 0;
    QString pending;

    // Calls onLine(line, text, start, end) for each line the piece ends; false when onLine
    // stopped the walk.
    template<typename OnLine>
    bool feed(const QString &piece, OnLine &&onLine)
    {
        const QString text = pending + piece;
        int from = 0;
        for (;;) {
            const int end = lineEnd(text, from, carriageReturnEnds);
            if (end < 0)
                break;
            if (!onLine(line, text, from, end)) {
                pending.clear();
                return false;
            }
            ++line;
            from = end;
        }
        pending = text.mid(from);
        return true;
    }
};

QByteArray readAt(QFile &file, qint64 at, qint64 size)
{
    if (!file.seek(at))
        return QByteArray();
    return file.read(size);
}

// A decoder set up to decode the file from `byte` on, as decoding it from its start would.
void startDecoder(StreamDecoder &decoder, QFile &file, const QByteArray &encoding, qint64 byte)
{
    if (byte == 0)
        decoder.reset(encoding);
    else
        decoder.reset(encoding, readAt(file, 0, 4), true);
}

// The worker's next chunk of the file at `path` from `position` on, opening it first when it is
// not open yet; empty when it cannot be opened or holds nothing more.
QByteArray readNext(QFile &file, const QString &path, qint64 position)
{
    if (!file.isOpen()) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            file.setFileName(QString());
    }
    return file.isOpen() ? readAt(file, position, WorkerReadBytes) : QByteArray();
}

// Where the piece from `from` on ends for a mark to follow it: just after a line feed within
// LineFeedReach, else just after a byte below 0x40 (a character of its own in every offered
// encoding), else at the chunk's end.
qint64 markCut(const char *bytes, qint64 size, qint64 from)
{
    const qint64 reach = qMin(size, from + LineFeedReach);
    const void *feed = memchr(bytes + from, '\n', size_t(reach - from));
    if (feed)
        return static_cast<const char *>(feed) - bytes + 1;
    for (qint64 b = from; b < reach; ++b) {
        if (uchar(bytes[b]) < 0x40)
            return b + 1;
    }
    return size;
}

// Decodes and cuts one chunk read at `position` of the file, and calls
// onMark(byte, line, pending) about every MarkBytes where decoding can start afresh.
template<typename OnMark>
void indexChunk(const QByteArray &chunk, qint64 position, qint64 &lastMark, StreamDecoder &decoder,
                Splitter &splitter, OnMark &&onMark)
{
    const char *bytes = chunk.constData();
    const qint64 size = chunk.size();
    auto countOnly = [](qint64, const QString &, int, int) { return true; };
    qint64 at = 0;
    while (at < size) {
        // The next piece ends where a mark is wanted.
        const qint64 target = lastMark + CaptureLineIndex::MarkBytes - position;
        const qint64 cut = target < size ? markCut(bytes, size, qMax(at, target)) : size;
        splitter.feed(decoder.decode(QByteArray::fromRawData(bytes + at, int(cut - at))),
                      countOnly);
        at = cut;
        // A character held back by a byte or three (UTF-16 and UTF-32) comes whole.
        for (int more = 0; more < 3 && at < size && !decoder.holdsNothing(); ++more, ++at)
            splitter.feed(decoder.decode(QByteArray::fromRawData(bytes + at, 1)), countOnly);
        if (cut < size && decoder.holdsNothing() && uchar(bytes[at - 1]) < 0x40) {
            lastMark = position + at;
            onMark(lastMark, splitter.line, splitter.pending);
        }
    }
}

} // namespace

CaptureLineIndex::CaptureLineIndex(QObject *parent, bool carriageReturnEnds)
    : QObject(parent), carriageReturnEnds(carriageReturnEnds)
{
    marks.push_back({ 0, 0, QString() });
    worker = std::thread([this] { run(); });
}

CaptureLineIndex::~CaptureLineIndex()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void CaptureLineIndex::open(const QString &path, const QByteArray &encoding)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        filePath = path;
        codecName = encoding;
        ++generation;
        marks = { { 0, 0, QString() } };
        indexed = 0;
        lines_ = 0;
        atEnd = false;
    }
    wake.notify_all();
    emit progressed();
}

void CaptureLineIndex::setEncoding(const QByteArray &encoding)
{
    open(path(), encoding);
}

void CaptureLineIndex::fileGrew()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        grew = true;
    }
    wake.notify_all();
}

QString CaptureLineIndex::path() const
{
    std::lock_guard<std::mutex> guard(lock);
    return filePath;
}

QByteArray CaptureLineIndex::encoding() const
{
    std::lock_guard<std::mutex> guard(lock);
    return codecName;
}

qint64 CaptureLineIndex::indexedBytes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return indexed;
}

qint64 CaptureLineIndex::lineCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lines_;
}

qint64 CaptureLineIndex::markCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return qint64(marks.size());
}

qint64 CaptureLineIndex::memoryBytes() const
{
    std::lock_guard<std::mutex> guard(lock);
    qint64 bytes = qint64(marks.capacity()) * qint64(sizeof(Mark));
    for (const Mark &mark : marks)
        bytes += mark.pending.isEmpty() ? 0 : qint64(mark.pending.capacity()) * 2 + 24;
    return bytes;
}

bool CaptureLineIndex::waitForIndex(qint64 bytes, int milliseconds) const
{
    std::unique_lock<std::mutex> guard(lock);
    return advanced.wait_for(guard, std::chrono::milliseconds(milliseconds),
                             [&] { return indexed >= bytes || atEnd; });
}

void CaptureLineIndex::announce()
{
    // At most one announcement waits in the event loop, however fast the file is indexed.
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

void CaptureLineIndex::run()
{
    std::unique_lock<std::mutex> guard(lock);
    quint64 done = generation + 1; // none yet
    QFile file;
    StreamDecoder decoder;
    Splitter splitter;
    QString path;
    QByteArray encoding;
    qint64 position = 0;
    qint64 lastMark = 0;
    while (!stopping) {
        if (done != generation) {
            done = generation;
            path = filePath;
            encoding = codecName;
            file.close();
            decoder.reset(encoding);
            splitter = Splitter{ carriageReturnEnds, 0, QString() };
            position = 0;
            lastMark = 0;
        }
        if (path.isEmpty() || encoding.isEmpty()) {
            wake.wait(guard, [&] { return stopping || done != generation; });
            continue;
        }
        const quint64 mine = generation;
        guard.unlock();
        const QByteArray chunk = readNext(file, path, position);
        const qint64 size = chunk.size();
        std::vector<Mark> found;
        indexChunk(chunk, position, lastMark, decoder, splitter,
                   [&](qint64 byte, qint64 line, const QString &pending) {
                       found.push_back({ byte, line, pending });
                   });
        guard.lock();
        if (mine != generation)
            continue;
        position += size;
        for (Mark &mark : found)
            marks.push_back(std::move(mark));
        indexed = position;
        lines_ = splitter.line;
        atEnd = size == 0;
        if (size > 0) {
            advanced.notify_all();
            announce();
            continue;
        }
        // At the end of the file as it is now: wait for more.
        advanced.notify_all();
        wake.wait_for(guard, PollInterval, [&] { return stopping || grew || done != generation; });
        grew = false;
    }
}

CaptureLineIndex::Mark CaptureLineIndex::markBefore(qint64 line, qint64 byte, qint64 *limit) const
{
    // Called with the lock held.
    *limit = indexed;
    auto it = std::upper_bound(marks.begin(), marks.end(), 0, [&](int, const Mark &mark) {
        return (line >= 0 && mark.line > line) || (byte >= 0 && mark.byte > byte);
    });
    return *(it - 1);
}

template<typename OnLine>
bool CaptureLineIndex::walk(const Mark &from, qint64 endByte, bool endsOpenLine,
                            OnLine &&onLine) const
{
    QString path;
    QByteArray encoding;
    {
        std::lock_guard<std::mutex> guard(lock);
        path = filePath;
        encoding = codecName;
    }
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    StreamDecoder decoder;
    startDecoder(decoder, file, encoding, from.byte);
    Splitter splitter{ carriageReturnEnds, from.line, from.pending };
    for (qint64 at = from.byte; at < endByte;) {
        const QByteArray bytes = readAt(file, at, qMin(ReaderReadBytes, endByte - at));
        if (bytes.isEmpty())
            return false;
        at += bytes.size();
        if (!splitter.feed(decoder.decode(bytes), onLine))
            return true;
    }
    if (endsOpenLine && !splitter.pending.isEmpty())
        onLine(splitter.line, splitter.pending, 0, splitter.pending.size());
    return true;
}

QStringList CaptureLineIndex::lines(qint64 first, int count, qint64 endByte) const
{
    QStringList out;
    if (count <= 0 || first < 0)
        return out;
    Mark from;
    qint64 limit = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        from = markBefore(first, endByte, &limit);
    }
    const bool closes = endByte >= 0 && endByte <= limit;
    walk(from, closes ? endByte : limit, closes,
         [&](qint64 line, const QString &text, int start, int end) {
             if (line >= first + count)
                 return false;
             if (line >= first)
                 out.append(text.mid(start, end - start));
             return true;
         });
    return out;
}

qint64 CaptureLineIndex::linesBefore(qint64 endByte) const
{
    Mark from;
    qint64 limit = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        from = markBefore(-1, endByte, &limit);
    }
    if (endByte > limit)
        return -1;
    qint64 count = from.line;
    const bool read = walk(from, endByte, true, [&](qint64 line, const QString &, int, int) {
        count = line + 1;
        return true;
    });
    return read ? count : -1;
}

bool CaptureLineIndex::readPiece(qint64 firstLine, int characters, qint64 endByte,
                                 Piece *piece) const
{
    piece->firstLine = firstLine;
    piece->text.resize(0); // keeps what was reserved for the last piece
    piece->lineStarts.clear();
    Mark from;
    qint64 limit = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        from = markBefore(firstLine, endByte, &limit);
    }
    const bool closes = endByte >= 0 && endByte <= limit;
    piece->text.reserve(2 * characters + 2 * MaxLineLength);
    walk(from, closes ? endByte : limit, closes,
         [&](qint64 line, const QString &text, int start, int end) {
             if (line < firstLine)
                 return true;
             // A piece ends after a line feed where it can, so that a search by lines sees each
             // line of the text whole.
             if (piece->text.size() >= characters
                 && (piece->text.endsWith(QLatin1Char('\n'))
                     || piece->text.size() >= 2 * qint64(characters)))
                 return false;
             piece->lineStarts.push_back(piece->text.size());
             piece->text.append(text.midRef(start, end - start));
             return true;
         });
    return !piece->lineStarts.empty();
}

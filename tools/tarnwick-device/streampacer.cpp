#include "tarnwick-device/streampacer.h"

#include <algorithm>

StreamPacer::StreamPacer(const Settings &settings, QObject *parent)
    : QObject(parent), stream(settings)
{
    // Coarse timers may fire up to 5 % early; the pace is part of what this device promises.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(stream.intervalMs);
    connect(&timer, &QTimer::timeout, this, &StreamPacer::tick);
}

void StreamPacer::start()
{
    sent = 0;
    timer.start();
    tick();
}

void StreamPacer::stop()
{
    timer.stop();
}

void StreamPacer::tick()
{
    const qint64 total = stream.size;
    if (total == 0) {
        stop();
        emit finished();
        return;
    }
    if (sent >= total) {
        if (!stream.loop) {
            stop();
            return;
        }
        sent = 0;
    }

    const qint64 wanted = std::min<qint64>(stream.chunkSize, total - sent);
    const qint64 size = stream.file ? readAt(sent, wanted) : wanted;
    const char *bytes = stream.file ? buffer.constData() : stream.data + sent;
    const qint64 written = size > 0 ? writeToSink(bytes, size) : 0;
    if (written < 0) {
        stop();
        return;
    }
    sent += written;

    // A file cut short while being sent ends this copy where the file now ends.
    if (size < wanted && written == size) {
        if (stream.loop && sent > 0) {
            sent = 0;
            return;
        }
        stop();
        emit finished();
        return;
    }
    if (sent >= total && !stream.loop) {
        stop();
        emit finished();
    }
}

// Reads the bytes from the given position of the file, fewer where the file has become shorter
// (none on a read error, which ends the copy as well).
qint64 StreamPacer::readAt(qint64 position, qint64 size)
{
    buffer.resize(int(size));
    if (!stream.file->seek(position))
        return 0;
    const qint64 got = stream.file->read(buffer.data(), size);
    return got < 0 ? 0 : got;
}

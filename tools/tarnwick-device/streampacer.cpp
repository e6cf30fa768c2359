// SPDX-License-Identifier: Apache-2.0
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
    if (!stream.schedule.isEmpty()) {
        arrival = 0;
        clock.start();
        timer.setSingleShot(true);
        scheduledTick();
        return;
    }
    timer.start();
    tick();
}

void StreamPacer::scheduledTick()
{
    const qint64 total = stream.size;
    if (sent >= total) {
        if (!stream.loop || total == 0) {
            stop();
            emit finished();
            return;
        }
        sent = 0;
        arrival = 0;
        clock.restart();
    }
    const QVector<QPair<qint64, qint64>> &schedule = stream.schedule;
    while (arrival + 1 < schedule.size() && schedule.at(arrival + 1).first <= sent)
        ++arrival;
    const qint64 end =
            arrival + 1 < schedule.size() ? qMin(total, schedule.at(arrival + 1).first) : total;
    // Large arrivals go out in pieces of a few chunks, so that reading a file stays bounded.
    const qint64 wanted = std::min<qint64>(end - sent, qMax(stream.chunkSize, 64 * 1024));
    const qint64 size = stream.file ? readAt(sent, wanted) : wanted;
    const char *bytes = stream.file ? buffer.constData() : stream.data + sent;
    const qint64 written = size > 0 ? writeToSink(bytes, size) : 0;
    if (written < 0) {
        stop();
        return;
    }
    sent += written;
    if (size < wanted && written == size) { // the file was cut short
        stop();
        emit finished();
        return;
    }
    if (sent >= total && !stream.loop) {
        stop();
        emit finished();
        return;
    }
    // The rest of this arrival soon (the sink was full or it is large), the next one at its time.
    qint64 due = 0;
    if (sent >= end && arrival + 1 < schedule.size())
        due = schedule.at(arrival + 1).second - clock.elapsed();
    else if (written == 0)
        due = 10;
    timer.start(int(qBound<qint64>(0, due, qint64(24) * 3600 * 1000)));
}

void StreamPacer::stop()
{
    timer.stop();
}

void StreamPacer::tick()
{
    if (!stream.schedule.isEmpty()) {
        scheduledTick();
        return;
    }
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

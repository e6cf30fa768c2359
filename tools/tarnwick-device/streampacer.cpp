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

    const qint64 size = std::min<qint64>(stream.chunkSize, total - sent);
    const qint64 written = writeToSink(stream.data + sent, size);
    if (written < 0) {
        stop();
        return;
    }
    sent += written;

    if (sent >= total && !stream.loop) {
        stop();
        emit finished();
    }
}

#include "streampacer.h"

#include <algorithm>

StreamPacer::StreamPacer(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Coarse timers may fire up to 5 % early; the pace is part of what this device promises.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_settings.intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StreamPacer::tick);
}

void StreamPacer::start()
{
    m_position = 0;
    m_timer.start();
    tick();
}

void StreamPacer::stop()
{
    m_timer.stop();
}

void StreamPacer::tick()
{
    const qint64 total = m_settings.size;
    if (total == 0) {
        stop();
        emit finished();
        return;
    }
    if (m_position >= total) {
        if (!m_settings.loop) {
            stop();
            return;
        }
        m_position = 0;
    }

    const qint64 size = std::min<qint64>(m_settings.chunkSize, total - m_position);
    const qint64 written = writeToSink(m_settings.data + m_position, size);
    if (written < 0) {
        stop();
        return;
    }
    m_position += written;

    if (m_position >= total && !m_settings.loop) {
        stop();
        emit finished();
    }
}

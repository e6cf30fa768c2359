// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QObject>
#include <QElapsedTimer>
#include <QPair>
#include <QTimer>
#include <QVector>

// Hands a byte stream to a sink in chunks of a fixed size, one chunk per timer tick, once or
// over and over. The sink decides how much it takes, so a slow reader holds the stream back
// instead of piling it up in memory.
class StreamPacer : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        // The bytes to send, any number of them: held in memory (data), or read from a file as
        // they are sent (file, positioned by each stream itself). Whoever builds the settings
        // keeps them alive for as long as any stream runs.
        const char *data = nullptr;
        QFileDevice *file = nullptr;
        qint64 size = 0;
        int chunkSize = 64;
        int intervalMs = 200;
        bool loop = false;
        // After the single copy the connection stays open (sending nothing more) instead of
        // being closed.
        bool hold = false;
        // The original pacing of a saved capture: where each arrival began (byte offset,
        // ascending) and when (milliseconds after the first). When set, each arrival is sent
        // whole at its time instead of chunkSize bytes every intervalMs.
        QVector<QPair<qint64, qint64>> schedule;
    };

    StreamPacer(const Settings &settings, QObject *parent);

    // Sends the first chunk at once, then one every interval.
    void start();
    void stop();

    qint64 position() const { return sent; }

signals:
    // The single copy has been handed to the sink completely, or as much of it as a file that
    // was cut short while being sent still held (never emitted when looping, unless the file
    // has nothing left to send).
    void finished();

protected:
    // Returns the number of bytes the sink took (0 when it is full for now), or -1 when it
    // can take nothing any more.
    virtual qint64 writeToSink(const char *data, qint64 size) = 0;

private:
    void tick();
    void scheduledTick();
    qint64 readAt(qint64 position, qint64 size);

    Settings stream;
    QTimer timer;
    qint64 sent = 0;
    QByteArray buffer; // one chunk read from the file
    int arrival = 0; // with a schedule: the arrival being sent
    QElapsedTimer clock; // with a schedule: since the copy began
};

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QObject>

class ModelCore;

// A copy of the bytes the model keeps, for a worker to read while the model goes on receiving.
// Sharing the model's buffer would make its next arrival copy all of it at once (64 MB, a
// visible stall); this copies a slice per turn of the event loop instead, newest bytes first,
// so that bytes the memory cap drops meanwhile only make the copy start later.
class ByteSnapshot : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 SliceBytes = qint64(4) * 1024 * 1024;

    explicit ByteSnapshot(const ModelCore *model, QObject *parent = nullptr);

    // Starts a copy of what the model keeps now (a copy under way starts over). A copy of up to
    // one slice is ready before this returns.
    void start();
    bool isCopying() const { return copying; }

signals:
    // The bytes the model kept when the copy started, less any the cap dropped before they
    // were copied.
    void ready(const QByteArray &bytes);

private:
    void step();
    void finish();

    const ModelCore *model;
    QByteArray copy;
    qint64 first = 0; // where the copy's first byte stands among all bytes received
    qint64 filledFrom = 0; // from here to its end the copy is filled
    qint64 receivedAtStart = 0;
    bool copying = false;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/capturelineindex.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ModelCore;

// The lines the model no longer keeps, read from the capture file that holds every byte
// received: the file's lines before the first byte the model keeps, decoded with the model's
// encoding. The file starts at some byte of the stream (the first one kept when the capture was
// switched on); what the cap has dropped since is history. Nothing is history while the file
// lacks bytes (the disk fell behind) or the index has not got so far.
class CaptureHistory : public QObject
{
    Q_OBJECT
public:
    explicit CaptureHistory(const ModelCore *model, QObject *parent = nullptr);

    // The capture file, which holds the stream from byte `streamOffset` (counted since the
    // device was attached, as bytesReceived() counts) on. An empty path: no history.
    void setCapture(const QString &path, qint64 streamOffset);
    // Bytes received are missing from the file: its history cannot be trusted.
    void setIncomplete(bool value);
    // The file has grown.
    void fileGrew() { index.fileGrew(); }

    // Lines before the model's text, and some of them (each with its line end); line() keeps
    // the block of lines it last read.
    qint64 lineCount() const { return historyLines; }
    QStringList lines(qint64 first, int count) const;
    QString line(qint64 number) const;
    // Counts again now if the model's text lost its front since (the count follows the model's
    // changes by itself, but a view may ask before that).
    void refresh() { update(); }
    // Where the history ends in the file.
    qint64 endByte() const;
    // Whether the history starts at the first byte received: the file holds everything.
    bool reachesStreamStart() const { return fileOffset <= 0 && !incomplete; }

    const CaptureLineIndex &lineIndex() const { return index; }

signals:
    // lineCount() changed.
    void changed();

private:
    void update();

    const ModelCore *model;
    CaptureLineIndex index;
    qint64 fileOffset = 0;
    bool incomplete = false;
    qint64 historyLines = 0;
    qint64 countedEnd = -1;
    static constexpr int CachedLines = 64;
    mutable qint64 cachedFirst = -1;
    mutable QStringList cached;
};

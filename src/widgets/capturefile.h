// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// A capture kept on disk while it arrives: every byte received is appended to one file per
// connection, in the same form "Save Received Data…" writes (the bytes exactly as sent), so a
// crash or a power cut loses at most the last second. Writes go straight to the system, and
// what was written is forced to the disk once a second.
class CaptureFile : public QObject
{
    Q_OBJECT
public:
    explicit CaptureFile(QObject *parent);
    ~CaptureFile() override;

    // The folder new files go to; it is created when needed.
    void setFolder(const QString &folder);
    QString folder() const { return targetFolder; }
    // The user's documents folder, sub-folder "Tarnwick".
    static QString defaultFolder();
    // The file name for a capture started at that moment.
    static QString fileNameFor(const QDateTime &when);

    // Closes any file and starts a new one with the bytes already received on this connection.
    // False (with errorText() set) when the file cannot be made.
    bool start(const QByteArray &alreadyReceived,
               const QDateTime &when = QDateTime::currentDateTime());
    // Appends to the open file; a failed write closes it and sets errorText().
    void append(const QByteArray &bytes);
    // Writes what is pending to the disk and closes the file; the path stays known.
    void stop();

    bool isWriting() const { return file.isOpen(); }
    QString filePath() const { return path; }
    // Why the last start or write failed; empty while all is well.
    QString errorText() const { return error; }

signals:
    // The file was started, failed or was stopped.
    void stateChanged();

private:
    bool writeAll(const QByteArray &bytes);
    void fail(const QString &reason);
    void syncToDisk();

    QString targetFolder;
    QFile file;
    QString path;
    QString error;
    bool unsynced = false;
    QTimer syncTimer;
};

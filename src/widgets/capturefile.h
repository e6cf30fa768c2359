// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// A capture kept on disk while it arrives: every byte received is appended to one file per
// connection, in the same form "Save Received Data…" writes (the bytes exactly as sent), so a
// crash or a power cut loses at most the last second. Writes go straight to the system, and
// what was written is forced to the disk once a second.
//
// Writing and syncing happen on a thread of their own, so that a stalled disk (a frozen file
// system, a network share, a slow stick) never stalls the window. At most QueueLimit bytes wait
// for the disk; what arrives while the queue is full is not written, and counted.
class CaptureFile : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 QueueLimit = qint64(16) * 1024 * 1024;

    explicit CaptureFile(QObject *parent);
    // Writes what is still waiting (the only wait for the disk on this thread) and closes.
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
    // The same on a path of the caller's choosing that may already exist (a pipe, say), written
    // from its start.
    bool startAt(const QString &chosen, const QByteArray &alreadyReceived);
    // Hands the bytes to the writing thread; a failed write closes the file and sets
    // errorText() soon after.
    void append(const QByteArray &bytes);
    // Closes the file once what is pending is written and synced; the path stays known.
    void stop();
    // Waits until every byte handed over so far has been written or has failed.
    void waitForWrites();

    bool isWriting() const { return open; }
    QString filePath() const { return path; }
    // Bytes the file holds so far, as the writing thread last said.
    qint64 bytesWritten() const;
    // Bytes received while the queue for the disk was full, not in the file.
    qint64 bytesLost() const { return lost; }
    // Bytes handed over since the file was started, those it started with included: written,
    // waiting or lost. The file began that many bytes before the last one received.
    qint64 bytesHandedOver() const { return handed; }
    // Why the last start or write failed; empty while all is well.
    QString errorText() const { return error; }

signals:
    // The file was started, failed or was stopped, or bytes were lost.
    void stateChanged();

private:
    struct Writer;

    bool openFile(const QString &candidate, bool newOnly, const QByteArray &alreadyReceived);
    void fail(const QString &reason);
    void writerFailed(quint64 which, const QString &reason);
    void syncToDisk();
    void queue(const QByteArray &bytes);

    QString targetFolder;
    QString path;
    QString error;
    bool open = false;
    qint64 lost = 0;
    qint64 handed = 0;
    quint64 session = 0;
    QTimer syncTimer;
    std::unique_ptr<Writer> writer;
};

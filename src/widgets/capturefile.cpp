// SPDX-License-Identifier: Apache-2.0
#include "widgets/capturefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <cstring>
#  include <unistd.h>
#endif

// The thread that owns the open file: it takes jobs in order (write, sync, close) and says a
// failure back to the window's thread, naming the session (one file) it belongs to.
struct CaptureFile::Writer
{
    // One step for the thread. Only Write fills bytes and only Open carries a file; the session
    // ties each job to the file it was meant for.
    struct Job
    {
        enum Kind { Open, Write, Sync, Close } kind;
        quint64 session = 0;
        QByteArray bytes;
        std::shared_ptr<QFile> file;
    };

    explicit Writer(CaptureFile *owner) : owner(owner), thread([this] { run(); }) { }

    // Setting quit under the lock keeps the thread from missing the wake-up between testing its
    // condition and falling asleep. The join then lasts until the queue is drained.
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    // False when the bytes would go over the queue's limit.
    bool push(Job job)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            // Only writes can be refused; Open, Sync and Close must get through a full queue. With
            // 16,000,000 bytes waiting, a block of 1,000,000 is refused, as 17,000,000 exceeds the
            // limit of 16,777,216.
            if (job.kind == Job::Write) {
                if (waiting + job.bytes.size() > QueueLimit)
                    return false;
                waiting += job.bytes.size();
            }
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
        return true;
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> hold(lock);
        idle.wait(hold, [this] { return jobs.empty() && !busy; });
    }

    qint64 writtenBytes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return written;
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [this] { return quit || !jobs.empty(); });
                // Jobs go before quitting: after quit is set the loop still works through the
                // queue, and ends only once it is empty.
                if (jobs.empty()) {
                    closeFile();
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
                // Set under the same lock as the pop, so that waitUntilIdle() cannot take an empty
                // queue for idle while its last job is still running.
                busy = true;
            }
            perform(job);
            {
                std::lock_guard<std::mutex> hold(lock);
                // Bytes count as waiting until their job is over, and are taken off even when the
                // write failed or was skipped; otherwise the queue would stay partly full for
                // good.
                if (job.kind == Job::Write)
                    waiting -= job.bytes.size();
                busy = false;
            }
            idle.notify_all();
        }
    }

    void perform(const Job &job)
    {
        switch (job.kind) {
        // The file arrives already open from openFile(). A new session also clears the failure of
        // the one before.
        case Job::Open:
            closeFile();
            file = job.file;
            session = job.session;
            failed = false;
            unsynced = false;
            {
                std::lock_guard<std::mutex> hold(lock);
                written = 0;
            }
            break;
        case Job::Write:
            if (file && !failed && job.session == session)
                writeAll(job.bytes);
            break;
        case Job::Sync:
            if (file && !failed && job.session == session)
                sync();
            break;
        case Job::Close:
            // Close comes behind the session's writes in the queue, so this last sync covers them
            // all. After a failure the file is already gone and nothing is left to do.
            if (job.session == session) {
                if (file && !failed)
                    sync();
                closeFile();
            }
            break;
        }
    }

    void writeAll(const QByteArray &bytes)
    {
        qint64 done = 0;
        // A write may take only part of the bytes: if 60 of 100 go out, the next round offers the
        // 40 from offset 60.
        while (done < bytes.size()) {
            const qint64 n = file->write(bytes.constData() + done, bytes.size() - done);
            // report() also drops the file, so the loop must end here and not touch it again.
            if (n <= 0) {
                report(file->errorString());
                return;
            }
            done += n;
            // Held for the addition alone, never during the write, so a stalled disk cannot block
            // push() or writtenBytes() in the window's thread.
            std::lock_guard<std::mutex> hold(lock);
            written += n;
        }
        unsynced = true;
    }

    void sync()
    {
        // Only the fsync depends on unsynced data; the check for a removed file below runs on
        // every sync, so the loss is noticed even while nothing arrives.
        const bool pending = unsynced;
        unsynced = false;
        // Writing on into a file whose folder was removed would lose everything unseen.
        if (!file->fileName().isEmpty() && !QFileInfo::exists(file->fileName())) {
            report(QCoreApplication::translate("CaptureFile",
                                               "the file or its folder was removed"));
            return;
        }
#ifdef Q_OS_UNIX
        // A power cut loses only what the disk has not got yet. Some file systems cannot sync
        // a file (EINVAL), nor can a pipe; what was written stands there all the same.
        if (pending && ::fsync(file->handle()) != 0 && errno != EINVAL)
            report(QString::fromLocal8Bit(std::strerror(errno)));
#else
        if (pending)
            file->flush();
#endif
    }

    void report(const QString &reason)
    {
        failed = true;
        closeFile();
        // Copied now, because the queued call runs later in the owner's thread, when this thread
        // may already be on another session.
        const quint64 which = session;
        CaptureFile *target = owner;
        QMetaObject::invokeMethod(
                target, [target, which, reason] { target->writerFailed(which, reason); },
                Qt::QueuedConnection);
    }

    void closeFile()
    {
        if (file)
            file->close();
        file.reset();
    }

    CaptureFile *owner; // outlives the thread: its destructor ends it
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    qint64 waiting = 0; // bytes queued, not yet written
    qint64 written = 0; // bytes the current file holds
    bool busy = false;
    bool quit = false;
    // Used by the thread alone.
    std::shared_ptr<QFile> file;
    quint64 session = 0;
    bool failed = false;
    bool unsynced = false;
    // Declared last: members are initialised in this order, and run() starts at once and uses the
    // fields above.
    std::thread thread;
};

CaptureFile::CaptureFile(QObject *parent)
    : QObject(parent), targetFolder(defaultFolder()), writer(std::make_unique<Writer>(this))
{
    syncTimer.setInterval(1000);
    connect(&syncTimer, &QTimer::timeout, this, &CaptureFile::syncToDisk);
}

CaptureFile::~CaptureFile()
{
    // Without this job the thread would still write what is queued, but close the file without a
    // last sync.
    if (open)
        writer->push({ Writer::Job::Close, session, {}, {} });
    writer.reset(); // writes what is queued, then the thread ends
}

void CaptureFile::setFolder(const QString &folder)
{
    targetFolder = folder;
}

QString CaptureFile::defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Tarnwick"));
}

QString CaptureFile::fileNameFor(const QDateTime &when)
{
    return QStringLiteral("capture-%1.bin").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

bool CaptureFile::start(const QByteArray &alreadyReceived, const QDateTime &when)
{
    stop();
    error.clear();
    lost = 0;
    path.clear();
    if (!QDir().mkpath(targetFolder)) {
        // filePath() then names the folder that could not be made.
        path = targetFolder;
        fail(tr("the folder cannot be made"));
        return false;
    }
    // Two connections within a second get two files: a number is added, nothing is overwritten.
    const QDir dir(targetFolder);
    const QString name = fileNameFor(when);
    QString candidate = dir.filePath(name);
    // The number goes in before the four characters of ".bin": if the plain name is taken, "-2" is
    // tried, then "-3" and so on.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate =
                dir.filePath(QString(name).insert(name.size() - 4, QStringLiteral("-%1").arg(n)));
    return openFile(candidate, true, alreadyReceived);
}

bool CaptureFile::startAt(const QString &chosen, const QByteArray &alreadyReceived)
{
    stop();
    error.clear();
    lost = 0;
    return openFile(chosen, false, alreadyReceived);
}

bool CaptureFile::openFile(const QString &candidate, bool newOnly,
                           const QByteArray &alreadyReceived)
{
    path = candidate;
    auto file = std::make_shared<QFile>(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    // Makes the open itself fail if the file appeared after start() looked for a free name.
    if (newOnly)
        mode |= QIODevice::NewOnly;
    // Opened in the caller's thread so that a failure can be returned at once; after the Open job
    // is queued only the writing thread uses the file.
    if (!file->open(mode)) {
        fail(file->errorString());
        return false;
    }
    // A new number for each opened file lets writerFailed() tell a late report about the previous
    // one.
    ++session;
    open = true;
    writer->push({ Writer::Job::Open, session, {}, file });
    syncTimer.start();
    handed = alreadyReceived.size();
    emit stateChanged();
    queue(alreadyReceived);
    // Not simply true: a slot called by stateChanged() may have stopped the capture meanwhile.
    return open;
}

void CaptureFile::append(const QByteArray &bytes)
{
    if (!open)
        return;
    // Counted before queueing, so bytes the full queue refuses are included here as well as in
    // lost.
    handed += bytes.size();
    queue(bytes);
}

void CaptureFile::queue(const QByteArray &bytes)
{
    if (!open || bytes.isEmpty())
        return;
    // A block is refused whole, never in part. The capture goes on, so later blocks follow
    // directly after the gap in the file.
    if (!writer->push({ Writer::Job::Write, session, bytes, {} })) {
        // The disk is behind by the whole queue: these bytes are not kept, and that is said.
        lost += bytes.size();
        emit stateChanged();
    }
}

qint64 CaptureFile::bytesWritten() const
{
    return writer->writtenBytes();
}

// A failure is reported through the event loop, so errorText() may not show it yet when this
// returns.
void CaptureFile::waitForWrites()
{
    writer->waitUntilIdle();
}

// Returns without waiting for the disk, so bytesWritten() may still grow afterwards.
void CaptureFile::stop()
{
    if (!open)
        return;
    writer->push({ Writer::Job::Close, session, {}, {} });
    open = false;
    syncTimer.stop();
    emit stateChanged();
}

void CaptureFile::fail(const QString &reason)
{
    // An empty error means all is well, so a failure without a reason still needs some text.
    error = reason.isEmpty() ? tr("unknown error") : reason;
    if (open)
        writer->push({ Writer::Job::Close, session, {}, {} });
    open = false;
    syncTimer.stop();
    emit stateChanged();
}

void CaptureFile::writerFailed(quint64 which, const QString &reason)
{
    // A failure of a file already closed or replaced changes nothing now.
    if (which != session || !open)
        return;
    fail(reason);
}

void CaptureFile::syncToDisk()
{
    if (open)
        writer->push({ Writer::Job::Sync, session, {}, {} });
}

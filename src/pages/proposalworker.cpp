// SPDX-License-Identifier: Apache-2.0
#include "pages/proposalworker.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>

// What the worker and its running job share: the job hands its result over only while the
// worker still exists, and the worker's going tells the job to stop.
struct ProposalWorker::Channel
{
    QMutex mutex;
    ProposalWorker *receiver = nullptr;
    bool isStopped()
    {
        QMutexLocker lock(&mutex);
        return receiver == nullptr;
    }
};

namespace {

// One thread for every proposal: a dialog closed and opened again while its proposal runs
// does not set a second one going beside it, and proposals left behind are skipped.
QThreadPool *proposalPool()
{
    static QThreadPool *pool = nullptr;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        // Gone with the application, which waits for the proposal running then.
        QObject::connect(pool, &QObject::destroyed, [] { pool = nullptr; });
    }
    return pool;
}

} // namespace

ProposalWorker::ProposalWorker(QObject *parent)
    : QObject(parent), channel(std::make_shared<Channel>())
{
    channel->receiver = this;
}

ProposalWorker::~ProposalWorker()
{
    QMutexLocker lock(&channel->mutex);
    channel->receiver = nullptr;
}

ProposalWorker::Result ProposalWorker::compute(const Job &job,
                                               const SettingsProposal::Progress &progress)
{
    Result result;
    result.bytes = job.bytes;
    result.reused = job.reuseProposal;
    result.proposal = job.reuseProposal
            ? job.proposal
            : SettingsProposal::propose(job.bytes, job.offered, {}, progress);
    result.choices = result.proposal;
    if (job.encoding.isEmpty() || job.encoding == result.proposal.encoding())
        return result;
    // Only an encoding the dialog shows as a row can be chosen.
    bool shown = false;
    for (int i = 0; i < result.proposal.encodings.size() && i < 3; ++i)
        shown = shown || result.proposal.encodings.at(i).name == job.encoding;
    if (shown && !result.proposal.canceled)
        result.choices = SettingsProposal::propose(job.bytes, job.offered, job.encoding, progress);
    return result;
}

bool ProposalWorker::start(const Job &job)
{
    if (busy)
        return false;
    busy = true;
    ++started;
    const std::shared_ptr<Channel> shared = channel;
    proposalPool()->start([shared, job] {
        if (shared->isStopped())
            return;
        int told = -1;
        Result result = compute(job, [&shared, &told](int percent) {
            QMutexLocker lock(&shared->mutex);
            ProposalWorker *worker = shared->receiver;
            if (!worker)
                return false;
            if (percent != told) {
                told = percent;
                QMetaObject::invokeMethod(
                        worker, [worker, percent] { emit worker->progressed(percent); },
                        Qt::QueuedConnection);
            }
            return true;
        });
        // Stopped because the worker went: nobody to tell.
        if (result.proposal.canceled || result.choices.canceled)
            return;
        // The dialog shows none of the whole text, which is twice the bytes: it goes here.
        result.proposal.text.clear();
        result.choices.text.clear();
        QMutexLocker lock(&shared->mutex);
        ProposalWorker *worker = shared->receiver;
        if (!worker)
            return;
        // Queued to the worker's thread; dropped unread if the worker goes first.
        QMetaObject::invokeMethod(
                worker, [worker, result] { worker->deliver(result); }, Qt::QueuedConnection);
    });
    return true;
}

void ProposalWorker::deliver(const Result &result)
{
    busy = false;
    emit finished(result);
}

bool ProposalWorker::waitForAll(int msecs)
{
    return proposalPool()->waitForDone(msecs);
}

void ProposalWorker::release(QByteArray bytes)
{
    // At 64 MB giving the memory back takes the window's thread some milliseconds.
    proposalPool()->start([bytes]() mutable { bytes.clear(); });
}

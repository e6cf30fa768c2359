// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/settingsproposal.h"

#include <QObject>

#include <functional>
#include <memory>

// Makes settings proposals off the window's thread, one at a time: at 64 MB a proposal takes
// over a second, which the window must not wait for. A proposal still running when the worker
// goes is stopped at its next step and dropped; nothing waits for it.
class ProposalWorker : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        QByteArray bytes;
        QList<QByteArray> offered;
        // The encoding whose markers and rules are wanted, if not the best one.
        QByteArray encoding;
        // The proposal already made for these bytes, when only another encoding's choices are
        // wanted.
        bool reuseProposal = false;
        SettingsProposal proposal;
    };
    // The proposals come without their whole text.
    struct Result
    {
        QByteArray bytes; // what it was made from
        SettingsProposal proposal;
        // The markers and rules for the wanted encoding: the proposal itself when that is the
        // best one or no longer among the first three.
        SettingsProposal choices;
        bool reused = false; // the proposal was the job's own
    };

    explicit ProposalWorker(QObject *parent = nullptr);
    ~ProposalWorker() override;

    // Starts the job unless one is running (then false: the caller asks again when it ends).
    bool start(const Job &job);
    bool isBusy() const { return busy; }
    // Jobs started so far.
    int jobsStarted() const { return started; }

    // Lets go of bytes a proposal was made from on the proposals' thread.
    static void release(QByteArray bytes);
    // Waits until no proposal runs, also none of a worker that is gone.
    static bool waitForAll(int msecs = -1);

    // The job's result on the calling thread; `progress` as SettingsProposal::propose takes
    // it, for each proposal the job makes.
    static Result compute(const Job &job, const SettingsProposal::Progress &progress = {});

signals:
    // How far the running proposal has come, 0 to 100.
    void progressed(int percent);
    void finished(const ProposalWorker::Result &result);

private:
    struct Channel;
    void deliver(const Result &result);

    std::shared_ptr<Channel> channel;
    bool busy = false;
    int started = 0;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/bytesnapshot.h"
#include "model/settingsproposal.h"
#include "pages/proposalworker.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class Wizard;

// What the received bytes suggest: the best encodings with a line of text each, the markers
// with the counts they give, the rules with what each removes, and what the rules cannot
// clean. It follows the data as they arrive; Use puts the chosen encoding, markers and checked
// rules into the wizard, where they can still be edited. Proposals are made off the window's
// thread: the dialog opens at once and says what it is reading, and its lists wait for the
// result.
class SuggestSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SuggestSettingsDialog(Wizard *wizard, QWidget *parent);

    // Opens the dialog over the parent (one at a time), without blocking the arrival of data.
    static SuggestSettingsDialog *open(Wizard *wizard, QWidget *parent);

    // Proposes again from everything received so far, as soon as no proposal is being made.
    void refresh();
    // Whether the lists show a finished proposal for the chosen encoding: what Use applies.
    bool isReady() const;
    const SettingsProposal &proposal() const { return current; }
    // The bytes the shown proposal was made from.
    const QByteArray &proposedBytes() const { return data; }
    // Proposals started so far, for the chosen encodings too, and whether one is running.
    int proposalsStarted() const { return worker->jobsStarted(); }
    bool isProposing() const { return worker->isBusy() || snapshot->isCopying(); }
    // The choices as they stand: the selected encoding and markers, the checked rules.
    QByteArray chosenEncoding() const;
    FilterRule chosenRule() const;

    void use();

private:
    void scheduleRefresh();
    // Starts the next proposal the dialog needs, if none is running: the chosen encoding's
    // choices first, then the data that arrived, at most once a second.
    void startNext();
    // Makes the proposal from the bytes copied for it.
    void propose(const QByteArray &bytes);
    void take(const ProposalWorker::Result &result);
    void showEncodings();
    // Shows the markers, rules and warnings for the chosen encoding, which Use applies.
    void showChoices(const SettingsProposal &next);
    bool choicesPending() const;
    // Enables what needs a finished proposal, or says why it waits.
    void showState();

    ProposalWorker *worker;
    ByteSnapshot *snapshot;
    QTimer throttle;
    bool proposed = false; // a proposal is shown
    int proposals = 0; // the proposals shown so far
    int choicesOf = 0; // the proposal whose bytes the shown choices are made from
    bool dataPending = true; // bytes arrived since the last snapshot was taken
    qint64 readingBytes = 0; // the snapshot being read for the first proposal
    int readingPercent = 0; // how far its reading has come
    // The encoding chosen by row: kept across refreshes while it is among the rows.
    QByteArray wanted;

    Wizard *wizard;
    SettingsProposal current;
    // The markers and rules for the chosen encoding: the proposal itself for the first one.
    SettingsProposal choices;
    // The bytes the shown proposal was made from.
    QByteArray data;
    QLabel *statusLabel;
    QListWidget *encodingList;
    QLabel *warningLabel;
    QListWidget *markerList;
    QTreeWidget *ruleTree;
    QListWidget *remainingList;
    QPushButton *useButton;
    QPushButton *closeButton;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/settingsproposal.h"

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
// rules into the wizard, where they can still be edited.
class SuggestSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SuggestSettingsDialog(Wizard *wizard, QWidget *parent);

    // Opens the dialog over the parent (one at a time), without blocking the arrival of data.
    static SuggestSettingsDialog *open(Wizard *wizard, QWidget *parent);

    // Proposes again from everything received so far.
    void refresh();
    // The proposal for the chosen encoding, whose markers and rules are on show.
    const SettingsProposal &proposal() const { return current; }
    // The choices as they stand: the selected encoding and markers, the checked rules.
    QByteArray chosenEncoding() const;
    FilterRule chosenRule() const;

    void use();

private:
    void scheduleRefresh();
    void showChoices();

    Wizard *wizard;
    SettingsProposal ranking; // the encodings ranked, with the best one's markers and rules
    SettingsProposal current;
    QTimer refreshTimer;
    QLabel *statusLabel;
    QListWidget *encodingList;
    QLabel *warningLabel;
    QListWidget *markerList;
    QTreeWidget *ruleTree;
    QListWidget *remainingList;
    QPushButton *useButton;
};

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
    const SettingsProposal &proposal() const { return current; }
    // The choices as they stand: the selected encoding and markers, the checked rules.
    QByteArray chosenEncoding() const;
    FilterRule chosenRule() const;

    void use();

private:
    void scheduleRefresh();
    // Shows the markers, rules and warnings for the chosen encoding, which Use applies.
    void showChoices();

    Wizard *wizard;
    SettingsProposal current;
    // The markers and rules for the chosen encoding: the proposal itself for the first one.
    SettingsProposal choices;
    QByteArray data;
    QTimer refreshTimer;
    QLabel *statusLabel;
    QListWidget *encodingList;
    QLabel *warningLabel;
    QListWidget *markerList;
    QTreeWidget *ruleTree;
    QListWidget *remainingList;
    QPushButton *useButton;
};

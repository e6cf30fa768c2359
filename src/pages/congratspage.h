// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardpage.h"

class QPlainTextEdit;
class VelmoButton;

// The last page: the device delivers what the on-screen display needs. It sums up the settings
// that were confirmed, for the user to copy or save and enter on the server.
class CongratsPage : public WizardPage
{
    Q_OBJECT
public:
    explicit CongratsPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;

    QString summary() const;

private:
    QString connectionSummary() const;
    void copySummary();
    void saveSummary();

    QString summaryText;
    QPlainTextEdit *summaryView;
    VelmoButton *copyButton;
    VelmoButton *saveButton;
};

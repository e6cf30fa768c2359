// SPDX-License-Identifier: Apache-2.0
#include "pages/nodatapage.h"

#include "widgets/messagelabel.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"

#include <QFormLayout>

// Builds a help page whose first row is live while the rest is fixed text. The constructor
// connects the connection status's change signal to showSummary(), which rewrites that row from
// the status, so it keeps up while the user reads the reasons below it.
NoDataPage::NoDataPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Receive No Data"));

    // What the program itself saw of the device comes before the general reasons.
    knownLabel = new MessageLabel(this);
    knownLabel->setObjectName(QStringLiteral("ConnectionSummary"));
    formLayout()->addRow(knownLabel);

    addDescription(tr("There are few possible reasons that may cause receiving no raw data.\n"
                      "\n"
                      "COM port:\n"
                      "\n"
                      "\t1. Wrong connection type is selected.\n"
                      "\t2. The serial port is not connected properly.\n"
                      "\t3. The serial port settings are wrong.\n"
                      "\n"
                      "TCP Connection:\n"
                      "\n"
                      "\t1. Wrong connection type is selected.\n"
                      "\t2. The Transaction Device you are using may not have the ability to "
                      "serve as a TCP server.\n"
                      "\t3. The IP address or Port you typed is wrong.\n"
                      "\t4. You may choose the wrong encoding method.\n"));

    connect(wizard->connectionStatus(), &ConnectionStatus::changed, this, &NoDataPage::showSummary);
    // The signal reports later changes, so the first text has to be set by hand.
    showSummary();
}

QSet<WizardButtonBar::Button> NoDataPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::Finish };
}

void NoDataPage::showSummary()
{
    const ConnectionStatus *status = wizard->connectionStatus();
    // Zero bytes counts as a problem once the line is up: Connected with bytesReceived() at 0 is
    // marked Problem even if isProblem() is false. In a state other than these two, zero bytes
    // alone leaves the text Plain.
    const bool silent = status->bytesReceived() == 0
            && (status->state() == ConnectionStatus::Connected
                || status->state() == ConnectionStatus::PortOpen);
    knownLabel->showMessage(status->summary(),
                            status->isProblem() || silent ? MessageLabel::Problem
                                                          : MessageLabel::Plain);
    // With no summary the row is hidden, leaving no blank line above the reasons.
    knownLabel->setVisible(!knownLabel->text().isEmpty());
}

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/connectionsettings.h"
#include "wizard/wizardpage.h"

class MessageLabel;
class QLineEdit;

// The IPv4 address and port of the device; Next starts a socket that keeps connecting and
// hands it to the wizard.
class TcpInfoPage : public WizardPage
{
    Q_OBJECT
public:
    explicit TcpInfoPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;
    bool validatePage() override;
    bool focusOnArrival() override;

    // The address and port, as one line for the settings summary.
    QString connectionSummary() const;
    // The address and port the boxes hold; showConnection fills them from a TCP connection
    // (any other kind leaves them as they are).
    ConnectionSettings connection() const;
    void showConnection(const ConnectionSettings &connection);

    // An attempt to connect that has not succeeded by then is given up and made anew.
    static constexpr int AttemptMilliseconds = 10000;

private:
    static QString numbersOutOfRange();

    QLineEdit *addressEdit;
    QLineEdit *portEdit;
    MessageLabel *problemLabel;
};

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/connectionsettings.h"
#include "wizard/wizardpage.h"

class MessageLabel;
class VelmoComboBox;

// The serial port and line settings of the device; Next opens the port read-only and hands it
// to the wizard.
class SerialInfoPage : public WizardPage
{
    Q_OBJECT
public:
    explicit SerialInfoPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;
    bool validatePage() override;
    bool focusOnArrival() override;

    // Applies the chosen line settings to the port of that name (a name or a device path),
    // opens it read-only and attaches it to the wizard. False, with nothing attached, when a
    // setting is refused or the port does not open.
    bool openPort(const QString &portName);
    // The same, naming the port as the user knows it in what the pages say.
    bool openPort(const QString &portName, const QString &shownName);

    // The line settings as in "9600 8-N-1" (and the flow control when there is one).
    QString settingsText() const;

    // The port last opened and the line settings, as one line for the settings summary.
    QString connectionSummary() const;
    // The port and line settings the boxes hold; showConnection fills them from a serial
    // connection (any other kind leaves them as they are).
    ConnectionSettings connection() const;
    void showConnection(const ConnectionSettings &connection);

private:
    void refreshPorts();

    VelmoComboBox *portCombo;
    VelmoComboBox *baudRateCombo;
    VelmoComboBox *dataBitsCombo;
    VelmoComboBox *parityCombo;
    VelmoComboBox *stopBitsCombo;
    VelmoComboBox *flowControlCombo;
    MessageLabel *problemLabel;
    QString openedPort;
};

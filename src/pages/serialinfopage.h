#pragma once

#include "wizard/wizardpage.h"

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

    // Applies the chosen line settings to the port of that name (a name or a device path),
    // opens it read-only and attaches it to the wizard. False, with nothing attached, when a
    // setting is refused or the port does not open.
    bool openPort(const QString &portName);

    // The port last opened and the line settings, as one line for the settings summary.
    QString connectionSummary() const;

private:
    VelmoComboBox *portCombo;
    VelmoComboBox *baudRateCombo;
    VelmoComboBox *dataBitsCombo;
    VelmoComboBox *parityCombo;
    VelmoComboBox *stopBitsCombo;
    VelmoComboBox *flowControlCombo;
    QString openedPort;
};

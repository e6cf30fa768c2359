#pragma once

#include "wizard/wizardpage.h"

#include <QByteArray>
#include <QList>

class MessageLabel;
class LiveTextView;
class VelmoComboBox;

// Shows, live, the text that arrives from the device, decoded with the encoding chosen here.
class RetrieveDataPage : public WizardPage
{
    Q_OBJECT
public:
    explicit RetrieveDataPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;

    // Every encoding name the page may offer, in its fixed order.
    static QList<QByteArray> offeredEncodings();
    // The offered encoding names that the running Qt has a codec for, in their fixed order.
    static QList<QByteArray> availableEncodings();

private:
    void applyEncoding();
    void showConnectionStatus();

    VelmoComboBox *encodingCombo;
    // Appends what arrives and lays out text only while the page is on show.
    LiveTextView *rawDataArea;
    MessageLabel *stateLabel;
    MessageLabel *bytesLabel;
};
